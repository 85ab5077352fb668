#include "comm/framework/core/OpenCommunication.h"

#include <algorithm>

#include "FrameworkText.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "common/ParameterSet.h"
#include "common/ZubDataConversion.h"

using namespace korvel::comm;

namespace {

constexpr int kDialogOk = 1;
constexpr int kLastNodeId = 127;
// The gateway parameters are settings of the device layer.
constexpr std::int32_t kLayerDeviceCode = 3;

// One entry per distinct non-empty name, in order of first appearance; the placeholder when there is none.
// The entry equal to `chosen` is selected, else the entry selected before, else the first; `chosen`
// becomes the selected text, empty for the placeholder.
void FillNames(ChoiceList& list, const std::vector<CStdStr<WCHAR>>& names, const char16_t* placeholder,
               CStdStr<WCHAR>& chosen) {
  const int previous = list.selected;
  list.Clear();
  for (const CStdStr<WCHAR>& name : names) {
    if (!name.empty() && list.Find(name) < 0) list.Add(name);
  }
  if (list.texts.empty()) list.Add(placeholder);
  const int found = list.Find(chosen);
  list.selected = found >= 0 ? found : (list.IsValid(previous) ? previous : 0);
  chosen = list.texts[list.selected] == placeholder ? CStdStr<WCHAR>() : list.texts[list.selected];
}

// The selected text of `list` at `index` as a chosen name: empty for the placeholder.
void Choose(ChoiceList& list, int index, const char16_t* placeholder, CStdStr<WCHAR>& chosen) {
  if (!list.IsValid(index)) return;
  list.selected = index;
  chosen = list.texts[index] == placeholder ? CStdStr<WCHAR>() : list.texts[index];
}

std::int32_t DecimalOf(const CStdStr<WCHAR>& text) {
  std::int32_t value = 0;
  CZubDataConversion conversion;
  if (!conversion.DecTextToInt32(text, &value, false)) value = 0;
  return value;
}

}  // namespace

int ChoiceList::Find(const CStdStr<WCHAR>& text) const {
  const auto found = std::find(texts.begin(), texts.end(), text);
  return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
}

void COpenCommunicationModel::DeleteSettings() { m_Settings.clear(); }

void COpenCommunicationModel::Init(const std::list<CDeviceSettings*>& settings,
                                   const std::vector<CStdStr<WCHAR>>& protocolStackNames,
                                   const CStdStr<WCHAR>& protocolStackName, const CStdStr<WCHAR>& interfaceName,
                                   const CStdStr<WCHAR>& portName, std::int32_t baudrate, std::int32_t timeout) {
  DeleteSettings();
  for (const CDeviceSettings* setting : settings) m_Settings.push_back(std::make_unique<CDeviceSettings>(*setting));
  m_ProtocolStackNames = protocolStackNames;
  m_sProtocolStackName = protocolStackName;
  m_sInterfaceName = interfaceName;
  m_sPortName = portName;
  m_nBaudrate = baudrate;
  m_nTimeout = timeout;
}

const CDeviceSettings* COpenCommunicationModel::FindMatchingSetting() const {
  for (const auto& setting : m_Settings) {
    if (setting->GetProtocolStackName() == m_sProtocolStackName && setting->GetName4() == m_sInterfaceName &&
        setting->GetSettingText() == m_sPortName) {
      return setting.get();
    }
  }
  return nullptr;
}

void COpenCommunicationModel::FillProtocolStacks() {
  std::vector<CStdStr<WCHAR>> names;
  for (const auto& setting : m_Settings) names.push_back(setting->GetProtocolStackName());
  FillNames(m_ProtocolStacks, names, kNoProtocolStacks, m_sProtocolStackName);
}

void COpenCommunicationModel::FillInterfaces() {
  std::vector<CStdStr<WCHAR>> names;
  for (const auto& setting : m_Settings) {
    if (setting->GetProtocolStackName() == m_sProtocolStackName) names.push_back(setting->GetName4());
  }
  FillNames(m_Interfaces, names, kNoInterfaces, m_sInterfaceName);
}

