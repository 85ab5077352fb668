#pragma once
// The small dialogs that repair the node ids of the CANopen devices a scan found and switch the network's
// transfer rate: choose one node id, a starting node id for all devices, a transfer rate, and the warning
// that a node id must be set by DIP switch.
#include <cstdint>
#include <vector>

#include "common/StdString.h"
#include "dtm/core/scanning/CommSetting.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class CNetworkScanningSetting;

class CChangeNodeIdDlg : public CDialog {
 public:
  explicit CChangeNodeIdDlg(CWnd* parent = nullptr);
  // The ids offered, in list order (255 is shown as "Invalid").
  void SetOfferedNodeIds(std::vector<std::uint8_t> ids) { m_NodeIds = std::move(ids); }
  const std::vector<std::uint8_t>& GetOfferedNodeIds() const { return m_NodeIds; }
  void SetNodeId(std::uint8_t nodeId) { m_ucNodeId = nodeId; }
  std::uint8_t GetNodeId() const { return m_ucNodeId; }

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnSelectionChange();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nSelected = -1;
  std::vector<std::uint8_t> m_NodeIds;
  std::uint8_t m_ucNodeId = 1;
};

class CChangeNodeIdWarningDlg : public CDialog {
 public:
  explicit CChangeNodeIdWarningDlg(CWnd* parent = nullptr);
  void SetNodeId(int nodeId) { m_nNodeId = nodeId; }
  void SetShowCheckBox(bool show) { m_nShowCheckBox = show ? 1 : 0; }
  bool GetDontShowAgain() const { return m_nDontShowAgain != 0; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CStdStr<WCHAR> m_sMessage;
  int m_nDontShowAgain = 0;
  int m_nShowCheckBox = 1;
  int m_nNodeId = 1;
};

class CAutoAssignNodeIdDlg : public CDialog {
 public:
  explicit CAutoAssignNodeIdDlg(CWnd* parent = nullptr);
  void SetStartNodeId(std::uint8_t nodeId) { m_ucStartNodeId = nodeId; }
  std::uint8_t GetStartNodeId() const { return m_ucStartNodeId; }
  // The number of devices to number (any count; the largest starting value shrinks with it).
  void SetDeviceCount(std::size_t count) { m_nDeviceCount = count; }
  // The largest starting value that still leaves every device a node id of at most 127, never below 1.
  int GetMaxStartNodeId() const;

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CSpinButtonCtrl m_Spin;
  CStdStr<WCHAR> m_sStartValue;
  std::uint8_t m_ucStartNodeId = 1;
  std::size_t m_nDeviceCount = 1;
};

class CChangeTransferRateDlg : public CDialog {
 public:
  explicit CChangeTransferRateDlg(CWnd* parent = nullptr);
  void SetScanningSetting(CNetworkScanningSetting* setting) { m_pScanningSetting = setting; }
  void SetCommSetting(const CCommSetting& setting) { m_CommSetting = setting; }
  const CCommSetting& GetCommSetting() const { return m_CommSetting; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void OnSelectionChange();
  DECLARE_MESSAGE_MAP()

 private:
  CCommSetting m_CommSetting;
  int m_nSelected = -1;
  CNetworkScanningSetting* m_pScanningSetting = nullptr;
};
