#include "comm/virtual/VirtualCommandSet_Manager.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/virtual/VirtualDevices.h"

using namespace korvel::comm;

namespace {

using ManagerGuard = korvel::CLockGuard<korvel::CRecursiveMutex>;

using Hold = CHandleHold<CHandleRegistration_VCS>;

}  // namespace

CVirtualCommandSet_Manager::CVirtualCommandSet_Manager() : CVirtualCommandSet_Manager(0) {}

CVirtualCommandSet_Manager::CVirtualCommandSet_Manager(OwnerKey key) : CVirtualCommandSet_ManagerBase(key) {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_pHandleMap = CHandleRegistrationMap_VCS::Attach(m_OwnerKey, this);
  CVirtualCommandSet_Manager::InitErrorHandling();
}

CVirtualCommandSet_Manager::~CVirtualCommandSet_Manager() {
  // Handles of the key outlive this manager when other managers of the key remain; none may keep
  // pointing at the device managers that go with the prototypes below.
  CloseOwnHandles();
  if (m_pHandleMap != nullptr) CHandleRegistrationMap_VCS::Detach(m_OwnerKey, this);
  m_pHandleMap = nullptr;
  ManagerGuard guard(m_ManagerLock);
  m_VirtualDevices.clear();
}

void CVirtualCommandSet_Manager::CloseOwnHandles() {
  if (m_pHandleMap == nullptr) return;
  std::vector<const CDeviceCommandSetManager*> own;
  {
    ManagerGuard guard(m_ManagerLock);
    for (const auto& device : m_VirtualDevices) {
      for (const CDeviceCommandSetManager* manager : device->GetDeviceCommandSetManagers()) own.push_back(manager);
    }
  }
  for (const Registration& registration : m_pHandleMap->GetRegistrations()) {
    HandleView view;
    const std::uint32_t handle = registration->m_dHandle;
    if (handle == 0 || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle)) continue;
    if (std::find(own.begin(), own.end(), view.manager) == own.end()) continue;
    // A handle the device layer refuses to close is still freed: its device manager goes with this one.
    if (!CloseDevice(handle, nullptr)) m_pHandleMap->Release(handle);
  }
}

bool CVirtualCommandSet_Manager::InitErrorHandling() {
  return InitIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"VirtualCommandSetManager");
}

bool CVirtualCommandSet_Manager::WriteParameterError(CErrorInfo* error) const {
  if (error != nullptr) {
    CErrorHandling* handling = m_pHandleMap != nullptr ? m_pHandleMap->GetErrorHandling() : nullptr;
    error->SetError(kErrorBadParameter, handling != nullptr ? handling->GetProducer() : nullptr);
  }
  return false;
}

CVirtualDeviceBase* CVirtualCommandSet_Manager::FindVirtualDevice(const CStdStr<WCHAR>& name) const {
  for (const auto& device : m_VirtualDevices) {
    CStdStr<WCHAR> own;
    if (device->GetName(&own) && EqualsNoCase(own, name)) return device.get();
  }
  return nullptr;
}

CDeviceCommandSetManager* CVirtualCommandSet_Manager::FindDeviceCommandSetManager(const CStdStr<WCHAR>& virtualDevice,
                                                                                  const CStdStr<WCHAR>& device) const {
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  CDeviceCommandSetManager* manager = nullptr;
  if (found == nullptr || !found->FindDeviceCommandSetManager(device, &manager)) return nullptr;
  return manager;
}

// ---------------------------------------------------------------------------------------------------------
// Prototypes

bool CVirtualCommandSet_Manager::InitVirtualDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                   CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                   CStdStr<WCHAR> port, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (virtualDevice.empty()) return false;
  try {
    CVirtualDeviceBase* existing = FindVirtualDevice(virtualDevice);
    std::unique_ptr<CVirtualDeviceBase> created;
    if (existing == nullptr) {
      CVirtualDeviceBase* made = nullptr;
      if (!CreateVirtualDevice(virtualDevice, &made)) return WriteError(error, kErrorBadVirtualDeviceName);
      created.reset(made);
      created->SetInstanceKey(m_OwnerKey);
      existing = made;
    }
    if (!existing->InitDevice(device, stack, interfaceName, port, error)) return false;
    if (created != nullptr) m_VirtualDevices.push_back(std::move(created));
    return true;
  } catch (const std::bad_alloc&) {
    return WriteError(error, kErrorInternal);
  }
}

