#include "comm/devices/core/DeviceCommandSetManager.h"

#include <algorithm>

#include "comm/devices/core/Devices.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"

using namespace korvel::comm;

namespace {

using ManagerGuard = korvel::CLockGuard<korvel::CRecursiveMutex>;

using Hold = CHandleHold<CHandleRegistration_DCS>;

}  // namespace

CDeviceCommandSetManager::CDeviceCommandSetManager() : CDeviceCommandSetManager(0) {}

CDeviceCommandSetManager::CDeviceCommandSetManager(OwnerKey ownerKey) : CDeviceCommandSetManagerBase(ownerKey) {
  m_nLayerCode = static_cast<std::int32_t>(kLayerDevice);
  m_sClassName = u"CDeviceCommandSetManager";
  CDeviceCommandSetManager::InitErrorHandling();
  m_pHandleMap = CHandleRegistrationMap_DCS::Attach(m_OwnerKey, this);
}

CDeviceCommandSetManager::~CDeviceCommandSetManager() {
  // Registrations of the key outlive this manager when other managers of the key remain; none may keep
  // pointing at the protocol stack managers that go with the prototypes below.
  CloseOwnHandles();
  if (m_pHandleMap != nullptr) CHandleRegistrationMap_DCS::Detach(m_OwnerKey, this);
  m_pHandleMap = nullptr;
  m_Devices.clear();
}

CDeviceCommandSetManager* CDeviceCommandSetManager::CreateInstance() { return new CDeviceCommandSetManager; }

bool CDeviceCommandSetManager::InitErrorHandling() {
  return InitIdentity(static_cast<std::int32_t>(kLayerDevice), u"DeviceCommandSetManager");
}

CDeviceBase* CDeviceCommandSetManager::FindDevice(const CStdStr<WCHAR>& deviceName) const {
  for (const auto& device : m_Devices) {
    CStdStr<WCHAR> name;
    if (device->GetName(&name) && EqualsNoCase(name, deviceName)) return device.get();
  }
  return nullptr;
}

std::vector<const CProtocolStackManager*> CDeviceCommandSetManager::OwnManagers() const {
  std::vector<const CProtocolStackManager*> managers;
  for (const auto& device : m_Devices) {
    for (const auto& manager : device->GetProtocolStackManagers()) managers.push_back(manager.get());
  }
  return managers;
}

void CDeviceCommandSetManager::CloseOwnHandles() {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return;
  const auto own = OwnManagers();
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    CProtocolStackManager* manager = nullptr;
    if (!m_pHandleMap->Lookup(handle, nullptr, &manager, nullptr)) continue;
    if (std::find(own.begin(), own.end(), manager) == own.end()) continue;
    // The protocol stack handle is closed with the last device handle on it; a refusal of the protocol
    // layer does not keep a handle whose manager is about to go.
    if (!CloseDeviceHandle(handle, true, nullptr)) m_pHandleMap->Release(handle);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Prototypes

template <class Init>
bool CDeviceCommandSetManager::InitWith(const CStdStr<WCHAR>& deviceName, CErrorInfo* error, Init init) {
  // The device list is shared with the opens and look-ups of other threads.
  ManagerGuard guard(m_ManagerLock);
  if (deviceName.empty()) return false;
  CDeviceBase* device = FindDevice(deviceName);
  std::unique_ptr<CDeviceBase> created;
  if (device == nullptr) {
    created.reset(CreateDevice(deviceName));
    if (created == nullptr) return WriteError(error, kErrorBadDeviceName);
    device = created.get();
  }
  device->SetInstanceKey(m_OwnerKey);
  if (created != nullptr) device->SetClock(GetClock());
  if (!init(*device)) return false;  // a new device goes with `created`
  if (created != nullptr) m_Devices.push_back(std::move(created));
  return true;
}

void CDeviceCommandSetManager::SetClock(korvel::system::Clock* clock) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceCommandSetManagerBase::SetClock(clock);
  for (const auto& device : m_Devices) device->SetClock(GetClock());
}

