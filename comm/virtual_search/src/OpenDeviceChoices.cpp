#include "comm/virtual_search/OpenDeviceChoices.h"

#include <algorithm>

using korvel::comm::ChoiceList;
using korvel::comm::NameList;

namespace {
constexpr int kDialogOk = 1;
constexpr std::int32_t kDeviceLayer = 3;
constexpr int kNodeIdCount = 127;

// Reads a list; one that cannot be read counts as empty.
template <typename Query>
NameList Names(Query query) {
  NameList names;
  if (!query(&names)) names.clear();
  return names;
}

void AddEntry(CVirtualDeviceSettingsList& list, const CStdStr<WCHAR>& v, const CStdStr<WCHAR>& d,
              const CStdStr<WCHAR>& p, const CStdStr<WCHAR>& i, const CStdStr<WCHAR>& r) {
  auto entry = std::make_unique<CDeviceSettings>();
  entry->SetNames(v, d, p, i, r);
  list.push_back(std::move(entry));
}
}  // namespace

CVirtualDeviceSettingsList CollectVirtualDeviceSettings(CSearchManagerAccess& manager, const NameList& virtualDevices,
                                                        std::uint32_t timeout) {
  CVirtualDeviceSettingsList list;
  const CStdStr<WCHAR> none;
  for (const auto& v : virtualDevices) {
    const NameList devices = Names([&](NameList* n) { return manager.GetDeviceNames(v, n, nullptr); });
    if (devices.empty()) AddEntry(list, v, none, none, none, none);
    for (const auto& d : devices) {
      const NameList stacks = Names([&](NameList* n) { return manager.GetProtocolStackNames(v, d, n, nullptr); });
      if (stacks.empty()) AddEntry(list, v, d, none, none, none);
      for (const auto& p : stacks) {
        const NameList interfaces = Names([&](NameList* n) { return manager.GetInterfaceNames(v, d, p, n, nullptr); });
        if (interfaces.empty()) AddEntry(list, v, d, p, none, none);
        for (const auto& i : interfaces) {
          const NameList ports = Names([&](NameList* n) { return manager.GetPortNames(v, d, p, i, n, nullptr); });
          if (ports.empty()) AddEntry(list, v, d, p, i, none);
          for (const auto& r : ports) {
            AddEntry(list, v, d, p, i, r);
            CDeviceSettings& entry = *list.back();
            std::uint32_t baudrate = 0;
            std::uint32_t defaultTimeout = 0;
            if (!manager.GetDefaultProtocolStackSettings(v, d, p, i, &baudrate, &defaultTimeout, nullptr)) {
              baudrate = 0;
              defaultTimeout = 0;
            }
            entry.GetDefaultSettings()->m_nBaudrate = static_cast<std::int32_t>(baudrate);
            entry.GetDefaultSettings()->m_nTimeout = static_cast<std::int32_t>(defaultTimeout);
            korvel::comm::BaudrateList rates;
            if (!manager.GetBaudrates(v, d, p, i, r, &rates, nullptr)) rates.clear();
            for (std::uint32_t rate : rates) {
              entry.AddBaudrateChoice(
                  new CProtocolStackSettings(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(timeout)));
            }
          }
        }
      }
    }
  }
  return list;
}

void COpenDeviceChoices::SetSettings(const CVirtualDeviceSettingsList& settings, const NameList& virtualDevices,
                                     const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                     const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                                     std::uint32_t baudrate, std::uint32_t timeout) {
  m_Settings.clear();
  for (const auto& entry : settings) m_Settings.push_back(std::make_unique<CDeviceSettings>(*entry));
  m_VirtualDevices.insert(m_VirtualDevices.end(), virtualDevices.begin(), virtualDevices.end());
  m_strDevice = device;
  m_strStack = stack;
  m_strInterface = interfaceName;
  m_strPort = port;
  m_dBaudrate = baudrate;
  m_dTimeout = timeout;
}

