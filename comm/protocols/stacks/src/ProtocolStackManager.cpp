#include "comm/protocols/stacks/ProtocolStackManager.h"

#include <algorithm>
#include <map>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/Gateway.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "common/ZubCriticalSectionEx.h"

using namespace korvel::comm;

namespace {

using ManagerGuard = korvel::CLockGuard<korvel::CRecursiveMutex>;

using Hold = CHandleHold<CHandleRegistration_PS>;

// The open/close lock of an owner key, made with its first manager.
std::shared_ptr<std::recursive_mutex> OpenCloseLockOf(OwnerKey key) {
  static std::mutex registryLock;
  static std::map<OwnerKey, std::weak_ptr<std::recursive_mutex>> registry;
  std::lock_guard<std::mutex> guard(registryLock);
  std::shared_ptr<std::recursive_mutex> lock = registry[key].lock();
  if (lock == nullptr) {
    lock = std::make_shared<std::recursive_mutex>();
    registry[key] = lock;
  }
  for (auto it = registry.begin(); it != registry.end();)
    it = it->second.expired() ? registry.erase(it) : std::next(it);
  return lock;
}

}  // namespace

CProtocolStackManager::CProtocolStackManager() : CProtocolStackManager(0) {}

CProtocolStackManager::CProtocolStackManager(OwnerKey ownerKey) : CProtocolStackManagerBase(ownerKey) {
  m_nLayerCode = static_cast<std::int32_t>(kLayerProtocolStack);
  m_sClassName = u"CProtocolStackManager";
  CProtocolStackManager::InitErrorHandling();
  m_pHandleMap = CHandleRegistrationMap_PS::Attach(m_OwnerKey, this);
  m_pOpenCloseLock = OpenCloseLockOf(m_OwnerKey);
}

CProtocolStackManager::~CProtocolStackManager() {
  // Registrations of the key outlive this manager when other managers of the key remain; none may keep
  // pointing at the interface or device managers that go with the prototypes below.
  CloseOwnHandles();
  if (m_pHandleMap != nullptr) CHandleRegistrationMap_PS::Detach(m_OwnerKey, this);
  m_pHandleMap = nullptr;
  m_SubStacks.clear();
  m_InterfaceStacks.clear();
}

CProtocolStackManager* CProtocolStackManager::CreateInstance() { return new CProtocolStackManager; }

bool CProtocolStackManager::InitErrorHandling() {
  return InitIdentity(static_cast<std::int32_t>(kLayerProtocolStack), u"ProtocolStackManager");
}

// ---------------------------------------------------------------------------------------------------------
// Prototypes

CProtocolStack* CProtocolStackManager::Find(const StackList& list, const CStdStr<WCHAR>& name) {
  for (const auto& stack : list) {
    CStdStr<WCHAR> own;
    if (stack->GetName(&own) && EqualsNoCase(own, name)) return stack.get();
  }
  return nullptr;
}

bool CProtocolStackManager::FindOrCreate(StackList& list, const CStdStr<WCHAR>& name, CProtocolStack** stack,
                                         std::unique_ptr<CProtocolStack>* created, CErrorInfo* error) {
  *stack = nullptr;
  if (name.empty()) return true;
  *stack = Find(list, name);
  if (*stack == nullptr) {
    created->reset(CreateProtocolStack(name));
    if (*created == nullptr) return WriteError(error, kErrorBadProtocolStackName);
    *stack = created->get();
  }
  (*stack)->SetOwnerKey(m_OwnerKey);
  if (*created != nullptr) (*stack)->SetClock(GetClock());
  return true;
}

void CProtocolStackManager::SetClock(korvel::system::Clock* clock) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStackManagerBase::SetClock(clock);
  for (const auto& stack : m_InterfaceStacks) stack->SetClock(GetClock());
  for (const auto& stack : m_SubStacks) stack->SetClock(GetClock());
}

template <class Init>
bool CProtocolStackManager::InitWith(StackList CProtocolStackManager::*which, const CStdStr<WCHAR>& name,
                                     CErrorInfo* error, Init init) {
  // The prototype lists are shared with the opens and look-ups of other threads.
  ManagerGuard guard(m_ManagerLock);
  StackList& list = this->*which;
  CProtocolStack* stack = nullptr;
  std::unique_ptr<CProtocolStack> created;
  if (!FindOrCreate(list, name, &stack, &created, error) || stack == nullptr) return false;
  if (!init(*stack)) return false;  // a new stack goes with `created`
  if (created != nullptr) list.push_back(std::move(created));
  return true;
}

