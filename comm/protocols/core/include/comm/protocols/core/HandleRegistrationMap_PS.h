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
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "common/ThreadAnnotations.h"
#include "platform/text/wintypes.h"

class CInterfaceManager;
class CLayerManagerBase;
class CProtocolStackBase;
class CZubCriticalSectionEx;

namespace korvel::comm {
inline constexpr DWORD kFirstProtocolStackHandle = 0x20001;
}

class CHandleRegistration_PS {
 public:
  CHandleRegistration_PS();
  CHandleRegistration_PS(const CHandleRegistration_PS&) = delete;
  CHandleRegistration_PS& operator=(const CHandleRegistration_PS&) = delete;
  virtual ~CHandleRegistration_PS();

  // The registration lock for the calling thread (re-entrant, not counted; one Unlock releases it).
  // False when the registration has no lock.
  bool Lock();
  bool Unlock();
  bool IsLocked();

  // In use: a stack copy and at least one complete route.
  bool IsInUse() const;

  // Written under the map's lock; read by a thread that holds the registration lock or the map's lock.
  DWORD m_dHandle = 0;  // 0 while free
  // The handle's copy; shared only while a registration compares it with a prototype.
  std::shared_ptr<CProtocolStackBase> m_pProtocolStack;
  CInterfaceManager* m_pInterfaceManager = nullptr;  // not owned
  DWORD m_dInterfaceHandle = 0;
  CLayerManagerBase* m_pDeviceManager = nullptr;  // not owned
  DWORD m_dDeviceHandle = 0;
  std::unique_ptr<CZubCriticalSectionEx> m_pLock;
};

class CHandleRegistrationMap_PS {
 public:
  // The map of one owner key and the managers attached to it.
  using CSingleton = korvel::comm::COwnerKeySingleton<CHandleRegistrationMap_PS>;

  CHandleRegistrationMap_PS();
  CHandleRegistrationMap_PS(const CHandleRegistrationMap_PS&) = delete;
  CHandleRegistrationMap_PS& operator=(const CHandleRegistrationMap_PS&) = delete;
  virtual ~CHandleRegistrationMap_PS();

  // The key's map with the manager attached (registry and singleton made as needed).
  static CHandleRegistrationMap_PS* GetInstance(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);
  // Detaches the manager; the last user takes the map (with every registration and stack copy), the last
  // map the registry. False when the key has no map.
  static bool ReleaseInstance(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);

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
  // Deletes the handle's stack copy (under the handle's lock) and frees its position; false for an
  // unknown handle.
  bool ReleaseRegistration(DWORD handle);
  // Takes the handle's registration out of the list (the manager's close-all); its copy goes as with
  // ReleaseRegistration. False for an unknown handle.
  bool RemoveRegistration(DWORD handle);
  // A share of the registration carrying the handle; null for 0 or an unknown handle.
  std::shared_ptr<CHandleRegistration_PS> FindRegistration(DWORD handle) const;
  // The handles in use, in list order.
  std::vector<DWORD> GetHandles() const;
  std::size_t GetRegistrationCount() const;

  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }

 private:
  using Registration = std::shared_ptr<CHandleRegistration_PS>;
  template <class Matches, class Store>
  DWORD Register(CProtocolStackBase* prototype, Matches matches, Store store);
  // A free registration with its handle value, or a new one appended.
  CHandleRegistration_PS* AllocateRegistration() KORVEL_REQUIRES(m_MapLock);
  bool IsValueInUse(DWORD value, const CHandleRegistration_PS* except) const KORVEL_REQUIRES(m_MapLock);
  // Deletes the copy of `registration` under its lock and clears its fields.
  void FreeRegistration(const Registration& registration);

  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  // Serialises registrations (which ask the lower layer for names) without blocking look-ups.
  korvel::CMutex m_RegisterLock;
  mutable korvel::CRecursiveMutex m_MapLock;
  std::list<Registration> m_Registrations KORVEL_GUARDED_BY(m_MapLock);
};