bool CDeviceCommandSetManager::DCS_InitAllDevices(CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  // The prototypes' protocol stack managers carry the handles opened through them.
  if (m_pHandleMap != nullptr && m_pHandleMap->UsesAnyOf(OwnManagers())) return WriteError(error, kErrorInternal);
  m_Devices.clear();
  for (const char16_t* name : DeviceNames()) {
    if (!DCS_InitDevice(name, error)) return false;
  }
  return true;
}

bool CDeviceCommandSetManager::DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                              CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                              CErrorInfo* error) {
  return InitWith(deviceName, error,
                  [&](CDeviceBase& device) { return device.InitDevice(stackName, interfaceName, portName, error); });
}

bool CDeviceCommandSetManager::DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                              CStdStr<WCHAR> interfaceName, CErrorInfo* error) {
  if (interfaceName.empty()) return DCS_InitDevice(deviceName, stackName, error);
  return InitWith(deviceName, error,
                  [&](CDeviceBase& device) { return device.InitDevice(stackName, interfaceName, error); });
}

bool CDeviceCommandSetManager::DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CErrorInfo* error) {
  return InitWith(deviceName, error, [&](CDeviceBase& device) { return device.InitDevice(stackName, error); });
}

bool CDeviceCommandSetManager::DCS_InitDevice(CStdStr<WCHAR> deviceName, CErrorInfo* error) {
  return InitWith(deviceName, error, [&](CDeviceBase& device) { return device.InitDevice(error); });
}

bool CDeviceCommandSetManager::DCS_SetBaudrateSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                        CStdStr<WCHAR> interfaceName, const BaudrateList& baudRates,
                                                        CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = FindDevice(deviceName);
  if (device == nullptr) return true;
  return device->SetBaudrateSelection(stackName, interfaceName, baudRates) || WriteError(error, kErrorInternal);
}

bool CDeviceCommandSetManager::DCS_SetDefaultSettings(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                      CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout,
                                                      CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = FindDevice(deviceName);
  if (device == nullptr) return true;
  return device->SetDefaultSettings(stackName, interfaceName, baudRate, timeout) || WriteError(error, kErrorInternal);
}

bool CDeviceCommandSetManager::DCS_HasDevice(CStdStr<WCHAR> deviceName) {
  ManagerGuard guard(m_ManagerLock);
  return FindDevice(deviceName) != nullptr;
}

bool CDeviceCommandSetManager::DCS_GetDeviceNameSelection(NameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& device : m_Devices) {
    CStdStr<WCHAR> name;
    device->GetName(&name);
    names->push_back(name);
  }
  return true;
}

#define KORVEL_WITH_DEVICE(deviceName, error)   \
  ManagerGuard guard(m_ManagerLock);            \
  CDeviceBase* device = FindDevice(deviceName); \
  if (device == nullptr) return WriteError(error, kErrorBadDeviceName)

bool CDeviceCommandSetManager::DCS_GetProtocolStackNameSelection(CStdStr<WCHAR> deviceName, NameList* names,
                                                                 CErrorInfo* error) {
  KORVEL_WITH_DEVICE(deviceName, error);
  return device->GetProtocolStackNameSelection(names, error);
}

bool CDeviceCommandSetManager::DCS_GetInterfaceNameSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                             NameList* names, CErrorInfo* error) {
  KORVEL_WITH_DEVICE(deviceName, error);
  return device->GetInterfaceNameSelection(stackName, names, error);
}

bool CDeviceCommandSetManager::DCS_GetPortNameSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                        CStdStr<WCHAR> interfaceName, NameList* names,
                                                        CErrorInfo* error) {
  KORVEL_WITH_DEVICE(deviceName, error);
  return device->GetPortNameSelection(stackName, interfaceName, names, error);
}

bool CDeviceCommandSetManager::DCS_GetBaudrateSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                        CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                                        BaudrateList* baudRates, CErrorInfo* error) {
  KORVEL_WITH_DEVICE(deviceName, error);
  return device->GetBaudrateSelection(stackName, interfaceName, portName, baudRates, error);
}

bool CDeviceCommandSetManager::DCS_RescanProtocolStackInterface(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                                CStdStr<WCHAR> interfaceName, CErrorInfo* error) {
  KORVEL_WITH_DEVICE(deviceName, error);
  return device->RescanProtocolStackInterface(stackName, interfaceName, error);
}

