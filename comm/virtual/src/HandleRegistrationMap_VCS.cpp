#include "comm/virtual/HandleRegistrationMap_VCS.h"

#include <algorithm>

#include "comm/framework/core/CommandRoot.h"
#include "comm/virtual/VirtualDeviceBase.h"
#include "common/ZubCriticalSectionEx.h"

using korvel::comm::OwnerKey;

CHandleRegistration_VCS::CHandleRegistration_VCS() : m_pLock(std::make_unique<CZubCriticalSectionEx>()) {}

CHandleRegistration_VCS::~CHandleRegistration_VCS() = default;

bool CHandleRegistration_VCS::Lock() { return m_pLock != nullptr && m_pLock->Lock(); }
bool CHandleRegistration_VCS::Unlock() { return m_pLock != nullptr && m_pLock->Unlock(); }
bool CHandleRegistration_VCS::IsLocked() { return m_pLock != nullptr && m_pLock->IsLockedByCurrentThread(); }

bool CHandleRegistration_VCS::IsInUse() const {
  return m_pVirtualDevice != nullptr && m_pDeviceManager != nullptr && m_dDeviceHandle != 0;
}

CHandleRegistrationMap_VCS::CHandleRegistrationMap_VCS() : m_pErrorHandling(std::make_unique<CErrorHandling>()) {
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(korvel::comm::kLayerVirtualDevice), u"HandleRegistrationMap_VCS");
  m_pErrorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_VCS::~CHandleRegistrationMap_VCS() {
  std::list<Registration> registrations;
  {
    korvel::CLockGuard guard(m_MapLock);
    registrations.swap(m_Registrations);
  }
}

CHandleRegistrationMap_VCS* CHandleRegistrationMap_VCS::GetInstance(OwnerKey key, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_VCS>::Attach(key, manager);
}

bool CHandleRegistrationMap_VCS::ReleaseInstance(OwnerKey key, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_VCS>::Detach(key, manager);
}

DWORD CHandleRegistrationMap_VCS::AddHandle(CVirtualDeviceBase* prototype, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle) {
  if (prototype == nullptr) return 0;
  std::shared_ptr<CVirtualDeviceBase> copy(prototype->Clone());
  if (copy == nullptr) return 0;
  korvel::CLockGuard guard(m_MapLock);
  CHandleRegistration_VCS* chosen = nullptr;
  DWORD value = korvel::comm::kFirstVirtualDeviceHandle;
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle == 0) {
      chosen = registration.get();
      break;
    }
    ++value;
  }
  if (chosen == nullptr) {
    m_Registrations.push_back(std::make_shared<CHandleRegistration_VCS>());
    chosen = m_Registrations.back().get();
  }
  chosen->m_dHandle = value;
  chosen->m_pVirtualDevice = std::move(copy);
  chosen->m_pDeviceManager = manager;
  chosen->m_dDeviceHandle = deviceHandle;
  return value;
}

std::shared_ptr<CHandleRegistration_VCS> CHandleRegistrationMap_VCS::Find(DWORD handle) const {
  if (handle == 0) return nullptr;
  korvel::CLockGuard guard(m_MapLock);
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle == handle) return registration;
  }
  return nullptr;
}

bool CHandleRegistrationMap_VCS::GetHandleInfo(DWORD handle, CVirtualDeviceBase** device,
                                               CDeviceCommandSetManager** manager, DWORD* deviceHandle) const {
  if (handle == 0) return false;
  korvel::CLockGuard guard(m_MapLock);
  for (const Registration& registration : m_Registrations) {
    if (registration->m_dHandle != handle) continue;
    if (device != nullptr) *device = registration->m_pVirtualDevice.get();
    if (manager != nullptr) *manager = registration->m_pDeviceManager;
    if (deviceHandle != nullptr) *deviceHandle = registration->m_dDeviceHandle;
    return true;
  }
  return false;
}

void CHandleRegistrationMap_VCS::FreeRegistration(const Registration& registration) {
  std::shared_ptr<CVirtualDeviceBase> device;
  {
    korvel::CLockGuard guard(m_MapLock);
    device = std::move(registration->m_pVirtualDevice);
    registration->m_dHandle = 0;
    registration->m_pDeviceManager = nullptr;
    registration->m_dDeviceHandle = 0;
  }
  device.reset();
}

bool CHandleRegistrationMap_VCS::RemoveHandle(DWORD handle) {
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

bool CHandleRegistrationMap_VCS::GetFirstHandle(DWORD* handle) const {
  korvel::CLockGuard guard(m_MapLock);
  if (m_Registrations.empty()) return false;
  if (handle != nullptr) *handle = m_Registrations.front()->m_dHandle;
  return true;
}

bool CHandleRegistrationMap_VCS::EraseFirstFree() {
  Registration first;
  {
    korvel::CLockGuard guard(m_MapLock);
    if (m_Registrations.empty() || m_Registrations.front()->m_dHandle != 0) return false;
    first = std::move(m_Registrations.front());
    m_Registrations.pop_front();
  }
  return true;
}

bool CHandleRegistrationMap_VCS::IsDeviceHandleUnshared(DWORD deviceHandle, DWORD handle) const {
  korvel::CLockGuard guard(m_MapLock);
  return std::none_of(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& registration) {
    return registration->m_dHandle != 0 && registration->m_dHandle != handle &&
           registration->m_dDeviceHandle == deviceHandle;
  });
}

std::vector<std::shared_ptr<CHandleRegistration_VCS>> CHandleRegistrationMap_VCS::GetRegistrations() const {
  korvel::CLockGuard guard(m_MapLock);
  return {m_Registrations.begin(), m_Registrations.end()};
}

std::size_t CHandleRegistrationMap_VCS::GetRegistrationCount() const {
  korvel::CLockGuard guard(m_MapLock);
  return m_Registrations.size();
}

bool CHandleRegistrationMap_VCS::AreAllHandlesClosed() const {
  korvel::CLockGuard guard(m_MapLock);
  return std::none_of(m_Registrations.begin(), m_Registrations.end(),
                      [](const Registration& registration) { return registration->m_dHandle != 0; });
}
