#include "comm/virtual_search/SearchCandidates.h"

#include <algorithm>

namespace {
using korvel::comm::BaudrateList;
using korvel::comm::NameList;

CStdStr<WCHAR> Lower(CStdStr<WCHAR> text) { return text.MakeLower(); }

CStdStr<WCHAR> Number(const char16_t* format, std::uint32_t value) {
  CStdStr<WCHAR> text;
  text.Format(format, static_cast<int>(value));
  return text;
}
}  // namespace

bool EqualNoCase(const CStdStr<WCHAR>& a, const CStdStr<WCHAR>& b) { return Lower(a) == Lower(b); }

bool CCommunicationSetting::SameNames(const CCommunicationSetting& other) const {
  return EqualNoCase(m_strVirtualDeviceName, other.m_strVirtualDeviceName) &&
         EqualNoCase(m_strDeviceName, other.m_strDeviceName) &&
         EqualNoCase(m_strProtocolStackName, other.m_strProtocolStackName) &&
         EqualNoCase(m_strInterfaceName, other.m_strInterfaceName) && EqualNoCase(m_strPortName, other.m_strPortName);
}

CSearchLevels CSearchLevels::FromNames(const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack,
                                       const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port) {
  CSearchLevels levels;
  levels.device = device.IsEmpty();
  levels.protocolStack = levels.device || stack.IsEmpty();
  levels.interfaceName = levels.protocolStack || interfaceName.IsEmpty();
  levels.port = levels.interfaceName || port.IsEmpty();
  return levels;
}

int CSearchLevels::ShownRows() const {
  return 2 + static_cast<int>(device) + static_cast<int>(protocolStack) + static_cast<int>(interfaceName) +
         static_cast<int>(port);
}

CSearchRows CandidateRows(const CSearchLevels& levels, const CCommunicationSetting* candidate) {
  CSearchRows rows;
  std::size_t row = 0;
  const CCommunicationSetting empty;
  const CCommunicationSetting& c = candidate != nullptr ? *candidate : empty;
  auto add = [&](const char16_t* label, CStdStr<WCHAR> value) { rows[row++] = CSearchRow{label, std::move(value)}; };
  if (levels.device) add(u"Device", c.m_strDeviceName);
  if (levels.protocolStack) add(u"ProtocolStack", c.m_strProtocolStackName);
  if (levels.interfaceName) add(u"Interface", c.m_strInterfaceName);
  if (levels.port) add(u"Port", c.m_strPortName);
  // Without a candidate the values stay empty, numbers included.
  add(u"Baudrate", candidate != nullptr ? Number(u"%i bps", c.m_dBaudrate) : CStdStr<WCHAR>());
  add(u"Timeout", candidate != nullptr ? Number(u"%i ms", c.m_dTimeout) : CStdStr<WCHAR>());
  return rows;
}

int FitLayoutShrink(const CSearchLevels& levels) { return (kSearchRowCount - levels.ShownRows()) * kSearchRowPixels; }

void MoveToFront(NameList& names, const CStdStr<WCHAR>& name) {
  auto it = std::find_if(names.begin(), names.end(), [&](const CStdStr<WCHAR>& n) { return EqualNoCase(n, name); });
  if (it != names.end()) std::rotate(names.begin(), it, it + 1);
}

void OrderBaudrates(BaudrateList& rates, std::uint32_t current) {
  std::size_t start = 0;
  if (current != 0) {
    auto it = std::find(rates.begin(), rates.end(), current);
    if (it != rates.end()) {
      std::rotate(rates.begin(), it, it + 1);
      start = 1;
    }
  }
  std::stable_sort(rates.begin() + static_cast<std::ptrdiff_t>(start), rates.end(),
                   [](std::uint32_t a, std::uint32_t b) { return a > b; });
}