bool CVirtualCommandSet_Manager::InitVirtualDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                   CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                   CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (virtualDevice.empty()) return false;
  try {
    CVirtualDeviceBase* existing = FindVirtualDevice(virtualDevice);
    std::unique_ptr<CVirtualDeviceBase> created;
    if (existing == nullptr) {
      CVirtualDeviceBase* made = nullptr;
      if (!CreateVirtualDevice(virtualDevice, &made)) return WriteError(error, kErrorBadVirtualDeviceName);
      created.reset(made);
      created->SetInstanceKey(m_OwnerKey);
      existing = made;
    }
    if (!existing->InitDevice(device, stack, interfaceName, error)) return false;
    if (created != nullptr) m_VirtualDevices.push_back(std::move(created));
    return true;
  } catch (const std::bad_alloc&) {
    return WriteError(error, kErrorInternal);
  }
}

bool CVirtualCommandSet_Manager::SetBaudrateSelection(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                      CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                      const BaudrateList* baudRates, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  if (found == nullptr) return true;
  return found->SetBaudrateSelection(device, stack, interfaceName, baudRates) || WriteError(error, kErrorInternal);
}

bool CVirtualCommandSet_Manager::SetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                                 CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                 std::uint32_t baudRate, std::uint32_t timeout,
                                                                 CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  if (found == nullptr) return true;
  return found->SetDefaultProtocolStackSettings(device, stack, interfaceName, baudRate, timeout) ||
         WriteError(error, kErrorInternal);
}

// ---------------------------------------------------------------------------------------------------------
// Open and close

template <class Open, class GiveBack>
std::uint32_t CVirtualCommandSet_Manager::OpenWith(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                                   CErrorInfo* error, Open open, GiveBack giveBack) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceCommandSetManager* manager = FindDeviceCommandSetManager(virtualDevice, device);
  if (m_pHandleMap == nullptr || manager == nullptr) {
    WriteError(error, kErrorBadDeviceName);
    return 0;
  }
  const std::uint32_t deviceHandle = open(*manager);
  if (deviceHandle == 0) return 0;
  CVirtualDeviceBase* prototype = FindVirtualDevice(virtualDevice);
  std::uint32_t handle = 0;
  try {
    if (prototype->CreateGateway(device)) handle = m_pHandleMap->Register(prototype, manager, deviceHandle);
  } catch (const std::bad_alloc&) {
    handle = 0;
  }
  if (handle == 0) {
    giveBack(*manager, deviceHandle);
    WriteError(error, kErrorInternal);
  }
  return handle;
}

std::uint32_t CVirtualCommandSet_Manager::OpenDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                     CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                     CStdStr<WCHAR> port, CErrorInfo* error) {
  return OpenWith(
      virtualDevice, device, error,
      [&](CDeviceCommandSetManager& manager) {
        return manager.DCS_OpenDevice(device, stack, interfaceName, port, error);
      },
      [](CDeviceCommandSetManager& manager, std::uint32_t deviceHandle) {
        manager.DCS_CloseDevice(deviceHandle, nullptr);
      });
}

std::uint32_t CVirtualCommandSet_Manager::OpenSubDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        std::uint32_t protocolStackHandle, CErrorInfo* error) {
  return OpenWith(
      virtualDevice, device, error,
      [&](CDeviceCommandSetManager& manager) { return manager.DCS_OpenSubDevice(device, protocolStackHandle, error); },
      [&](CDeviceCommandSetManager& manager, std::uint32_t deviceHandle) {
        manager.DCS_CloseSubDevice(deviceHandle, protocolStackHandle, nullptr);
      });
}