bool CProtocolStackManager::InitProtocolStacks(CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  // The prototypes' interface managers are the lower managers of the handles opened through them.
  if (!OwnHandles().empty()) return WriteError(error, kErrorInternal);
  m_InterfaceStacks.clear();
  for (const char16_t* name : ProtocolStackNames()) {
    if (!InitProtocolStack(name, error)) return false;
  }
  return true;
}

bool CProtocolStackManager::InitProtocolStack(CStdStr<WCHAR> stackName, CErrorInfo* error) {
  return InitWith(&CProtocolStackManager::m_InterfaceStacks, stackName, error,
                  [&](CProtocolStack& stack) { return stack.Init(error); });
}

bool CProtocolStackManager::InitProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                       CErrorInfo* error) {
  return InitWith(&CProtocolStackManager::m_InterfaceStacks, stackName, error, [&](CProtocolStack& stack) {
    if (!interfaceName.empty() && !stack.IsInterfaceNameSupported(interfaceName))
      return WriteError(error, kErrorBadInterfaceName);
    return stack.InitInterface(interfaceName, error);
  });
}

namespace {

// The interface in the stack, then the ports of the device filter in its interface manager.
bool InitInterfaceDevice(CProtocolStack& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& deviceFilter,
                         CErrorInfo* error) {
  if (!stack.InitInterface(interfaceName, error)) return false;
  CInterfaceManager* interfaces = nullptr;
  return stack.FindInterfaceManager(interfaceName, &interfaces) &&
         interfaces->I_InitInterfaceDriver(interfaceName, deviceFilter, error) != 0;
}

}  // namespace

bool CProtocolStackManager::AddInterfaceDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                               CStdStr<WCHAR> deviceFilter, CErrorInfo* error) {
  return InitWith(&CProtocolStackManager::m_InterfaceStacks, stackName, error, [&](CProtocolStack& stack) {
    if (!stack.IsInterfaceNameSupported(interfaceName)) return WriteError(error, kErrorBadInterfaceName);
    return InitInterfaceDevice(stack, interfaceName, deviceFilter, error);
  });
}

bool CProtocolStackManager::AddInterfaceToOpenStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                    CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  if (stack == nullptr) return WriteError(error, kErrorBadProtocolStackName);
  if (!stack->IsInterfaceNameSupported(interfaceName)) return WriteError(error, kErrorBadInterfaceName);
  return stack->InitInterface(interfaceName, error);
}

bool CProtocolStackManager::AddInterfaceDeviceToOpenStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                          CStdStr<WCHAR> deviceFilter, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  if (stack == nullptr) return WriteError(error, kErrorBadProtocolStackName);
  if (!stack->IsInterfaceNameSupported(interfaceName)) return WriteError(error, kErrorBadInterfaceName);
  return InitInterfaceDevice(*stack, interfaceName, deviceFilter, error);
}

bool CProtocolStackManager::InitProtocolStackPort(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                  CStdStr<WCHAR> portName, CErrorInfo* error) {
  return InitWith(&CProtocolStackManager::m_InterfaceStacks, stackName, error,
                  [&](CProtocolStack& stack) { return stack.InitPort(interfaceName, portName, error); });
}

bool CProtocolStackManager::InitSubProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                                 CStdStr<WCHAR> gatewayStackName, CErrorInfo* error) {
  return InitWith(&CProtocolStackManager::m_SubStacks, stackName, error,
                  [&](CProtocolStack& stack) { return stack.InitGatewayDevice(deviceName, gatewayStackName, error); });
}

// ---------------------------------------------------------------------------------------------------------
// Configuration by name

bool CProtocolStackManager::SetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                 const BaudrateList& baudRates, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  if (stack == nullptr) return true;
  return stack->SetBaudrateSelection(interfaceName, baudRates) || WriteError(error, kErrorInternal);
}

bool CProtocolStackManager::SetDefaultSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, DWORD baudRate,
                                               DWORD timeout, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  if (stack == nullptr) return true;
  return stack->SetDefaultSettings(interfaceName, baudRate, timeout) || WriteError(error, kErrorInternal);
}

#define KORVEL_WITH_STACK(stackName, error)     \
  ManagerGuard guard(m_ManagerLock);            \
  CProtocolStack* stack = FindStack(stackName); \
  if (stack == nullptr) return WriteError(error, kErrorBadProtocolStackName)

bool CProtocolStackManager::AddPortName(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                        CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->AddPortName(interfaceName, portName, error);
}

bool CProtocolStackManager::RemovePortName(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                           CStdStr<WCHAR> portName, CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->RemovePortName(interfaceName, portName, error);
}

