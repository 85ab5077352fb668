#pragma once
// The open virtual device handles. A handle names the clone of a virtual device made at open time (with
// its own gateway copy), the device command set manager and the device handle it runs on, and a
// per-handle lock that serialises the commands on it. Handles count from 0x40001: a registration at list
// position p carries 0x40001 + p, and the lowest free position is handed out again with its value.
//
// All virtual command set managers of one instance key share one map. The key registry and the map have
// locks of their own, so managers built and destroyed on different threads, and several threads opening,
// closing and looking up handles, never meet in a half-changed list. A look-up hands out a share of the
// registration, which keeps it alive; a clone is deleted only under its handle's lock, so it never goes
// while a command runs on it.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "common/ThreadAnnotations.h"
#include "platform/text/wintypes.h"

class CDeviceCommandSetManager;
class CLayerManagerBase;
class CVirtualDeviceBase;
class CZubCriticalSectionEx;

namespace korvel::comm {
inline constexpr DWORD kFirstVirtualDeviceHandle = 0x40001;
}

class CHandleRegistration_VCS {
 public:
  CHandleRegistration_VCS();
  CHandleRegistration_VCS(const CHandleRegistration_VCS&) = delete;
  CHandleRegistration_VCS& operator=(const CHandleRegistration_VCS&) = delete;
  virtual ~CHandleRegistration_VCS();

  // The registration lock for the calling thread (re-entrant, not counted; one Unlock releases it).
  bool Lock();
  bool Unlock();
  bool IsLocked();
  // In use: a clone, a device manager and a device handle.
  bool IsInUse() const;

  // Written under the map's lock.
  DWORD m_dHandle = 0;  // 0 while free
  std::shared_ptr<CVirtualDeviceBase> m_pVirtualDevice;
  CDeviceCommandSetManager* m_pDeviceManager = nullptr;  // not owned: a prototype's
  DWORD m_dDeviceHandle = 0;
  std::unique_ptr<CZubCriticalSectionEx> m_pLock;
};

class CHandleRegistrationMap_VCS {
 public:
  using CSingleton = korvel::comm::COwnerKeySingleton<CHandleRegistrationMap_VCS>;

  CHandleRegistrationMap_VCS();
  CHandleRegistrationMap_VCS(const CHandleRegistrationMap_VCS&) = delete;
  CHandleRegistrationMap_VCS& operator=(const CHandleRegistrationMap_VCS&) = delete;
  virtual ~CHandleRegistrationMap_VCS();

  // The key's map with the manager attached (registry and singleton made as needed).
  static CHandleRegistrationMap_VCS* GetInstance(korvel::comm::OwnerKey key, CLayerManagerBase* manager);
  // Detaches the manager; the last one takes the map with every registration and clone. False when the
  // key has no map or the manager was not attached.
  static bool ReleaseInstance(korvel::comm::OwnerKey key, CLayerManagerBase* manager);

  // A new handle holding a clone of `prototype` on the device manager and device handle; 0 when the clone
  // cannot be made.
  DWORD AddHandle(CVirtualDeviceBase* prototype, CDeviceCommandSetManager* manager, DWORD deviceHandle);
  // A share of the registration with the handle; null for 0 or an unknown handle.
  std::shared_ptr<CHandleRegistration_VCS> Find(DWORD handle) const;
  // The contents of the handle's registration (each out may be null); false for 0 or an unknown handle.
  bool GetHandleInfo(DWORD handle, CVirtualDeviceBase** device, CDeviceCommandSetManager** manager,
                     DWORD* deviceHandle) const;
  // Deletes the handle's clone (under the handle's lock) and frees its position; false for an unknown
  // handle.
  bool RemoveHandle(DWORD handle);
  // Takes the first registration out of the list with its lock (the close-all operations); false when
  // the list is empty or the first registration is in use.
  bool EraseFirstFree();
  // The first registration's handle (0 when free); false when the list is empty.
  bool GetFirstHandle(DWORD* handle) const;
  // Whether no registration but the handle's runs on the device handle.
  bool IsDeviceHandleUnshared(DWORD deviceHandle, DWORD handle) const;
  // A snapshot of the registrations in list order (free ones too).
  std::vector<std::shared_ptr<CHandleRegistration_VCS>> GetRegistrations() const;
  std::size_t GetRegistrationCount() const;
  bool AreAllHandlesClosed() const;

  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }

 private:
  using Registration = std::shared_ptr<CHandleRegistration_VCS>;
  void FreeRegistration(const Registration& registration);

  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  mutable korvel::CRecursiveMutex m_MapLock;
  std::list<Registration> m_Registrations KORVEL_GUARDED_BY(m_MapLock);
};