template <class Close>
bool CVirtualCommandSet_Manager::CloseWith(std::uint32_t handle, CErrorInfo* error, Close close) {
  if (m_pHandleMap == nullptr) return false;
  // The handle's lock first: a command sequence that keeps it ends before the handle goes, and may ask
  // the manager for names meanwhile without meeting this close halfway. The close gives the lock back
  // also when its own thread kept it through a sequence: a freed registration is never left locked for
  // the next handle that takes its place.
  Hold hold(*m_pHandleMap, handle, HandleTake::Always);
  if (!hold.Held()) return WriteError(error, kErrorBadHandle);
  ManagerGuard guard(m_ManagerLock);
  HandleView view;
  if (!m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle))
    return WriteError(error, kErrorBadHandle);
  if (view.manager == nullptr) return WriteError(error, kErrorInternal);
  if (!close(*view.manager, view.deviceHandle)) return false;
  if (!m_pHandleMap->Release(handle)) return WriteError(error, kErrorInternal);
  return true;
}

bool CVirtualCommandSet_Manager::CloseDevice(std::uint32_t handle, CErrorInfo* error) {
  return CloseWith(handle, error, [&](CDeviceCommandSetManager& manager, std::uint32_t deviceHandle) {
    if (!m_pHandleMap->IsDeviceHandleUnshared(deviceHandle, handle)) return true;
    return manager.DCS_CloseDevice(deviceHandle, error);
  });
}

bool CVirtualCommandSet_Manager::CloseDevice(std::uint32_t handle, std::uint32_t option, CErrorInfo* error) {
  return CloseWith(handle, error, [&](CDeviceCommandSetManager& manager, std::uint32_t deviceHandle) {
    return manager.DCS_CloseSubDevice(deviceHandle, option, error);
  });
}

template <class CloseOne>
bool CVirtualCommandSet_Manager::CloseAllWith(CloseOne closeOne) {
  if (m_pHandleMap == nullptr) return false;
  DWORD first = 0;
  while (m_pHandleMap->GetFirstHandle(&first)) {
    if (first != 0 && !closeOne(first)) return false;
    // A handle opened by another thread in the meantime is closed on the next turn.
    m_pHandleMap->RemoveFirst(true);
  }
  return true;
}

bool CVirtualCommandSet_Manager::CloseAllDevices(CErrorInfo* error) {
  return CloseAllWith([&](std::uint32_t handle) { return CloseDevice(handle, error); });
}

bool CVirtualCommandSet_Manager::CloseAllDevices(std::uint32_t option, CErrorInfo* error) {
  return CloseAllWith([&](std::uint32_t handle) { return CloseDevice(handle, option, error); });
}

bool CVirtualCommandSet_Manager::AreAllDevicesClosed() {
  return m_pHandleMap != nullptr && m_pHandleMap->GetHandles().empty();
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool CVirtualCommandSet_Manager::ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                std::int32_t transactionHandle) {
  if (m_pHandleMap == nullptr || command == nullptr) return false;
  // Either this call takes the handle's lock, or an earlier command of the thread's sequence kept it.
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (!hold.Found()) {
    CErrorInfo error;
    error.SetErrorCode(kErrorBadHandle);
    command->SetStatus(false, &error);
    return false;
  }
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) ||
      view.device == nullptr)
    return false;
  bool result = false;
  bool keep = false;
  if (command->GetLayerCode() == kLayerVirtualDevice) {
    result = view.device->ExecuteCommand(command, view.manager, view.deviceHandle, transactionHandle);
    keep = view.device->GetGateway() != nullptr && view.device->GetGateway()->IsLocked();
  } else {
    result = view.manager != nullptr && view.manager->DCS_ExecuteCommand(command, view.deviceHandle, transactionHandle);
    keep = command->GetKeepLock();
  }
  hold.KeepIf(keep);
  return result;
}

bool CVirtualCommandSet_Manager::GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle)) return false;
  if (layer == static_cast<std::int32_t>(kLayerVirtualDevice))
    return view.device != nullptr && view.device->GetCommandInfo(info);
  return view.manager != nullptr && view.manager->DCS_GetCommands(view.deviceHandle, layer, info);
}