#undef KORVEL_WITH_DEVICE

template <class Call>
bool CDeviceCommandSetManager::WithStackManager(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName,
                                                Call call) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = FindDevice(deviceName);
  CProtocolStackManager* manager = nullptr;
  if (device == nullptr || !device->FindProtocolStackManager(stackName, &manager)) return false;
  return call(*manager);
}

bool CDeviceCommandSetManager::DCS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                                   CStdStr<WCHAR> interfaceName, DWORD* baudRate,
                                                                   DWORD* timeout, CErrorInfo* error) {
  return WithStackManager(deviceName, stackName, [&](CProtocolStackManager& manager) {
    return manager.PS_GetDefaultProtocolStackSettings(stackName, interfaceName, baudRate, timeout, error) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_AddInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                       CInterfaceManager* interfaces) {
  return WithStackManager(deviceName, stackName, [&](CProtocolStackManager& manager) {
    return manager.AddInterfaceManager(stackName, interfaces);
  });
}

bool CDeviceCommandSetManager::DCS_GetInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                       CStdStr<WCHAR> interfaceName, CInterfaceManager** interfaces) {
  return WithStackManager(deviceName, stackName, [&](CProtocolStackManager& manager) {
    return manager.GetInterfaceManager(stackName, interfaceName, interfaces);
  });
}

bool CDeviceCommandSetManager::DCS_RemoveInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                          CInterfaceManager* interfaces) {
  return WithStackManager(deviceName, stackName, [&](CProtocolStackManager& manager) {
    return manager.RemoveInterfaceManager(stackName, interfaces);
  });
}

bool CDeviceCommandSetManager::DCS_GetProtocolStackManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                           CLayerManagerBase** out) {
  return out != nullptr && WithStackManager(deviceName, stackName, [&](CProtocolStackManager& manager) {
           *out = &manager;
           return true;
         });
}

bool CDeviceCommandSetManager::DCS_AddProtocolStackManager(CStdStr<WCHAR> deviceName, CLayerManagerBase* manager) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = FindDevice(deviceName);
  auto* stacks = dynamic_cast<CProtocolStackManager*>(manager);
  return device != nullptr && stacks != nullptr && device->AddProtocolStackManager(stacks);
}

bool CDeviceCommandSetManager::DCS_RemoveProtocolStackManager(CStdStr<WCHAR> deviceName, CLayerManagerBase* manager) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = FindDevice(deviceName);
  auto* stacks = dynamic_cast<CProtocolStackManager*>(manager);
  return device != nullptr && stacks != nullptr && device->RemoveProtocolStackManager(stacks);
}

// ---------------------------------------------------------------------------------------------------------
// Opening and closing

DWORD CDeviceCommandSetManager::DCS_OpenDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                               CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                               CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceBase* device = m_pHandleMap != nullptr ? FindDevice(deviceName) : nullptr;
  CProtocolStackManager* manager = nullptr;
  if (device == nullptr || !device->FindProtocolStackManager(stackName, &manager)) {
    WriteError(error, kErrorBadProtocolStackName);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> openClose(m_pHandleMap->GetOpenCloseLock());
  const DWORD stackHandle = manager->PS_OpenProtocolStack(stackName, interfaceName, portName, error);
  if (stackHandle == 0) return 0;
  // Another device handle may run on the same protocol stack handle already: it stays open for it.
  const bool shared = !m_pHandleMap->IsStackHandleUnshared(stackHandle, 0);
  DWORD handle = 0;
  if (device->CreateGateway(stackName)) handle = m_pHandleMap->Register(device, manager, stackHandle);
  if (handle == 0) {
    if (!shared) manager->PS_CloseProtocolStack(stackHandle, nullptr);
    WriteError(error, kErrorBadDeviceName);
  }
  return handle;
}

