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
#include <memory>
#include <mutex>
#include <vector>

#include "comm/framework/core/HandleMap.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "platform/text/wintypes.h"

class CDeviceBase;
class CLayerManagerBase;
class CProtocolStackManager;

namespace korvel::comm {
inline constexpr DWORD kFirstDeviceHandle = 0x30001;
}

class CHandleRegistration_DCS : public korvel::comm::CHandleRegistration {
 public:
  // In use: a device copy, a protocol stack manager and a protocol stack handle.
  bool IsInUse() const;
  // The device copy, handed over when the handle goes; the route is cleared.
  std::shared_ptr<CDeviceBase> TakeEntry();

  // Written under the map's lock.
  std::shared_ptr<CDeviceBase> m_pDevice;
  CProtocolStackManager* m_pProtocolStackManager = nullptr;  // not owned
  DWORD m_dProtocolStackHandle = 0;
};

class CHandleRegistrationMap_DCS : public korvel::comm::CHandleMap<CHandleRegistration_DCS>,
                                   public korvel::comm::COwnerKeyShared<CHandleRegistrationMap_DCS> {
 public:
  CHandleRegistrationMap_DCS();

  // A new handle holding a clone of `prototype` (none when null) on the manager and stack handle; 0 when
  // the clone cannot be made.
  DWORD Register(CDeviceBase* prototype, CProtocolStackManager* manager, DWORD protocolStackHandle);
  // The contents of the handle's registration (each out may be null); false for an unknown handle.
  bool Lookup(DWORD handle, CDeviceBase** device, CProtocolStackManager** manager, DWORD* protocolStackHandle) const;
  // Whether no registration but the handle's runs on the protocol stack handle.
  bool IsStackHandleUnshared(DWORD protocolStackHandle, DWORD handle) const;
  // Held by the managers of the key around an open or close, from the protocol layer's open (or the
  // check whether a protocol stack handle is shared) to the registration (or its release): a device
  // handle of one manager then never lands on a protocol stack handle that another is closing.
  // Taken after the manager lock and before a registration lock.
  std::recursive_mutex& GetOpenCloseLock() const { return m_OpenCloseLock; }
  // Whether any handle in use runs on one of the protocol stack managers.
  bool UsesAnyOf(const std::vector<const CProtocolStackManager*>& managers) const;

 private:
  mutable std::recursive_mutex m_OpenCloseLock;
};
