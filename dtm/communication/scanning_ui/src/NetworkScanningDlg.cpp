#include "dtm/communication/scanning_ui/NetworkScanningDlg.h"

#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/NetworkScanningManager.h"
#include "dtm/core/scanning/ScanningDevice.h"

namespace {
// The progress values of the scanner; anything from here up is no progress report.
constexpr unsigned kNoProgress = 0x7FFF;
constexpr int kProgressEnd = 1000;
// The status log keeps this many lines in view below the newest one.
constexpr int kLinesKeptInView = 5;
// The buttons with the help shortcut menu.
constexpr int kHelpMenuButtons[] = {IDC_SCAN_START, IDC_SCAN_STOP, IDC_SCAN_SETTINGS, IDOK, IDCANCEL, IDC_SCAN_HELP};
}  // namespace

bool CScanningWndCallback::Post(UINT message, std::int32_t value) {
  const HWND window = m_hWnd.load();
  if (window == nullptr) return false;
  ::PostMessage(window, message, static_cast<WPARAM>(static_cast<std::uint32_t>(value)), 0);
  return true;
}

CRunningDlg::CRunningDlg() : CDialog(IDD_RUNNING) {}

void CRunningDlg::SetDetailText(const CStdStr<WCHAR>& text) {
  m_sDetail = text;
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}

void CRunningDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_RUNNING_TITLE, m_sTitle);
  DDX_Text(dx, IDC_RUNNING_DETAIL, m_sDetail);
}

BOOL CRunningDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  UpdateData(FALSE);
  return TRUE;
}

BEGIN_MESSAGE_MAP(CNetworkScanningDlg, CStandaloneDialogHelpProvider)
ON_BN_CLICKED(IDC_SCAN_START, &CNetworkScanningDlg::OnStartScanning)
ON_BN_CLICKED(IDC_SCAN_STOP, &CNetworkScanningDlg::OnStopScanning)
ON_BN_CLICKED(IDC_SCAN_SETTINGS, &CNetworkScanningDlg::OnSettings)
ON_BN_CLICKED(IDC_SCAN_HELP, &CNetworkScanningDlg::OnHelpButton)
ON_WM_CONTEXTMENU()
ON_MESSAGE(WM_SCANNING_STARTED, &CNetworkScanningDlg::OnScanningStarted)
ON_MESSAGE(WM_SCANNING_FINISHED, &CNetworkScanningDlg::OnScanningFinished)
ON_MESSAGE(WM_SCANNING_STATUS_TEXT, &CNetworkScanningDlg::OnStatusTextMessage)
ON_MESSAGE(WM_SCANNING_PROGRESS, &CNetworkScanningDlg::OnProgressMessage)
ON_MESSAGE(WM_SCANNING_DEVICE_ADDED, &CNetworkScanningDlg::OnDeviceAdded)
ON_MESSAGE(WM_SCANNING_DEVICE_CHANGED, &CNetworkScanningDlg::OnDeviceChanged)
ON_MESSAGE(WM_SCANNING_SETTING_CHANGED, &CNetworkScanningDlg::OnSettingChanged)
ON_MESSAGE(WM_SCANNING_SHOW_RUNNING, &CNetworkScanningDlg::OnShowRunning)
ON_MESSAGE(WM_SCANNING_HIDE_RUNNING, &CNetworkScanningDlg::OnHideRunning)
END_MESSAGE_MAP()

CNetworkScanningDlg::CNetworkScanningDlg(CWnd* parent)
    : CStandaloneDialogHelpProvider(IDD_SCANNING_DEVICES, parent),
      m_pCallback(std::make_unique<CScanningWndCallback>()) {}

CNetworkScanningDlg::~CNetworkScanningDlg() {
  EndScanning();
  if (m_nRunningWindow != 0) m_RunningDlg.DestroyWindow();
  m_pCallback.reset();
  m_Devices.clear();
}

bool CNetworkScanningDlg::SetScanningManager(CNetworkScanningManagerBase* manager, const CStdStr<WCHAR>& protocolStack,
                                             int flag, int showSettings) {
  m_pManager = manager;
  m_sProtocolStack = protocolStack;
  m_nScanFlag = flag;
  m_nShowSettings = showSettings;
  return true;
}

bool CNetworkScanningDlg::SetHelpSinkProvider(CHelpSinkProvider* provider) {
  m_pHelpSinkProvider = provider;
  SetHelpSink(provider);
  return true;
}