bool CVirtualCommandSet_Manager::AbortCommands(std::uint32_t handle, bool active) {
  if (m_pHandleMap == nullptr) return false;
  // A share of the registration keeps the clone while the gateway is told.
  const auto registration = m_pHandleMap->Find(handle);
  HandleView view;
  if (registration == nullptr || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) ||
      view.device == nullptr)
    return false;
  if (!view.device->AbortCommands(active)) return false;
  if (m_pHandleMap->IsDeviceHandleUnshared(view.deviceHandle, handle) &&
      (view.manager == nullptr || !view.manager->DCS_AbortCommands(view.deviceHandle, active)))
    return false;
  return true;
}

bool CVirtualCommandSet_Manager::InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) ||
      view.device == nullptr)
    return false;
  view.device->SetJournalManager(journal);
  if (view.manager != nullptr) view.manager->InitJournalManager(view.deviceHandle, journal);
  return true;
}

bool CVirtualCommandSet_Manager::ResetJournalManager(std::uint32_t handle) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) ||
      view.device == nullptr)
    return false;
  view.device->ResetJournalManager();
  if (view.manager != nullptr) view.manager->ResetJournalManager(view.deviceHandle);
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Layer parameters

template <class Call>
bool CVirtualCommandSet_Manager::WithLayerParameter(std::uint32_t handle, bool alwaysLock, Call call) {
  if (m_pHandleMap == nullptr) return false;
  // A set takes the handle's lock and gives it back at the end, also when the thread held it before; a
  // get leaves a lock the thread already held as it was.
  Hold hold(*m_pHandleMap, handle, alwaysLock ? HandleTake::Always : HandleTake::UnlessHeld);
  if (!hold.Held()) return false;
  HandleView view;
  bool result = false;
  if (m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) && view.device != nullptr &&
      view.manager != nullptr && view.deviceHandle != 0)
    result = call(view);
  return result;
}

bool CVirtualCommandSet_Manager::SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                  CStdStr<WCHAR> text, CErrorInfo* error) {
  return WithLayerParameter(handle, true, [&](HandleView& view) {
    if (layer == static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.device->SetGatewayParameterText(name, text) || WriteParameterError(error);
    if (layer < static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.manager->SetParameterText(layer, view.deviceHandle, name, text, error);
    return false;
  });
}

bool CVirtualCommandSet_Manager::SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                  const void* data, std::uint32_t size, CErrorInfo* error) {
  return WithLayerParameter(handle, true, [&](HandleView& view) {
    if (layer == static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.device->SetGatewayParameter(name, data, size) || WriteParameterError(error);
    if (layer < static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.manager->SetParameterData(layer, view.deviceHandle, name, data, size, error);
    return false;
  });
}

bool CVirtualCommandSet_Manager::GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                  CStdStr<WCHAR>* text, CErrorInfo* error) {
  return WithLayerParameter(handle, false, [&](HandleView& view) {
    if (layer == static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.device->GetGatewayParameterText(name, text) || WriteParameterError(error);
    if (layer < static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.manager->GetParameterText(layer, view.deviceHandle, name, text, error);
    return false;
  });
}

bool CVirtualCommandSet_Manager::GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                                  void* data, std::uint32_t size, CErrorInfo* error) {
  return WithLayerParameter(handle, false, [&](HandleView& view) {
    if (layer == static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.device->GetGatewayParameter(name, data, size) || WriteParameterError(error);
    if (layer < static_cast<std::int32_t>(kLayerVirtualDevice))
      return view.manager->GetParameterData(layer, view.deviceHandle, name, data, size, error);
    return false;
  });
}

bool CVirtualCommandSet_Manager::GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                                                 std::uint32_t* layerHandle) {
  if (layer == static_cast<std::int32_t>(kLayerVirtualDevice)) {
    if (manager != nullptr) *manager = this;
    if (layerHandle != nullptr) *layerHandle = handle;
    return true;
  }
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle) ||
      view.manager == nullptr)
    return false;
  return view.manager->GetLayerManager(view.deviceHandle, layer, manager, layerHandle);
}

// ---------------------------------------------------------------------------------------------------------
// Handle operations

template <class Call>
bool CVirtualCommandSet_Manager::WithHandle(std::uint32_t handle, CErrorInfo* error, std::uint32_t lockCode,
                                            Call call) {
  if (m_pHandleMap == nullptr) return false;
  Hold hold(*m_pHandleMap, handle, HandleTake::UnlessHeld);
  if (hold.GetOutcome() == Hold::Outcome::LockFailed) return WriteError(error, lockCode);
  HandleView view;
  if (!hold.Held() || !m_pHandleMap->Lookup(handle, &view.device, &view.manager, &view.deviceHandle))
    return WriteError(error, kErrorBadHandle);
  return call(view);
}

bool CVirtualCommandSet_Manager::GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate,
                                                          std::uint32_t* timeout, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_GetProtocolStackSettings(view.deviceHandle, baudRate, timeout, error);
  });
}