bool CProtocolStackManager::ReinitProtocolStackPort(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                    CStdStr<WCHAR> portName, CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->ReinitPort(interfaceName, portName, error);
}

bool CProtocolStackManager::ReinitProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                         CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->ReinitInterface(interfaceName, error);
}

bool CProtocolStackManager::RescanProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                         CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->RescanInterface(interfaceName, error);
}

bool CProtocolStackManager::RefreshProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                          CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->RefreshInterface(interfaceName, error);
}

int CProtocolStackManager::PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                              std::uint32_t* baudRate, std::uint32_t* timeout,
                                                              CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->GetDefaultSettings(interfaceName, baudRate, timeout, error) ? 1 : 0;
}

bool CProtocolStackManager::PS_SetDefaultProtocolStackSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                               std::uint32_t baudRate, std::uint32_t timeout,
                                                               CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->ChangeDefaultSettings(interfaceName, baudRate, timeout, error);
}

int CProtocolStackManager::PS_GetInterfaceNameSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->GetInterfaceNames(names, error) ? 1 : 0;
}

int CProtocolStackManager::PS_GetPortNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                   CNameList* names, CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->GetPortNames(interfaceName, names, error) ? 1 : 0;
}

int CProtocolStackManager::PS_GetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                   CStdStr<WCHAR> portName, CBaudrateList* baudRates,
                                                   CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->GetBaudrates(interfaceName, portName, baudRates, error) ? 1 : 0;
}

int CProtocolStackManager::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stackName, CNameList* names,
                                                            CErrorInfo* error) {
  KORVEL_WITH_STACK(stackName, error);
  return stack->GetModeNames(names, error) ? 1 : 0;
}

#undef KORVEL_WITH_STACK

bool CProtocolStackManager::PS_GetDeviceNameSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = Find(m_SubStacks, stackName);
  if (stack == nullptr) return WriteError(error, kErrorBadProtocolStackName);
  return stack->GetDeviceNames(names, error);
}

bool CProtocolStackManager::PS_GetGatewayProtocolStackNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                                                    CNameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = Find(m_SubStacks, stackName);
  if (stack == nullptr) return WriteError(error, kErrorBadProtocolStackName);
  return stack->GetGatewayProtocolStackNames(deviceName, names, error);
}

int CProtocolStackManager::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& stack : m_InterfaceStacks) {
    CStdStr<WCHAR> name;
    stack->GetName(&name);
    names->push_back(name);
  }
  return 1;
}

bool CProtocolStackManager::PS_GetSubProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& stack : m_SubStacks) {
    CStdStr<WCHAR> name;
    stack->GetName(&name);
    names->push_back(name);
  }
  return true;
}

int CProtocolStackManager::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stackName, CErrorInfo*) {
  ManagerGuard guard(m_ManagerLock);
  return Find(m_InterfaceStacks, stackName) != nullptr || Find(m_SubStacks, stackName) != nullptr ? 1 : 0;
}

bool CProtocolStackManager::AddInterfaceManager(CStdStr<WCHAR> stackName, CInterfaceManager* manager) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  return stack != nullptr && stack->AddInterfaceManager(manager);
}

bool CProtocolStackManager::GetInterfaceManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                CInterfaceManager** manager) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  if (stack == nullptr || manager == nullptr) return false;
  if (stack->FindInterfaceManager(interfaceName, manager)) return true;
  if (stack->GetInterfaceManagers().empty()) return false;
  *manager = stack->GetInterfaceManagers().back().get();
  return true;
}

bool CProtocolStackManager::RemoveInterfaceManager(CStdStr<WCHAR> stackName, CInterfaceManager* manager) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = FindStack(stackName);
  return stack != nullptr && stack->RemoveInterfaceManager(manager);
}

bool CProtocolStackManager::AddDeviceProtocolStackManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                                          CLayerManagerBase* manager) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = Find(m_SubStacks, stackName);
  CDeviceCommandSetManagerBase* devices = nullptr;
  if (stack == nullptr || !stack->FindDeviceManager(deviceName, &devices)) return false;
  return devices->DCS_AddProtocolStackManager(deviceName, manager);
}

bool CProtocolStackManager::GetDeviceProtocolStackManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                                          CStdStr<WCHAR> gatewayStackName,
                                                          CLayerManagerBase** manager) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = Find(m_SubStacks, stackName);
  CDeviceCommandSetManagerBase* devices = nullptr;
  if (stack == nullptr || !stack->FindDeviceManager(deviceName, &devices)) return false;
  return devices->DCS_GetProtocolStackManager(deviceName, gatewayStackName, manager);
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

