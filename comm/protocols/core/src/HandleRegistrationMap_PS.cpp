#include "comm/protocols/core/HandleRegistrationMap_PS.h"

#include <algorithm>
#include <map>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "common/ZubCriticalSectionEx.h"

using korvel::comm::kFirstProtocolStackHandle;
using korvel::comm::OwnerKey;

// ---------------------------------------------------------------------------------------------------------
// One registration

CHandleRegistration_PS::CHandleRegistration_PS() : m_pLock(std::make_unique<CZubCriticalSectionEx>()) {}

CHandleRegistration_PS::~CHandleRegistration_PS() = default;

bool CHandleRegistration_PS::Lock() { return m_pLock != nullptr && m_pLock->Lock(); }
bool CHandleRegistration_PS::Unlock() { return m_pLock != nullptr && m_pLock->Unlock(); }
bool CHandleRegistration_PS::IsLocked() { return m_pLock != nullptr && m_pLock->IsLockedByCurrentThread(); }

bool CHandleRegistration_PS::IsInUse() const {
  return m_pProtocolStack != nullptr && ((m_pInterfaceManager != nullptr && m_dInterfaceHandle != 0) ||
                                         (m_pDeviceManager != nullptr && m_dDeviceHandle != 0));
}

// ---------------------------------------------------------------------------------------------------------
// The map

CHandleRegistrationMap_PS::CHandleRegistrationMap_PS() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(korvel::comm::kLayerProtocolStack), u"HandleRegistrationMap_PS");
  m_pErrorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_PS::~CHandleRegistrationMap_PS() {
  korvel::CLockGuard guard(m_MapLock);
  m_Registrations.clear();
}

bool CHandleRegistrationMap_PS::IsValueInUse(DWORD value, const CHandleRegistration_PS* except) const {
  return std::any_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& registration) {
    return registration.get() != except && registration->m_dHandle == value && registration->IsInUse();
  });
}

CHandleRegistration_PS* CHandleRegistrationMap_PS::AllocateRegistration() {
  CHandleRegistration_PS* chosen = nullptr;
  DWORD value = kFirstProtocolStackHandle;
  for (const Registration& registration : m_Registrations) {
    if (!registration->IsInUse()) {
      chosen = registration.get();
      break;
    }
    ++value;
  }
  if (chosen == nullptr) {
    m_Registrations.push_back(std::make_shared<CHandleRegistration_PS>());
    chosen = m_Registrations.back().get();
  }
  // After removals the value of a position may still be carried further on.
  if (IsValueInUse(value, chosen)) {
    value = kFirstProtocolStackHandle;
    while (IsValueInUse(value, chosen)) ++value;
  }
  chosen->m_dHandle = value;
  return chosen;
}

template <class Matches, class Store>
DWORD CHandleRegistrationMap_PS::Register(CProtocolStackBase* prototype, Matches matches, Store store) {
  korvel::CLockGuard registering(m_RegisterLock);
  // The comparison asks the lower layer for names, which may wait for a running command: it works on a
  // snapshot, outside the map's lock.
  struct Entry {
    Registration registration;
    DWORD handle;
    std::shared_ptr<CProtocolStackBase> stack;
    CInterfaceManager* interfaceManager;
    DWORD interfaceHandle;
    CLayerManagerBase* deviceManager;
    DWORD deviceHandle;
  };
  std::vector<Entry> snapshot;
  {
    korvel::CLockGuard guard(m_MapLock);
    for (const Registration& registration : m_Registrations) {
      if (!registration->IsInUse()) continue;
      snapshot.push_back({registration, registration->m_dHandle, registration->m_pProtocolStack,
                          registration->m_pInterfaceManager, registration->m_dInterfaceHandle,
                          registration->m_pDeviceManager, registration->m_dDeviceHandle});
    }
  }
  for (const Entry& entry : snapshot) {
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
  CHandleRegistration_PS* registration = AllocateRegistration();
  registration->m_pProtocolStack = std::move(copy);
  store(*registration);
  return registration->m_dHandle;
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

std::shared_ptr<CHandleRegistration_PS> CHandleRegistrationMap_PS::FindRegistration(DWORD handle) const {
  if (handle == 0) return nullptr;
  korvel::CLockGuard guard(m_MapLock);
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle == handle) return registration;
  }
  return nullptr;
}

bool CHandleRegistrationMap_PS::GetInterfaceRoute(DWORD handle, CProtocolStackBase** stack, CInterfaceManager** manager,
                                                  DWORD* interfaceHandle) const {
  const Registration registration = FindRegistration(handle);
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
  const Registration registration = FindRegistration(handle);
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

void CHandleRegistrationMap_PS::FreeRegistration(const Registration& registration) {
  std::shared_ptr<CProtocolStackBase> copy;
  {
    korvel::CLockGuard guard(m_MapLock);
    copy = std::move(registration->m_pProtocolStack);
    registration->m_dHandle = 0;
    registration->m_pInterfaceManager = nullptr;
    registration->m_dInterfaceHandle = 0;
    registration->m_pDeviceManager = nullptr;
    registration->m_dDeviceHandle = 0;
  }
  // Deleted outside the map's lock: a stack copy deletes its gateways and their commands.
  copy.reset();
}

bool CHandleRegistrationMap_PS::ReleaseRegistration(DWORD handle) {
  const Registration registration = FindRegistration(handle);
  if (registration == nullptr) return false;
  // A command on the handle holds its lock; the copy goes only once it has ended. The lock comes before
  // the map's lock, so it is taken first.
  const bool held = registration->IsLocked();
  if (!held) registration->Lock();
  bool released = false;
  {
    korvel::CLockGuard guard(m_MapLock);
    released = registration->m_dHandle == handle;
  }
  if (released) FreeRegistration(registration);
  if (!held) registration->Unlock();
  return released;
}

bool CHandleRegistrationMap_PS::RemoveRegistration(DWORD handle) {
  const Registration registration = FindRegistration(handle);
  if (registration == nullptr) return false;
  const bool held = registration->IsLocked();
  if (!held) registration->Lock();
  bool removed = false;
  {
    korvel::CLockGuard guard(m_MapLock);
    if (registration->m_dHandle == handle) {
      m_Registrations.remove(registration);
      removed = true;
    }
  }
  if (removed) FreeRegistration(registration);
  if (!held) registration->Unlock();
  return removed;
}

std::vector<DWORD> CHandleRegistrationMap_PS::GetHandles() const {
  korvel::CLockGuard guard(m_MapLock);
  std::vector<DWORD> handles;
  for (const Registration& registration : m_Registrations) {
    if (registration->IsInUse()) handles.push_back(registration->m_dHandle);
  }
  return handles;
}

std::size_t CHandleRegistrationMap_PS::GetRegistrationCount() const {
  korvel::CLockGuard guard(m_MapLock);
  return m_Registrations.size();
}

// ---------------------------------------------------------------------------------------------------------
// Singleton and owner-key registry

CHandleRegistrationMap_PS* CHandleRegistrationMap_PS::GetInstance(OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_PS>::Attach(ownerKey, manager);
}

bool CHandleRegistrationMap_PS::ReleaseInstance(OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_PS>::Detach(ownerKey, manager);
}