bool CVirtualCommandSet_Manager::SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate,
                                                          std::uint32_t timeout, bool changedOnly, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_SetProtocolStackSettings(view.deviceHandle, baudRate, timeout, changedOnly, error);
  });
}

bool CVirtualCommandSet_Manager::GetVirtualDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.device == nullptr || !view.device->GetName(name)) return WriteError(error, kErrorInternal);
    return true;
  });
}

bool CVirtualCommandSet_Manager::GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_GetDeviceName(view.deviceHandle, name, error);
  });
}

bool CVirtualCommandSet_Manager::GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_GetProtocolStackName(view.deviceHandle, name, error);
  });
}

bool CVirtualCommandSet_Manager::GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_GetInterfaceName(view.deviceHandle, name, error);
  });
}

bool CVirtualCommandSet_Manager::GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_GetPortName(view.deviceHandle, name, error);
  });
}

bool CVirtualCommandSet_Manager::StartTracing(std::uint32_t handle, CStdStr<WCHAR> fileName, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_StartDataTracing(view.deviceHandle, fileName, error);
  });
}

bool CVirtualCommandSet_Manager::StopTracing(std::uint32_t handle, CErrorInfo* error) {
  return WithHandle(handle, error, kErrorBadHandle, [&](HandleView& view) {
    if (view.manager == nullptr) return WriteError(error, kErrorInternal);
    return view.manager->DCS_StopDataTracing(view.deviceHandle, error);
  });
}

bool CVirtualCommandSet_Manager::GetProtocolStackHandle(std::uint32_t handle, std::uint32_t* protocolStackHandle,
                                                        CErrorInfo* error) {
  return WithHandle(handle, error, kErrorInternal, [&](HandleView& view) {
    DWORD stackHandle = 0;
    if (view.manager == nullptr || !view.manager->DCS_GetProtocolStackHandle(view.deviceHandle, &stackHandle, nullptr))
      return WriteError(error, kErrorInternal);
    if (protocolStackHandle != nullptr) *protocolStackHandle = stackHandle;
    return true;
  });
}

// ---------------------------------------------------------------------------------------------------------
// By name. The virtual device list changes under the manager lock; these read it under the same lock.

template <class Call>
bool CVirtualCommandSet_Manager::WithVirtualDevice(const CStdStr<WCHAR>& virtualDevice, CErrorInfo* error, Call call) {
  ManagerGuard guard(m_ManagerLock);
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  if (found == nullptr) return WriteError(error, kErrorInternal);
  return call(*found);
}

template <class Call>
bool CVirtualCommandSet_Manager::WithHoldingManager(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                                                    Call call) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceCommandSetManager* manager = FindDeviceCommandSetManager(virtualDevice, device);
  return manager != nullptr && call(*manager);
}

bool CVirtualCommandSet_Manager::GetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                                 CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                 std::uint32_t* baudRate, std::uint32_t* timeout,
                                                                 CErrorInfo* error) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& manager) {
    return manager.DCS_GetDefaultProtocolStackSettings(device, stack, interfaceName, baudRate, timeout, error);
  });
}

bool CVirtualCommandSet_Manager::GetVirtualDeviceNames(NameList* names, CErrorInfo* error) {
  ManagerGuard guard(m_ManagerLock);
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  names->clear();
  for (const auto& device : m_VirtualDevices) {
    CStdStr<WCHAR> name;
    device->GetName(&name);
    names->push_back(name);
  }
  return true;
}

