#pragma once
// The scanning dialog: starts and stops the scanner of a communication DTM's channel, shows its progress,
// its status log, the setting being tried and the devices found, and keeps the result on OK. The scanner
// thread reaches it only through CScanningWndCallback, which posts window messages.
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/views.h"

class CNetworkScanningDevice;
class CNetworkScanningManagerBase;
class CNetworkScanner;

// The messages the scanner's notifications become (wParam as given, lParam 0).
inline constexpr UINT WM_SCANNING_STARTED = WM_USER + 100;
inline constexpr UINT WM_SCANNING_FINISHED = WM_USER + 101;
inline constexpr UINT WM_SCANNING_STATUS_TEXT = WM_USER + 110;
inline constexpr UINT WM_SCANNING_PROGRESS = WM_USER + 111;
inline constexpr UINT WM_SCANNING_DEVICE_ADDED = WM_USER + 120;
inline constexpr UINT WM_SCANNING_DEVICE_CHANGED = WM_USER + 121;
inline constexpr UINT WM_SCANNING_SETTING_CHANGED = WM_USER + 122;
inline constexpr UINT WM_SCANNING_SHOW_RUNNING = WM_USER + 150;
inline constexpr UINT WM_SCANNING_HIDE_RUNNING = WM_USER + 151;

// Posts each notification to one window; false and nothing posted while it has no window.
class CScanningWndCallback : public CScanningCallback {
 public:
  void SetWindow(HWND window) { m_hWnd.store(window); }
  HWND GetWindow() const { return m_hWnd.load(); }

  bool OnScanningStarted() override { return Post(WM_SCANNING_STARTED, 0); }
  bool OnScanningFinished() override { return Post(WM_SCANNING_FINISHED, 0); }
  bool OnShowRunning() override { return Post(WM_SCANNING_SHOW_RUNNING, 0); }
  bool OnHideRunning() override { return Post(WM_SCANNING_HIDE_RUNNING, 0); }
  bool OnDeviceAdded(std::int32_t deviceNumber) override { return Post(WM_SCANNING_DEVICE_ADDED, deviceNumber); }
  bool OnDeviceChanged(std::int32_t deviceNumber) override { return Post(WM_SCANNING_DEVICE_CHANGED, deviceNumber); }
  bool OnSettingChanged() override { return Post(WM_SCANNING_SETTING_CHANGED, 0); }
  bool OnStatusText(std::int32_t textKey) override { return Post(WM_SCANNING_STATUS_TEXT, textKey); }
  bool OnProgress(std::int32_t permille) override { return Post(WM_SCANNING_PROGRESS, permille); }

 private:
  bool Post(UINT message, std::int32_t value);
  std::atomic<HWND> m_hWnd{nullptr};
};

// The small modeless "Running..." window the scanner raises while a long step runs.
class CRunningDlg : public CDialog {
 public:
  CRunningDlg();
  void SetTitleText(const CStdStr<WCHAR>& text) { m_sTitle = text; }
  // Also refreshes the window when it exists.
  void SetDetailText(const CStdStr<WCHAR>& text);
  const CStdStr<WCHAR>& GetTitleText() const { return m_sTitle; }
  const CStdStr<WCHAR>& GetDetailText() const { return m_sDetail; }
  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  CStdStr<WCHAR> m_sTitle;
  CStdStr<WCHAR> m_sDetail;
};

class CNetworkScanningDlg : public CStandaloneDialogHelpProvider {
 public:
  explicit CNetworkScanningDlg(CWnd* parent = nullptr);
  ~CNetworkScanningDlg() override;
  CNetworkScanningDlg(const CNetworkScanningDlg&) = delete;
  CNetworkScanningDlg& operator=(const CNetworkScanningDlg&) = delete;

  // The manager whose scanner the dialog drives, the protocol stack name and flag a scan is started
  // with, and whether the "&Settings" button is offered (0 hides it).
  bool SetScanningManager(CNetworkScanningManagerBase* manager, const CStdStr<WCHAR>& protocolStack, int flag,
                          int showSettings);
  bool SetHelpSinkProvider(CHelpSinkProvider* provider);

  virtual bool ChangeNodeIdOfSelection(bool report);
  virtual bool InitListColumns();
  virtual bool UpdateDeviceRow(CNetworkScanningDevice* device);
  virtual bool OnAfterScanning();
  virtual bool ShowSettingsDialog();
  virtual bool ShowDeviceContextMenu(CWnd* window, int x, int y, CNetworkScanningDevice* device);
  virtual bool InsertDeviceRow(CNetworkScanningDevice* device);
  virtual bool CheckRedundantNodes(bool ask);
  virtual bool CheckInvalidNodes(bool ask);

