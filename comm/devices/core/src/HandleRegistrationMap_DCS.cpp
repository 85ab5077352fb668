#include "comm/devices/core/HandleRegistrationMap_DCS.h"

#include <algorithm>

#include "comm/devices/core/DeviceBase.h"
#include "comm/framework/core/CommandRoot.h"
#include "common/ZubCriticalSectionEx.h"

using korvel::comm::OwnerKey;

CHandleRegistration_DCS::CHandleRegistration_DCS() : m_pLock(std::make_unique<CZubCriticalSectionEx>()) {}

CHandleRegistration_DCS::~CHandleRegistration_DCS() = default;

bool CHandleRegistration_DCS::Lock() { return m_pLock != nullptr && m_pLock->Lock(); }
bool CHandleRegistration_DCS::Unlock() { return m_pLock != nullptr && m_pLock->Unlock(); }
bool CHandleRegistration_DCS::IsLocked() { return m_pLock != nullptr && m_pLock->IsLockedByCurrentThread(); }

void CHandleRegistration_DCS::SetAbortFlag(bool active) {
  if (m_pLock != nullptr) m_pLock->m_bMode = active ? 1 : 0;
}

bool CHandleRegistration_DCS::GetAbortFlag() const { return m_pLock != nullptr && m_pLock->m_bMode != 0; }

bool CHandleRegistration_DCS::IsInUse() const {
  return m_pDevice != nullptr && m_pProtocolStackManager != nullptr && m_dProtocolStackHandle != 0;
}

CHandleRegistrationMap_DCS::CHandleRegistrationMap_DCS() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(korvel::comm::kLayerDevice), u"HandleRegistrationMap_DCS");
  m_pErrorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_DCS::~CHandleRegistrationMap_DCS() {
  korvel::CLockGuard guard(m_MapLock);
  m_Registrations.clear();
}

CHandleRegistrationMap_DCS* CHandleRegistrationMap_DCS::GetInstance(OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_DCS>::Attach(ownerKey, manager);
}

bool CHandleRegistrationMap_DCS::Detach(OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_DCS>::Detach(ownerKey, manager);
}

bool CHandleRegistrationMap_DCS::IsValueTaken(DWORD value, const CHandleRegistration_DCS* except) const {
  return std::any_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& registration) {
    return registration.get() != except && registration->m_dHandle == value;
  });
}

DWORD CHandleRegistrationMap_DCS::Register(CDeviceBase* prototype, CProtocolStackManager* manager,
                                           DWORD protocolStackHandle) {
  std::shared_ptr<CDeviceBase> copy;
  if (prototype != nullptr) {
    copy.reset(prototype->Clone());
    if (copy == nullptr) return 0;
  }
  korvel::CLockGuard guard(m_MapLock);
  CHandleRegistration_DCS* chosen = nullptr;
  DWORD value = korvel::comm::kFirstDeviceHandle;
  for (const Registration& registration : m_Registrations) {
    if (!registration->IsInUse() && registration->m_dHandle == 0) {
      chosen = registration.get();
      break;
    }
    ++value;
  }
  if (chosen == nullptr) {
    m_Registrations.push_back(std::make_shared<CHandleRegistration_DCS>());
    chosen = m_Registrations.back().get();
  }
  // After removals the value of a position may still be carried further on.
  if (IsValueTaken(value, chosen)) {
    value = korvel::comm::kFirstDeviceHandle;
    while (IsValueTaken(value, chosen)) ++value;
  }
  chosen->m_dHandle = value;
  chosen->m_pDevice = std::move(copy);
  chosen->m_pProtocolStackManager = manager;
  chosen->m_dProtocolStackHandle = protocolStackHandle;
  return value;
}

std::shared_ptr<CHandleRegistration_DCS> CHandleRegistrationMap_DCS::Find(DWORD handle) const {
  if (handle == 0) return nullptr;
  korvel::CLockGuard guard(m_MapLock);
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle == handle) return registration;
  }
  return nullptr;
}

bool CHandleRegistrationMap_DCS::Lookup(DWORD handle, CDeviceBase** device, CProtocolStackManager** manager,
                                        DWORD* protocolStackHandle) const {
  const Registration registration = Find(handle);
  if (registration == nullptr) return false;
  korvel::CLockGuard guard(m_MapLock);
  if (registration->m_dHandle != handle) return false;
  if (device != nullptr) *device = registration->m_pDevice.get();
  if (manager != nullptr) *manager = registration->m_pProtocolStackManager;
  if (protocolStackHandle != nullptr) *protocolStackHandle = registration->m_dProtocolStackHandle;
  return true;
}

void CHandleRegistrationMap_DCS::FreeRegistration(const Registration& registration) {
  std::shared_ptr<CDeviceBase> device;
  {
    korvel::CLockGuard guard(m_MapLock);
    device = std::move(registration->m_pDevice);
    registration->m_dHandle = 0;
    registration->m_pProtocolStackManager = nullptr;
    registration->m_dProtocolStackHandle = 0;
  }
  // The copy goes outside the map's lock.
  device.reset();
}

bool CHandleRegistrationMap_DCS::Release(DWORD handle) {
  const Registration registration = Find(handle);
  if (registration == nullptr) return false;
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

bool CHandleRegistrationMap_DCS::Remove(DWORD handle) {
  const Registration registration = Find(handle);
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

void CHandleRegistrationMap_DCS::RemoveFree() {
  korvel::CLockGuard guard(m_MapLock);
  m_Registrations.remove_if([](const Registration& registration) { return registration->m_dHandle == 0; });
}

bool CHandleRegistrationMap_DCS::IsStackHandleUnshared(DWORD protocolStackHandle, DWORD handle) const {
  korvel::CLockGuard guard(m_MapLock);
  return std::none_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& registration) {
    return registration->m_dHandle != handle && registration->IsInUse() &&
           registration->m_dProtocolStackHandle == protocolStackHandle;
  });
}

std::vector<DWORD> CHandleRegistrationMap_DCS::GetHandles() const {
  korvel::CLockGuard guard(m_MapLock);
  std::vector<DWORD> handles;
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle != 0) handles.push_back(registration->m_dHandle);
  }
  return handles;
}

std::size_t CHandleRegistrationMap_DCS::GetRegistrationCount() const {
  korvel::CLockGuard guard(m_MapLock);
  return m_Registrations.size();
}

bool CHandleRegistrationMap_DCS::UsesAnyOf(const std::vector<const CProtocolStackManager*>& managers) const {
  korvel::CLockGuard guard(m_MapLock);
  return std::any_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& registration) {
    return registration->m_dHandle != 0 &&
           std::find(managers.begin(), managers.end(), registration->m_pProtocolStackManager) != managers.end();
  });
}