bool CVirtualCommandSet_Manager::GetDeviceNames(CStdStr<WCHAR> virtualDevice, NameList* names, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error,
                           [&](CVirtualDeviceBase& found) { return found.GetDeviceNames(names, error); });
}

bool CVirtualCommandSet_Manager::GetProtocolStackNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                       NameList* names, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error, [&](CVirtualDeviceBase& found) {
    return found.GetProtocolStackNames(device, names, error);
  });
}

bool CVirtualCommandSet_Manager::GetInterfaceNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                   CStdStr<WCHAR> stack, NameList* names, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error, [&](CVirtualDeviceBase& found) {
    return found.GetInterfaceNames(device, stack, names, error);
  });
}

bool CVirtualCommandSet_Manager::GetPortNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                              CStdStr<WCHAR> interfaceName, NameList* names, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error, [&](CVirtualDeviceBase& found) {
    return found.GetPortNames(device, stack, interfaceName, names, error);
  });
}

bool CVirtualCommandSet_Manager::GetBaudrates(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                              CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                              BaudrateList* baudRates, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error, [&](CVirtualDeviceBase& found) {
    return found.GetBaudrates(device, stack, interfaceName, port, baudRates, error);
  });
}

bool CVirtualCommandSet_Manager::RefreshPorts(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                              CStdStr<WCHAR> interfaceName, CErrorInfo* error) {
  return WithVirtualDevice(virtualDevice, error, [&](CVirtualDeviceBase& found) {
    return found.RefreshPorts(device, stack, interfaceName, error);
  });
}

bool CVirtualCommandSet_Manager::AddInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                     CStdStr<WCHAR> stack, CInterfaceManager* manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_AddInterfaceManager(device, stack, manager);
  });
}

bool CVirtualCommandSet_Manager::GetInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                     CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                     CInterfaceManager** manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_GetInterfaceManager(device, stack, interfaceName, manager);
  });
}

bool CVirtualCommandSet_Manager::RemoveInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        CStdStr<WCHAR> stack, CInterfaceManager* manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_RemoveInterfaceManager(device, stack, manager);
  });
}

bool CVirtualCommandSet_Manager::AddProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                         CLayerManagerBase* manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_AddProtocolStackManager(device, manager);
  });
}

bool CVirtualCommandSet_Manager::GetProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                         CStdStr<WCHAR> stack, CLayerManagerBase** manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_GetProtocolStackManager(device, stack, manager);
  });
}

bool CVirtualCommandSet_Manager::RemoveProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                            CLayerManagerBase* manager) {
  return WithHoldingManager(virtualDevice, device, [&](CDeviceCommandSetManager& devices) {
    return devices.DCS_RemoveProtocolStackManager(device, manager);
  });
}

bool CVirtualCommandSet_Manager::AddDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice,
                                                            CDeviceCommandSetManager* manager) {
  ManagerGuard guard(m_ManagerLock);
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  return found != nullptr && found->AddDeviceCommandSetManager(manager);
}

bool CVirtualCommandSet_Manager::GetDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                            CDeviceCommandSetManager** manager) {
  ManagerGuard guard(m_ManagerLock);
  CDeviceCommandSetManager* found = FindDeviceCommandSetManager(virtualDevice, device);
  if (found == nullptr) return false;
  if (manager != nullptr) *manager = found;
  return true;
}

bool CVirtualCommandSet_Manager::RemoveDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice,
                                                               CDeviceCommandSetManager* manager) {
  ManagerGuard guard(m_ManagerLock);
  CVirtualDeviceBase* found = FindVirtualDevice(virtualDevice);
  return found != nullptr && found->RemoveDeviceCommandSetManager(manager);
}

CVirtualCommandSet_Manager* CVirtualCommandSet_Manager::Clone() {
  return new (std::nothrow) CVirtualCommandSet_Manager;
}

// ---------------------------------------------------------------------------------------------------------
// Key handles