void COpenCommunicationModel::FillPorts() {
  std::vector<CStdStr<WCHAR>> names;
  for (const auto& setting : m_Settings) {
    if (setting->GetProtocolStackName() == m_sProtocolStackName && setting->GetName4() == m_sInterfaceName) {
      names.push_back(setting->GetSettingText());
    }
  }
  FillNames(m_Ports, names, kNoPorts, m_sPortName);
}

void COpenCommunicationModel::FillBaudrates() {
  m_Baudrates.Clear();
  const CDeviceSettings* setting = FindMatchingSetting();
  if (setting != nullptr) {
    for (const CProtocolStackSettings* choice : setting->GetBaudrateChoices()) {
      const auto value = static_cast<std::uint32_t>(choice->m_nBaudrate);
      if (std::find(m_Baudrates.values.begin(), m_Baudrates.values.end(), value) == m_Baudrates.values.end()) {
        m_Baudrates.Add(BaudrateText(*choice), value);
      }
    }
  }
  m_bBaudratePlaceholder = m_Baudrates.texts.empty();
  if (m_bBaudratePlaceholder) m_Baudrates.Add(u"0", 0);
  const auto find = [&](std::int32_t baudrate) {
    const auto found =
        std::find(m_Baudrates.values.begin(), m_Baudrates.values.end(), static_cast<std::uint32_t>(baudrate));
    return found == m_Baudrates.values.end() ? -1 : static_cast<int>(found - m_Baudrates.values.begin());
  };
  int selected = find(m_nBaudrate);
  if (selected < 0 && setting != nullptr) selected = find(setting->GetDefaultSettings()->m_nBaudrate);
  if (selected < 0) selected = static_cast<int>(m_Baudrates.texts.size()) - 1;
  m_Baudrates.selected = selected;
  m_nBaudrate = static_cast<std::int32_t>(m_Baudrates.values[selected]);
  ApplyDefaultTimeout();
}

void COpenCommunicationModel::ApplyDefaultTimeout() {
  const CDeviceSettings* setting = FindMatchingSetting();
  if (m_nTimeout == 0 && setting != nullptr) m_nTimeout = setting->GetDefaultSettings()->m_nTimeout;
}

void COpenCommunicationModel::OnInitDialog() {
  m_ProtocolStacks.Clear();
  m_Interfaces.Clear();
  m_Ports.Clear();
  m_Baudrates.Clear();
  for (const CStdStr<WCHAR>& name : m_ProtocolStackNames) {
    m_sProtocolStackName = name;
    FillProtocolStacks();
    FillInterfaces();
    FillPorts();
    FillBaudrates();
  }
  if (m_ProtocolStackNames.empty()) FillProtocolStacks();
  SelectProtocolStack(m_ProtocolStacks.selected);
}

void COpenCommunicationModel::Refill(ListLevel from) {
  // A new choice empties the lists below it and forgets the baud rate and time-out chosen for them.
  if (from <= ListLevel::Interfaces) m_Interfaces.Clear();
  if (from <= ListLevel::Ports) m_Ports.Clear();
  m_Baudrates.Clear();
  m_nBaudrate = 0;
  m_nTimeout = 0;
  if (from <= ListLevel::Interfaces) FillInterfaces();
  if (from <= ListLevel::Ports) FillPorts();
  FillBaudrates();
}

void COpenCommunicationModel::SelectProtocolStack(int index) {
  Choose(m_ProtocolStacks, index, kNoProtocolStacks, m_sProtocolStackName);
  Refill(ListLevel::Interfaces);
}

void COpenCommunicationModel::SelectInterface(int index) {
  Choose(m_Interfaces, index, kNoInterfaces, m_sInterfaceName);
  Refill(ListLevel::Ports);
}

void COpenCommunicationModel::SelectPort(int index) {
  Choose(m_Ports, index, kNoPorts, m_sPortName);
  Refill(ListLevel::Baudrates);
}