std::uint32_t CProtocolStackManager::PS_OpenProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                                          CStdStr<WCHAR> portName, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) {
    WriteError(error, kErrorBadInterfaceName);
    return 0;
  }
  CProtocolStack* stack = FindStack(stackName);
  CInterfaceManager* manager = nullptr;
  if (stack == nullptr || !stack->FindInterfaceManager(interfaceName, &manager) || manager == nullptr) {
    WriteError(error, kErrorBadInterfaceName);
    return 0;
  }
  stack->RefreshInterface(interfaceName, nullptr);
  std::lock_guard<std::recursive_mutex> openClose(*m_pOpenCloseLock);
  if (!stack->CreateGateway(interfaceName)) {
    WriteError(error, kErrorBadProtocolStackName);
    return 0;
  }
  const DWORD interfaceHandle = manager->I_OpenInterfacePort(interfaceName, portName, error);
  if (interfaceHandle == 0) return 0;
  DWORD timeout = 0;
  if (manager->I_GetPortSettings(interfaceHandle, nullptr, &timeout, nullptr) != 0) stack->SetTimeout(timeout);
  return m_pHandleMap->RegisterInterfaceRoute(stack, manager, interfaceHandle);
}

std::uint32_t CProtocolStackManager::PS_OpenSubProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                                             std::uint32_t gatewayStackHandle, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CProtocolStack* stack = m_pHandleMap != nullptr ? Find(m_SubStacks, stackName) : nullptr;
  CDeviceCommandSetManagerBase* devices = nullptr;
  if (stack == nullptr || !stack->FindDeviceManager(deviceName, &devices) || devices == nullptr) {
    WriteError(error, kErrorBadDeviceName);
    return 0;
  }
  const DWORD deviceHandle = devices->DCS_OpenSubDevice(deviceName, gatewayStackHandle, error);
  if (deviceHandle == 0) return 0;
  if (!stack->CreateDeviceGateway(deviceName)) {
    // Only the device handle goes: the protocol stack handle it was opened on stays open.
    devices->DCS_CloseSubDevice(deviceHandle, 0, nullptr);
    WriteError(error, kErrorBadProtocolStackName);
    return 0;
  }
  DWORD timeout = 0;
  if (devices->DCS_GetProtocolStackSettings(deviceHandle, nullptr, &timeout, nullptr)) stack->SetTimeout(timeout);
  return m_pHandleMap->RegisterDeviceRoute(stack, devices, deviceHandle);
}

int CProtocolStackManager::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> openClose(*m_pOpenCloseLock);
  Hold hold(*m_pHandleMap, handle, HandleTake::Always);
  if (!hold.Found()) return WriteError(error, kErrorBadHandle);
  if (!hold.Held()) return WriteError(error, kErrorInternal);
  HandleView view;
  if (!ViewOf(*hold, handle, Route::Interface, &view)) return WriteError(error, kErrorInternal);
  if (static_cast<CInterfaceManager*>(view.lower)->I_CloseInterfacePort(view.lowerHandle, error) == 0) return 0;
  if (!m_pHandleMap->Release(handle)) return WriteError(error, kErrorInternal);
  return 1;
}

int CProtocolStackManager::PS_CloseSubProtocolStack(std::uint32_t handle, std::int32_t reserved, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  Hold hold(*m_pHandleMap, handle, HandleTake::Always);
  if (!hold.Found()) return WriteError(error, kErrorBadHandle);
  if (!hold.Held()) return WriteError(error, kErrorInternal);
  HandleView view;
  if (!ViewOf(*hold, handle, Route::Device, &view)) return WriteError(error, kErrorInternal);
  auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(view.lower);
  if (devices == nullptr) return WriteError(error, kErrorInternal);
  if (!devices->DCS_CloseSubDevice(view.lowerHandle, static_cast<DWORD>(reserved), error)) return 0;
  if (!m_pHandleMap->Release(handle)) return WriteError(error, kErrorInternal);
  return 1;
}

int CProtocolStackManager::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  std::lock_guard<std::recursive_mutex> openClose(*m_pOpenCloseLock);
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    Hold hold(*m_pHandleMap, handle, HandleTake::Always);
    if (!hold.Found()) continue;
    if (!hold.Held()) return WriteError(error, kErrorInternal);
    HandleView view;
    // A handle reached only through a device is closed with the sub-stack close-all.
    if (!ViewOf(*hold, handle, Route::Interface, &view)) return WriteError(error, kErrorInternal);
    if (static_cast<CInterfaceManager*>(view.lower)->I_CloseInterfacePort(view.lowerHandle, error) == 0) return 0;
    // The registration leaves the list with its copy.
    if (!m_pHandleMap->Remove(handle)) return WriteError(error, kErrorInternal);
  }
  return 1;
}