std::vector<CVirtualCommandSet_Manager::Candidate> CVirtualCommandSet_Manager::GetCandidates() {
  std::vector<Candidate> candidates;
  if (m_pHandleMap == nullptr) return candidates;
  // The clones' names are read under the manager lock, which a close holds while it deletes a clone.
  ManagerGuard guard(m_ManagerLock);
  for (const Registration& registration : m_pHandleMap->GetRegistrations()) {
    HandleView view;
    const std::uint32_t value = registration->m_dHandle;
    // A free registration left by a close is no candidate; the handles behind it still are.
    if (value == 0 || !m_pHandleMap->Lookup(value, &view.device, &view.manager, &view.deviceHandle) ||
        view.device == nullptr || view.manager == nullptr)
      continue;
    Candidate candidate{value, {}, view.manager, view.deviceHandle};
    view.device->GetName(&candidate.kind);
    candidates.push_back(std::move(candidate));
  }
  return candidates;
}

bool CVirtualCommandSet_Manager::GetKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                              CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                                              CErrorInfo* error) {
  if (m_pHandleMap == nullptr) return false;
  // The device layer is asked without the manager lock: a handle it waits for may belong to a thread
  // that holds its handle through a command sequence and asks this manager for names meanwhile.
  // How far down the names some registration matched: 0 none, 1 virtual device ... 5 all.
  int matched = 0;
  for (const Candidate& candidate : GetCandidates()) {
    int level = 0;
    if (EqualsNoCase(candidate.kind, virtualDevice)) {
      level = 1;
      using Getter = bool (CDeviceCommandSetManager::*)(DWORD, CStdStr<WCHAR>*, CErrorInfo*);
      const std::pair<Getter, const CStdStr<WCHAR>*> steps[] = {
          {&CDeviceCommandSetManager::DCS_GetDeviceName, &device},
          {&CDeviceCommandSetManager::DCS_GetProtocolStackName, &stack},
          {&CDeviceCommandSetManager::DCS_GetInterfaceName, &interfaceName},
          {&CDeviceCommandSetManager::DCS_GetPortName, &port},
      };
      for (const auto& [getter, wanted] : steps) {
        CStdStr<WCHAR> own;
        if (!(candidate.manager->*getter)(candidate.deviceHandle, &own, nullptr) || !EqualsNoCase(own, *wanted)) break;
        ++level;
      }
    }
    matched = std::max(matched, level);
    if (level == 5) {
      if (handle != nullptr) *handle = candidate.handle;
      return true;
    }
  }
  if (handle != nullptr) *handle = 0;
  constexpr std::uint32_t kCodes[] = {kErrorBadVirtualDeviceName, kErrorBadDeviceName, kErrorBadProtocolStackName,
                                      kErrorBadInterfaceName, kErrorBadPortName};
  return WriteError(error, kCodes[matched]);
}

bool CVirtualCommandSet_Manager::GetSubDeviceKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                       CLayerParameterStack* parameters, std::uint32_t* handle,
                                                       CErrorInfo* error) {
  if (m_pHandleMap == nullptr) return false;
  BYTE wantedNode = 0;
  const bool hasNode = parameters != nullptr &&
                       parameters->GetParameterData(static_cast<std::int32_t>(kLayerDevice), u"NodeId", &wantedNode, 1);
  int matched = 0;
  for (const Candidate& candidate : GetCandidates()) {
    if (!EqualsNoCase(candidate.kind, virtualDevice)) continue;
    matched = std::max(matched, 1);
    CStdStr<WCHAR> name;
    if (!candidate.manager->DCS_GetDeviceName(candidate.deviceHandle, &name, nullptr) || !EqualsNoCase(name, device))
      continue;
    matched = std::max(matched, 2);
    BYTE node = 0;
    if (!hasNode || !candidate.manager->GetParameterData(static_cast<std::int32_t>(kLayerDevice),
                                                         candidate.deviceHandle, u"NodeId", &node, 1, nullptr))
      continue;
    if (node == wantedNode) {
      if (handle != nullptr) *handle = candidate.handle;
      return true;
    }
  }
  if (handle != nullptr) *handle = 0;
  constexpr std::uint32_t kCodes[] = {kErrorBadVirtualDeviceName, kErrorBadDeviceName, kErrorBadAddressParameters};
  return WriteError(error, kCodes[matched]);
}