void COpenCommunicationModel::SelectBaudrate(int index) {
  if (!m_Baudrates.IsValid(index)) return;
  m_Baudrates.selected = index;
  m_nBaudrate = static_cast<std::int32_t>(m_Baudrates.values[index]);
}

void COpenCommunicationModel::GetChoice(CStdStr<WCHAR>* protocolStackName, CStdStr<WCHAR>* interfaceName,
                                        CStdStr<WCHAR>* portName, std::int32_t* baudrate, std::int32_t* timeout) const {
  if (protocolStackName != nullptr) *protocolStackName = m_sProtocolStackName;
  if (interfaceName != nullptr) *interfaceName = m_sInterfaceName;
  if (portName != nullptr) *portName = m_sPortName;
  if (baudrate != nullptr) *baudrate = m_nBaudrate;
  if (timeout != nullptr) *timeout = m_nTimeout;
}

void COpenGatewayModel::OnInitDialog() {
  std::vector<CStdStr<WCHAR>> gateways;
  std::vector<CStdStr<WCHAR>> protocolStacks;
  for (const CGatewaySettings& setting : m_Settings) {
    gateways.push_back(setting.GetGatewayName());
    protocolStacks.push_back(setting.GetGatewayProtocolStackName());
  }
  FillNames(m_Gateways, gateways, kNoGateway, m_sGatewayName);
  FillNames(m_GatewayProtocolStacks, protocolStacks, kNoGatewayProtocolStack, m_sGatewayProtocolStackName);
  m_NodeIds.Clear();
  for (int node = 1; node <= kLastNodeId; ++node) m_NodeIds.Add(FormatText(u"Node %i", node));
  m_RemoteNetworkIds.Clear();
  for (int network = 1; network <= 2; ++network) m_RemoteNetworkIds.Add(FormatText(u"%i", network));
  SelectGateway(m_Gateways.selected);
  SelectGatewayProtocolStack(m_GatewayProtocolStacks.selected);
  SelectNodeId(0);
  SelectRemoteNetworkId(0);
}

void COpenGatewayModel::SelectGateway(int index) { Choose(m_Gateways, index, kNoGateway, m_sGatewayName); }

void COpenGatewayModel::SelectGatewayProtocolStack(int index) {
  Choose(m_GatewayProtocolStacks, index, kNoGatewayProtocolStack, m_sGatewayProtocolStackName);
}

void COpenGatewayModel::SelectNodeId(int index) {
  if (!m_NodeIds.IsValid(index)) return;
  m_NodeIds.selected = index;
  m_nNodeId = static_cast<std::uint8_t>(DecimalOf(m_NodeIds.texts[index].Mid(5, 0x7FFFFFFF)));
}

void COpenGatewayModel::SelectRemoteNetworkId(int index) {
  if (!m_RemoteNetworkIds.IsValid(index)) return;
  m_RemoteNetworkIds.selected = index;
  m_nRemoteNetworkId = static_cast<std::uint16_t>(DecimalOf(m_RemoteNetworkIds.texts[index]));
}

void COpenGatewayModel::GetChoice(CStdStr<WCHAR>* gatewayName, CStdStr<WCHAR>* gatewayProtocolStackName,
                                  std::uint8_t* nodeId, std::uint16_t* remoteNetworkId) const {
  if (gatewayName != nullptr) *gatewayName = m_sGatewayName;
  if (gatewayProtocolStackName != nullptr) *gatewayProtocolStackName = m_sGatewayProtocolStackName;
  if (nodeId != nullptr) *nodeId = m_nNodeId;
  if (remoteNetworkId != nullptr) *remoteNetworkId = m_nRemoteNetworkId;
}

