#include "comm/interfaces/core/HandleRegistrationMap_I.h"

#include <algorithm>
#include <map>
#include <memory>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceBase.h"
#include "comm/interfaces/core/PortBase.h"
#include "common/ZubCriticalSectionEx.h"

using korvel::comm::kFirstInterfaceHandle;
using korvel::comm::kLayerInterface;

// ---------------------------------------------------------------------------------------------------------
// One registration

CHandleCopies_I::~CHandleCopies_I() {
  delete m_pInterface;
  delete m_pPort;
}

CHandleRegistration_I::CHandleRegistration_I() : m_pLock(new CZubCriticalSectionEx) {}

CHandleRegistration_I::~CHandleRegistration_I() { delete m_pLock; }

bool CHandleRegistration_I::Lock() { return m_pLock != nullptr && m_pLock->Lock(); }

bool CHandleRegistration_I::Unlock() { return m_pLock != nullptr && m_pLock->Unlock(); }

bool CHandleRegistration_I::Matches(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const {
  if (IsFree() || iface == nullptr) return false;
  return GetInterface()->IsEqual(iface) && GetPort()->GetPortNameText() == portName;
}

// ---------------------------------------------------------------------------------------------------------
// The map

CHandleRegistrationMap_I::CHandleRegistrationMap_I() : m_pErrorHandling(new CErrorHandling) {
  CErrorProducer producer;
  producer.Init(static_cast<std::int32_t>(kLayerInterface), u"HandleRegistrationMap_I");
  m_pErrorHandling->SetProducer(&producer);
}

CHandleRegistrationMap_I::~CHandleRegistrationMap_I() {
  delete m_pErrorHandling;
  DeleteAll();
}

bool CHandleRegistrationMap_I::Equal(const CInterfaceBase* copy, const CInterfaceBase* iface) {
  return copy != nullptr && iface != nullptr && copy->IsEqual(iface) != 0;
}

DWORD CHandleRegistrationMap_I::Register(CPortBase* port, CInterfaceBase* iface) {
  if (port == nullptr || iface == nullptr) return 0;
  korvel::CLockGuard guard(m_MapLock);
  if (const DWORD handle = FindHandle(iface, port->GetPortNameText()); handle != 0) return handle;
  CHandleRegistration_I* registration = AllocateRegistration();
  registration->m_pCopies = std::make_shared<CHandleCopies_I>(iface->Clone(), port->Clone());
  return registration->m_dHandle;
}

CHandleRegistration_I* CHandleRegistrationMap_I::AllocateRegistration() {
  korvel::CLockGuard guard(m_MapLock);
  DWORD position = 0;
  for (const auto& registration : m_Registrations) {
    // A position counts as free once its handle was released, even when a copy could not be made.
    if (registration->IsFree() && registration->m_dHandle == 0) {
      registration->m_dHandle = kFirstInterfaceHandle + position;
      return registration.get();
    }
    ++position;
  }
  auto registration = std::make_shared<CHandleRegistration_I>();
  registration->m_dHandle = kFirstInterfaceHandle + position;
  m_Registrations.push_back(registration);
  return registration.get();
}

bool CHandleRegistrationMap_I::Release(DWORD handle) {
  korvel::CLockGuard guard(m_MapLock);
  const auto registration = FindRegistration(handle);
  if (registration == nullptr) return false;
  registration->m_pCopies.reset();
  registration->m_dHandle = 0;
  return true;
}

bool CHandleRegistrationMap_I::Lookup(DWORD handle, CInterfaceBase** iface, CPortBase** port) const {
  korvel::CLockGuard guard(m_MapLock);
  const auto registration = FindRegistration(handle);
  if (registration == nullptr) return false;
  if (iface != nullptr) *iface = registration->GetInterface();
  if (port != nullptr) *port = registration->GetPort();
  return true;
}

HandleCopiesRef_I CHandleRegistrationMap_I::GetCopies(DWORD handle) const {
  korvel::CLockGuard guard(m_MapLock);
  const auto registration = FindRegistration(handle);
  return registration != nullptr ? registration->m_pCopies : nullptr;
}

std::shared_ptr<CHandleRegistration_I> CHandleRegistrationMap_I::FindRegistration(DWORD handle) const {
  if (handle == 0) return nullptr;
  korvel::CLockGuard guard(m_MapLock);
  auto found = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                            [&](const auto& registration) { return registration->m_dHandle == handle; });
  return found != m_Registrations.end() ? *found : nullptr;
}