DWORD CDeviceCommandSetManager::DCS_OpenSubDevice(CStdStr<WCHAR> deviceName, DWORD protocolStackHandle,
                                                  CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) {
    WriteError(error, kErrorInternal);
    return 0;
  }
  CDeviceBase* device = FindDevice(deviceName);
  CProtocolStackManager* manager = nullptr;
  if (device == nullptr || !device->FindProtocolStackManagerByHandle(protocolStackHandle, &manager)) {
    WriteError(error, kErrorBadProtocolStackHandle);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> openClose(m_pHandleMap->GetOpenCloseLock());
  CStdStr<WCHAR> stackName;
  if (manager->PS_GetProtocolStackName(protocolStackHandle, &stackName, nullptr) == 0 ||
      !device->CreateGateway(stackName)) {
    WriteError(error, kErrorBadProtocolStackHandle);
    return 0;
  }
  const DWORD handle = m_pHandleMap->Register(device, manager, protocolStackHandle);
  if (handle == 0) WriteError(error, kErrorInternal);
  return handle;
}

bool CDeviceCommandSetManager::CloseDeviceHandle(DWORD handle, bool closeStack, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return false;
  std::lock_guard<std::recursive_mutex> openClose(m_pHandleMap->GetOpenCloseLock());
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Found()) return WriteError(error, kErrorBadHandle);
  if (!hold.Held()) return WriteError(error, kErrorInternal);
  CProtocolStackManager* manager = nullptr;
  DWORD stackHandle = 0;
  if (!m_pHandleMap->Lookup(handle, nullptr, &manager, &stackHandle) || manager == nullptr)
    return WriteError(error, kErrorInternal);
  if (closeStack && m_pHandleMap->IsStackHandleUnshared(stackHandle, handle) &&
      manager->PS_CloseProtocolStack(stackHandle, error) == 0)
    return false;
  if (!m_pHandleMap->Release(handle)) return WriteError(error, kErrorInternal);
  // A freed registration is never left locked for the next handle that takes its place.
  hold.KeepIf(false);
  return true;
}

bool CDeviceCommandSetManager::DCS_CloseDevice(DWORD handle, CErrorInfo* error) {
  return CloseDeviceHandle(handle, true, error);
}

bool CDeviceCommandSetManager::DCS_CloseSubDevice(DWORD handle, DWORD, CErrorInfo* error) {
  return CloseDeviceHandle(handle, false, error);
}

bool CDeviceCommandSetManager::DCS_CloseAllDevices(CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return false;
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    if (!DCS_CloseDevice(handle, error)) return false;
  }
  m_pHandleMap->RemoveFree();
  return true;
}

bool CDeviceCommandSetManager::DCS_CloseAllSubDevices(DWORD reserved, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (m_pHandleMap == nullptr) return false;
  for (DWORD handle : m_pHandleMap->GetHandles()) {
    if (!DCS_CloseSubDevice(handle, reserved, error)) return false;
  }
  m_pHandleMap->RemoveFree();
  return true;
}

bool CDeviceCommandSetManager::AreAllHandlesClosed() {
  return m_pHandleMap != nullptr && m_pHandleMap->GetHandles().empty();
}

bool CDeviceCommandSetManager::DCS_GetKeyHandle(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                                CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, DWORD* handle,
                                                CErrorInfo* error) {
  if (handle != nullptr) *handle = 0;
  if (m_pHandleMap == nullptr) return false;
  int best = 0;  // 1 device, 2 stack, 3 interface, 4 port matched
  for (DWORD candidate : m_pHandleMap->GetHandles()) {
    Hold hold(*m_pHandleMap, candidate, HandleTake::UnlessHeld);
    CDeviceBase* device = nullptr;
    CProtocolStackManager* manager = nullptr;
    DWORD stackHandle = 0;
    // Freed registrations are passed over: a close before an open handle does not hide it.
    if (!hold.Held() || !m_pHandleMap->Lookup(candidate, &device, &manager, &stackHandle) || device == nullptr ||
        manager == nullptr)
      continue;
    CStdStr<WCHAR> name;
    if (!device->GetName(&name) || !EqualsNoCase(name, deviceName)) continue;
    best = std::max(best, 1);
    if (manager->PS_GetProtocolStackName(stackHandle, &name, nullptr) == 0 || !EqualsNoCase(name, stackName)) continue;
    best = std::max(best, 2);
    if (manager->PS_GetInterfaceName(stackHandle, &name, nullptr) == 0 || !EqualsNoCase(name, interfaceName)) continue;
    best = std::max(best, 3);
    if (manager->PS_GetPortName(stackHandle, &name, nullptr) == 0 || !EqualsNoCase(name, portName)) continue;
    if (handle != nullptr) *handle = candidate;
    return true;
  }
  static constexpr std::uint32_t kCodes[] = {kErrorBadDeviceName, kErrorBadProtocolStackName, kErrorBadInterfaceName,
                                             kErrorBadPortName};
  return WriteError(error, kCodes[best]);
}

