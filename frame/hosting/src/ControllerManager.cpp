#include "frame/hosting/ControllerManager.h"

#include <algorithm>

#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/OptionsProvider.h"
#include "platform/com/bstr.h"

namespace {

namespace options = OptionKeyTable;

// A private parameter of the item's DTM as text or as a 32-bit number.
bool ReadText(CNetworkDtmItem& item, const char16_t* name, CStdStr<WCHAR>& text) {
  VARIANT value;
  VariantInit(&value);
  CDtmWrapper* wrapper = item.GetDtmWrapper();
  if (!wrapper || !wrapper->GetPrivateParameter(name, &value)) return false;
  VARIANT converted;
  VariantInit(&converted);
  const bool ok = SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_BSTR)) && converted.vt == VT_BSTR;
  if (ok) text = converted.bstrVal ? CStdStr<WCHAR>(converted.bstrVal) : CStdStr<WCHAR>();
  VariantClear(&converted);
  VariantClear(&value);
  return ok;
}

bool ReadNumber(CDtmWrapper* wrapper, bool device, const char16_t* name, std::uint32_t& number) {
  VARIANT value;
  VariantInit(&value);
  if (!wrapper) return false;
  const bool read = device ? wrapper->GetDeviceParameter(name, &value) : wrapper->GetPrivateParameter(name, &value);
  if (!read) return false;
  VARIANT converted;
  VariantInit(&converted);
  const bool ok = SUCCEEDED(VariantChangeType(&converted, &value, 0, VT_I4)) && converted.vt == VT_I4;
  if (ok) number = static_cast<std::uint32_t>(converted.lVal);
  VariantClear(&converted);
  VariantClear(&value);
  return ok;
}

bool WriteText(CNetworkDtmItem& item, const char16_t* name, const CStdStr<WCHAR>& text) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  value.bstrVal = korvel::com::NewBstr(text);
  const bool ok = item.SetPrivateParameter(name, value);
  VariantClear(&value);
  return ok;
}

bool WriteNumber(CNetworkDtmItem& item, const char16_t* name, std::uint32_t number) {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_UI4;
  value.ulVal = number;
  return item.SetPrivateParameter(name, value);
}

CNetworkDtmItem* AsDtmItem(CNetworkItem* item) { return dynamic_cast<CNetworkDtmItem*>(item); }

bool SameType(const CDtmDeviceType* a, const CDtmDeviceType& b) {
  return a && CDtmDeviceType::Matches(a, &b) && CDtmDeviceType::Matches(&b, a);
}

}  // namespace

CControllerManager::~CControllerManager() {
  m_pOnline = nullptr;
  m_Controllers.clear();
  m_VirtualControllers.clear();
  m_Observers.clear();
}

bool CControllerManager::IsOptionOn(const char16_t* group, const char16_t* name) const {
  COptionsProvider* provider = nullptr;
  if (!m_pFramework || !m_pFramework->GetOptionsProvider(provider) || !provider) return false;
  bool value = true;
  return provider->GetBooleanOption(group, name, value) ? value : true;
}

// --- lists ----------------------------------------------------------------------------------------------

bool CControllerManager::GetControllerNames(std::vector<CStdStr<WCHAR>>& names, int kind) {
  CSingleLock lock(m_pLock);
  names.clear();
  if (kind == 0 || kind == 1)
    for (const auto& controller : m_Controllers) names.push_back(controller->GetName());
  if (kind == 0 || kind == 2)
    for (const auto& controller : m_VirtualControllers) names.push_back(controller->GetName());
  return true;
}

COnlineController* CControllerManager::GetControllerAt(int index, int kind) {
  CSingleLock lock(m_pLock);
  if (index < 0) return nullptr;
  auto at = [](Controllers& list, std::size_t i) { return i < list.size() ? list[i].get() : nullptr; };
  const auto i = static_cast<std::size_t>(index);
  if (kind == 1) return at(m_Controllers, i);
  if (kind == 2) return at(m_VirtualControllers, i);
  return i < m_Controllers.size() ? m_Controllers[i].get() : at(m_VirtualControllers, i - m_Controllers.size());
}