bool CNetworkScanningDlg::ChangeNodeIdOfSelection(bool) { return false; }
bool CNetworkScanningDlg::InitListColumns() { return false; }
bool CNetworkScanningDlg::UpdateDeviceRow(CNetworkScanningDevice*) { return false; }
bool CNetworkScanningDlg::OnAfterScanning() { return true; }
bool CNetworkScanningDlg::ShowSettingsDialog() { return false; }
bool CNetworkScanningDlg::ShowDeviceContextMenu(CWnd*, int, int, CNetworkScanningDevice*) { return false; }
bool CNetworkScanningDlg::InsertDeviceRow(CNetworkScanningDevice*) { return false; }
bool CNetworkScanningDlg::CheckRedundantNodes(bool) { return true; }
bool CNetworkScanningDlg::CheckInvalidNodes(bool) { return true; }

CNetworkScanner* CNetworkScanningDlg::Scanner() const {
  return m_pManager != nullptr ? m_pManager->GetScanner() : nullptr;
}

bool CNetworkScanningDlg::IsBusy() const {
  const CNetworkScanner* scanner = Scanner();
  if (scanner == nullptr) return false;
  const std::int32_t state = scanner->GetScannerValue();
  return state != CNetworkScanner::kIdle && state != CNetworkScanner::kStopped && state != CNetworkScanner::kEnded;
}

void CNetworkScanningDlg::DoDataExchange(CDataExchange* dx) {
  CStandaloneDialogHelpProvider::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCAN_PROGRESS, m_Progress);
  DDX_Control(dx, IDC_SCAN_DEVICE_LIST, m_DeviceList);
  DDX_Control(dx, IDC_SCAN_STATUS_LOG, m_StatusLogCtrl);
  for (std::size_t i = 0; i < std::size(kHelpMenuButtons); ++i) DDX_Control(dx, kHelpMenuButtons[i], m_Buttons[i]);
  DDX_Text(dx, IDC_SCAN_STATUS_LOG, m_sStatusLog);
  DDX_Text(dx, IDC_SCAN_STATUS_TEXT, m_sStatusText);
  DDX_Text(dx, IDC_SCAN_SETTING_TEXT, m_sSettingText);
}

BOOL CNetworkScanningDlg::OnInitDialog() {
  CStandaloneDialogHelpProvider::OnInitDialog();
  // No close box: while a scan runs only Stop may end it.
  ModifyStyle(WS_SYSMENU, 0);
  if (CNetworkScanner* scanner = Scanner()) {
    m_pManager->RefreshCurrentSetting();
    m_nTransferRateColumn = scanner->HasMultipleTransferRates() ? 1 : 0;
    CCommSetting saved;
    if (scanner->ReadCurrentSetting(saved)) scanner->SetSavedSetting(saved);
  }
  m_Devices.clear();
  InitListColumns();
  m_Progress.SetRange32(0, kProgressEnd);
  m_Progress.SetPos(0);
  FormatStatusText(0);
  UpdateData(FALSE);
  UpdateButtons();
  UpdateSettingText();
  AttachHelpButton(1);
  return TRUE;
}

void CNetworkScanningDlg::UpdateButtons() {
  if (GetSafeHwnd() == nullptr) return;
  const bool busy = IsBusy();
  auto enable = [this](int id, bool enabled) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(enabled ? TRUE : FALSE);
  };
  enable(IDC_SCAN_START, !busy);
  enable(IDC_SCAN_STOP, busy);
  if (CWnd* settings = GetDlgItem(IDC_SCAN_SETTINGS)) {
    settings->ShowWindow(m_nShowSettings == 0 ? SW_HIDE : SW_SHOW);
    settings->EnableWindow(!busy && m_nShowSettings != 0 ? TRUE : FALSE);
  }
  enable(IDOK, !busy);
  enable(IDCANCEL, !busy);
}

void CNetworkScanningDlg::FormatStatusText(int permille) {
  const int shown = std::clamp(permille, 0, kProgressEnd) / 10;
  m_sStatusText.Format(u"%s  : %i%%", CStdStr<WCHAR>(static_cast<unsigned>(IDS_STATUS)).c_str(), shown);
}

void CNetworkScanningDlg::UpdateSettingText() {
  const CNetworkScanner* scanner = Scanner();
  if (scanner == nullptr) return;
  const CCommSetting setting = scanner->GetCurrentSetting();
  if (m_nTransferRateColumn != 0) {
    m_sSettingText.Format(CStdStr<WCHAR>(static_cast<unsigned>(IDS_SETTING_WITH_RATE)).c_str(),
                          setting.GetInterfaceName().c_str(), setting.GetPortName().c_str(),
                          setting.GetProtocolStackName().c_str(), setting.GetTransferRateText().c_str(),
                          setting.GetTimeoutText().c_str());
  } else {
    m_sSettingText.Format(CStdStr<WCHAR>(static_cast<unsigned>(IDS_SETTING_WITHOUT_RATE)).c_str(),
                          setting.GetInterfaceName().c_str(), setting.GetPortName().c_str(),
                          setting.GetProtocolStackName().c_str(), setting.GetTimeoutText().c_str());
  }
  if (GetSafeHwnd() != nullptr) UpdateData(FALSE);
}