int CProtocolStackManager::PS_CloseAllSubProtocolStacks(std::int32_t reserved, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return 0;
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    if (m_pHandleMap->GetInterfaceRoute(handle, nullptr, nullptr, nullptr)) continue;
    Hold hold(*m_pHandleMap, handle, HandleTake::Always);
    HandleView view;
    if (!hold.Held() || !ViewOf(*hold, handle, Route::Device, &view)) continue;
    auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(view.lower);
    if (devices == nullptr) continue;
    if (!devices->DCS_CloseSubDevice(view.lowerHandle, static_cast<DWORD>(reserved), error)) return 0;
    if (!m_pHandleMap->Remove(handle)) return WriteError(error, kErrorInternal);
  }
  return 1;
}

bool CProtocolStackManager::AreAllHandlesClosed() {
  if (m_pHandleMap == nullptr) return false;
  return m_pHandleMap->GetHandles().empty();
}

bool CProtocolStackManager::OwnsLowerManager(const CLayerManagerBase* manager) const {
  for (const StackList* list : {&m_InterfaceStacks, &m_SubStacks}) {
    for (const auto& stack : *list) {
      for (const auto& own : stack->GetInterfaceManagers()) {
        if (own.get() == manager) return true;
      }
      for (const auto& own : stack->GetDeviceManagers()) {
        if (own.get() == manager) return true;
      }
    }
  }
  return false;
}

std::vector<DWORD> CProtocolStackManager::OwnHandles() const {
  std::vector<DWORD> own;
  if (m_pHandleMap == nullptr) return own;
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    CLayerManagerBase* lower = nullptr;
    if (m_pHandleMap->GetRoute(handle, nullptr, &lower, nullptr) && OwnsLowerManager(lower)) own.push_back(handle);
  }
  return own;
}