COnlineController* CControllerManager::FindController(const CStdStr<WCHAR>& name) {
  CSingleLock lock(m_pLock);
  for (Controllers* list : {&m_Controllers, &m_VirtualControllers})
    for (const auto& controller : *list)
      if (controller->GetName() == name) return controller.get();
  return nullptr;
}

COnlineController* CControllerManager::FindEqual(const COnlineController& other) {
  CSingleLock lock(m_pLock);
  for (Controllers* list : {&m_Controllers, &m_VirtualControllers})
    for (const auto& controller : *list)
      if (controller->IsSameController(other)) return controller.get();
  return nullptr;
}

bool CControllerManager::GetOnlineControllerIndex(int& index) {
  CSingleLock lock(m_pLock);
  int position = 0;
  for (Controllers* list : {&m_Controllers, &m_VirtualControllers}) {
    for (const auto& controller : *list) {
      if (controller.get() == m_pOnline && m_pOnline) {
        index = position;
        return true;
      }
      ++position;
    }
  }
  return false;
}

bool CControllerManager::GetOnlineControllerName(CStdStr<WCHAR>& name) {
  CSingleLock lock(m_pLock);
  if (!m_pOnline) return false;
  name = m_pOnline->GetName();
  return true;
}

void CControllerManager::ClearControllers() {
  CSingleLock lock(m_pLock);
  m_pOnline = nullptr;
  m_Controllers.clear();
  m_VirtualControllers.clear();
}

void CControllerManager::ClearOnlineController() {
  CSingleLock lock(m_pLock);
  DisconnectOnline();
  m_pOnline = nullptr;
}

// --- selection ------------------------------------------------------------------------------------------

bool CControllerManager::SetOnlineController(COnlineController* controller) {
  CSingleLock lock(m_pLock);
  if (!controller) {
    controller = !m_Controllers.empty()          ? m_Controllers.front().get()
                 : !m_VirtualControllers.empty() ? m_VirtualControllers.front().get()
                                                 : nullptr;
  }
  if (controller != m_pOnline) {
    DisconnectOnline();
    m_pOnline = controller && ApplyControllerToProject(*controller) ? controller : nullptr;
    NotifyObservers();
  }
  bool result = true;
  if (IsOptionOn(options::Online::kGroup, options::Online::kConnectControllerOnSelect)) {
    result = m_pOnline && Project() && Project()->ConnectAll();
    if (result && IsOptionOn(options::Online::kGroup, options::Online::kStartRefreshOnConnect))
      result = Project()->StartRefreshAll();
  }
  // The framework tells the help manager about the controller now active.
  if (m_pFramework) m_pFramework->ControllerChanged();
  return result;
}

bool CControllerManager::SelectControllerByIndex(int index, int kind) {
  CSingleLock lock(m_pLock);
  return SetOnlineController(GetControllerAt(index, kind));
}

bool CControllerManager::SelectControllerByName(const CStdStr<WCHAR>& name) {
  CSingleLock lock(m_pLock);
  return SetOnlineController(FindController(name));
}

bool CControllerManager::SelectOnlineFromProject() {
  CSingleLock lock(m_pLock);
  // Whatever the outcome, the framework hears that the online controller may have changed (the help pane
  // shows the page of the one now online, or the frame's own without one).
  const bool selected = FitOnlineToProject();
  if (m_pFramework) m_pFramework->ControllerChanged();
  return selected;
}

bool CControllerManager::FitOnlineToProject() {
  COnlineController fromProject;
  // A project whose network lost its driver or device (items whose DTM did not start) stands for no
  // controller; it is fitted to the first known one below.
  const bool read = ReadControllerFromProject(fromProject);
  if (!read && !HasIncompleteNetwork()) return false;
  m_pOnline = nullptr;
  if (COnlineController* known = read ? FindEqual(fromProject) : nullptr) {
    m_pOnline = known;
    return true;
  }
  if (m_Controllers.empty() && m_VirtualControllers.empty()) return true;
  COnlineController* first = !m_Controllers.empty() ? m_Controllers.front().get() : m_VirtualControllers.front().get();
  if (!ApplyControllerToProject(*first)) return false;
  m_pOnline = first;
  return true;
}

