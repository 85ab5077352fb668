/*
 * Keeps track of the firmware the DTM is adjusted to and the one the device reports, and decides
 * from both whether an adjustment has to start. SetDeviceVersion stores a reported version, moves
 * the state and informs the services object, while NotifyAdjustmentClients passes the adjusted
 * firmware on to the registered COM clients. The Check methods read the state and the adjusted
 * firmware to allow or refuse a function and to tell the user why. m_Lock guards both firmware
 * records, the version files and, outside the destructor, the client list; the state and the
 * enabled and running flags are atomics read without it.
 */
#include "dtm/vantra/core/DtmApplicationAdjustment.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/AdjustmentResources.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "platform/com/bstr.h"
#include "platform/text/codec.h"

namespace {

std::u16string Text(unsigned id) { return CStdStr<WCHAR>(id); }

// The resource text itself is the format pattern, so it may hold at most one placeholder, and that
// one has to fit a null-terminated UTF-16 string; another would read an argument that is not
// passed.
std::u16string Formatted(unsigned id, const std::u16string& argument) {
  CStdStr<WCHAR> text;
  text.Format(CStdStr<WCHAR>(id).c_str(), argument.c_str());
  return text;
}

}  // namespace

// When no firmware file interface exists, the same steps run without a window and the three texts
// are dropped.
bool CAdjustmentServices::RunAdjustmentSteps(const std::vector<CAdjustableClass*>& steps, const CFirmwareInfo& firmware,
                                             const std::u16string& title, const std::u16string& heading,
                                             const std::u16string& status) {
  CFirmwareFileUserInterface* ui = GetFirmwareFileUserInterface();
  return ui != nullptr ? ui->RunAdjustment(title, heading, status, steps, firmware)
                       : RunAdjustmentStepsWithoutWindow(steps, firmware);
}

// The order of the texts matters because GetAdviceText picks them by index: 0 to refresh, 1 to
// connect the hardware, 2 to update the GUI.
CDtmApplicationAdjustment::CDtmApplicationAdjustment()
    : m_sAdvice{Text(IDS_ADJUSTMENT_START_REFRESHING), Text(IDS_ADJUSTMENT_CONNECT_HARDWARE),
                Text(IDS_ADJUSTMENT_UPDATE_GUI)} {}

// Gives back the one reference that RegisterAdjustmentClient took for each client still listed.
CDtmApplicationAdjustment::~CDtmApplicationAdjustment() {
  for (IPrivateAdjustmentClient* client : m_Clients) client->Release();
}

// While the watch is off, SetDeviceVersion returns before it stores anything, so a version
// reported meanwhile is not remembered. RetryAdjustment does not look at this flag.
void CDtmApplicationAdjustment::SetVersionWatch(bool on) { m_bEnabled.store(on); }

bool CDtmApplicationAdjustment::OfferFirmwareVersion(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                                     std::uint16_t w4) {
  return SetDeviceVersion(w1, w2, w3, w4);
}

bool CDtmApplicationAdjustment::RetryAdjustment(std::uint16_t w1, std::uint16_t w2, std::uint16_t w3,
                                                std::uint16_t w4) {
  return ReportUnadjustedDevice(w1, w2, w3, w4);
}

// Only the file path counts here. AdjustToPackage reads the version words from the package itself,
// so words from the caller cannot contradict the file.
bool CDtmApplicationAdjustment::AdjustToFirmware(WORD, WORD, WORD, WORD, const std::u16string& filePath,
                                                 const std::u16string&) {
  return AdjustToPackage(filePath);
}

// Where this implementation is the one called, SetDeviceVersion stores the device words but starts
// no adjustment and reports no identification.
bool CDtmApplicationAdjustment::IsAdjustmentRequired(std::uint16_t, std::uint16_t, std::uint16_t, std::uint16_t) {
  return false;
}