void BuildCandidateList(CSearchManagerAccess& manager, const CCommunicationSetting* current,
                        CCommunicationSettingList& list) {
  list.clear();
  auto front = [current](NameList& names, CStdStr<WCHAR> CCommunicationSetting::*member) {
    if (current != nullptr) MoveToFront(names, current->*member);
  };
  NameList virtualDevices;
  if (!manager.GetVirtualDeviceNames(&virtualDevices, nullptr)) return;
  front(virtualDevices, &CCommunicationSetting::m_strVirtualDeviceName);
  for (const auto& v : virtualDevices) {
    NameList devices;
    if (!manager.GetDeviceNames(v, &devices, nullptr)) continue;
    front(devices, &CCommunicationSetting::m_strDeviceName);
    for (const auto& d : devices) {
      NameList stacks;
      if (!manager.GetProtocolStackNames(v, d, &stacks, nullptr)) continue;
      front(stacks, &CCommunicationSetting::m_strProtocolStackName);
      for (const auto& p : stacks) {
        NameList interfaces;
        if (!manager.GetInterfaceNames(v, d, p, &interfaces, nullptr)) continue;
        front(interfaces, &CCommunicationSetting::m_strInterfaceName);
        for (const auto& i : interfaces) {
          NameList ports;
          if (!manager.GetPortNames(v, d, p, i, &ports, nullptr)) continue;
          front(ports, &CCommunicationSetting::m_strPortName);
          for (const auto& r : ports) {
            BaudrateList rates;
            if (!manager.GetBaudrates(v, d, p, i, r, &rates, nullptr)) continue;
            OrderBaudrates(rates, current != nullptr ? current->m_dBaudrate : 0);
            std::uint32_t timeout = current != nullptr ? current->m_dTimeout : 0;
            if (timeout == 0) {
              std::uint32_t defaultBaudrate = 0;
              std::uint32_t defaultTimeout = 0;
              if (manager.GetDefaultProtocolStackSettings(v, d, p, i, &defaultBaudrate, &defaultTimeout, nullptr)) {
                timeout = defaultTimeout;
              }
            }
            for (std::uint32_t rate : rates) {
              auto setting = std::make_unique<CCommunicationSetting>();
              setting->m_strVirtualDeviceName = v;
              setting->m_strDeviceName = d;
              setting->m_strProtocolStackName = p;
              setting->m_strInterfaceName = i;
              setting->m_strPortName = r;
              setting->m_dBaudrate = rate;
              setting->m_dTimeout = timeout;
              list.push_back(std::move(setting));
            }
          }
        }
      }
    }
  }
}

std::uint32_t WholeRangeSteps(const CCommunicationSettingList& list) {
  std::uint32_t steps = 0;
  for (const auto& c : list) steps += c->m_strProtocolStackName == u"CANopen" ? 127u : 1u;
  return steps;
}

std::unique_ptr<CCommunicationSetting> ReadHandleSetting(CSearchManagerAccess* manager, std::uint32_t handle) {
  if (manager == nullptr || handle == 0) return nullptr;
  auto s = std::make_unique<CCommunicationSetting>();
  if (!manager->GetVirtualDeviceName(handle, &s->m_strVirtualDeviceName, nullptr) ||
      !manager->GetDeviceName(handle, &s->m_strDeviceName, nullptr) ||
      !manager->GetProtocolStackName(handle, &s->m_strProtocolStackName, nullptr) ||
      !manager->GetInterfaceName(handle, &s->m_strInterfaceName, nullptr) ||
      !manager->GetPortName(handle, &s->m_strPortName, nullptr) ||
      !manager->GetProtocolStackSettings(handle, &s->m_dBaudrate, &s->m_dTimeout, nullptr)) {
    return nullptr;
  }
  return s;
}

CSearchResultTexts CSearchResultTexts::Defaults() {
  return {u"Correct communication setting found.",
          u"No communication setting found.",
          u"\tDevice:\t",
          u"\tProtocol:\t",
          u"\tInterface:\t",
          u"\tPort:\t\t",
          u"\tBaudrate:\t",
          u"\tTimeout:\t"};
}

CStdStr<WCHAR> SearchResultMessage(const CSearchResultTexts& texts, const CSearchLevels& levels, bool found,
                                   const CCommunicationSetting* setting) {
  if (!found || setting == nullptr) return texts.notFound;
  CStdStr<WCHAR> text = texts.found;
  text += u"\n\n";
  auto line = [&text](const CStdStr<WCHAR>& head, const CStdStr<WCHAR>& value) {
    text += head;
    text += value;
    text += u"\n";
  };
  if (levels.device) line(texts.device, setting->m_strDeviceName);
  if (levels.protocolStack) line(texts.protocol, setting->m_strProtocolStackName);
  if (levels.interfaceName) line(texts.interfaceName, setting->m_strInterfaceName);
  if (levels.port) line(texts.port, setting->m_strPortName);
  if (setting->m_dBaudrate != 0) line(texts.baudrate, Number(u"%i bps", setting->m_dBaudrate));
  if (setting->m_dTimeout != 0) line(texts.timeout, Number(u"%i ms", setting->m_dTimeout));
  return text;
}

bool SearchModeVisible(std::uint32_t mode) { return mode == 0 || mode == 1; }
bool SearchModeTellsResult(std::uint32_t mode) { return mode == 1 || mode == 2; }