// --- the project ----------------------------------------------------------------------------------------

bool CControllerManager::GetActiveDeviceItem(CNetworkDtmItem*& item) {
  item = nullptr;
  if (!m_pOnline || !Project()) return false;
  item = AsDtmItem(Project()->GetActiveDeviceItem());
  return item != nullptr;
}

bool CControllerManager::MatchesCommunicationSettings(CNetworkDtmItem& driver, const COnlineController& controller) {
  CStdStr<WCHAR> stack, interfaceName, port;
  std::uint32_t baudrate = 0, timeout = 0;
  if (!ReadText(driver, u"ProtocolStack", stack) || !ReadText(driver, u"Interface", interfaceName) ||
      !ReadText(driver, u"Port", port) || !ReadNumber(driver.GetDtmWrapper(), false, u"Baudrate", baudrate) ||
      !ReadNumber(driver.GetDtmWrapper(), false, u"Timeout", timeout)) {
    return false;
  }
  return stack == controller.GetProtocolStack() && interfaceName == controller.GetInterface() &&
         port == controller.GetPort() && baudrate == controller.GetBaudrate() && timeout == controller.GetTimeout();
}

bool CControllerManager::RebuildProjectNetwork(const COnlineController& controller) {
  CProject* project = Project();
  CDtmDeviceType commType, deviceType;
  if (!project || !controller.GetCommDeviceType(commType) || !controller.GetDeviceType(deviceType)) return false;
  if (!project->RemoveAllItems() || !project->CreateHostItem()) return false;
  CNetworkTopology* topology = project->GetTopology();
  CNetworkDtmItem* driver = nullptr;
  if (!topology->AddDtmItem(topology->GetHost(), commType, -1, nullptr, &driver) || !driver ||
      driver->GetChildren().empty()) {
    return false;
  }
  CNetworkDtmItem* device = nullptr;
  return topology->AddDtmItem(driver->GetChildren().front(), deviceType, -1, nullptr, &device) && device;
}

bool CControllerManager::HasIncompleteNetwork() const {
  CProject* project = Project();
  if (project == nullptr) return false;
  CNetworkDtmItem* driver = AsDtmItem(project->GetCommDriverItem());
  CNetworkDtmItem* device = AsDtmItem(project->GetActiveDeviceItem());
  return !driver || !device || !driver->GetDtmWrapper() || !device->GetDtmWrapper();
}

bool CControllerManager::ApplyControllerToProject(const COnlineController& controller) {
  CProject* project = Project();
  CDtmDeviceType commType, deviceType;
  if (!project || !controller.GetCommDeviceType(commType) || !controller.GetDeviceType(deviceType)) return false;
  // A network without its driver or device is built anew for the controller.
  if (HasIncompleteNetwork() && !RebuildProjectNetwork(controller)) return false;
  CNetworkDtmItem* driver = AsDtmItem(project->GetCommDriverItem());
  CNetworkDtmItem* device = AsDtmItem(project->GetActiveDeviceItem());
  if (!driver || !device || !driver->GetDtmWrapper() || !device->GetDtmWrapper()) return false;
  // The firmware of a controller to come has not been adjusted yet.
  if ((!SameType(driver->GetDtmWrapper()->GetDeviceType(), commType) || !MatchesDeviceItem(controller, *device)) &&
      m_Pool.clearAdjusted) {
    m_Pool.clearAdjusted();
  }
  if (!SameType(driver->GetDtmWrapper()->GetDeviceType(), commType) ||
      !SameType(device->GetDtmWrapper()->GetDeviceType(), deviceType)) {
    if (!RebuildProjectNetwork(controller)) return false;
    driver = AsDtmItem(project->GetCommDriverItem());
    if (!driver) return false;
  }
  bool result = true;
  if (!MatchesCommunicationSettings(*driver, controller)) {
    result = WriteText(*driver, u"ProtocolStack", controller.GetProtocolStack()) && result;
    result = WriteText(*driver, u"Interface", controller.GetInterface()) && result;
    result = WriteText(*driver, u"Port", controller.GetPort()) && result;
    result = WriteNumber(*driver, u"Baudrate", controller.GetBaudrate()) && result;
    if (!WriteNumber(*driver, u"Timeout", controller.GetTimeout())) return false;
  }
  return result;
}

