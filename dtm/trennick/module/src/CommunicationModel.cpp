#include "dtm/trennick/module/CommunicationModel.h"

#include "comm/framework/core/CommConstants.h"
#include "common/XmlReader.h"

namespace korvel::trennick {

CStdStr<WCHAR> CCommunicationModel::BuiltInDeviceFilter(std::size_t index) {
  if (index >= korvel::comm::kUsbPhysicalLayers.size()) return CStdStr<WCHAR>();
  // The layer's description is "USB", a blank and the device filter.
  const std::u16string_view description = korvel::comm::kUsbPhysicalLayers[index]->description;
  const std::size_t blank = description.find(u' ');
  return CStdStr<WCHAR>(std::u16string(description.substr(blank + 1)));
}

CCommunicationModel::CCommunicationModel(const CDtmDeviceType* deviceType) : CDtmCommCommunicationModel(deviceType) {
  std::unique_ptr<CProtocolStackManager> manager = CreateManagerFromBusCategories();
  if (!manager) manager = CreateManagerWithBuiltInDevices();
  m_pInProcessManager = manager.get();
  AttachProtocolStackManager(manager.release());
  SelectManager(kUsbProtocolStack);
}

CCommunicationModel::~CCommunicationModel() {
  // The base closes the active manager's stacks and deletes it; a parked in-process manager goes here.
  if (m_pParkedManager) m_pParkedManager->PS_CloseAllProtocolStacks(nullptr);
}

std::unique_ptr<CProtocolStackManager> CCommunicationModel::CreateManagerFromBusCategories() {
  auto manager = std::make_unique<CProtocolStackManager>(korvel::comm::OwnerKeyOf(this));
  const LayerWalk walk = WalkPhysicalLayers(
      GetDeviceTypeDocument(),
      [&](const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& filter) {
        return filter.empty() ? manager->InitProtocolStackInterface(stack, interfaceName, nullptr)
                              : manager->AddInterfaceDevice(stack, interfaceName, filter, nullptr);
      });
  if (walk != LayerWalk::kDone) manager.reset();
  return manager;
}

std::unique_ptr<CProtocolStackManager> CCommunicationModel::CreateManagerWithBuiltInDevices() {
  auto manager = std::make_unique<CProtocolStackManager>(korvel::comm::OwnerKeyOf(this));
  for (std::size_t index = 0; index < korvel::comm::kUsbPhysicalLayers.size(); ++index) {
    if (!manager->AddInterfaceDevice(kUsbProtocolStack, kUsbInterface, BuiltInDeviceFilter(index), nullptr)) {
      return nullptr;
    }
  }
  return manager;
}

bool CCommunicationModel::SelectManager(const CStdStr<WCHAR>& protocolStack) {
  CStdStr<WCHAR> progId;
  GetProxyProgId(&progId);
  // A wrapper that serves the ProgID stays: the stacks its server opened for the channel and its children
  // stay reachable, and a command another thread runs on it is not cut off.
  if (!progId.empty() && m_pProxy != nullptr && progId == m_sProxyProgId && m_pProxy->IsRunning()) return true;
  EndProxyManager();
  if (progId.empty()) return true;
  if (CreateProxyManager(progId, protocolStack)) {
    m_sReportedProgId.clear();
    return true;
  }
  if (progId != m_sReportedProgId) {
    m_sReportedProgId = progId;
    if (m_Report) m_Report(progId);
  }
  return true;
}

bool CCommunicationModel::CreateProxyManager(const CStdStr<WCHAR>& progId, const CStdStr<WCHAR>& protocolStack) {
  auto proxy = std::make_unique<CProtocolStackManagerProxyWrapper>();
  if (!proxy->SetProgId(progId) || !proxy->InitProtocolStack(protocolStack, nullptr)) return false;
  m_pProxy = proxy.get();
  m_sProxyProgId = progId;
  m_pParkedManager = std::move(m_pManager);
  m_pManager = std::move(proxy);
  return true;
}

void CCommunicationModel::EndProxyManager() {
  if (m_pProxy == nullptr) return;
  m_pProxy->Shutdown();
  m_EndedProxies.push_back(std::move(m_pManager));
  m_pManager = std::move(m_pParkedManager);
  m_pProxy = nullptr;
  m_sProxyProgId.clear();
}

int CCommunicationModel::PS_OpenProtocolStack(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                              CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  SelectManager(protocolStack);
  return CDtmCommCommunicationModel::PS_OpenProtocolStack(protocolStack, interfaceName, port, handle, error);
}

int CCommunicationModel::PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                            std::uint32_t* baudrate, std::uint32_t* timeout,
                                                            CErrorInfo* error) {
  return m_pInProcessManager != nullptr ? m_pInProcessManager->PS_GetDefaultProtocolStackSettings(
                                              protocolStack, interfaceName, baudrate, timeout, error)
                                        : 0;
}

