#pragma once
// The handles of the interface layer. A handle names one open interface with one open port: its
// registration holds private copies of both (made by Clone) and a lock that serialises the work on the
// handle. A registration at list position p carries the handle 0x10001 + p while it is in use; positions
// are never reordered, so a released handle is handed out again with the same value.
//
// One map exists per owner key and is shared by every interface manager attached with that key. The map
// and the owner-key registry lock themselves, so managers of one owner key may work from several threads.
// A registration is shared: whoever found it keeps it alive, with its lock, also when the handle is
// closed and the registration deleted from the map meanwhile (a thread that waits for the lock of a
// handle that is being closed finds, once it has the lock, that the map no longer holds it for the
// handle). The copies of an interface and port stay valid until the handle is released.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/framework/ErrorInfo.h"
#include "comm/interfaces/InterfaceTypes.h"
#include "common/ThreadAnnotations.h"

class CInterfaceBase;
class CLayerManagerBase;
class CZubCriticalSectionEx;

class CHandleRegistration_I {
 public:
  CHandleRegistration_I();
  CHandleRegistration_I(const CHandleRegistration_I&) = delete;
  CHandleRegistration_I& operator=(const CHandleRegistration_I&) = delete;
  // Deletes the lock only; the copies are deleted by the map before (when the last holder lets go).
  virtual ~CHandleRegistration_I();

  // True once the calling thread holds the registration's lock (re-entrant, no time-out); false when the
  // registration has no lock.
  bool Lock();
  // True when the calling thread held the lock and released it (one Unlock releases it).
  bool Unlock();
  // True when both copies exist, the interface copy equals `iface` and the port copy's name is `portName`
  // exactly.
  bool Matches(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const;
  // Free: either copy missing.
  bool IsFree() const { return m_pInterface == nullptr || m_pPort == nullptr; }

  DWORD m_dHandle = 0;                     // 0 while free
  CInterfaceBase* m_pInterface = nullptr;  // owned copy
  CPortBase* m_pPort = nullptr;            // owned copy
  CZubCriticalSectionEx* m_pLock = nullptr;
};

class CHandleRegistrationMap_I {
 public:
  // The map of one owner key and the managers that use it.
  class CSingleton {
   public:
    CSingleton();
    CSingleton(const CSingleton&) = delete;
    CSingleton& operator=(const CSingleton&) = delete;
    virtual ~CSingleton();

    // Adds the manager to the users unless it is there already; true when added.
    bool Attach(CLayerManagerBase* manager);
    // Removes every entry of the manager; true when it was a user.
    bool Detach(CLayerManagerBase* manager);
    std::size_t GetUserCount() const { return m_Users.size(); }
    CHandleRegistrationMap_I* GetMap() const { return m_pMap; }

   private:
    CHandleRegistrationMap_I* m_pMap;
    std::list<CLayerManagerBase*> m_Users;
  };

  CHandleRegistrationMap_I();
  CHandleRegistrationMap_I(const CHandleRegistrationMap_I&) = delete;
  CHandleRegistrationMap_I& operator=(const CHandleRegistrationMap_I&) = delete;
  // Deletes the copies of every registration without closing them: whoever holds open handles closes
  // them before the last manager of the owner key goes.
  virtual ~CHandleRegistrationMap_I();

  // The handle of the registration that holds an equal interface and a port of the port's name, or a
  // new handle with clones of both. A clone that cannot be made leaves the position free (a later lookup
  // of the handle fails). 0 without port or interface.
  DWORD Register(CPortBase* port, CInterfaceBase* iface);
  // The first free registration (given the handle of its position), or a new one appended. The map owns
  // it; the pointer is valid while the registration is in the map.
  CHandleRegistration_I* AllocateRegistration();
  // Deletes the copies of the handle's registration and frees its position; false for no such handle.
  bool Release(DWORD handle);
  // True and the copies (which may be null) of the handle's registration; false when there is none.
  bool Lookup(DWORD handle, CInterfaceBase** iface, CPortBase** port) const;
  // A share of the registration that carries the handle; null for handle 0 or when none carries it.
  std::shared_ptr<CHandleRegistration_I> FindRegistration(DWORD handle) const;
  // First registration in use (list order) whose interface equals `iface` and whose port is `portName`.
  DWORD FindHandle(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const;
  DWORD FindInterfaceHandle(const CInterfaceBase* iface) const;
  int CountInterfaceUsers(const CInterfaceBase* iface) const;
  // Empties the list, then appends the port copy of every handle of the interface; false without list.
  bool GetOpenPorts(const CInterfaceBase* iface, korvel::comm::PortList* ports) const;
  // The handles in use, in list order.
  std::vector<DWORD> GetHandles() const;
  // Removes the first registration from the map and deletes its copies (the manager's close-all, after it
  // closed the handle), waiting for a thread that works on them; the registration itself and its lock go
  // with the last thread that still holds a share of it. False when the list is empty.
  bool DeleteFirstRegistration();
  // Removes every registration and deletes its copies (when nobody works on the handles any more).
  void DeleteAll();
  std::size_t GetRegistrationCount() const;

  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling; }
  // The map's own lock, for a manager that needs several map operations to appear as one.
  korvel::CRecursiveMutex& GetMapLock() const KORVEL_RETURN_CAPABILITY(m_MapLock) { return m_MapLock; }

 private:
  static bool Equal(const CInterfaceBase* copy, const CInterfaceBase* iface);

  CErrorHandling* m_pErrorHandling = nullptr;
  mutable korvel::CRecursiveMutex m_MapLock;
  std::list<std::shared_ptr<CHandleRegistration_I>> m_Registrations KORVEL_GUARDED_BY(m_MapLock);
};

// Creates the owner-key registry and the key's singleton as needed, adds the manager to its users and
// returns the key's map.
CHandleRegistrationMap_I* AttachInterfaceHandleMap(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);
// Removes the manager from the key's users (true when it was one); the last user takes the singleton
// and its map with it, the last singleton the registry.
bool DetachInterfaceHandleMap(korvel::comm::OwnerKey ownerKey, CLayerManagerBase* manager);
