#include "dtm/vantra/firmware/ui/FirmwareUpdateWizard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DeviceConfiguration.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/FunctionResources.h"
#include "dtm/vantra/core/ParameterConnections.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/ui/ExchangeDialogs.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "dtm/vantra/firmware/ui/DownloadWndCallback.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"

namespace {

constexpr int kErrorMessage = 0;
constexpr WORD kControlwordIndex = 0x2000;
// The first value of the digital input functions that enables the controller.
constexpr std::int64_t kEnablingFunction = 1;

CStdStr<WCHAR> Text(UINT id) { return CStdStr<WCHAR>(id); }

// Whether the entry holds a read-me document for `languageCode` in one of the forms the reader shows.
bool HasReadMe(CVantraFirmwareFile& file, const std::u16string& entry, const std::u16string& languageCode) {
  for (const char16_t* extension : {u".txt", u".html", u".htm", u".zip"}) {
    CMemFile document(1024);
    if (file.ReadFile(entry + u"\\DocFiles\\", u"ReadMe_" + languageCode + extension, document)) return true;
  }
  return false;
}

}  // namespace

// --- the pages' base ------------------------------------------------------------------------------------

CFirmwareUpdateWizardSheet* CFirmwareUpdatePage::Sheet() const {
  return dynamic_cast<CFirmwareUpdateWizardSheet*>(GetSheet());
}

BOOL CFirmwareUpdatePage::OnInitDialog() {
  CExtPropertyPageHelpProvider::OnInitDialog();
  if (auto* picture = static_cast<CStatic*>(GetDlgItem(IDC_FWU_PICTURE))) {
    const auto* file = korvel::resources::FindFile(korvel::resources::ResId(korvel::resources::kTypeBitmap),
                                                   korvel::resources::ResId(IDB_FIRMWARE_UPDATE_WIZARD));
    if (file != nullptr) picture->SetImageData(file->data.data(), file->data.size());
  }
  CWnd* title = GetDlgItem(IDC_FWU_TITLE);
  CFirmwareUpdateWizardSheet* sheet = Sheet();
  if (title != nullptr && sheet != nullptr) {
    title->SetFont(sheet->GetTitleFont());
    const std::u16string text = title->GetWindowText();
    CClientDC dc(this);
    CFont* previous = dc.SelectObject(sheet->GetTitleFont());
    const CSize extent = dc.GetTextExtent(text);
    if (previous != nullptr) dc.SelectObject(previous);
    // The title's place on every page, sized to the text plus 10 pixels each way.
    title->MoveWindow(90, 10, extent.cx + 10, extent.cy + 10);
  }
  return TRUE;
}

// --- the sheet --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFirmwareUpdateWizardSheet, CExtPropertySheetHelpProvider)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CFirmwareUpdateWizardSheet::CFirmwareUpdateWizardSheet(const std::u16string& caption, CWnd* parent)
    : CExtPropertySheetHelpProvider(caption.c_str(), parent),
      m_pDownloadCallback(std::make_unique<CDownloadWndCallback>()),
      m_pParameterCallback(std::make_unique<CParameterExportImportWndCallback>()),
      m_pBackup(std::make_unique<CParameterExportImportManager>()),
      m_pRestore(std::make_unique<CParameterExportImportManager>()),
      m_sCaption(caption) {
  m_TitleFont.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, u"MS Shell Dlg 2");
  for (CParameterExportImportManager* process : {m_pBackup.get(), m_pRestore.get()}) {
    process->SetOption(1);
    process->SetReportKind(1);
    InstallReportViewer(*process);
  }
  AddPage(&m_Intro);
  AddPage(&m_Options);
  AddPage(&m_Selection);
  AddPage(&m_Download);
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) guid = GUID{};
  m_sBackupPath = MakeBackupFilePath(korvel::system::TemporaryFolder(), guid);
}

CFirmwareUpdateWizardSheet::~CFirmwareUpdateWizardSheet() {
  if (m_hWnd != nullptr) DestroyWindow();
  // The processes end before the callback that posts their news goes.
  m_pBackup.reset();
  m_pRestore.reset();
}