std::uint32_t RunOpenCommunication(CProtocolStackManagerBase* manager, OpenDialogContext* context,
                                   const std::vector<CStdStr<WCHAR>>& protocolStackNames, CErrorInfo* error,
                                   OpenDialogRunner& runner) {
  if (manager == nullptr || context == nullptr) return 0;
  std::list<CDeviceSettings*> settings;
  const auto add = [&](const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port) {
    auto* setting = new CDeviceSettings;
    setting->SetNames(CStdStr<WCHAR>(), CStdStr<WCHAR>(), stack, interfaceName, port);
    settings.push_back(setting);
    return setting;
  };
  for (const CStdStr<WCHAR>& stack : protocolStackNames) {
    CNameList interfaces;
    manager->PS_GetInterfaceNameSelection(stack, &interfaces, error);
    if (interfaces.empty()) add(stack, CStdStr<WCHAR>(), CStdStr<WCHAR>());
    for (const CStdStr<WCHAR>& interfaceName : interfaces) {
      CNameList ports;
      manager->PS_GetPortNameSelection(stack, interfaceName, &ports, error);
      if (ports.empty()) add(stack, interfaceName, CStdStr<WCHAR>());
      for (const CStdStr<WCHAR>& port : ports) {
        std::uint32_t baudrate = 0, timeout = 0;
        manager->PS_GetDefaultProtocolStackSettings(stack, interfaceName, &baudrate, &timeout, nullptr);
        CDeviceSettings* setting = add(stack, interfaceName, port);
        setting->GetDefaultSettings()->m_nBaudrate = static_cast<std::int32_t>(baudrate);
        setting->GetDefaultSettings()->m_nTimeout = static_cast<std::int32_t>(timeout);
        CBaudrateList baudrates;
        manager->PS_GetBaudrateSelection(stack, interfaceName, port, &baudrates, nullptr);
        for (std::uint32_t rate : baudrates) {
          setting->AddBaudrateChoice(new CProtocolStackSettings(static_cast<std::int32_t>(rate), context->timeout));
        }
      }
    }
  }
  COpenCommunicationModel model;
  model.Init(settings, protocolStackNames, CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(), 0, context->timeout);
  korvel::common::DeleteAllOwned(settings);
  if (runner.RunOpenCommunication(model) != kDialogOk) return 0;

  CStdStr<WCHAR> stack, interfaceName, port;
  std::int32_t baudrate = 0, timeout = 0;
  model.GetChoice(&stack, &interfaceName, &port, &baudrate, &timeout);
  context->timeout = timeout;
  const std::uint32_t handle = manager->PS_OpenProtocolStack(stack, interfaceName, port, error);
  if (handle == 0) return 0;
  if (!manager->PS_SetProtocolStackSettings(handle, static_cast<std::uint32_t>(baudrate),
                                            static_cast<std::uint32_t>(timeout), 1, nullptr)) {
    manager->PS_CloseProtocolStack(handle, nullptr);
    return 0;
  }
  return handle;
}

std::uint32_t RunOpenGateway(CProtocolStackManagerBase* manager, std::uint32_t leadingHandle, CErrorInfo* error,
                             OpenDialogRunner& runner) {
  if (manager == nullptr) return 0;
  // CANopen is the only protocol stack offered through a gateway.
  const CStdStr<WCHAR> canopen(u"CANopen");
  CNameList gateways;
  manager->PS_GetGatewayNameSelection(canopen, &gateways, error);
  std::list<CGatewaySettings> settings;
  for (const CStdStr<WCHAR>& gateway : gateways) {
    settings.emplace_back();
    settings.back().SetNames(gateway, canopen);
  }
  COpenGatewayModel model;
  model.Init(settings);
  if (runner.RunOpenGateway(model) != kDialogOk) return 0;

  CStdStr<WCHAR> gateway, stack;
  std::uint8_t nodeId = 0;
  std::uint16_t remoteNetworkId = 0;
  model.GetChoice(&gateway, &stack, &nodeId, &remoteNetworkId);
  const std::uint32_t handle = manager->PS_OpenGatewayProtocolStack(stack, gateway, leadingHandle, error);
  if (handle != 0) {
    manager->PS_SetParameter(kLayerDeviceCode, handle, u"NodeId", &nodeId, sizeof nodeId, error);
    manager->PS_SetParameter(kLayerDeviceCode, handle, u"RemoteNetworkId", &remoteNetworkId, sizeof remoteNetworkId,
                             error);
  }
  return handle;
}
