#pragma once
// The open device handles. A handle names one device copy, the protocol stack manager and protocol stack
// handle it runs on, and a per-handle lock that serialises the commands on it. Handles count from
// 0x30001: a registration at list position p carries 0x30001 + p, and a freed position is handed out
// again with its value.
//
// All device command set managers of one owner key share one map. The owner-key registry and the map
// have locks of their own, so managers of one key may open, close and look up handles from several
// threads; a look-up hands out a share of the registration, which keeps it alive, and a device copy is
// deleted only under its handle's lock, so it never goes while a command runs on it.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "common/ThreadAnnotations.h"
#include "platform/text/wintypes.h"

class CDeviceBase;
class CLayerManagerBase;
class CProtocolStackManager;
class CZubCriticalSectionEx;

namespace korvel::comm {
inline constexpr DWORD kFirstDeviceHandle = 0x30001;
}

class CHandleRegistration_DCS {
 public:
  CHandleRegistration_DCS();
  CHandleRegistration_DCS(const CHandleRegistration_DCS&) = delete;
  CHandleRegistration_DCS& operator=(const CHandleRegistration_DCS&) = delete;
  virtual ~CHandleRegistration_DCS();

  // The registration lock for the calling thread (re-entrant, not counted; one Unlock releases it).
  bool Lock();
  bool Unlock();
  bool IsLocked();
  // The abort state of the handle, kept with its lock.
  void SetAbortFlag(bool active);
  bool GetAbortFlag() const;

  // In use: a device copy, a protocol stack manager and a protocol stack handle.
  bool IsInUse() const;

  // Written under the map's lock.
  DWORD m_dHandle = 0;  // 0 while free
  std::shared_ptr<CDeviceBase> m_pDevice;
  CProtocolStackManager* m_pProtocolStackManager = nullptr;  // not owned
  DWORD m_dProtocolStackHandle = 0;
  std::unique_ptr<CZubCriticalSectionEx> m_pLock;
};

class CHandleRegistrationMap_DCS {
 public:
  using CSingleton = korvel::comm::COwnerKeySingleton<CHandleRegistrationMap_DCS>;

  CHandleRegistrationMap_DCS();
  CHandleRegistrationMap_DCS(const CHandleRegistrationMap_DCS&) = delete;
  CHandleRegistrationMap_DCS& operator=(const CHandleRegistrationMap_DCS&) = delete;
  virtual ~CHandleRegistrationMap_DCS();

  // The key's map with the manager attached (registry and singleton made as needed).
  static CHandleRegistrationMap_DCS* GetInstance(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);
  // Detaches the manager; the last user takes the map with every registration and device copy. False
  // when the key has no map or the manager was not attached.
  static bool Detach(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);

  // A new handle holding a clone of `prototype` (none when null) on the manager and stack handle; 0 when
  // the clone cannot be made.
  DWORD Register(CDeviceBase* prototype, CProtocolStackManager* manager, DWORD protocolStackHandle);
  // A share of the registration with the handle; null for 0 or an unknown handle.
  std::shared_ptr<CHandleRegistration_DCS> Find(DWORD handle) const;
  // The contents of the handle's registration (each out may be null); false for an unknown handle.
  bool Lookup(DWORD handle, CDeviceBase** device, CProtocolStackManager** manager, DWORD* protocolStackHandle) const;
  // Deletes the handle's device copy (under the handle's lock) and frees its position; false for an
  // unknown handle.
  bool Release(DWORD handle);
  // Takes the handle's registration out of the list (the close-all operations).
  bool Remove(DWORD handle);
  // Takes the free registrations out of the list (the close-all operations): handles count from 0x30001
  // again once none is in use.
  void RemoveFree();
  // Whether no registration but the handle's runs on the protocol stack handle.
  bool IsStackHandleUnshared(DWORD protocolStackHandle, DWORD handle) const;
  // The handles in use, in list order.
  std::vector<DWORD> GetHandles() const;
  std::size_t GetRegistrationCount() const;
  // Held by the managers of the key around an open or close, from the protocol layer's open (or the
  // check whether a protocol stack handle is shared) to the registration (or its release): a device
  // handle of one manager then never lands on a protocol stack handle that another is closing.
  // Taken after the manager lock and before a registration lock.
  std::recursive_mutex& GetOpenCloseLock() const { return m_OpenCloseLock; }
  // Whether any handle in use runs on one of the protocol stack managers.
  bool UsesAnyOf(const std::vector<const CProtocolStackManager*>& managers) const;

 private:
  using Registration = std::shared_ptr<CHandleRegistration_DCS>;
  void FreeRegistration(const Registration& registration);
  bool IsValueTaken(DWORD value, const CHandleRegistration_DCS* except) const KORVEL_REQUIRES(m_MapLock);

  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  mutable std::recursive_mutex m_OpenCloseLock;
  mutable korvel::CRecursiveMutex m_MapLock;
  std::list<Registration> m_Registrations KORVEL_GUARDED_BY(m_MapLock);
};