bool CControllerManager::ReadControllerFromProject(COnlineController& controller) {
  CProject* project = Project();
  CNetworkDtmItem* driver = project ? AsDtmItem(project->GetCommDriverItem()) : nullptr;
  CNetworkDtmItem* device = project ? AsDtmItem(project->GetActiveDeviceItem()) : nullptr;
  if (!driver || !device || !driver->GetDtmWrapper() || !device->GetDtmWrapper() ||
      !driver->GetDtmWrapper()->GetDeviceType() || !device->GetDtmWrapper()->GetDeviceType()) {
    return false;
  }
  CStdStr<WCHAR> stack, interfaceName, port;
  std::uint32_t baudrate = 0, timeout = 0;
  const bool read = ReadText(*driver, u"ProtocolStack", stack) && ReadText(*driver, u"Interface", interfaceName) &&
                    ReadText(*driver, u"Port", port) &&
                    ReadNumber(driver->GetDtmWrapper(), false, u"Baudrate", baudrate) &&
                    ReadNumber(driver->GetDtmWrapper(), false, u"Timeout", timeout);
  controller.SetCommunication(*driver->GetDtmWrapper()->GetDeviceType(), stack, interfaceName, port, baudrate, timeout);
  return controller.SetIdentityFromDeviceType(*device->GetDtmWrapper()->GetDeviceType(), 0, 0) && read;
}

// --- connection -----------------------------------------------------------------------------------------

bool CControllerManager::Connect() {
  if (!m_pOnline || !Project()) return false;
  const bool connected = Project()->ConnectAll();
  if (IsOptionOn(options::Online::kGroup, options::Online::kStartRefreshOnConnect))
    return Project()->StartRefreshAll() && connected;
  return connected;
}

bool CControllerManager::DisconnectOnline() {
  if (!m_pOnline || !Project()) return false;
  const bool stopped = Project()->StopRefreshAll();
  return Project()->DisconnectAll() && stopped;
}

bool CControllerManager::StartRefresh() { return m_pOnline && Project() && Project()->StartRefreshAll(); }
bool CControllerManager::StopRefresh() { return m_pOnline && Project() && Project()->StopRefreshAll(); }

// --- the active controller ------------------------------------------------------------------------------

bool CControllerManager::ReadDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber,
                                           WORD& applicationVersion) {
  CNetworkDtmItem* item = nullptr;
  if (!GetActiveDeviceItem(item)) return false;
  CDtmWrapper* wrapper = item->GetDtmWrapper();
  std::uint32_t words[4] = {};
  const char16_t* names[4] = {u"SoftwareVersion", u"HardwareVersion", u"ApplicationNumber", u"ApplicationVersion"};
  for (int i = 0; i < 4; ++i) {
    if (!ReadNumber(wrapper, true, names[i], words[i])) return false;
  }
  software = static_cast<WORD>(words[0]);
  hardware = static_cast<WORD>(words[1]);
  applicationNumber = static_cast<WORD>(words[2]);
  applicationVersion = static_cast<WORD>(words[3]);
  return true;
}

bool CControllerManager::HasCorruptFirmware() {
  WORD software = 0, hardware = 0, number = 0, version = 0;
  if (!ReadDeviceVersion(software, hardware, number, version)) return false;
  return software == 0xFFFF && number == 0xFFFF && version == 0xFFFF && hardware != 0 && hardware != 0xFFFF;
}