void CProtocolStackManager::CloseOwnHandles() {
  ManagerGuard guard(m_ManagerLock);
  for (DWORD handle : OwnHandles()) {
    if (m_pHandleMap->GetInterfaceRoute(handle, nullptr, nullptr, nullptr)) {
      if (PS_CloseProtocolStack(handle, nullptr) != 0) continue;
    } else if (PS_CloseSubProtocolStack(handle, 0, nullptr) != 0) {
      continue;
    }
    // The lower layer refused: the handle goes all the same, its lower manager is about to be deleted.
    m_pHandleMap->Release(handle);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Look-ups

int CProtocolStackManager::PS_GetKeyHandle(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                           CStdStr<WCHAR> portName, std::uint32_t* handle, CErrorInfo* error) {
  if (handle != nullptr) *handle = 0;
  if (m_pHandleMap == nullptr) return 0;
  bool stackFound = false, interfaceFound = false, portFound = false;
  for (DWORD candidate : m_pHandleMap->GetHandles()) {
    Hold hold(*m_pHandleMap, candidate, HandleTake::UnlessHeld);
    CProtocolStackBase* stack = nullptr;
    CInterfaceManager* manager = nullptr;
    DWORD interfaceHandle = 0;
    if (!hold.Held() || !m_pHandleMap->GetInterfaceRoute(candidate, &stack, &manager, &interfaceHandle)) continue;
    CStdStr<WCHAR> name;
    if (!stack->GetName(&name) || !EqualsNoCase(name, stackName)) continue;
    stackFound = true;
    if (manager->I_GetInterfaceName(interfaceHandle, &name, nullptr) == 0 || !EqualsNoCase(name, interfaceName))
      continue;
    interfaceFound = true;
    if (manager->I_GetPortName(interfaceHandle, &name, nullptr) == 0 || !EqualsNoCase(name, portName)) continue;
    portFound = true;
    if (handle != nullptr) *handle = candidate;
    return 1;
  }
  if (!stackFound) return WriteError(error, kErrorBadProtocolStackName);
  if (!interfaceFound) return WriteError(error, kErrorBadInterfaceName);
  if (!portFound) return WriteError(error, kErrorBadPortName);
  return WriteError(error, kErrorInternal);
}

int CProtocolStackManager::PS_GetSubKeyHandle(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, std::uint8_t nodeId,
                                              std::uint32_t* handle, CErrorInfo* error) {
  if (handle != nullptr) *handle = 0;
  if (m_pHandleMap == nullptr) return 0;
  bool stackFound = false, deviceFound = false;
  for (DWORD candidate : m_pHandleMap->GetHandles()) {
    Hold hold(*m_pHandleMap, candidate, HandleTake::UnlessHeld);
    CProtocolStackBase* stack = nullptr;
    CLayerManagerBase* lower = nullptr;
    DWORD deviceHandle = 0;
    if (!hold.Held() || !m_pHandleMap->GetDeviceRoute(candidate, &stack, &lower, &deviceHandle)) continue;
    auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(lower);
    CStdStr<WCHAR> name;
    if (devices == nullptr || !stack->GetName(&name) || !EqualsNoCase(name, stackName)) continue;
    stackFound = true;
    if (!devices->DCS_GetDeviceName(deviceHandle, &name, nullptr) || !EqualsNoCase(name, deviceName)) continue;
    deviceFound = true;
    std::uint8_t own = 0;
    if (!devices->GetParameterData(static_cast<std::int32_t>(kLayerDevice), deviceHandle, u"NodeId", &own, 1,
                                   nullptr) ||
        own != nodeId)
      continue;
    if (handle != nullptr) *handle = candidate;
    return 1;
  }
  if (!stackFound) return WriteError(error, kErrorBadProtocolStackName);
  if (!deviceFound) return WriteError(error, kErrorBadDeviceName);
  return WriteError(error, kErrorBadAddressParameters);
}

// ---------------------------------------------------------------------------------------------------------
// Operations on a handle

bool CProtocolStackManager::ViewOf(const CHandleRegistration_PS& registration, std::uint32_t handle, Route route,
                                   HandleView* view) const {
  CInterfaceManager* interfaceManager = nullptr;
  CLayerManagerBase* deviceManager = nullptr;
  DWORD lowerHandle = 0;
  CProtocolStackBase* stack = nullptr;
  if (!m_pHandleMap->GetRouteOf(registration, handle, &stack, nullptr, nullptr)) return false;
  view->stack = stack;
  if (route != Route::Device && m_pHandleMap->GetInterfaceRoute(handle, nullptr, &interfaceManager, &lowerHandle)) {
    view->lower = interfaceManager;
    view->lowerHandle = lowerHandle;
    view->viaInterface = true;
    return true;
  }
  if (route == Route::Interface) return false;
  if (m_pHandleMap->GetDeviceRoute(handle, nullptr, &deviceManager, &lowerHandle)) {
    view->lower = deviceManager;
    view->lowerHandle = lowerHandle;
    view->viaInterface = false;
    return true;
  }
  return false;
}

bool CProtocolStackManager::WithHandle(std::uint32_t handle, Route route, CErrorInfo* error, const HandleCall& call) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::Always);
  if (!hold.Found()) return WriteError(error, kErrorBadHandle);
  if (!hold.Held()) return WriteError(error, kErrorInternal);
  HandleView view;
  if (!ViewOf(*hold, handle, route, &view)) return WriteError(error, kErrorInternal);
  return call(view);
}

int CProtocolStackManager::PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, Route::Either, error, [&](const HandleView& view) { return view.stack->GetName(name); });
}

bool CProtocolStackManager::PS_GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, Route::Device, error, [&](const HandleView& view) {
    auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(view.lower);
    return devices != nullptr && devices->DCS_GetDeviceName(view.lowerHandle, name, error);
  });
}

int CProtocolStackManager::PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, Route::Interface, error, [&](const HandleView& view) {
    return static_cast<CInterfaceManager*>(view.lower)->I_GetInterfaceName(view.lowerHandle, name, error) != 0;
  });
}

int CProtocolStackManager::PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, Route::Interface, error, [&](const HandleView& view) {
    return static_cast<CInterfaceManager*>(view.lower)->I_GetPortName(view.lowerHandle, name, error) != 0;
  });
}

bool CProtocolStackManager::StartDataTracing(std::uint32_t handle, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  return WithHandle(handle, Route::Interface, error, [&](const HandleView& view) {
    return static_cast<CInterfaceManager*>(view.lower)->I_StartDataTrace(view.lowerHandle, fileName, error) != 0;
  });
}

bool CProtocolStackManager::StopDataTracing(std::uint32_t handle, CErrorInfo* error) {
  return WithHandle(handle, Route::Interface, error, [&](const HandleView& view) {
    return static_cast<CInterfaceManager*>(view.lower)->I_StopDataTrace(view.lowerHandle, error) != 0;
  });
}

