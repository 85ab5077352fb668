#pragma once
// The open protocol stack handles. A handle names one stack copy with its route to the layer below (an
// interface manager and interface handle, or a device manager and device handle) and a per-handle lock
// that serialises the commands on it. Handles count from 0x20001: a registration at list position p
// carries 0x20001 + p, and a released position is handed out again with its value.
//
// All protocol stack managers of one owner key share one map. The owner-key registry has a lock, and so
// has each map; look-ups take the map's lock briefly and never hold it while a command runs. A
// registration is shared by whoever found it: a thread that works on a handle keeps its registration
// alive, and the stack copy is deleted only under the handle's lock, so a release or removal on another
// thread waits for the command that uses it.
//
// Handle values stay unique among the registrations in use: once registrations were removed from the
// list, the value of a position may already be carried by a registration further on; the position then
// gets the lowest value from 0x20001 upward that no registration carries.
#include <cstdint>
#include <memory>

#include "comm/framework/core/HandleMap.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "platform/text/wintypes.h"

class CInterfaceManager;
class CLayerManagerBase;
class CProtocolStackBase;

namespace korvel::comm {
inline constexpr DWORD kFirstProtocolStackHandle = 0x20001;
}

class CHandleRegistration_PS : public korvel::comm::CHandleRegistration {
 public:
  // In use: a stack copy and at least one complete route.
  bool IsInUse() const;
  // The stack copy, handed over when the handle goes; the route is cleared.
  std::shared_ptr<CProtocolStackBase> TakeEntry();

  // Written under the map's lock; read by a thread that holds the registration lock or the map's lock.
  // The handle's copy; shared only while a registration compares it with a prototype.
  std::shared_ptr<CProtocolStackBase> m_pProtocolStack;
  CInterfaceManager* m_pInterfaceManager = nullptr;  // not owned
  DWORD m_dInterfaceHandle = 0;
  CLayerManagerBase* m_pDeviceManager = nullptr;  // not owned
  DWORD m_dDeviceHandle = 0;
};

class CHandleRegistrationMap_PS : public korvel::comm::CHandleMap<CHandleRegistration_PS>,
                                  public korvel::comm::COwnerKeyShared<CHandleRegistrationMap_PS> {
 public:
  CHandleRegistrationMap_PS();

  // The handle of the registration that holds the same stack on the same interface and handle, or a new
  // handle with a clone of `prototype`. 0 when prototype or manager is missing or no clone can be made.
  DWORD RegisterInterfaceRoute(CProtocolStackBase* prototype, CInterfaceManager* manager, DWORD interfaceHandle);
  // The same over a device. Until the device layer names its devices, two device routes match when they
  // go through the same device manager with the same device handle.
  DWORD RegisterDeviceRoute(CProtocolStackBase* prototype, CLayerManagerBase* manager, DWORD deviceHandle);
  // The route of the handle; each out may be null. False for an unknown handle or a registration without
  // that route. The stack copy stays valid while the caller holds the registration lock.
  bool GetInterfaceRoute(DWORD handle, CProtocolStackBase** stack, CInterfaceManager** manager,
                         DWORD* interfaceHandle) const;
  bool GetDeviceRoute(DWORD handle, CProtocolStackBase** stack, CLayerManagerBase** manager, DWORD* deviceHandle) const;
  // The interface route when there is one, else the device route.
  bool GetRoute(DWORD handle, CProtocolStackBase** stack, CLayerManagerBase** manager, DWORD* lowerHandle) const;
  // The route of `registration` (found before and locked by the caller) while it still carries `handle`:
  // a handle closed before the caller got its lock gives false. Each out may be null.
  bool GetRouteOf(const CHandleRegistration_PS& registration, DWORD handle, CProtocolStackBase** stack,
                  CLayerManagerBase** manager, DWORD* lowerHandle) const;

 private:
  template <class Matches, class Store>
  DWORD Register(CProtocolStackBase* prototype, Matches matches, Store store);

  // Serialises registrations (which ask the lower layer for names) without blocking look-ups.
  korvel::CMutex m_RegisterLock;
};