DWORD CHandleRegistrationMap_I::FindHandle(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const {
  korvel::CLockGuard guard(m_MapLock);
  for (const auto& registration : m_Registrations) {
    if (registration->Matches(iface, portName)) return registration->m_dHandle;
  }
  return 0;
}

DWORD CHandleRegistrationMap_I::FindInterfaceHandle(const CInterfaceBase* iface) const {
  korvel::CLockGuard guard(m_MapLock);
  for (const auto& registration : m_Registrations) {
    if (Equal(registration->GetInterface(), iface)) return registration->m_dHandle;
  }
  return 0;
}

int CHandleRegistrationMap_I::CountInterfaceUsers(const CInterfaceBase* iface) const {
  if (iface == nullptr) return 0;
  korvel::CLockGuard guard(m_MapLock);
  return static_cast<int>(std::count_if(m_Registrations.begin(), m_Registrations.end(),
                                        [&](const auto& r) { return Equal(r->GetInterface(), iface); }));
}

bool CHandleRegistrationMap_I::GetOpenPorts(const CInterfaceBase* iface, korvel::comm::PortList* ports,
                                            std::vector<HandleCopiesRef_I>* keep) const {
  if (ports == nullptr || keep == nullptr) return false;
  korvel::CLockGuard guard(m_MapLock);
  ports->clear();
  keep->clear();
  for (const auto& registration : m_Registrations) {
    if (!Equal(registration->GetInterface(), iface)) continue;
    ports->push_back(registration->GetPort());
    keep->push_back(registration->m_pCopies);
  }
  return true;
}

std::vector<DWORD> CHandleRegistrationMap_I::GetHandles() const {
  korvel::CLockGuard guard(m_MapLock);
  std::vector<DWORD> handles;
  for (const auto& registration : m_Registrations) {
    if (registration->m_dHandle != 0) handles.push_back(registration->m_dHandle);
  }
  return handles;
}

bool CHandleRegistrationMap_I::DeleteFirstRegistration() {
  std::shared_ptr<CHandleRegistration_I> registration;
  {
    korvel::CLockGuard guard(m_MapLock);
    if (m_Registrations.empty()) return false;
    registration = std::move(m_Registrations.front());
    m_Registrations.pop_front();
  }
  // Out of the map now, so no thread finds it any more; one that found it before may still work on its
  // copies under its lock (the handle lock comes before the map lock), so the map lets go of them under
  // that lock. A thread that held the lock already keeps it.
  const bool held = registration->m_pLock != nullptr && registration->m_pLock->IsLockedByCurrentThread();
  if (!held) registration->Lock();
  registration->m_pCopies.reset();
  if (!held) registration->Unlock();
  return true;
}

void CHandleRegistrationMap_I::DeleteAll() {
  korvel::CLockGuard guard(m_MapLock);
  for (const auto& registration : m_Registrations) registration->m_pCopies.reset();
  m_Registrations.clear();
}

std::size_t CHandleRegistrationMap_I::GetRegistrationCount() const {
  korvel::CLockGuard guard(m_MapLock);
  return m_Registrations.size();
}

// ---------------------------------------------------------------------------------------------------------
// Singleton and owner-key registry

CHandleRegistrationMap_I* AttachInterfaceHandleMap(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_I>::Attach(ownerKey, manager);
}

bool DetachInterfaceHandleMap(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager) {
  return korvel::comm::COwnerKeyRegistry<CHandleRegistrationMap_I>::Detach(ownerKey, manager);
}