int CProtocolStackManager::PS_GetGatewayHandle(std::uint32_t handle, std::uint32_t* gatewayStackHandle,
                                               CErrorInfo* error) {
  return WithHandle(handle, Route::Device, error, [&](const HandleView& view) {
    auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(view.lower);
    return devices != nullptr && devices->DCS_GetProtocolStackHandle(view.lowerHandle, gatewayStackHandle, nullptr);
  });
}

int CProtocolStackManager::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) {
  return WithHandle(handle, Route::Either, error,
                    [&](const HandleView& view) { return view.stack->GetMode(mode, nullptr); });
}

int CProtocolStackManager::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) {
  return WithHandle(handle, Route::Either, error,
                    [&](const HandleView& view) { return view.stack->SetMode(mode, nullptr); });
}

int CProtocolStackManager::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate,
                                                       std::uint32_t* timeout, CErrorInfo* error) {
  return WithHandle(handle, Route::Either, error, [&](const HandleView& view) {
    if (!view.viaInterface) {
      if (timeout != nullptr) *timeout = view.stack->GetTimeout();
      return true;
    }
    DWORD ownTimeout = 0;
    if (static_cast<CInterfaceManager*>(view.lower)
            ->I_GetPortSettings(view.lowerHandle, baudRate, &ownTimeout, error) == 0)
      return false;
    view.stack->SetTimeout(ownTimeout);
    if (timeout != nullptr) *timeout = ownTimeout;
    return true;
  });
}

int CProtocolStackManager::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate,
                                                       std::uint32_t timeout, BOOL changedOnly, CErrorInfo* error) {
  return WithHandle(handle, Route::Either, error, [&](const HandleView& view) {
    view.stack->SetTimeout(timeout);
    if (view.viaInterface) {
      return static_cast<CInterfaceManager*>(view.lower)
                 ->I_SetPortSettings(view.lowerHandle, baudRate, timeout, changedOnly != 0, error) != 0;
    }
    auto* devices = dynamic_cast<CDeviceCommandSetManagerBase*>(view.lower);
    if (devices == nullptr) return false;
    DWORD rate = baudRate;
    if (rate == 0 && !devices->DCS_GetProtocolStackSettings(view.lowerHandle, &rate, nullptr, error)) return false;
    return devices->DCS_SetProtocolStackSettings(view.lowerHandle, rate, timeout, changedOnly != 0, error);
  });
}

int CProtocolStackManager::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                             std::int32_t transactionHandle) {
  if (m_pHandleMap == nullptr || command == nullptr) return 0;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Held()) return 0;
  HandleView view;
  bool result = false;
  bool keep = false;
  if (ViewOf(*hold, handle, Route::Either, &view)) {
    if (command->GetLayerCode() == static_cast<std::uint32_t>(m_nLayerCode)) {
      result = view.stack->ExecuteCommand(command, view.lower, view.lowerHandle, transactionHandle);
      CGateway* gateway = view.stack->GetGateway();
      keep = gateway != nullptr && gateway->IsLocked();
    } else {
      result = view.lower->ExecuteCommand(command, view.lowerHandle, transactionHandle);
      keep = command->GetKeepLock();
    }
  }
  hold.KeepIf(keep);
  return result ? 1 : 0;
}

int CProtocolStackManager::PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  if (m_pHandleMap == nullptr) return 0;
  // The copy is read under the handle's lock, so that a close on another thread cannot take it away.
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  HandleView view;
  if (!hold.Held() || !ViewOf(*hold, handle, Route::Either, &view)) return 0;
  if (layer == m_nLayerCode) return view.stack->GetCommandInfo(info) ? 1 : 0;
  return view.lower->GetCommands(view.lowerHandle, layer, info) ? 1 : 0;
}