// --- start-up and scans ---------------------------------------------------------------------------------

bool CControllerManager::ScanKind(int kind, Controllers& list) { return m_Scan && m_Scan(kind, list); }

namespace {
// The identity values a device item's four words form: hardware version and application number, software
// version and application version.
std::uint32_t HardwareIdentityOf(WORD hardwareVersion, WORD applicationNumber) {
  return (static_cast<std::uint32_t>(hardwareVersion) << 16) | applicationNumber;
}
std::uint32_t SoftwareIdentityOf(WORD softwareVersion, WORD applicationVersion) {
  return (static_cast<std::uint32_t>(softwareVersion) << 16) | applicationVersion;
}
}  // namespace

bool CControllerManager::MatchesDeviceItem(const COnlineController& controller, const CNetworkDtmItem& device) {
  WORD software = 0, hardware = 0, number = 0, version = 0;
  LONG adjust = 0;
  device.GetVersionRecord(software, hardware, number, version, adjust);
  return HardwareIdentityOf(hardware, number) == controller.GetHardwareIdentity() &&
         SoftwareIdentityOf(software, version) == controller.GetSoftwareIdentity();
}

bool CControllerManager::GetActiveControllerInfo(CStdStr<WCHAR>& name, CStdStr<WCHAR>& version, WORD words[4]) {
  CSingleLock lock(m_pLock);
  CNetworkDtmItem* device = nullptr;
  if (!m_pOnline || !GetActiveDeviceItem(device)) return false;
  // A DTM that cannot tell its words gives 0 for each.
  WORD read[4] = {0, 0, 0, 0};
  CDtmWrapper* wrapper = device->GetDtmWrapper();
  if (wrapper == nullptr || !wrapper->GetVersion(&read[0], &read[1], &read[2], &read[3])) {
    std::fill(std::begin(read), std::end(read), WORD{0});
  }
  std::copy(std::begin(read), std::end(read), words);
  CDtmDeviceType type;
  if (device->ReadDeviceType(type)) {
    name = type.GetName();
    version = type.GetVersion();
  }
  return true;
}

bool CControllerManager::HasActiveControllerVersion() {
  CNetworkDtmItem* device = nullptr;
  if (!m_pOnline || !GetActiveDeviceItem(device) || !MatchesDeviceItem(*m_pOnline, *device)) return false;
  WORD software = 0, hardware = 0, number = 0, version = 0;
  return device->GetDtmWrapper() && device->GetDtmWrapper()->GetVersion(&software, &hardware, &number, &version) &&
         software != 0 && hardware != 0;
}

bool CControllerManager::UpdateFirmwareInfoOfList(CNetworkDtmItem& device, Controllers& list) {
  WORD software = 0, hardware = 0, number = 0, version = 0;
  LONG adjust = 0;
  device.GetVersionRecord(software, hardware, number, version, adjust);
  for (const auto& controller : list) {
    CDtmDeviceType type;
    if (!controller->GetDeviceType(type)) continue;
    const bool online = controller.get() == m_pOnline;
    const std::uint32_t hardwareIdentity =
        online ? HardwareIdentityOf(hardware, number) : controller->GetHardwareIdentity();
    const std::uint32_t softwareIdentity =
        online ? SoftwareIdentityOf(software, version) : controller->GetSoftwareIdentity();
    CFirmwareInfo record;
    if (m_Pool.find(hardwareIdentity, softwareIdentity, record) &&
        !controller->SetIdentity(type, hardwareIdentity, softwareIdentity, record)) {
      return false;
    }
  }
  return true;
}

bool CControllerManager::UpdateFirmwareInfo(CNetworkDtmItem* device) {
  CSingleLock lock(m_pLock);
  // Without pool or item, or an item without DTM, nothing changes.
  const bool ok =
      !m_Pool.find || device == nullptr || device->GetDtmWrapper() == nullptr ||
      (UpdateFirmwareInfoOfList(*device, m_Controllers) && UpdateFirmwareInfoOfList(*device, m_VirtualControllers));
  NotifyObservers();
  return ok;
}