// Null is accepted, and the methods here test the pointer before they use it. The outcome differs,
// though: without services CheckSoftwareVersion fails, whereas CheckFirmwareVersions and
// AdjustToPackage return true.
bool CDtmApplicationAdjustment::SetServices(CAdjustmentServices* services) {
  m_pServices = services;
  return true;
}

// Null selects the process clock, so ReportUnadjustedDevice can use m_pClock without a test.
void CDtmApplicationAdjustment::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
}

bool CDtmApplicationAdjustment::RegisterAdjustableClass(CAdjustableClass* part) {
  m_AdjustableClasses.push_back(part);
  return true;
}

// The list holds one entry and one reference per client. Registering a client twice returns true
// without a second AddRef, so a single unregistration undoes it.
bool CDtmApplicationAdjustment::RegisterAdjustmentClient(IPrivateAdjustmentClient* client) {
  if (client == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_Lock);
  if (std::find(m_Clients.begin(), m_Clients.end(), client) != m_Clients.end()) return true;
  client->AddRef();
  m_Clients.push_back(client);
  return true;
}

bool CDtmApplicationAdjustment::UnregisterAdjustmentClient(IPrivateAdjustmentClient* client) {
  std::lock_guard<std::mutex> lock(m_Lock);
  const auto found = std::find(m_Clients.begin(), m_Clients.end(), client);
  if (client == nullptr || found == m_Clients.end()) return false;
  // The entry goes before the reference does, because the Release may destroy the client and the
  // list must not keep a dangling pointer.
  m_Clients.erase(found);
  client->Release();
  return true;
}

// Each pointer may be null when its word is not wanted. One lock spans the four reads, so the
// words belong to the same firmware even if another thread replaces it meanwhile.
bool CDtmApplicationAdjustment::GetVersion(WORD* softwareVersion, WORD* hardwareVersion, WORD* applicationNumber,
                                           WORD* applicationVersion) {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (softwareVersion != nullptr) *softwareVersion = m_AdjustedFirmware.GetSoftwareVersion();
  if (hardwareVersion != nullptr) *hardwareVersion = m_AdjustedFirmware.GetHardwareVersion();
  if (applicationNumber != nullptr) *applicationNumber = m_AdjustedFirmware.GetApplicationNumber();
  if (applicationVersion != nullptr) *applicationVersion = m_AdjustedFirmware.GetApplicationVersion();
  return true;
}

bool CDtmApplicationAdjustment::GetAdjustedFirmwareInfo(CFirmwareInfo* info) {
  if (info == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_Lock);
  *info = m_AdjustedFirmware;
  return true;
}

void CDtmApplicationAdjustment::SetAdjustedFirmwareInfo(const CFirmwareInfo& info) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_AdjustedFirmware = info;
}

CFirmwareInfo CDtmApplicationAdjustment::GetDeviceFirmwareInfo() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_DeviceFirmware;
}

// Equal version words are not enough: a package file that changed under the same words also calls
// for an adjustment.
bool CDtmApplicationAdjustment::IsAdjustmentNeeded() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return !m_AdjustedFirmware.IsSameVersion(m_DeviceFirmware) || m_AdjustedFirmware.HasFileChanged();
}

std::u16string CDtmApplicationAdjustment::GetDeviceName() {
  return m_pServices != nullptr ? m_pServices->GetDisplayName() : std::u16string();
}

// With the name "Axis 1" the title ends in " - Axis 1"; an empty name leaves no dangling dash.
std::u16string CDtmApplicationAdjustment::GetTitle() {
  std::u16string title = Text(IDS_ADJUSTMENT_TITLE);
  const std::u16string name = GetDeviceName();
  if (!name.empty()) title += u" - " + name;
  return title;
}

// The order of the tests matters, since *text is dereferenced only after both pointers have
// passed.
bool CDtmApplicationAdjustment::GetOption(const std::u16string& group, const std::u16string& key,
                                          std::u16string* text) {
  return text != nullptr && m_pServices != nullptr && m_pServices->ReadOption(group, key, *text);
}