  // What the dialog shows (for its owner and tests).
  const CStdStr<WCHAR>& GetStatusLog() const { return m_sStatusLog; }
  const CStdStr<WCHAR>& GetStatusText() const { return m_sStatusText; }
  const CStdStr<WCHAR>& GetSettingText() const { return m_sSettingText; }
  std::size_t GetDeviceCopyCount() const { return m_Devices.size(); }
  CNetworkScanningDevice* GetDeviceCopy(std::size_t index) const {
    return index < m_Devices.size() ? m_Devices[index].get() : nullptr;
  }
  bool IsRunningWindowShown() const { return m_nRunningWindow != 0; }
  CRunningDlg& GetRunningWindow() { return m_RunningDlg; }
  bool IsBusy() const;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL DestroyWindow() override;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  CNetworkScanner* Scanner() const;
  void UpdateButtons();
  void UpdateSettingText();
  void FormatStatusText(int permille);
  // The position of the first copy that stands for `device` (the same object, an empty key or an equal
  // key), -1 when none does.
  int FindCopy(const CNetworkScanningDevice* device) const;
  // Stops a running scan and waits for the scanner thread, then detaches the callback from the scanner.
  void EndScanning();
  bool RebuildDeviceCopies();
  bool RewriteAllRows();

  void OnStartScanning();
  void OnStopScanning();
  void OnSettings();
  void OnHelpButton();
  void OnContextMenu(CWnd* window, CPoint point);
  LRESULT OnScanningStarted(WPARAM, LPARAM);
  LRESULT OnScanningFinished(WPARAM, LPARAM);
  LRESULT OnStatusTextMessage(WPARAM wParam, LPARAM);
  LRESULT OnProgressMessage(WPARAM wParam, LPARAM);
  LRESULT OnDeviceAdded(WPARAM wParam, LPARAM);
  LRESULT OnDeviceChanged(WPARAM wParam, LPARAM);
  LRESULT OnSettingChanged(WPARAM, LPARAM);
  LRESULT OnShowRunning(WPARAM, LPARAM);
  LRESULT OnHideRunning(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

  CProgressCtrl m_Progress;
  CListCtrl m_DeviceList;
  CStdStr<WCHAR> m_sStatusLog;
  CStdStr<WCHAR> m_sStatusText;
  CStdStr<WCHAR> m_sSettingText;
  CNetworkScanningManagerBase* m_pManager = nullptr;
  CHelpSinkProvider* m_pHelpSinkProvider = nullptr;
  std::vector<std::unique_ptr<CNetworkScanningDevice>> m_Devices;
  std::unique_ptr<CScanningWndCallback> m_pCallback;
  CStdStr<WCHAR> m_sProtocolStack;
  int m_nScanFlag = 0;
  int m_nShowSettings = 1;
  int m_nRunningWindow = 0;
  CRunningDlg m_RunningDlg;
  int m_nTransferRateColumn = 1;
  CRichEditCtrlHelpContextMenuProvider m_StatusLogCtrl;
  CButtonHelpContextMenuProvider m_Buttons[6];
};

// The scanning dialog of the communication DTMs: controllers found directly or by CANopen node id, their
// node ids and the network's transfer rate.
class CDirectNetworkScanningDlg : public CNetworkScanningDlg {
 public:
  using CNetworkScanningDlg::CNetworkScanningDlg;

  bool ChangeNodeIdOfSelection(bool report) override;
  bool InitListColumns() override;
  // The scanning settings dialog on the scanner's setting; OK takes the edited copy over.
  bool ShowSettingsDialog() override;
  bool UpdateDeviceRow(CNetworkScanningDevice* device) override;
  bool ShowDeviceContextMenu(CWnd* window, int x, int y, CNetworkScanningDevice* device) override;
  bool InsertDeviceRow(CNetworkScanningDevice* device) override;
  bool CheckRedundantNodes(bool ask) override;
  bool CheckInvalidNodes(bool ask) override;

  bool ChangeNodeId(CNetworkScanningDevice* device);
  bool AutoAssignNodeIds();
  bool ChangeTransferRate();

 private:
  // The texts of one row in column order.
  std::vector<CStdStr<WCHAR>> RowTexts(const CNetworkScanningDevice& device) const;
  // Counts the copies `counts` selects, asks (when `ask`) whether to repair them and repairs on Yes.
  bool CheckNodes(bool ask, UINT mainText,
                  bool (CDirectNetworkScanningDlg::*counts)(const CNetworkScanningDevice&) const);
  bool HasInvalidNode(const CNetworkScanningDevice& device) const;
  bool HasRedundantNode(const CNetworkScanningDevice& device) const;
};

// Whether the node id warnings of an automatic assignment are shown (for the life of the process).
bool ShowDipSwitchWarnings();
void SetShowDipSwitchWarnings(bool show);