void COpenDeviceChoices::GetSettings(CStdStr<WCHAR>* virtualDevice, CStdStr<WCHAR>* device, CStdStr<WCHAR>* stack,
                                     CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port, std::uint32_t* baudrate,
                                     std::uint32_t* timeout) const {
  if (virtualDevice != nullptr) *virtualDevice = m_strVirtualDevice;
  if (device != nullptr) *device = m_strDevice;
  if (stack != nullptr) *stack = m_strStack;
  if (interfaceName != nullptr) *interfaceName = m_strInterface;
  if (port != nullptr) *port = m_strPort;
  if (baudrate != nullptr) *baudrate = m_dBaudrate;
  if (timeout != nullptr) *timeout = m_dTimeout;
}

COpenDeviceChoices::NameLevel COpenDeviceChoices::LevelOf(Level level) {
  switch (level) {
    case Level::Device: return {&m_Devices, &m_strDevice, korvel::comm::kNoDevices};
    case Level::Stack: return {&m_Stacks, &m_strStack, korvel::comm::kNoProtocolStacks};
    case Level::Interface: return {&m_Interfaces, &m_strInterface, korvel::comm::kNoInterfaces};
    case Level::Port: break;
  }
  return {&m_Ports, &m_strPort, korvel::comm::kNoPorts};
}

void COpenDeviceChoices::FillNames(Level level) {
  NameLevel l = LevelOf(level);
  ChoiceList& list = *l.list;
  const int remembered = list.selected;
  for (const auto& entry : m_Settings) {
    if (entry->GetVirtualDeviceName() != m_strVirtualDevice) continue;
    if (level > Level::Device && entry->GetDeviceName() != m_strDevice) continue;
    if (level > Level::Stack && entry->GetProtocolStackName() != m_strStack) continue;
    if (level > Level::Interface && entry->GetName4() != m_strInterface) continue;
    CStdStr<WCHAR> name;
    switch (level) {
      case Level::Device: name = entry->GetDeviceName(); break;
      case Level::Stack: name = entry->GetProtocolStackName(); break;
      case Level::Interface: name = entry->GetName4(); break;
      case Level::Port: name = entry->GetSettingText(); break;
    }
    if (name.IsEmpty() || list.Find(name) >= 0) continue;
    list.Add(name);
  }
  if (list.texts.empty()) list.Add(l.placeholder);
  int selected = list.Find(*l.current);
  if (selected < 0) selected = list.IsValid(remembered) ? remembered : 0;
  list.selected = selected;
  const CStdStr<WCHAR> text = list.SelectedText();
  *l.current = text == CStdStr<WCHAR>(l.placeholder) ? CStdStr<WCHAR>() : text;
}

const CDeviceSettings* COpenDeviceChoices::FindFullEntry() const {
  for (const auto& entry : m_Settings) {
    if (entry->GetVirtualDeviceName() == m_strVirtualDevice && entry->GetDeviceName() == m_strDevice &&
        entry->GetProtocolStackName() == m_strStack && entry->GetName4() == m_strInterface &&
        entry->GetSettingText() == m_strPort) {
      return entry.get();
    }
  }
  return nullptr;
}

