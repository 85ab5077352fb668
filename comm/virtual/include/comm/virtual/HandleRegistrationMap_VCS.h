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
#include <memory>

#include "comm/framework/core/HandleMap.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "platform/text/wintypes.h"

class CDeviceCommandSetManager;
class CLayerManagerBase;
class CVirtualDeviceBase;

namespace korvel::comm {
inline constexpr DWORD kFirstVirtualDeviceHandle = 0x40001;
}

class CHandleRegistration_VCS : public korvel::comm::CHandleRegistration {
 public:
  // In use: a clone, a device manager and a device handle.
  bool IsInUse() const;
  // The clone, handed over when the handle goes; the route is cleared.
  std::shared_ptr<CVirtualDeviceBase> TakeEntry();

  // Written under the map's lock.
  std::shared_ptr<CVirtualDeviceBase> m_pVirtualDevice;
  CDeviceCommandSetManager* m_pDeviceManager = nullptr;  // not owned: a prototype's
  DWORD m_dDeviceHandle = 0;
};

class CHandleRegistrationMap_VCS : public korvel::comm::CHandleMap<CHandleRegistration_VCS>,
                                   public korvel::comm::COwnerKeyShared<CHandleRegistrationMap_VCS> {
 public:
  CHandleRegistrationMap_VCS();

  // A new handle holding a clone of `prototype` on the device manager and device handle; 0 when the clone
  // cannot be made.
  DWORD Register(CVirtualDeviceBase* prototype, CDeviceCommandSetManager* manager, DWORD deviceHandle);
  // The contents of the handle's registration (each out may be null); false for 0 or an unknown handle.
  bool Lookup(DWORD handle, CVirtualDeviceBase** device, CDeviceCommandSetManager** manager, DWORD* deviceHandle) const;
  // Whether no registration but the handle's runs on the device handle.
  bool IsDeviceHandleUnshared(DWORD deviceHandle, DWORD handle) const;
};
