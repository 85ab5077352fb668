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
// handle).
//
// The copies are shared as well: the registration holds a reference while the handle is open, and a
// caller that works on them without the map's lock or the handle's lock (a device rescan reopening the
// open ports) holds its own reference for that time. A close lets go of the registration's reference
// only, so the copies go with the last user. Raw pointers to the copies stay valid while the caller
// holds the map's lock, the handle's lock (a close takes it) or a reference.
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "common/ThreadAnnotations.h"

class CInterfaceBase;
class CLayerManagerBase;
class CZubCriticalSectionEx;

// The private copies of one open handle, deleted together with the last reference.
class CHandleCopies_I {
 public:
  // Takes both; either may be null (a clone that could not be made).
  CHandleCopies_I(CInterfaceBase* iface, CPortBase* port) : m_pInterface(iface), m_pPort(port) {}
  CHandleCopies_I(const CHandleCopies_I&) = delete;
  CHandleCopies_I& operator=(const CHandleCopies_I&) = delete;
  ~CHandleCopies_I();

  CInterfaceBase* GetInterface() const { return m_pInterface; }
  CPortBase* GetPort() const { return m_pPort; }

 private:
  CInterfaceBase* const m_pInterface;
  CPortBase* const m_pPort;
};

using HandleCopiesRef_I = std::shared_ptr<CHandleCopies_I>;

class CHandleRegistration_I {
 public:
  CHandleRegistration_I();
  CHandleRegistration_I(const CHandleRegistration_I&) = delete;
  CHandleRegistration_I& operator=(const CHandleRegistration_I&) = delete;
  // Deletes the lock; the copies go with their last reference.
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
  bool IsFree() const { return GetInterface() == nullptr || GetPort() == nullptr; }
  CInterfaceBase* GetInterface() const { return m_pCopies != nullptr ? m_pCopies->GetInterface() : nullptr; }
  CPortBase* GetPort() const { return m_pCopies != nullptr ? m_pCopies->GetPort() : nullptr; }

  DWORD m_dHandle = 0;          // 0 while free
  HandleCopiesRef_I m_pCopies;  // null while free; used under the map's lock while in the map
  CZubCriticalSectionEx* m_pLock = nullptr;
};

class CHandleRegistrationMap_I {
 public:
  // The map of one owner key and the managers that use it.
  using CSingleton = korvel::comm::COwnerKeySingleton<CHandleRegistrationMap_I>;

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
  // Lets go of the copies of the handle's registration (they go with their last user) and frees its
  // position; false for no such handle.
  bool Release(DWORD handle);
  // True and the copies (which may be null) of the handle's registration; false when there is none. The
  // pointers are for a caller that holds the map's lock or the handle's lock while it uses them.
  bool Lookup(DWORD handle, CInterfaceBase** iface, CPortBase** port) const;
  // A reference to the copies of the handle's registration, which keeps them alive also when the handle
  // is closed meanwhile; null when there is no such handle or it has no copies.
  HandleCopiesRef_I GetCopies(DWORD handle) const;
  // A share of the registration that carries the handle; null for handle 0 or when none carries it.
  std::shared_ptr<CHandleRegistration_I> FindRegistration(DWORD handle) const;
  // First registration in use (list order) whose interface equals `iface` and whose port is `portName`.
  DWORD FindHandle(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const;
  DWORD FindInterfaceHandle(const CInterfaceBase* iface) const;
  int CountInterfaceUsers(const CInterfaceBase* iface) const;
  // Empties both lists, then appends the port copy of every handle of the interface to `ports` and a
  // reference to the handle's copies to `keep`: the ports stay valid while `keep` does. False without
  // either list.
  bool GetOpenPorts(const CInterfaceBase* iface, korvel::comm::PortList* ports,
                    std::vector<HandleCopiesRef_I>* keep) const;
  // The handles in use, in list order.
  std::vector<DWORD> GetHandles() const;
  // Removes the first registration from the map and lets go of its copies (the manager's close-all, after
  // it closed the handle), waiting for a thread that works on them under the handle's lock; the
  // registration itself and its lock go with the last thread that still holds a share of it. False when
  // the list is empty.
  bool DeleteFirstRegistration();
  // Removes every registration and lets go of its copies (when nobody works on the handles any more).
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