int CNetworkScanningDlg::FindCopy(const CNetworkScanningDevice* device) const {
  for (std::size_t i = 0; i < m_Devices.size(); ++i) {
    const CNetworkScanningDevice* copy = m_Devices[i].get();
    if (copy == device || device->GetKey().empty() || copy->GetKey().empty() || copy->GetKey() == device->GetKey())
      return static_cast<int>(i);
  }
  return -1;
}

void CNetworkScanningDlg::EndScanning() {
  CNetworkScanner* scanner = Scanner();
  if (scanner != nullptr) {
    // The thread may still call the callback: it has to end before the callback goes.
    if (scanner->IsRunning()) m_pManager->StopScanning();
    if (scanner->GetCallback() == m_pCallback.get()) scanner->SetCallback(nullptr);
  }
  if (m_pCallback) m_pCallback->SetWindow(nullptr);
}

void CNetworkScanningDlg::OnStartScanning() {
  if (m_pManager == nullptr || !m_pCallback) return;
  m_pCallback->SetWindow(GetSafeHwnd());
  m_DeviceList.DeleteAllItems();
  m_Devices.clear();
  m_sStatusLog.clear();
  UpdateData(FALSE);
  m_pManager->StartScanning(m_sProtocolStack, m_pCallback.get(), m_nScanFlag != 0);
  UpdateButtons();
}

void CNetworkScanningDlg::OnStopScanning() {
  CNetworkScanner* scanner = Scanner();
  if (scanner != nullptr && scanner->IsRunning()) m_pManager->StopScanning();
  UpdateButtons();
}

void CNetworkScanningDlg::OnSettings() { ShowSettingsDialog(); }

void CNetworkScanningDlg::OnHelpButton() { SendMessage(WM_COMMANDHELP); }

LRESULT CNetworkScanningDlg::OnScanningStarted(WPARAM, LPARAM) {
  m_Progress.SetRange32(0, kProgressEnd);
  m_Progress.SetPos(0);
  FormatStatusText(0);
  UpdateData(FALSE);
  UpdateButtons();
  return 0;
}

LRESULT CNetworkScanningDlg::OnScanningFinished(WPARAM, LPARAM) {
  m_Progress.SetPos(kProgressEnd);
  FormatStatusText(kProgressEnd);
  UpdateData(FALSE);
  UpdateButtons();
  OnAfterScanning();
  return 0;
}

LRESULT CNetworkScanningDlg::OnProgressMessage(WPARAM wParam, LPARAM) {
  const auto value = static_cast<std::uint32_t>(wParam);
  if (value >= kNoProgress) return -1;
  m_Progress.SetPos(static_cast<int>(value));
  FormatStatusText(static_cast<int>(value));
  UpdateData(FALSE);
  return 0;
}

LRESULT CNetworkScanningDlg::OnStatusTextMessage(WPARAM wParam, LPARAM) {
  if (m_pManager == nullptr) return 0;
  CStdStr<WCHAR> text;
  if (!m_pManager->GetStatusText(static_cast<std::uint32_t>(wParam), &text)) return 0;
  if (!m_sStatusLog.empty()) m_sStatusLog += u"\r\n";
  m_sStatusLog += text;
  UpdateData(FALSE);
  const int lines = m_StatusLogCtrl.GetLineCount() - m_StatusLogCtrl.GetFirstVisibleLine() - kLinesKeptInView;
  if (lines > 0) m_StatusLogCtrl.LineScroll(lines);
  UpdateButtons();
  return 0;
}

LRESULT CNetworkScanningDlg::OnDeviceAdded(WPARAM wParam, LPARAM) {
  CNetworkScanningDevice* device = nullptr;
  if (m_pManager == nullptr || !m_pManager->GetDevice(static_cast<std::uint32_t>(wParam), &device) || device == nullptr)
    return 0;
  if (FindCopy(device) >= 0) return 0;
  auto clone = device->Clone();
  CNetworkScanningDevice* added = clone.get();
  auto before = std::find_if(m_Devices.begin(), m_Devices.end(),
                             [&](const auto& copy) { return copy->GetKey() > added->GetKey(); });
  m_Devices.insert(before, std::move(clone));
  InsertDeviceRow(added);
  return 0;
}