bool CDtmApplicationAdjustment::SetOption(const std::u16string& group, const std::u16string& key,
                                          const std::u16string& text) {
  return m_pServices != nullptr && m_pServices->WriteOption(group, key, text);
}

bool CDtmApplicationAdjustment::DisableAdjustment() {
  m_bEnabled.store(false);
  return true;
}

void CDtmApplicationAdjustment::EnableAdjustment() { m_bEnabled.store(true); }

// Adjusted, like any state not listed, gives an empty text.
std::u16string CDtmApplicationAdjustment::GetAdviceText(std::uint32_t state) const {
  switch (state) {
    case NotAdjusted:
    case AdjustmentPending: return m_sAdvice[0];
    case DriverIncompatible: return m_sAdvice[1];
    case SoftwareIncompatible: return m_sAdvice[2];
    default: return {};
  }
}

// Appends a copy without looking for an older record, so two records can share a version;
// FindVersionFile and RemoveVersionFile then act on the first one.
bool CDtmApplicationAdjustment::StoreVersionFile(const CFirmwareInfo& info) {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_VersionFiles.push_back(std::make_unique<CFirmwareInfo>(info));
  return true;
}

// The argument is both key and result. On entry it needs just what IsSameVersion compares; a match
// overwrites it with the whole record, and a miss leaves it as it was.
bool CDtmApplicationAdjustment::FindVersionFile(CFirmwareInfo* info) {
  if (info == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_Lock);
  for (const auto& record : m_VersionFiles) {
    if (record->IsSameVersion(*info)) {
      *info = *record;
      return true;
    }
  }
  return false;
}

// Also returns true when no record matched, so the result does not tell whether anything was
// removed.
bool CDtmApplicationAdjustment::RemoveVersionFile(const CFirmwareInfo& info) {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (auto it = m_VersionFiles.begin(); it != m_VersionFiles.end(); ++it) {
    if (!(*it)->IsSameVersion(info)) continue;
    // This has to come before the erase, which destroys the record being compared.
    if (**it == m_AdjustedFirmware) m_AdjustedFirmware.Clear();
    m_VersionFiles.erase(it);
    break;
  }
  return true;
}

// The four words form a search key that the lookup replaces with the stored record, and the path
// and name are then taken from that record. On a miss the out strings stay untouched.
bool CDtmApplicationAdjustment::GetVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                               WORD applicationVersion, std::u16string* path,
                                               std::u16string* firmwareName) {
  CFirmwareInfo info =
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  if (!FindVersionFile(&info)) return false;
  if (path != nullptr) *path = info.GetPackagePath();
  if (firmwareName != nullptr) *firmwareName = info.GetStoragePath();
  return true;
}

bool CDtmApplicationAdjustment::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                                  WORD applicationVersion) {
  return RemoveVersionFile(
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion));
}

// The adjusted firmware is cleared only if a record of the same version is among those dropped;
// one without a record here survives.
bool CDtmApplicationAdjustment::DeleteAllVersionFiles() {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (const auto& record : m_VersionFiles) {
    if (record->IsSameVersion(m_AdjustedFirmware)) m_AdjustedFirmware.Clear();
  }
  m_VersionFiles.clear();
  return true;
}

std::size_t CDtmApplicationAdjustment::GetVersionFileCount() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_VersionFiles.size();
}

// Drops the records whose package file is gone or was never named, and renews the file status of
// the rest.
bool CDtmApplicationAdjustment::RefreshVersionFiles() {
  std::lock_guard<std::mutex> lock(m_Lock);
  for (auto it = m_VersionFiles.begin(); it != m_VersionFiles.end();) {
    struct stat info {};
    const std::u16string& path = (*it)->GetPackagePath();
    if (path.empty() || ::stat(korvel::text::Utf16ToUtf8(path).c_str(), &info) != 0) {
      // erase returns the following element, which is why the loop header does not advance; an
      // increment there would skip the record after each dropped one. The path reference points
      // into the erased record and must not be used after this.
      it = m_VersionFiles.erase(it);
      continue;
    }
    (*it)->SetFileStatus(path);
    ++it;
  }
  return true;
}