int CProtocolStackManager::PS_AbortCommands(std::uint32_t handle, BOOL active) {
  if (m_pHandleMap == nullptr) return 0;
  CProtocolStackBase* stack = nullptr;
  CLayerManagerBase* lower = nullptr;
  DWORD lowerHandle = 0;
  const auto registration = m_pHandleMap->Find(handle);
  if (registration == nullptr || !m_pHandleMap->GetRoute(handle, &stack, &lower, &lowerHandle)) return 0;
  if (!stack->AbortCommands(active != 0) || !lower->AbortCommands(lowerHandle, active != 0)) return 0;
  // The handle's abort state is kept with its lock.
  registration->SetAbortFlag(active != 0);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Layer parameters

namespace {

template <class OnGateway, class OnLower>
bool LayerParameter(CHandleRegistrationMap_PS* map, std::uint32_t handle, bool onlyIfNotHeld, std::int32_t layer,
                    std::int32_t ownLayer, OnGateway onGateway, OnLower onLower) {
  if (map == nullptr) return false;
  Hold hold(*map, handle, onlyIfNotHeld ? HandleTake::UnlessHeld : HandleTake::Always);
  if (!hold.Held()) return false;
  CProtocolStackBase* stack = nullptr;
  CLayerManagerBase* lower = nullptr;
  DWORD lowerHandle = 0;
  if (!map->GetRouteOf(*hold, handle, &stack, &lower, &lowerHandle)) return false;
  if (layer == ownLayer) {
    CGateway* gateway = stack->GetGateway();
    return gateway != nullptr && onGateway(*gateway);
  }
  return onLower(*lower, lowerHandle);
}

}  // namespace

bool CProtocolStackManager::SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                             CStdStr<WCHAR> text, CErrorInfo* error) {
  return LayerParameter(
      m_pHandleMap, handle, false, layer, m_nLayerCode,
      [&](CGateway& gateway) {
        return gateway.SetParameterText(name, text, nullptr) || WriteError(error, kErrorBadParameter);
      },
      [&](CLayerManagerBase& lower, DWORD lowerHandle) {
        return lower.SetParameterText(layer, lowerHandle, name, text, error);
      });
}

bool CProtocolStackManager::SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                             const void* data, std::uint32_t size, CErrorInfo* error) {
  return LayerParameter(
      m_pHandleMap, handle, false, layer, m_nLayerCode,
      [&](CGateway& gateway) {
        return gateway.SetParameterData(name, data, size, nullptr) || WriteError(error, kErrorBadParameter);
      },
      [&](CLayerManagerBase& lower, DWORD lowerHandle) {
        return lower.SetParameterData(layer, lowerHandle, name, data, size, error);
      });
}

bool CProtocolStackManager::GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                             CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return WriteError(error, kErrorNullPointer);
  return LayerParameter(
      m_pHandleMap, handle, true, layer, m_nLayerCode,
      [&](CGateway& gateway) {
        return gateway.GetParameterText(name, *text, nullptr) || WriteError(error, kErrorBadParameter);
      },
      [&](CLayerManagerBase& lower, DWORD lowerHandle) {
        return lower.GetParameterText(layer, lowerHandle, name, text, error);
      });
}

bool CProtocolStackManager::GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                             void* buffer, std::uint32_t size, CErrorInfo* error) {
  return LayerParameter(
      m_pHandleMap, handle, true, layer, m_nLayerCode,
      [&](CGateway& gateway) {
        return gateway.GetParameterData(name, buffer, size, nullptr) || WriteError(error, kErrorBadParameter);
      },
      [&](CLayerManagerBase& lower, DWORD lowerHandle) {
        return lower.GetParameterData(layer, lowerHandle, name, buffer, size, error);
      });
}

bool CProtocolStackManager::GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                                            std::uint32_t* handleOut) {
  if (layer == m_nLayerCode) {
    if (manager != nullptr) *manager = this;
    if (handleOut != nullptr) *handleOut = handle;
    return true;
  }
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::Always);
  CLayerManagerBase* lower = nullptr;
  DWORD lowerHandle = 0;
  if (!hold.Held() || !m_pHandleMap->GetRouteOf(*hold, handle, nullptr, &lower, &lowerHandle)) return false;
  return lower->GetLayerManager(lowerHandle, layer, manager, handleOut);
}

// ---------------------------------------------------------------------------------------------------------
// Journal

bool CProtocolStackManager::SetJournal(CJournalManagerBase* journal) {
  ManagerGuard guard(m_ManagerLock);
  for (const StackList* list : {&m_InterfaceStacks, &m_SubStacks}) {
    for (const auto& stack : *list) stack->SetJournal(journal);
  }
  return true;
}

void CProtocolStackManager::ResetJournal() {
  ManagerGuard guard(m_ManagerLock);
  for (const StackList* list : {&m_InterfaceStacks, &m_SubStacks}) {
    for (const auto& stack : *list) stack->ResetJournal();
  }
}

bool CProtocolStackManager::SetHandleJournal(std::uint32_t handle, CJournalManagerBase* journal) {
  return WithHandle(handle, Route::Either, nullptr, [&](const HandleView& view) {
    view.stack->SetJournal(journal);
    return view.lower->InitJournalManager(view.lowerHandle, journal);
  });
}

bool CProtocolStackManager::ResetHandleJournal(std::uint32_t handle) {
  return WithHandle(handle, Route::Either, nullptr, [&](const HandleView& view) {
    view.stack->ResetJournal();
    return view.lower->ResetJournalManager(view.lowerHandle);
  });
}