LRESULT CNetworkScanningDlg::OnDeviceChanged(WPARAM wParam, LPARAM) {
  CNetworkScanningDevice* device = nullptr;
  if (m_pManager == nullptr || !m_pManager->GetDevice(static_cast<std::uint32_t>(wParam), &device) || device == nullptr)
    return 0;
  const int copy = FindCopy(device);
  if (copy >= 0) m_Devices[static_cast<std::size_t>(copy)]->Assign(*device);
  UpdateDeviceRow(device);
  return 0;
}

LRESULT CNetworkScanningDlg::OnSettingChanged(WPARAM, LPARAM) {
  UpdateSettingText();
  return 0;
}

LRESULT CNetworkScanningDlg::OnShowRunning(WPARAM, LPARAM) {
  if (m_pManager == nullptr) return 0;
  CStdStr<WCHAR> title;
  CStdStr<WCHAR> detail;
  m_pManager->GetScanningText(&title, &detail);
  m_RunningDlg.SetTitleText(title);
  m_RunningDlg.SetDetailText(detail);
  if (m_nRunningWindow == 0 && m_RunningDlg.Create(IDD_RUNNING)) m_nRunningWindow = 1;
  return 0;
}

LRESULT CNetworkScanningDlg::OnHideRunning(WPARAM, LPARAM) {
  if (m_pManager != nullptr && m_nRunningWindow != 0) {
    m_RunningDlg.DestroyWindow();
    m_nRunningWindow = 0;
  }
  return 0;
}

void CNetworkScanningDlg::OnContextMenu(CWnd* window, CPoint point) {
  CPoint client = point;
  m_DeviceList.ScreenToClient(&client);
  const int row = m_DeviceList.GetSafeHwnd() != nullptr ? m_DeviceList.HitTest(client) : -1;
  if (row < 0) {
    HelpWindowOnContextMenu(this, point);
    return;
  }
  if (static_cast<std::size_t>(row) >= m_Devices.size()) return;
  if (!ShowDeviceContextMenu(window, point.x, point.y, m_Devices[static_cast<std::size_t>(row)].get()))
    HelpWindowOnContextMenu(this, point);
}

void CNetworkScanningDlg::OnOK() {
  if (m_pManager == nullptr) return;
  if (m_DeviceList.GetSafeHwnd() != nullptr && CWnd::GetFocus() != nullptr &&
      CWnd::GetFocus()->GetSafeHwnd() == m_DeviceList.GetSafeHwnd()) {
    ChangeNodeIdOfSelection(false);
    return;
  }
  if (IsBusy()) return;
  if (!CheckInvalidNodes(true) || !CheckRedundantNodes(true)) return;
  if (CNetworkScanner* scanner = Scanner(); scanner != nullptr && !scanner->SaveAutomaticTransferRates())
    ShowMessageDialog(0, CStdStr<WCHAR>(static_cast<unsigned>(IDS_ERROR_SAVING_AUTO_RATES)));
  m_pManager->SendScanResult();
  EndScanning();
  EndDialog(IDOK);
}

void CNetworkScanningDlg::OnCancel() {
  // Escape and an owner closing the dialog end it while a scan may run: the scan ends first.
  EndScanning();
  if (CNetworkScanner* scanner = Scanner()) scanner->ApplySetting(scanner->GetSavedSetting());
  EndDialog(IDCANCEL);
}

BOOL CNetworkScanningDlg::DestroyWindow() {
  EndScanning();
  if (m_nRunningWindow != 0) {
    m_RunningDlg.DestroyWindow();
    m_nRunningWindow = 0;
  }
  return CStandaloneDialogHelpProvider::DestroyWindow();
}

bool CNetworkScanningDlg::RebuildDeviceCopies() {
  m_Devices.clear();
  if (m_pManager == nullptr) return false;
  std::vector<std::uint32_t> numbers;
  if (!m_pManager->GetDeviceNumbers(&numbers)) return false;
  bool all = true;
  for (const std::uint32_t number : numbers) {
    CNetworkScanningDevice* device = nullptr;
    if (!m_pManager->GetDevice(number, &device) || device == nullptr) {
      all = false;
      continue;
    }
    m_Devices.push_back(device->Clone());
  }
  return all;
}

bool CNetworkScanningDlg::RewriteAllRows() {
  for (const auto& copy : m_Devices) {
    if (!UpdateDeviceRow(copy.get())) return false;
  }
  return true;
}