bool CDtmApplicationAdjustment::BrowseFirmwareFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                                   WORD applicationVersion, std::u16string* path) {
  if (m_pServices == nullptr) return false;
  CFirmwareInfo firmware =
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  // Asked for a firmware by its words alone: no device is named and the file dialog starts where it would.
  std::u16string folder;
  // The firmware object carries the request in and the chosen package out. If this call returns
  // false, both the caller's path and the version files stay unchanged.
  if (!m_pServices->BrowseFirmwareFile(firmware, std::u16string(), nullptr, folder)) return false;
  if (path != nullptr && *path != firmware.GetPackagePath()) *path = firmware.GetPackagePath();
  StoreVersionFile(firmware);
  return true;
}

bool CDtmApplicationAdjustment::ReportVersionToHelp() {
  return m_pServices != nullptr && m_pServices->ReportVersionToHelp(AdjustedFirmware());
}

// Hands out a copy so that callers can go on without the lock. It must not be called with m_Lock
// held, because a std::mutex cannot be locked again by the thread that owns it.
CFirmwareInfo CDtmApplicationAdjustment::AdjustedFirmware() {
  std::lock_guard<std::mutex> lock(m_Lock);
  return m_AdjustedFirmware;
}

// Returns true only if this report started an adjustment. For example, if the four words equal
// those of the adjusted firmware, the state becomes Adjusted and the result is false.
bool CDtmApplicationAdjustment::SetDeviceVersion(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                                 WORD applicationVersion) {
  if (!m_bEnabled.load() || m_bRunning.load()) return false;
  const CFirmwareInfo reported =
      CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  {
    // The lock ends with this block, before the services are called, so that they can call back
    // into methods that lock.
    std::lock_guard<std::mutex> lock(m_Lock);
    m_DeviceFirmware.SetSoftwareVersion(softwareVersion);
    m_DeviceFirmware.SetHardwareVersion(hardwareVersion);
    m_DeviceFirmware.SetApplicationNumber(applicationNumber);
    m_DeviceFirmware.SetApplicationVersion(applicationVersion);
    if (reported.IsSameVersion(m_AdjustedFirmware)) {
      m_nState.store(Adjusted);
      return false;
    }
  }
  if (!IsAdjustmentRequired(softwareVersion, hardwareVersion, applicationNumber, applicationVersion)) return false;
  // Set before the services hear of the device, so that a further report arriving during that call
  // is turned away at the top.
  m_bRunning.store(true);
  m_nState.store(AdjustmentPending);
  if (m_pServices != nullptr) m_pServices->ReportIdentification(reported, false);
  return true;
}

// Handles a device whose package file has changed since the adjustment, a case SetDeviceVersion
// misses because the version words still match. It passes true to ReportIdentification where
// SetDeviceVersion passes false.
bool CDtmApplicationAdjustment::ReportUnadjustedDevice(WORD softwareVersion, WORD hardwareVersion,
                                                       WORD applicationNumber, WORD applicationVersion) {
  if (m_bRunning.load()) return false;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_AdjustedFirmware.HasFileChanged()) return false;
  }
  // The wait runs with the lock released, so other threads can still read the firmware records.
  m_pClock->Sleep(1000);
  m_nState.store(AdjustmentPending);
  if (m_pServices != nullptr) {
    m_pServices->ReportIdentification(
        CFirmwareInfo::OfVersions(softwareVersion, hardwareVersion, applicationNumber, applicationVersion), true);
  }
  return true;
}