void COpenDeviceChoices::FillBaudrates() {
  const CDeviceSettings* entry = FindFullEntry();
  if (entry != nullptr) {
    for (const CProtocolStackSettings* choice : entry->GetBaudrateChoices()) {
      const auto rate = static_cast<std::uint32_t>(choice->m_nBaudrate);
      if (std::find(m_Baudrates.values.begin(), m_Baudrates.values.end(), rate) != m_Baudrates.values.end()) continue;
      CStdStr<WCHAR> text;
      text.Format(u"%u", rate);
      m_Baudrates.Add(text, rate);
    }
  }
  bool noneListed = false;
  if (m_Baudrates.texts.empty()) {
    m_Baudrates.Add(u"0", 0);
    noneListed = true;
  }
  auto indexOf = [this](std::uint32_t rate) {
    const auto it = std::find(m_Baudrates.values.begin(), m_Baudrates.values.end(), rate);
    return it == m_Baudrates.values.end() ? -1 : static_cast<int>(it - m_Baudrates.values.begin());
  };
  int selected = indexOf(m_dBaudrate);
  if (selected < 0 && entry != nullptr) {
    selected = indexOf(static_cast<std::uint32_t>(entry->GetDefaultSettings()->m_nBaudrate));
  }
  if (selected < 0) selected = static_cast<int>(m_Baudrates.texts.size()) - 1;
  m_Baudrates.selected = selected;
  m_dBaudrate = m_Baudrates.values[static_cast<std::size_t>(selected)];
  if (m_dTimeout == 0 && entry != nullptr) {
    m_dTimeout = static_cast<std::uint32_t>(entry->GetDefaultSettings()->m_nTimeout);
  }
  m_dTimeoutShown = noneListed ? 0 : m_dTimeout;
}

void COpenDeviceChoices::OnInitDialog() {
  for (ChoiceList* list : {&m_Devices, &m_Stacks, &m_Interfaces, &m_Ports, &m_Baudrates}) list->Clear();
  // No virtual device: nothing is filled, the edit shows 0 and the time-out keeps its value.
  m_dTimeoutShown = 0;
  for (const auto& v : m_VirtualDevices) {
    m_strVirtualDevice = v;
    FillNames(Level::Device);
    FillNames(Level::Stack);
    FillNames(Level::Interface);
    FillNames(Level::Port);
    FillBaudrates();
  }
  m_strVirtualDevice.clear();
  for (const auto& entry : m_Settings) {
    if (entry->GetDeviceName() == m_strDevice) {
      m_strVirtualDevice = entry->GetVirtualDeviceName();
      break;
    }
  }
}

void COpenDeviceChoices::Choose(Level level, int index) {
  NameLevel l = LevelOf(level);
  if (!l.list->IsValid(index)) return;
  l.list->selected = index;
  const CStdStr<WCHAR> text = l.list->texts[static_cast<std::size_t>(index)];
  *l.current = text == CStdStr<WCHAR>(l.placeholder) ? CStdStr<WCHAR>() : text;
  if (level == Level::Device) {
    m_strVirtualDevice.clear();
    for (const auto& entry : m_Settings) {
      if (entry->GetDeviceName() == m_strDevice) {
        m_strVirtualDevice = entry->GetVirtualDeviceName();
        break;
      }
    }
  }
  // Everything below the chosen level starts afresh, the time-out with the new combination's default.
  for (Level below = static_cast<Level>(static_cast<int>(level) + 1); below <= Level::Port;
       below = static_cast<Level>(static_cast<int>(below) + 1)) {
    LevelOf(below).list->Clear();
  }
  m_Baudrates.Clear();
  m_dBaudrate = 0;
  m_dTimeout = 0;
  for (Level below = static_cast<Level>(static_cast<int>(level) + 1); below <= Level::Port;
       below = static_cast<Level>(static_cast<int>(below) + 1)) {
    FillNames(below);
  }
  FillBaudrates();
}

void COpenDeviceChoices::SelectDevice(int index) { Choose(Level::Device, index); }
void COpenDeviceChoices::SelectProtocolStack(int index) { Choose(Level::Stack, index); }
void COpenDeviceChoices::SelectInterface(int index) { Choose(Level::Interface, index); }
void COpenDeviceChoices::SelectPort(int index) { Choose(Level::Port, index); }

void COpenDeviceChoices::SelectBaudrate(int index) {
  if (!m_Baudrates.IsValid(index)) return;
  m_Baudrates.selected = index;
  m_dBaudrate = m_Baudrates.values[static_cast<std::size_t>(index)];
}

void COpenSubDeviceChoices::AddNames(const NameList& names) {
  m_Names.insert(m_Names.end(), names.begin(), names.end());
}