bool CControllerManager::ConnectAtStart(bool notify) {
  if (!m_pFramework || !m_pLock) return true;
  CSingleLock lock(m_pLock);
  if (!IsOptionOn(options::ProgramStart::kGroup, options::ProgramStart::kScanControllersAtStart)) {
    NotifyObservers();
    return true;
  }
  DisconnectOnline();
  ClearControllers();
  bool ok = IsOptionOn(options::Controller::kGroup, options::Controller::kScanControllers);
  if (ok) ok = ScanKind(1, m_Controllers);
  const bool virtualOn =
      IsOptionOn(options::VirtualController::kGroup, options::VirtualController::kScanVirtualControllers);
  ok = (virtualOn && ScanKind(2, m_VirtualControllers)) && ok;
  if (!SelectOnlineFromProject()) ok = false;
  if (notify) NotifyObservers();
  bool result = ok;
  if (IsOptionOn(options::Online::kGroup, options::Online::kConnectControllerAtStart) && !Connect()) result = false;
  return result;
}

bool CControllerManager::ScanControllers(int kind) {
  if (!m_pFramework || !m_pLock) return true;
  if (kind != 1 && kind != 2) return false;
  CSingleLock lock(m_pLock);
  Controllers& list = kind == 1 ? m_Controllers : m_VirtualControllers;
  Controllers found;
  const bool scanned = ScanKind(kind, found);
  const bool onlineInList =
      std::any_of(list.begin(), list.end(), [this](const auto& c) { return c.get() == m_pOnline; });
  if (onlineInList) {
    const auto equal =
        std::find_if(found.begin(), found.end(), [this](const auto& c) { return c->IsSameController(*m_pOnline); });
    if (equal == found.end()) DisconnectOnline();
    m_pOnline = equal != found.end() ? equal->get() : nullptr;
  }
  list = std::move(found);
  return scanned;
}

bool CControllerManager::IsOnlineControllerConnected() {
  CSingleLock lock(m_pLock);
  CNetworkDtmItem* device = nullptr;
  return m_pOnline && GetActiveDeviceItem(device) && device->IsConnected();
}

bool CControllerManager::RescanControllers(bool notify, int kind, bool force, bool select) {
  if (!m_pFramework || !m_pLock) return true;
  CSingleLock lock(m_pLock);
  DisconnectOnline();
  bool result = Rescan(notify, kind, force, select);
  if (select && IsOptionOn(options::Online::kGroup, options::Online::kConnectControllerOnSelect))
    result = Connect() && result;
  return result;
}

bool CControllerManager::Rescan(bool notify, int kind, bool force, bool select) {
  CSingleLock lock(m_pLock);
  ClearControllers();
  // A kind whose scan option is off is scanned only when forced (and then counts as failed).
  const bool scanReal = force || IsOptionOn(options::Controller::kGroup, options::Controller::kScanControllers);
  const bool scanVirtual =
      force || IsOptionOn(options::VirtualController::kGroup, options::VirtualController::kScanVirtualControllers);
  bool result = true;
  if (kind == 0 || kind == 1) result = scanReal && ScanKind(1, m_Controllers);
  if (kind == 0 || kind == 2) result = scanVirtual && ScanKind(2, m_VirtualControllers) && result;
  if (select) result = SelectOnlineFromProject() && result;
  if (notify) NotifyObservers();
  return result;
}

// --- observers ------------------------------------------------------------------------------------------

bool CControllerManager::AddObserver(CObserver* observer) {
  CSingleLock lock(m_pLock);
  return observer && m_Observers.insert(observer).second;
}

bool CControllerManager::RemoveObserver(CObserver* observer) {
  CSingleLock lock(m_pLock);
  return m_Observers.erase(observer) != 0;
}

void CControllerManager::NotifyObservers() {
  CSingleLock lock(m_pLock);
  const std::set<CObserver*> observers = m_Observers;
  for (CObserver* observer : observers) observer->OnOptionChanged();
}