void CDtmApplicationAdjustment::ShowError(const std::u16string& text, const std::u16string& further) {
  ShowMessageDialog(0, text, CStdStr<WCHAR>(), further, CStdStr<WCHAR>(), Text(IDS_ADJUSTMENT_TITLE));
}

bool CDtmApplicationAdjustment::CheckUsable(const CAdjustmentDependent& part, bool show) {
  // The state is read once, so the decision, the message and the advice agree even if another
  // thread changes it meanwhile.
  const std::uint32_t state = m_nState.load();
  if (part.IsUsableInState(state)) return true;
  if (show) {
    unsigned textId = IDS_ADJUSTMENT_NOT_ADJUSTED;
    if (state == DriverIncompatible) textId = IDS_ADJUSTMENT_DRIVER_INCOMPATIBLE;
    if (state == SoftwareIncompatible) textId = IDS_ADJUSTMENT_GUI_INCOMPATIBLE;
    ShowError(Formatted(textId, part.GetAdjustmentName()), GetAdviceText(state));
  }
  return false;
}

// The minimum is padded to four hex digits: 528 appears as 0x0210, giving the name followed by
// "(... >= 0x0210)". A part without a name gives an empty text.
std::u16string CDtmApplicationAdjustment::RequiredVersionText(const CAdjustmentDependent& part,
                                                              std::uint16_t minimum) const {
  const std::u16string name = part.GetAdjustmentName();
  if (name.empty()) return {};
  CStdStr<WCHAR> version;
  version.Format(u"0x%.4X", minimum);
  return name + u" (" + Text(IDS_ADJUSTMENT_REQUIRED_VERSION) + u" >= " + version + u")";
}

// Judges the version only in the Adjusted state. In the others it returns true and leaves *minimum
// unwritten, so callers should preset it.
bool CDtmApplicationAdjustment::CheckVersionSupported(const CAdjustmentDependent& part, std::uint16_t* minimum,
                                                      bool show) {
  if (m_nState.load() != Adjusted) return true;
  std::uint16_t required = 0;
  const bool supported = part.IsVersionSupported(AdjustedFirmware().GetSoftwareVersion(), &required);
  if (minimum != nullptr) *minimum = required;
  if (!supported && show) {
    ShowError(Text(IDS_ADJUSTMENT_FIRMWARE_INCOMPATIBLE) + u" " + RequiredVersionText(part, required),
              Text(IDS_ADJUSTMENT_UPDATE_FIRMWARE));
  }
  return supported;
}

bool CDtmApplicationAdjustment::CheckSoftwareVersion(bool show) {
  // Read before the adjusted firmware is cleared below, since the minimum comes from that record.
  const std::uint16_t minimumGui = AdjustedFirmware().GetMinGuiCompatibilityVersion();
  if (m_pServices != nullptr && m_pServices->IsGuiVersionCompatible(minimumGui)) return true;
  // With the watch off, later version reports return early and do not move the state away from
  // SoftwareIncompatible; EnableAdjustment or SetVersionWatch(true) lets them in again.
  m_bEnabled.store(false);
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    m_AdjustedFirmware.Clear();
  }
  m_nState.store(SoftwareIncompatible);
  if (show) ShowError(Text(IDS_ADJUSTMENT_GUI_INCOMPATIBLE_CONTROLLER), Text(IDS_ADJUSTMENT_UPDATE_GUI));
  if (m_pServices != nullptr) {
    m_pServices->RequestStopRefresh();
    m_pServices->RequestItemAction();
  }
  return false;
}