bool CCommunicationModel::SetDefaultProtocolStackSettings(const CStdStr<WCHAR>& protocolStack,
                                                          const CStdStr<WCHAR>& interfaceName, std::uint32_t baudrate,
                                                          std::uint32_t timeout, CErrorInfo* error) {
  return m_pInProcessManager != nullptr && m_pInProcessManager->PS_SetDefaultProtocolStackSettings(
                                               protocolStack, interfaceName, baudrate, timeout, error);
}

int CCommunicationModel::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> protocolStack, CErrorInfo* error) {
  return m_pInProcessManager != nullptr ? m_pInProcessManager->PS_IsProtocolStackNameSupported(protocolStack, error)
                                        : 0;
}

int CCommunicationModel::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  return m_pInProcessManager != nullptr ? m_pInProcessManager->PS_GetProtocolStackNameSelection(names, error) : 0;
}

int CCommunicationModel::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> protocolStack, CNameList* names,
                                                          CErrorInfo* error) {
  return m_pInProcessManager != nullptr
             ? m_pInProcessManager->PS_GetProtocolStackModeSelection(protocolStack, names, error)
             : 0;
}

int CCommunicationModel::PS_GetInterfaceNameSelection(CStdStr<WCHAR> protocolStack, CNameList* names,
                                                      CErrorInfo* error) {
  return m_pInProcessManager != nullptr ? m_pInProcessManager->PS_GetInterfaceNameSelection(protocolStack, names, error)
                                        : 0;
}

int CCommunicationModel::PS_GetPortNameSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                 CNameList* names, CErrorInfo* error) {
  return m_pInProcessManager != nullptr
             ? m_pInProcessManager->PS_GetPortNameSelection(protocolStack, interfaceName, names, error)
             : 0;
}

int CCommunicationModel::PS_GetBaudrateSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                 CStdStr<WCHAR> port, CBaudrateList* baudrates, CErrorInfo* error) {
  return m_pInProcessManager != nullptr
             ? m_pInProcessManager->PS_GetBaudrateSelection(protocolStack, interfaceName, port, baudrates, error)
             : 0;
}

int CCommunicationModel::PS_GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) {
  return ReadModuleDriverInfo(u"Trennick.dll", name, version) ? 1 : 0;
}

bool CCommunicationModel::RegisterDevices() {
  CProtocolStackManager* manager = CDtmCommCommunicationModel::GetInProcessManager();
  if (manager == nullptr) return false;
  if (DeclarePhysicalLayers()) return true;
  for (std::size_t index = 0; index < korvel::comm::kUsbPhysicalLayers.size(); ++index) {
    if (!manager->AddInterfaceDeviceToOpenStack(kUsbProtocolStack, kUsbInterface, BuiltInDeviceFilter(index),
                                                nullptr)) {
      return false;
    }
  }
  return true;
}

}  // namespace korvel::trennick
