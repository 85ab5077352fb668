#include "comm/protocols/core/HandleRegistrationMap_PS.h"

#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolStackBase.h"

using korvel::comm::kFirstProtocolStackHandle;

// ---------------------------------------------------------------------------------------------------------
// One registration

bool CHandleRegistration_PS::IsInUse() const {
  return m_pProtocolStack != nullptr && ((m_pInterfaceManager != nullptr && m_dInterfaceHandle != 0) ||
                                         (m_pDeviceManager != nullptr && m_dDeviceHandle != 0));
}

std::shared_ptr<CProtocolStackBase> CHandleRegistration_PS::TakeEntry() {
  m_pInterfaceManager = nullptr;
  m_dInterfaceHandle = 0;
  m_pDeviceManager = nullptr;
  m_dDeviceHandle = 0;
  return std::move(m_pProtocolStack);
}

// ---------------------------------------------------------------------------------------------------------
// The map

CHandleRegistrationMap_PS::CHandleRegistrationMap_PS()
    : CHandleMap(kFirstProtocolStackHandle, korvel::comm::kLayerProtocolStack, u"HandleRegistrationMap_PS") {}

template <class Matches, class Store>
DWORD CHandleRegistrationMap_PS::Register(CProtocolStackBase* prototype, Matches matches, Store store) {
  korvel::CLockGuard registering(m_RegisterLock);
  // The comparison asks the lower layer for names, which may wait for a running command: it works on a
  // snapshot, outside the map's lock.
  struct Candidate {
    Share registration;
    DWORD handle;
    std::shared_ptr<CProtocolStackBase> stack;
    CInterfaceManager* interfaceManager;
    DWORD interfaceHandle;
    CLayerManagerBase* deviceManager;
    DWORD deviceHandle;
  };
  std::vector<Candidate> snapshot;
  {
    korvel::CLockGuard guard(m_MapLock);
    for (const Share& registration : m_Registrations) {
      if (!registration->IsInUse()) continue;
      snapshot.push_back({registration, registration->m_dHandle, registration->m_pProtocolStack,
                          registration->m_pInterfaceManager, registration->m_dInterfaceHandle,
                          registration->m_pDeviceManager, registration->m_dDeviceHandle});
    }
  }
  for (const Candidate& entry : snapshot) {
    if (!matches(entry.stack.get(), entry.interfaceManager, entry.interfaceHandle, entry.deviceManager,
                 entry.deviceHandle)) {
      continue;
    }
    korvel::CLockGuard guard(m_MapLock);
    if (entry.registration->m_dHandle == entry.handle && entry.registration->IsInUse()) return entry.handle;
  }
  snapshot.clear();

  std::shared_ptr<CProtocolStackBase> copy(prototype->Clone());
  if (copy == nullptr) return 0;
  korvel::CLockGuard guard(m_MapLock);
  CHandleRegistration_PS& registration = Allocate();
  registration.m_pProtocolStack = std::move(copy);
  store(registration);
  return registration.m_dHandle;
}

DWORD CHandleRegistrationMap_PS::RegisterInterfaceRoute(CProtocolStackBase* prototype, CInterfaceManager* manager,
                                                        DWORD interfaceHandle) {
  if (prototype == nullptr || manager == nullptr) return 0;
  CStdStr<WCHAR> interfaceName;
  const bool named = manager->I_GetInterfaceName(interfaceHandle, &interfaceName, nullptr) != 0;
  return Register(
      prototype,
      [&](CProtocolStackBase* stack, CInterfaceManager* other, DWORD otherHandle, CLayerManagerBase*, DWORD) {
        if (other == nullptr || otherHandle != interfaceHandle || !stack->IsSameProtocolStack(prototype)) return false;
        CStdStr<WCHAR> otherName;
        return named && other->I_GetInterfaceName(otherHandle, &otherName, nullptr) != 0 &&
               korvel::comm::EqualsNoCase(otherName, interfaceName);
      },
      [&](CHandleRegistration_PS& registration) {
        registration.m_pInterfaceManager = manager;
        registration.m_dInterfaceHandle = interfaceHandle;
      });
}

DWORD CHandleRegistrationMap_PS::RegisterDeviceRoute(CProtocolStackBase* prototype, CLayerManagerBase* manager,
                                                     DWORD deviceHandle) {
  if (prototype == nullptr || manager == nullptr) return 0;
  return Register(
      prototype,
      [&](CProtocolStackBase* stack, CInterfaceManager*, DWORD, CLayerManagerBase* other, DWORD otherHandle) {
        return other == manager && otherHandle == deviceHandle && stack->IsSameProtocolStack(prototype);
      },
      [&](CHandleRegistration_PS& registration) {
        registration.m_pDeviceManager = manager;
        registration.m_dDeviceHandle = deviceHandle;
      });
}

bool CHandleRegistrationMap_PS::GetInterfaceRoute(DWORD handle, CProtocolStackBase** stack, CInterfaceManager** manager,
                                                  DWORD* interfaceHandle) const {
  const Share registration = Find(handle);
  if (registration == nullptr) return false;
  korvel::CLockGuard guard(m_MapLock);
  if (registration->m_pInterfaceManager == nullptr) return false;
  if (stack != nullptr) *stack = registration->m_pProtocolStack.get();
  if (manager != nullptr) *manager = registration->m_pInterfaceManager;
  if (interfaceHandle != nullptr) *interfaceHandle = registration->m_dInterfaceHandle;
  return true;
}

bool CHandleRegistrationMap_PS::GetDeviceRoute(DWORD handle, CProtocolStackBase** stack, CLayerManagerBase** manager,
                                               DWORD* deviceHandle) const {
  const Share registration = Find(handle);
  if (registration == nullptr) return false;
  korvel::CLockGuard guard(m_MapLock);
  if (registration->m_pDeviceManager == nullptr) return false;
  if (stack != nullptr) *stack = registration->m_pProtocolStack.get();
  if (manager != nullptr) *manager = registration->m_pDeviceManager;
  if (deviceHandle != nullptr) *deviceHandle = registration->m_dDeviceHandle;
  return true;
}

bool CHandleRegistrationMap_PS::GetRoute(DWORD handle, CProtocolStackBase** stack, CLayerManagerBase** manager,
                                         DWORD* lowerHandle) const {
  CInterfaceManager* interfaceManager = nullptr;
  if (GetInterfaceRoute(handle, stack, &interfaceManager, lowerHandle)) {
    if (manager != nullptr) *manager = interfaceManager;
    return true;
  }
  return GetDeviceRoute(handle, stack, manager, lowerHandle);
}

bool CHandleRegistrationMap_PS::GetRouteOf(const CHandleRegistration_PS& registration, DWORD handle,
                                           CProtocolStackBase** stack, CLayerManagerBase** manager,
                                           DWORD* lowerHandle) const {
  korvel::CLockGuard guard(m_MapLock);
  if (handle == 0 || registration.m_dHandle != handle || !registration.IsInUse()) return false;
  if (stack != nullptr) *stack = registration.m_pProtocolStack.get();
  const bool viaInterface = registration.m_pInterfaceManager != nullptr;
  if (manager != nullptr) {
    *manager = viaInterface ? static_cast<CLayerManagerBase*>(registration.m_pInterfaceManager)
                            : registration.m_pDeviceManager;
  }
  if (lowerHandle != nullptr)
    *lowerHandle = viaInterface ? registration.m_dInterfaceHandle : registration.m_dDeviceHandle;
  return true;
}