bool CDtmApplicationAdjustment::CheckFirmwareVersions(bool show) {
  if (m_nState.load() != Adjusted || m_pServices == nullptr) return true;
  std::vector<std::u16string> unsupported;
  for (const std::uint32_t functionId : m_pServices->GetOpenControlFunctionIds()) {
    const CAdjustmentDependent* function = m_pServices->FindFunction(functionId);
    std::uint16_t minimum = 0;
    // Messages are suppressed here because the misses are collected and shown in one dialog
    // instead of one per open control. Ids without a function are skipped.
    if (function != nullptr && !CheckVersionSupported(*function, &minimum, false)) {
      unsupported.push_back(RequiredVersionText(*function, minimum));
    }
  }
  if (unsupported.empty()) return true;
  if (show) {
    std::u16string text = Text(IDS_ADJUSTMENT_FIRMWARE_INCOMPATIBLE);
    // One miss continues the sentence on the same line; two or more become a list after a blank
    // line, each entry starting with "- ".
    if (unsupported.size() == 1) {
      text += u" " + unsupported.front();
    } else {
      text += u"\n\n";
      for (std::size_t i = 0; i < unsupported.size(); ++i) {
        if (i > 0) text += u"\n";
        text += u"- " + unsupported[i];
      }
    }
    ShowError(text, Text(IDS_ADJUSTMENT_UPDATE_FIRMWARE));
  }
  m_pServices->RequestItemAction();
  return false;
}

bool CDtmApplicationAdjustment::NotifyAdjustmentClients() {
  const CFirmwareInfo firmware = AdjustedFirmware();
  bool allDone = true;
  // A client may unregister itself while it adjusts: the calls go to a copy of the list, each client held.
  std::vector<IPrivateAdjustmentClient*> clients;
  {
    std::lock_guard<std::mutex> lock(m_Lock);
    clients = m_Clients;
    // The references are taken under the same lock as the copy, so that no other thread can
    // unregister a client and drop its last reference in between.
    for (IPrivateAdjustmentClient* client : clients) client->AddRef();
  }
  for (IPrivateAdjustmentClient* client : clients) {
    const korvel::com::CComBSTR path(firmware.GetPackagePath());
    const korvel::com::CComBSTR name(firmware.GetStoragePath());
    // A failing client only turns the overall result to false; the remaining clients are still
    // called.
    if (FAILED(client->DoAdjustment(firmware.GetSoftwareVersion(), firmware.GetHardwareVersion(),
                                    firmware.GetApplicationNumber(), firmware.GetApplicationVersion(), path, name))) {
      allDone = false;
    }
    client->Release();
  }
  return allDone;
}

// True also covers the cases where nothing was done: no services, an unreadable package or a
// version file that was not accepted. Otherwise the result is that of RunAdjustment.
bool CDtmApplicationAdjustment::AdjustToPackage(const std::u16string& path) {
  if (m_pServices == nullptr) return true;
  // The package's own words: a package that cannot be read is no reason to change anything.
  CFirmwareInfo package;
  {
    CVantraFirmwareFile file;
    if (!file.Open(path)) return true;
    std::u16string entry;
    // ReadSummary needs the entry that SelectFirmware found, so it runs only after that succeeded.
    const bool read = file.SelectFirmware(&entry, false) && file.ReadSummary(entry, &package);
    file.Close();
    if (!read) return true;
  }
  CFirmwareInfo controller;
  // The controller's own words win over the package. If it reports 0x0200 and the package holds
  // 0x0210, the adjustment goes to 0x0200 and the package is not added.
  if (m_pServices->ReadControllerVersions(controller) && !controller.IsSameVersion(package)) {
    SetDeviceVersion(controller.GetSoftwareVersion(), controller.GetHardwareVersion(),
                     controller.GetApplicationNumber(), controller.GetApplicationVersion());
    return m_pServices->RunAdjustment(true);
  }
  // Reached when the controller could not be read or already runs the package's version.
  if (!m_pServices->AddVersionFile(package)) return true;
  SetDeviceVersion(package.GetSoftwareVersion(), package.GetHardwareVersion(), package.GetApplicationNumber(),
                   package.GetApplicationVersion());
  return m_pServices->RunAdjustment(true);
}