void COpenSubDeviceChoices::OnInitDialog() {
  m_NameList.Clear();
  m_NodeIds.Clear();
  for (const auto& name : m_Names) {
    if (m_NameList.Find(name) < 0) m_NameList.Add(name);
  }
  if (!m_NameList.texts.empty()) m_NameList.selected = static_cast<int>(m_NameList.texts.size()) - 1;
  for (int node = 1; node <= kNodeIdCount; ++node) {
    CStdStr<WCHAR> text;
    text.Format(u"Node %i", node);
    m_NodeIds.Add(text, static_cast<std::uint32_t>(node));
  }
  m_NodeIds.selected = 0;
  SelectName(m_NameList.selected);
  SelectNodeId(m_NodeIds.selected);
}

void COpenSubDeviceChoices::SelectName(int index) {
  if (!m_NameList.IsValid(index)) return;
  m_NameList.selected = index;
  m_strName = m_NameList.texts[static_cast<std::size_t>(index)];
}

void COpenSubDeviceChoices::SelectNodeId(int index) {
  if (!m_NodeIds.IsValid(index)) return;
  m_NodeIds.selected = index;
  // The text after "Node " is the number.
  const std::u16string number = m_NodeIds.texts[static_cast<std::size_t>(index)].Mid(5, 10);
  unsigned value = 0;
  for (char16_t c : number) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<unsigned>(c - u'0');
  }
  m_uNodeId = static_cast<std::uint8_t>(value);
}

void COpenSubDeviceChoices::GetSettings(CStdStr<WCHAR>* name, std::uint8_t* nodeId) const {
  if (name != nullptr) *name = m_strName;
  if (nodeId != nullptr) *nodeId = m_uNodeId;
}

std::uint32_t RunOpenDeviceFlow(const NameList& virtualDevices, CErrorInfo* error, std::uint32_t* timeout,
                                CSearchManagerAccess& manager, CVirtualOpenDialogRunner& runner) {
  if (timeout == nullptr) return 0;
  const CVirtualDeviceSettingsList settings = CollectVirtualDeviceSettings(manager, virtualDevices, *timeout);
  COpenDeviceChoices choices;
  choices.SetSettings(settings, virtualDevices, {}, {}, {}, {}, 0, *timeout);
  if (runner.RunOpenDevice(choices) != kDialogOk) return 0;
  CStdStr<WCHAR> v, d, p, i, r;
  std::uint32_t baudrate = 0;
  choices.GetSettings(&v, &d, &p, &i, &r, &baudrate, timeout);
  const std::uint32_t handle = manager.OpenDevice(v, d, p, i, r, error);
  if (handle == 0) return 0;
  if (!manager.SetProtocolStackSettings(handle, baudrate, *timeout, true, nullptr)) {
    manager.CloseDevice(handle, nullptr);
    return 0;
  }
  return handle;
}

std::uint32_t RunOpenSubDeviceFlow(bool plc, std::uint32_t gatewayHandle, CErrorInfo* error,
                                   CSearchManagerAccess& manager, const CStdStr<WCHAR>& virtualDevice,
                                   const NameList& names, CVirtualOpenDialogRunner& runner) {
  COpenSubDeviceChoices choices;
  choices.AddNames(names);
  if ((plc ? runner.RunOpenPlc(choices) : runner.RunOpenDrive(choices)) != kDialogOk) return 0;
  CStdStr<WCHAR> name;
  std::uint8_t nodeId = 0;
  choices.GetSettings(&name, &nodeId);
  const std::uint32_t handle = manager.OpenSubDevice(virtualDevice, name, gatewayHandle, error);
  if (handle == 0) return 0;
  // A node id that cannot be written leaves the sub device open; the error record tells why.
  manager.SetParameterData(kDeviceLayer, handle, u"NodeId", &nodeId, 1, error);
  return handle;
}
