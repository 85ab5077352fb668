#pragma once
// The handles of the interface layer. A handle names one open interface with one open port: its
// registration holds private copies of both (made by Clone) and a lock that serialises the work on the
// handle. A registration at list position p carries the handle 0x10001 + p while it is in use, so a
// released handle is handed out again with the same value (and no value twice after removals: the map
// is the layer's CHandleMap).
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
#include <memory>
#include <vector>

#include "comm/framework/core/HandleMap.h"
#include "comm/framework/core/OwnerKeyRegistry.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CInterfaceBase;

// The private copies of one open handle, deleted together with the last reference.
class CHandleCopies_I {
 public:
  // Takes both; either may be null (a clone that could not be made).
  CHandleCopies_I(std::unique_ptr<CInterfaceBase> iface, std::unique_ptr<CPortBase> port);
  CHandleCopies_I(const CHandleCopies_I&) = delete;
  CHandleCopies_I& operator=(const CHandleCopies_I&) = delete;

  CInterfaceBase* GetInterface() const { return m_pInterface.get(); }
  CPortBase* GetPort() const { return m_pPort.get(); }

 private:
  // The interface copy goes first, then the port copy.
  const std::unique_ptr<CPortBase> m_pPort;
  const std::unique_ptr<CInterfaceBase> m_pInterface;
};

using HandleCopiesRef_I = std::shared_ptr<CHandleCopies_I>;

class CHandleRegistration_I : public korvel::comm::CHandleRegistration {
 public:
  // True when both copies exist, the interface copy equals `iface` and the port copy's name is `portName`
  // exactly.
  bool Matches(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const;
  // Free: either copy missing.
  bool IsFree() const { return GetInterface() == nullptr || GetPort() == nullptr; }
  CInterfaceBase* GetInterface() const { return m_pCopies != nullptr ? m_pCopies->GetInterface() : nullptr; }
  CPortBase* GetPort() const { return m_pCopies != nullptr ? m_pCopies->GetPort() : nullptr; }
  // The map's reference to the copies, handed over when the handle goes.
  HandleCopiesRef_I TakeEntry() { return std::move(m_pCopies); }

  HandleCopiesRef_I m_pCopies;  // null while free; used under the map's lock while in the map
};

class CHandleRegistrationMap_I : public korvel::comm::CHandleMap<CHandleRegistration_I>,
                                 public korvel::comm::COwnerKeyShared<CHandleRegistrationMap_I> {
 public:
  CHandleRegistrationMap_I();

  // The handle of the registration that holds an equal interface and a port of the port's name, or a
  // new handle with clones of both. A clone that cannot be made leaves the position without copies
  // until the handle is released (a later lookup of the handle finds none). 0 without port or interface.
  DWORD Register(CPortBase* port, CInterfaceBase* iface);
  // True and the copies (which may be null) of the handle's registration; false when there is none. The
  // pointers are for a caller that holds the map's lock or the handle's lock while it uses them.
  bool Lookup(DWORD handle, CInterfaceBase** iface, CPortBase** port) const;
  // A reference to the copies of the handle's registration, which keeps them alive also when the handle
  // is closed meanwhile; null when there is no such handle or it has no copies.
  HandleCopiesRef_I GetCopies(DWORD handle) const;
  // First registration in use (list order) whose interface equals `iface` and whose port is `portName`.
  DWORD FindHandle(const CInterfaceBase* iface, const CStdStr<WCHAR>& portName) const;
  DWORD FindInterfaceHandle(const CInterfaceBase* iface) const;
  int CountInterfaceUsers(const CInterfaceBase* iface) const;
  // Empties both lists, then appends the port copy of every handle of the interface to `ports` and a
  // reference to the handle's copies to `keep`: the ports stay valid while `keep` does. False without
  // either list.
  bool GetOpenPorts(const CInterfaceBase* iface, korvel::comm::PortList* ports,
                    std::vector<HandleCopiesRef_I>* keep) const;

 private:
  static bool Equal(const CInterfaceBase* copy, const CInterfaceBase* iface);
};