// ---------------------------------------------------------------------------------------------------------
// Commands and operations on a handle

bool CDeviceCommandSetManager::DCS_ExecuteCommand(CCommandRoot* command, DWORD handle, std::int32_t transactionHandle) {
  if (m_pHandleMap == nullptr || command == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Held()) return false;
  CDeviceBase* device = nullptr;
  CProtocolStackManager* manager = nullptr;
  DWORD stackHandle = 0;
  bool result = false;
  bool keep = false;
  if (m_pHandleMap->Lookup(handle, &device, &manager, &stackHandle) && device != nullptr && manager != nullptr) {
    if (command->GetLayerCode() == static_cast<std::uint32_t>(m_nLayerCode)) {
      result = device->Execute(command, manager, stackHandle, transactionHandle);
      keep = device->GetGateway() != nullptr && device->GetGateway()->IsLocked();
    } else {
      result = manager->PS_ExecuteCommand(command, stackHandle, transactionHandle) != 0;
      keep = command->GetKeepLock();
    }
  }
  hold.KeepIf(keep);
  return result;
}

bool CDeviceCommandSetManager::DCS_GetCommands(DWORD handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  // The copy is read under the handle's lock, so that a close on another thread cannot take it away.
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    if (layer == m_nLayerCode) return view.device->GetCommandInfo(info);
    return view.manager->PS_GetCommands(view.stackHandle, layer, info) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_AbortCommands(DWORD handle, bool active) {
  if (m_pHandleMap == nullptr) return false;
  const auto registration = m_pHandleMap->Find(handle);
  CDeviceBase* device = nullptr;
  CProtocolStackManager* manager = nullptr;
  DWORD stackHandle = 0;
  if (registration == nullptr || !m_pHandleMap->Lookup(handle, &device, &manager, &stackHandle) || device == nullptr)
    return false;
  if (!device->SetLockMode(active ? 1 : 0)) return false;
  if (m_pHandleMap->IsStackHandleUnshared(stackHandle, handle) &&
      (manager == nullptr || manager->PS_AbortCommands(stackHandle, active ? 1 : 0) == 0))
    return false;
  registration->SetAbortFlag(active);
  return true;
}

template <class Call>
bool CDeviceCommandSetManager::WithHandle(DWORD handle, CErrorInfo* error, bool reportUnknown, Call call) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Found()) return reportUnknown ? WriteError(error, kErrorBadHandle) : false;
  if (!hold.Held()) return reportUnknown ? WriteError(error, kErrorInternal) : false;
  HandleView view;
  if (!m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.stackHandle) || view.device == nullptr ||
      view.manager == nullptr || view.stackHandle == 0)
    return reportUnknown ? WriteError(error, kErrorInternal) : false;
  return call(view);
}

bool CDeviceCommandSetManager::DCS_GetProtocolStackHandle(DWORD handle, DWORD* protocolStackHandle, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    if (protocolStackHandle != nullptr) *protocolStackHandle = view.stackHandle;
    return true;
  });
}

bool CDeviceCommandSetManager::DCS_GetProtocolStackSettings(DWORD handle, DWORD* baudRate, DWORD* timeout,
                                                            CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->PS_GetProtocolStackSettings(view.stackHandle, baudRate, timeout, error) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_SetProtocolStackSettings(DWORD handle, DWORD baudRate, DWORD timeout,
                                                            bool changedOnly, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->PS_SetProtocolStackSettings(view.stackHandle, baudRate, timeout, changedOnly ? 1 : 0, error) !=
           0;
  });
}

bool CDeviceCommandSetManager::DCS_GetDeviceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.device->GetName(name) || WriteError(error, kErrorInternal);
  });
}

