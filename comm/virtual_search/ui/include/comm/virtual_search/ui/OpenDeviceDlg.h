#pragma once
// The dialogs "Open Device" (7686), "Open Drive Communication" (7684) and "Open PLC Communication"
// (7685) over their models, and the drivers that the communication model's open operations run.
#include "comm/virtual_search/OpenDeviceChoices.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"

class COpenDeviceDlg : public CDialog {
 public:
  enum { IDD = 7686 };
  explicit COpenDeviceDlg(COpenDeviceChoices& choices);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

 protected:
  void OnDeviceChosen();
  void OnProtocolStackChosen();
  void OnInterfaceChosen();
  void OnPortChosen();
  void OnBaudrateChosen();
  void OnTimeoutLeft();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowLists();

  COpenDeviceChoices& m_Choices;
  CComboBox m_Baudrates;
  CComboBox m_Interfaces;
  CComboBox m_ProtocolStacks;
  CComboBox m_Ports;
  CComboBox m_Devices;
  UINT m_dTimeoutEdit = 0;
};

// The drive and the PLC dialog differ in template and name list only.
class COpenSubDeviceDlg : public CDialog {
 public:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;

 protected:
  COpenSubDeviceDlg(UINT templateId, int nameListId, COpenSubDeviceChoices& choices);
  void OnNameChosen();
  void OnNodeIdChosen();
  DECLARE_MESSAGE_MAP()

 private:
  int m_nNameListId;
  COpenSubDeviceChoices& m_Choices;
  CComboBox m_Names;
  CComboBox m_NodeIds;
};

class COpenDriveDlg : public COpenSubDeviceDlg {
 public:
  enum { IDD = 7684 };
  explicit COpenDriveDlg(COpenSubDeviceChoices& choices);
};

class COpenPlcDlg : public COpenSubDeviceDlg {
 public:
  enum { IDD = 7685 };
  explicit COpenPlcDlg(COpenSubDeviceChoices& choices);
};

// Shows the three dialogs modally, without a parent window.
class CVirtualOpenDialogs : public CVirtualOpenDialogRunner {
 public:
  int RunOpenDevice(COpenDeviceChoices& choices) override;
  int RunOpenDrive(COpenSubDeviceChoices& choices) override;
  int RunOpenPlc(COpenSubDeviceChoices& choices) override;
};

// The drivers: the handle opened, 0 when cancelled or failed. `timeout` is the model's holder value.
std::uint32_t RunOpenDeviceDialog(const korvel::comm::NameList& virtualDevices, CErrorInfo* error,
                                  std::uint32_t* timeout, CSearchManagerAccess& manager);
std::uint32_t RunOpenDriveDialog(std::uint32_t gatewayHandle, CErrorInfo* error, CSearchManagerAccess& manager,
                                 const CStdStr<WCHAR>& virtualDevice, const korvel::comm::NameList& names);
std::uint32_t RunOpenPlcDialog(std::uint32_t gatewayHandle, CErrorInfo* error, CSearchManagerAccess& manager,
                               const CStdStr<WCHAR>& virtualDevice, const korvel::comm::NameList& names);