std::u16string CFirmwareUpdateWizardSheet::MakeBackupFilePath(const std::string& temporaryFolder, const GUID& guid) {
  std::string folder = temporaryFolder;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  static const GUID kNull{};
  std::u16string text;
  if (!IsEqualGUID(guid, kNull)) {
    text = korvel::text::Format(u"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                                static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                                guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                                guid.Data4[6], guid.Data4[7]);
  }
  return korvel::text::Utf8ToUtf16(folder + "/") + u"VantraParameter_" + text + u".vtc";
}

bool CFirmwareUpdateWizardSheet::CreateBackupFile(const std::u16string& path) {
  // The controller's configuration lies in a shared folder: a new file of the owner's only, never one that
  // someone else put there under the name.
  const std::string name = korvel::text::Utf16ToUtf8(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool owned = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  ::close(fd);
  return owned;
}

bool CFirmwareUpdateWizardSheet::BackupFileExists() const {
  struct stat status {};
  return ::lstat(korvel::text::Utf16ToUtf8(m_sBackupPath).c_str(), &status) == 0;
}

bool CFirmwareUpdateWizardSheet::DeleteBackupFile() {
  return ::unlink(korvel::text::Utf16ToUtf8(m_sBackupPath).c_str()) == 0 || errno == ENOENT;
}

int CFirmwareUpdateWizardSheet::Init(CDtmVantraDeviceTypeImpl* deviceType) {
  m_bMayRun = false;
  m_pDeviceType = deviceType;
  m_pHost = deviceType != nullptr ? deviceType->GetDownloadHost() : nullptr;
  if (deviceType == nullptr) return 0;
  for (CParameterExportImportManager* process : {m_pBackup.get(), m_pRestore.get()}) {
    process->SetDeviceFamily(CCommunicationModel::kDevice);
    process->SetContext(deviceType->GetVantraApplicationAdjustment());
    process->SetDeviceOption(deviceType->GetDeviceOption());
  }
  if (!CheckConnection(true) || !CheckDisableState()) return 0;
  if (CDeviceConfiguration* configuration = deviceType->GetConfigurationManager()) {
    configuration->WithModel([this](const CConfigurationModel& model) {
      if (model.dictionary != nullptr) m_Dictionary = *model.dictionary;
      if (model.inputsOutputs != nullptr) m_InputsOutputs = *model.inputsOutputs;
    });
    m_Dictionary.ResolveReferences();
    m_InputsOutputs.Resolve(&m_Dictionary);
  }
  ReadParameterCopy();
  SaveDeviceSetting();
  m_bMayRun = true;
  return 1;
}

bool CFirmwareUpdateWizardSheet::CheckConnection(bool quiet) {
  if (m_pDeviceType == nullptr || m_bCommunicationLost) return false;
  if (!m_pDeviceType->IsVirtualDeviceOpen()) {
    ShowMessageDialog(kErrorMessage, Text(IDS_HOST_NOT_CONNECTED), CStdStr<WCHAR>(), Text(IDS_HOST_CONNECT_FIRST));
    return false;
  }
  WORD statusword = 0;
  DWORD errorCode = 0;
  if (m_pDeviceType->ReadStatusword(&statusword, &errorCode)) return true;
  // A controller that runs only its boot loader does not answer, and can still be updated.
  if (quiet) return true;
  ShowMessageDialog(kErrorMessage, Text(IDS_HOST_NO_COMMUNICATION), CStdStr<WCHAR>(),
                    Text(IDS_HOST_RECOVER_COMMUNICATION));
  m_bCommunicationLost = true;
  return false;
}

bool CFirmwareUpdateWizardSheet::CheckDisableState() {
  if (m_pDeviceType == nullptr) return false;
  DWORD highByte = 0;
  DWORD errorCode = 0;
  // The high byte as the device type gives it: in its place in the word, the enabled bit 0x0200.
  if (m_pDeviceType->ReadStatuswordHighByte(&highByte, &errorCode) && (highByte & 0x0200) != 0) {
    ShowMessageDialog(kErrorMessage, Text(IDS_FWU_NOT_DISABLED));
    return false;
  }
  return true;
}

void CFirmwareUpdateWizardSheet::ReadInputFunctions() {
  // A controller that does not answer is not asked entry by entry: each request would wait for its time-out.
  CParameterConnectionManager* connections =
      m_pDeviceType != nullptr && ControllerAnswers() ? m_pDeviceType->GetParameterConnections() : nullptr;
  std::uint32_t errorCode = 0;
  for (const auto& element : m_InputsOutputs.GetDigitalInputOutputs()) {
    if (!element) continue;
    CParameterEntry* polarity = element->GetPolarity().GetEntry();
    if (polarity != nullptr && connections != nullptr) connections->ReadEntry(polarity, &errorCode, 0);
    CParameterEntry* function = element->GetInputDirection().GetParameter().GetEntry();
    if (function == nullptr) continue;
    // The copy may hold a value the controller never gave (its read failed at the start or after the
    // download): passing the check on it would report inputs as safe that were never looked at. An active
    // input of unknown function is named like one that enables, until the user sets it inactive.
    if (connections == nullptr || !connections->ReadEntry(function, &errorCode, 0)) {
      function->SetValue(kEnablingFunction);
    }
  }
}

bool CFirmwareUpdateWizardSheet::CheckDigitalInputs(int selector) {
  if (m_pDeviceType == nullptr) return false;
  for (;;) {
    CStdStr<WCHAR> offending;
    if (selector == 0) ReadInputFunctions();
    // Before a download the controller will soon run its default input functions.
    if (m_pDeviceType->CheckDigitalInputsState(m_InputsOutputs.GetDigitalInputOutputs(), &offending, selector == 1)) {
      return true;
    }
    if (ShowMessageDialog(1, Text(IDS_FWU_INPUTS_WILL_ENABLE), offending, Text(IDS_FWU_SET_INPUTS_DISABLED)) !=
        korvel::common::IDOK) {
      return false;
    }
  }
}

bool CFirmwareUpdateWizardSheet::ControllerAnswers() {
  WORD statusword = 0;
  DWORD errorCode = 0;
  return m_pDeviceType != nullptr && m_pDeviceType->ReadStatusword(&statusword, &errorCode);
}

bool CFirmwareUpdateWizardSheet::ReadParameterCopy() {
  CParameterConnectionManager* connections =
      m_pDeviceType != nullptr ? m_pDeviceType->GetParameterConnections() : nullptr;
  // A controller in its download mode or with only its boot loader has no parameters to read: each request
  // would only wait for its time-out.
  if (connections == nullptr || !ControllerAnswers()) return false;
  if (!connections->ReadAllEntries(&m_Dictionary, nullptr, nullptr, 0)) return false;
  connections->RefreshUnits(&m_Dictionary);
  return true;
}

bool CFirmwareUpdateWizardSheet::SaveDeviceSetting() {
  // Without the controller's answer there is no value of its own to keep, and nothing to write.
  if (!ControllerAnswers()) return false;
  CParameterEntry* entry = m_Dictionary.FindEntry(kDigitalMaskIndex, kDigitalMaskSubIndex);
  CParameterConnectionManager* connections =
      m_pDeviceType != nullptr ? m_pDeviceType->GetParameterConnections() : nullptr;
  bool written = false;
  if (entry != nullptr) {
    std::int64_t value = 0;
    // The mask is 16 bits wide: what is read is what the restore writes back.
    if (entry->GetValue(value)) {
      m_wSavedSetting = static_cast<std::uint16_t>(value & 0xFFFF);
      m_bSettingSaved = true;
    }
    entry->SetValue(0);
    written = connections != nullptr && connections->WriteEntry(entry, nullptr, 0);
  }
  if (m_pDeviceType != nullptr) {
    const BYTE zero[2] = {0, 0};
    DWORD errorCode = 0;
    m_pDeviceType->WriteObjectChecked(kControlwordIndex, 0, zero, 2, &errorCode, 0);
  }
  return written;
}

bool CFirmwareUpdateWizardSheet::RestoreDeviceSetting(bool restore) {
  CParameterEntry* entry = m_Dictionary.FindEntry(kDigitalMaskIndex, kDigitalMaskSubIndex);
  CParameterConnectionManager* connections =
      m_pDeviceType != nullptr ? m_pDeviceType->GetParameterConnections() : nullptr;
  // Only a value read from the controller goes back to it.
  if (entry == nullptr || connections == nullptr || (restore && !m_bSettingSaved)) return false;
  entry->SetValue(restore ? m_wSavedSetting : 0);
  return connections->WriteEntry(entry, nullptr, 0);
}

// --- packages -----------------------------------------------------------------------------------------------

bool CFirmwareUpdateWizardSheet::ReadPackageInfo(const std::u16string& path, CFirmwareInfo* info) {
  if (info == nullptr) return false;
  CVantraFirmwareFile file;
  if (!file.Open(path)) return false;
  std::u16string firmware;
  CFirmwareInfo read;
  const bool ok = file.SelectFirmware(&firmware, false) && file.ReadSummary(firmware, &read);
  file.Close();
  if (ok) *info = read;
  return ok;
}

void CFirmwareUpdateWizardSheet::RefreshPackageList(WORD hardwareVersion) {
  if (hardwareVersion == m_wCachedHardware && m_wCachedHardware != 0) return;
  m_Packages.clear();
  LONG count = 0;
  if (m_pDeviceType != nullptr && m_pDeviceType->GetFirmwareFileCount(hardwareVersion, &count)) {
    for (LONG i = 0; i < count; ++i) {
      std::u16string path;
      if (!m_pDeviceType->GetFirmwareFile(hardwareVersion, i, &path)) continue;
      auto info = std::make_unique<CFirmwareInfo>();
      if (ReadPackageInfo(path, info.get())) m_Packages.push_back(std::move(info));
    }
  }
  m_wCachedHardware = hardwareVersion;
}

bool CFirmwareUpdateWizardSheet::ReadControllerVersions(WORD words[4]) {
  DWORD errorCode = 0;
  return m_pDeviceType != nullptr &&
         m_pDeviceType->ReadVersions(&words[0], &words[1], &words[2], &words[3], &errorCode);
}

bool CFirmwareUpdateWizardSheet::FindLatestFirmware(WORD* software, WORD* hardware, WORD* applicationNumber,
                                                    WORD* applicationVersion) {
  WORD hw = 0;
  WORD number = 0;
  DWORD errorCode = 0;
  if (m_pDeviceType != nullptr) {
    m_pDeviceType->ReadHardwareVersion(&hw, &errorCode);
    m_pDeviceType->ReadApplicationNumber(&number, &errorCode);
  }
  RefreshPackageList(hw);
  WORD bestSoftware = 0;
  WORD bestVersion = 0;
  for (const auto& package : m_Packages) {
    if (package->GetHardwareVersion() != hw || package->GetApplicationNumber() != number) continue;
    const WORD sw = static_cast<WORD>(package->GetSoftwareVersion());
    const WORD av = static_cast<WORD>(package->GetApplicationVersion());
    if (sw > bestSoftware || (sw == bestSoftware && av > bestVersion)) {
      bestSoftware = sw;
      bestVersion = av;
    }
  }
  if (software != nullptr) *software = bestSoftware;
  if (hardware != nullptr) *hardware = hw;
  if (applicationNumber != nullptr) *applicationNumber = number;
  if (applicationVersion != nullptr) *applicationVersion = bestVersion;
  return bestSoftware != 0;
}

bool CFirmwareUpdateWizardSheet::HasLatestFirmware() { return FindLatestFirmware(nullptr, nullptr, nullptr, nullptr); }

std::vector<const CFirmwareInfo*> CFirmwareUpdateWizardSheet::CollectCandidates(WORD hardwareVersion, bool customized) {
  RefreshPackageList(hardwareVersion);
  std::vector<const CFirmwareInfo*> candidates;
  for (const auto& package : m_Packages) {
    const bool standard = package->GetApplicationNumber() == 0 || package->GetApplicationVersion() == 0;
    const bool custom = package->GetApplicationNumber() != 0 || package->GetApplicationVersion() != 0;
    if (customized ? custom : standard) candidates.push_back(package.get());
  }
  return candidates;
}

bool CFirmwareUpdateWizardSheet::SelectPackage(WORD software, WORD hardware, WORD applicationNumber,
                                               WORD applicationVersion) {
  m_Selected = CFirmwareInfo();
  for (const auto& package : m_Packages) {
    if (package->GetSoftwareVersion() == software && package->GetHardwareVersion() == hardware &&
        package->GetApplicationNumber() == applicationNumber &&
        package->GetApplicationVersion() == applicationVersion) {
      m_Selected = *package;
      return true;
    }
  }
  return false;
}

bool CFirmwareUpdateWizardSheet::RegisterPackage(const CFirmwareInfo& info) {
  if (m_pDeviceType == nullptr) return false;
  const bool registered = m_pDeviceType->RegisterFirmwarePackage(CStdStr<WCHAR>(info.GetPackagePath().c_str()));
  // The next listing asks the pool again.
  m_wCachedHardware = 0;
  return registered;
}

bool CFirmwareUpdateWizardSheet::ShowFirmwareInformation(const std::u16string& caption) {
  if (m_Selected.GetPackagePath().empty()) return false;
  CVantraFirmwareFile file;
  if (!file.Open(m_Selected.GetPackagePath())) return false;
  CStdStr<WCHAR> language;
  if (m_pDeviceType == nullptr || !m_pDeviceType->GetPrivateParameterText(&language)) language.clear();
  // A package without a read-me in the active language falls back to the English one without a word about
  // the missing language: only the absence of both is the user's concern.
  const bool own = !language.empty() && HasReadMe(file, m_Selected.GetStoragePath(), language.c_str());
  const bool shown = file.ShowReadMe(m_Selected.GetStoragePath(), own ? language.c_str() : u"en", caption);
  file.Close();
  return shown;
}

bool CFirmwareUpdateWizardSheet::IsAdjustedFirmware() {
  WORD words[4] = {0, 0, 0, 0};
  CFirmwareInfo adjusted;
  if (m_pDeviceType == nullptr || !ReadControllerVersions(words) || !m_pDeviceType->GetFirmwareInfo(&adjusted)) {
    return false;
  }
  return adjusted.GetSoftwareVersion() == words[0] && adjusted.GetHardwareVersion() == words[1] &&
         adjusted.GetApplicationNumber() == words[2] && adjusted.GetApplicationVersion() == words[3];
}

// --- the processes ------------------------------------------------------------------------------------------

bool CFirmwareUpdateWizardSheet::StartBackup(CWnd* page, bool showMessages) {
  if (page == nullptr) return false;
  // A file kept from an earlier run stays as it is: this backup takes a name of its own.
  if (BackupFileExists()) {
    GUID guid{};
    if (FAILED(CoCreateGuid(&guid))) return false;
    m_sBackupPath = MakeBackupFilePath(korvel::system::TemporaryFolder(), guid);
  }
  if (!CreateBackupFile(m_sBackupPath)) return false;
  m_pParameterCallback->SetWindow(page->GetSafeHwnd());
  if (m_pBackup->StartExport(CStdStr<WCHAR>(m_sBackupPath.c_str()), m_pParameterCallback.get(), showMessages) != 0) {
    return true;
  }
  DeleteBackupFile();
  return false;
}

bool CFirmwareUpdateWizardSheet::StartRestore(CWnd* page, bool showMessages) {
  if (page == nullptr || !BackupFileExists()) return false;
  m_pParameterCallback->SetWindow(page->GetSafeHwnd());
  return m_pRestore->StartImport(CStdStr<WCHAR>(m_sBackupPath.c_str()), m_pParameterCallback.get(), showMessages) != 0;
}

bool CFirmwareUpdateWizardSheet::StartFirmwareDownload(CWnd* page, bool showMessages) {
  if (page == nullptr || m_pHost == nullptr) return false;
  m_pDownloadCallback->SetWindow(page->GetSafeHwnd());
  return m_pHost->RunDownload(m_Selected.GetPackagePath(), m_pDownloadCallback.get(), showMessages) != 0;
}

bool CFirmwareUpdateWizardSheet::RestoreDefaults() { return m_pRestore->RestoreDefault(false, false) != 0; }

void CFirmwareUpdateWizardSheet::ClearProcessHistories() {
  m_pBackup->ClearProcessMessages();
  m_pRestore->ClearProcessMessages();
}

bool CFirmwareUpdateWizardSheet::IsStandardMethod() {
  int method = 0;
  return m_pHost != nullptr && m_pHost->GetActiveMethod(&method) != 0 && method == kStandardDownloadMethod;
}

int CFirmwareUpdateWizardSheet::GetParameterMode() {
  return IsStandardMethod() ? m_nParameterMode : kDefaultParameters;
}

bool CFirmwareUpdateWizardSheet::IsDownloadRunning() {
  int state = IFDS_IDLE;
  return m_pHost != nullptr && m_pHost->GetDownloadState(&state) != 0 && state == IFDS_RUNNING;
}

bool CFirmwareUpdateWizardSheet::IsProcessRunning() {
  return IsDownloadRunning() || m_pBackup->IsProcessRunning() != 0 || m_pRestore->IsProcessRunning() != 0;
}

std::u16string CFirmwareUpdateWizardSheet::GetActiveMethodName() {
  int method = 0;
  std::u16string name;
  if (m_pHost != nullptr && m_pHost->GetActiveMethod(&method) != 0) m_pHost->GetMethodName(method, name);
  return name;
}

std::u16string CFirmwareUpdateWizardSheet::DetectMethodName() {
  CWaitCursor cursor;
  int method = 0;
  std::u16string name;
  if (m_pHost != nullptr && m_pHost->DetectMethod(&method) != 0) m_pHost->GetMethodName(method, name);
  return name;
}

bool CFirmwareUpdateWizardSheet::DetectMethodIfAuto() {
  if (m_pHost == nullptr || !m_pHost->IsAutoMethodDetection()) return false;
  DetectMethodName();
  return true;
}

std::u16string CFirmwareUpdateWizardSheet::GetDownloadText(DWORD id) {
  std::u16string text;
  if (m_pHost != nullptr) m_pHost->GetProcessText(id, text);
  return text;
}

std::u16string CFirmwareUpdateWizardSheet::GetParameterText(bool backup, DWORD id) {
  CStdStr<WCHAR> text;
  (backup ? m_pBackup : m_pRestore)->GetExportImportProcessText(id, text);
  return std::u16string(text.c_str());
}

void CFirmwareUpdateWizardSheet::EnableClose(bool enable) {
  m_bCloseEnabled = enable;
  if (m_hWnd == nullptr) return;
  if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->EnableWindow(enable ? TRUE : FALSE);
  ModifyStyle(enable ? 0 : WS_SYSMENU, enable ? WS_SYSMENU : 0);
}

// --- the window -----------------------------------------------------------------------------------------------

BOOL CFirmwareUpdateWizardSheet::OnInitDialog() {
  CExtPropertySheetHelpProvider::OnInitDialog();
  if (!m_bMayRun) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetTitle(m_sCaption.c_str());
  SetIcon(korvel::ui::LoadSharedIcon(nullptr, IDI_FUNCTION_FIRMWARE_UPDATE, 16, 16), FALSE);
  if (m_pHost != nullptr) m_pHost->ResetMethodDetection();
  if (m_pDeviceType != nullptr) {
    m_pDeviceType->OnModalToolOpened();
    m_bToolOpened = true;
  }
  return TRUE;
}

bool CFirmwareUpdateWizardSheet::MayClose() {
  // Nothing interrupts a run from this side.
  if (!m_bCloseEnabled || IsProcessRunning()) return false;
  return CheckDigitalInputs(0);
}

BOOL CFirmwareUpdateWizardSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_CLOSE && !MayClose()) return TRUE;
  return CExtPropertySheetHelpProvider::OnWndMsg(message, wParam, lParam, result);
}

BOOL CFirmwareUpdateWizardSheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDCANCEL && HIWORD(wParam) == BN_CLICKED && !MayClose()) return TRUE;
  return CExtPropertySheetHelpProvider::OnCommand(wParam, lParam);
}

void CFirmwareUpdateWizardSheet::OnDestroy() {
  if (m_bMayRun && CheckConnection(false) && !m_bCommunicationLost) RestoreDeviceSetting(true);
  if (m_bToolOpened && m_pDeviceType != nullptr) {
    m_bToolOpened = false;
    m_pDeviceType->OnModalToolClosed();
  }
  Default();
}

namespace korvel::dtm_vantra {

bool RunFirmwareUpdateWizard(CDtmVantraDeviceTypeImpl& deviceType, const CStdStr<WCHAR>& caption) {
  CFirmwareUpdateWizardSheet sheet(std::u16string(caption.c_str()));
  if (sheet.Init(&deviceType) != 1) return false;
  sheet.SetWizardMode();
  sheet.DoModal();
  return true;
}

}  // namespace korvel::dtm_vantra