bool CDeviceCommandSetManager::DCS_GetProtocolStackName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->PS_GetProtocolStackName(view.stackHandle, name, error) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_GetInterfaceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->PS_GetInterfaceName(view.stackHandle, name, error) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_GetPortName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->PS_GetPortName(view.stackHandle, name, error) != 0;
  });
}

bool CDeviceCommandSetManager::DCS_StartDataTracing(DWORD handle, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  return WithHandle(handle, error, true, [&](const HandleView& view) {
    return view.manager->StartDataTracing(view.stackHandle, fileName, error);
  });
}

bool CDeviceCommandSetManager::DCS_StopDataTracing(DWORD handle, CErrorInfo* error) {
  return WithHandle(handle, error, true,
                    [&](const HandleView& view) { return view.manager->StopDataTracing(view.stackHandle, error); });
}

bool CDeviceCommandSetManager::SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                CStdStr<WCHAR> text, CErrorInfo* error) {
  if (layer > m_nLayerCode) return false;
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    if (layer == m_nLayerCode) return view.device->SetGatewayParameterText(name, text, error);
    return view.manager->SetParameterText(layer, view.stackHandle, name, text, error);
  });
}

bool CDeviceCommandSetManager::SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                const void* data, std::uint32_t size, CErrorInfo* error) {
  if (layer > m_nLayerCode) return false;
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    if (layer == m_nLayerCode) return view.device->SetGatewayParameter(name, data, size, error);
    return view.manager->SetParameterData(layer, view.stackHandle, name, data, size, error);
  });
}

bool CDeviceCommandSetManager::GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (layer > m_nLayerCode || text == nullptr) return false;
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    if (layer == m_nLayerCode) return view.device->GetGatewayParameterText(name, text, error);
    return view.manager->GetParameterText(layer, view.stackHandle, name, text, error);
  });
}

bool CDeviceCommandSetManager::GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                void* buffer, std::uint32_t size, CErrorInfo* error) {
  if (layer > m_nLayerCode) return false;
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    if (layer == m_nLayerCode) return view.device->GetGatewayParameter(name, buffer, size, error);
    return view.manager->GetParameterData(layer, view.stackHandle, name, buffer, size, error);
  });
}

bool CDeviceCommandSetManager::GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                                               std::uint32_t* handleOut) {
  if (m_pHandleMap == nullptr) return false;
  if (layer == m_nLayerCode) {
    if (manager != nullptr) *manager = this;
    if (handleOut != nullptr) *handleOut = handle;
    return true;
  }
  return WithHandle(handle, nullptr, false, [&](const HandleView& view) {
    return view.manager->GetLayerManager(view.stackHandle, layer, manager, handleOut);
  });
}

// ---------------------------------------------------------------------------------------------------------
// Journal

void CDeviceCommandSetManager::SetJournal(CJournalManagerBase* journal) {
  ManagerGuard guard(m_ManagerLock);
  for (const auto& device : m_Devices) device->SetJournal(journal);
}

void CDeviceCommandSetManager::ResetJournal() {
  ManagerGuard guard(m_ManagerLock);
  for (const auto& device : m_Devices) device->ResetJournal();
}

bool CDeviceCommandSetManager::SetHandleJournal(std::uint32_t handle, CJournalManagerBase* journal) {
  CDeviceBase* device = nullptr;
  CProtocolStackManager* manager = nullptr;
  DWORD stackHandle = 0;
  if (m_pHandleMap == nullptr || !m_pHandleMap->Lookup(handle, &device, &manager, &stackHandle) || device == nullptr ||
      manager == nullptr)
    return false;
  device->SetJournal(journal);
  return manager->SetHandleJournal(stackHandle, journal);
}

bool CDeviceCommandSetManager::ResetHandleJournal(std::uint32_t handle) {
  CDeviceBase* device = nullptr;
  CProtocolStackManager* manager = nullptr;
  DWORD stackHandle = 0;
  if (m_pHandleMap == nullptr || !m_pHandleMap->Lookup(handle, &device, &manager, &stackHandle) || device == nullptr ||
      manager == nullptr)
    return false;
  device->ResetJournal();
  return manager->ResetHandleJournal(stackHandle);
}
