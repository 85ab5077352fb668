#pragma once
// The handle map of a layer that hands out handles (interfaces, protocol stacks, devices, virtual
// devices), and the hold on one handle that every call through a handle takes.
//
// A handle names one registration: what the layer opened for it (its entry: copies, routes, the manager
// below) and a lock that serialises the work on the handle. Handles count from the map's first value: a
// registration at list position p carries first + p, and a freed position is handed out again with its
// value. Once registrations were removed from the list, the value of a position may already be carried
// further on; the position then gets the lowest value from the first on that no registration carries, so
// no two registrations ever carry the same value.
//
// The map locks itself; look-ups hold its lock briefly and never while a call runs. A registration is
// shared: whoever found it keeps it alive, with its lock, also when the handle is closed and the
// registration freed or removed meanwhile. An entry is freed only under its handle's lock (the handle
// lock comes before the map's lock), and is destroyed outside the map's lock, since it may own layer
// objects that call back into a map.
//
// A layer's registration derives from CHandleRegistration and adds its entry's fields and
// `TakeEntry()`, which clears them and hands over what the entry owns (called under the map's lock).
#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "common/ThreadAnnotations.h"
#include "common/ZubCriticalSectionEx.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

// What every registration holds besides its layer's entry.
class CHandleRegistration {
 public:
  CHandleRegistration() : m_pLock(std::make_unique<CZubCriticalSectionEx>()) {}
  CHandleRegistration(const CHandleRegistration&) = delete;
  CHandleRegistration& operator=(const CHandleRegistration&) = delete;
  virtual ~CHandleRegistration() = default;

  // The handle's lock for the calling thread: re-entrant and not counted (one Unlock gives it back), so a
  // command sequence may keep it across calls. Lock is true once the thread holds it, Unlock true when
  // the thread held it and gave it back; both false when the registration has no lock.
  bool Lock() { return m_pLock != nullptr && m_pLock->Lock(); }
  bool Unlock() { return m_pLock != nullptr && m_pLock->Unlock(); }
  bool IsLocked() { return m_pLock != nullptr && m_pLock->IsLockedByCurrentThread(); }
  // The abort state of the handle, kept with its lock.
  void SetAbortFlag(bool active) {
    if (m_pLock != nullptr) m_pLock->m_bMode = active ? 1 : 0;
  }
  bool GetAbortFlag() const { return m_pLock != nullptr && m_pLock->m_bMode != 0; }

  // Written under the map's lock; read under the map's lock or the handle's lock. 0 while free.
  DWORD m_dHandle = 0;
  std::unique_ptr<CZubCriticalSectionEx> m_pLock;
};

template <class Registration>
class CHandleMap {
 public:
  using Share = std::shared_ptr<Registration>;
  // What the entry of a registration owns, handed over when the handle goes.
  using Entry = decltype(std::declval<Registration&>().TakeEntry());

  // Handles count from `firstHandle`; the map's errors carry the producer `producer` of `layerCode`.
  CHandleMap(DWORD firstHandle, std::uint32_t layerCode, const WCHAR* producer)
      : m_dFirstHandle(firstHandle), m_pErrorHandling(std::make_unique<CErrorHandling>()) {
    CErrorProducer identity;
    identity.Init(static_cast<std::int32_t>(layerCode), producer);
    m_pErrorHandling->SetProducer(&identity);
  }
  CHandleMap(const CHandleMap&) = delete;
  CHandleMap& operator=(const CHandleMap&) = delete;
  // Every registration goes, with its entry, without a close: whoever holds open handles closes them
  // before the map goes.
  virtual ~CHandleMap() {
    std::list<Share> registrations;
    {
      CLockGuard guard(m_MapLock);
      registrations.swap(m_Registrations);
    }
  }

  // A share of the registration that carries the handle; null for 0 or an unknown handle.
  Share Find(DWORD handle) const {
    if (handle == 0) return nullptr;
    CLockGuard guard(m_MapLock);
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle == handle) return registration;
    }
    return nullptr;
  }
  // Frees the handle's position, its entry going under the handle's lock (a call that runs on the
  // handle ends first); false for an unknown handle. A thread that holds the handle goes on at once.
  bool Release(DWORD handle) { return Free(handle, false); }
  // The same, and the registration leaves the list (the close-all operations).
  bool Remove(DWORD handle) { return Free(handle, true); }
  // Frees a handle registered by a caller that has held the map's lock since: no call can have reached
  // the handle, so its lock is not awaited (a thread that found the registration under an earlier
  // handle and still holds its lock would wait for the map's lock). False for an unknown handle.
  bool Withdraw(DWORD handle) KORVEL_REQUIRES(m_MapLock) {
    Entry entry{};
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle != handle || handle == 0) continue;
      entry = Vacate(*registration);
      return true;
    }
    return false;
  }
  // Takes the first registration out of the list, when `onlyWhenFree` only a free one, and lets its entry
  // go under its lock; false when the list is empty (or its first registration is in use).
  bool RemoveFirst(bool onlyWhenFree) {
    Share first;
    {
      CLockGuard guard(m_MapLock);
      if (m_Registrations.empty() || (onlyWhenFree && m_Registrations.front()->m_dHandle != 0)) return false;
      first = std::move(m_Registrations.front());
      m_Registrations.pop_front();
    }
    // Out of the list, so no thread finds it any more; one that found it before may still work on its
    // entry under its lock, so the entry goes under that lock.
    const bool held = first->IsLocked();
    if (!held) first->Lock();
    Entry entry{};
    {
      CLockGuard guard(m_MapLock);
      entry = Vacate(*first);
    }
    entry = Entry{};
    if (!held) first->Unlock();
    return true;
  }
  // Takes the free registrations out of the list: once none is in use, handles count from the first
  // value again.
  void RemoveFree() {
    CLockGuard guard(m_MapLock);
    m_Registrations.remove_if([](const Share& registration) { return registration->m_dHandle == 0; });
  }

  // The handles in use, in list order.
  std::vector<DWORD> GetHandles() const {
    CLockGuard guard(m_MapLock);
    std::vector<DWORD> handles;
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle != 0) handles.push_back(registration->m_dHandle);
    }
    return handles;
  }
  // The first registration's handle (0 when it is free); false when the list is empty.
  bool GetFirstHandle(DWORD* handle) const {
    CLockGuard guard(m_MapLock);
    if (m_Registrations.empty()) return false;
    if (handle != nullptr) *handle = m_Registrations.front()->m_dHandle;
    return true;
  }
  // A snapshot of the registrations in list order, free ones too.
  std::vector<Share> GetRegistrations() const {
    CLockGuard guard(m_MapLock);
    return {m_Registrations.begin(), m_Registrations.end()};
  }
  std::size_t GetRegistrationCount() const {
    CLockGuard guard(m_MapLock);
    return m_Registrations.size();
  }

  // Questions over the registrations in use, each asked under the map's lock in list order: `test` (and
  // `visit`) takes a const Registration& and must neither block nor take another lock.
  // The handle of the first registration that `test` accepts; 0 for none.
  template <class Test>
  DWORD FindHandleIf(Test test) const {
    CLockGuard guard(m_MapLock);
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle != 0 && test(std::as_const(*registration))) return registration->m_dHandle;
    }
    return 0;
  }
  template <class Test>
  std::size_t CountIf(Test test) const {
    CLockGuard guard(m_MapLock);
    return static_cast<std::size_t>(std::count_if(m_Registrations.begin(), m_Registrations.end(), [&](const Share& r) {
      return r->m_dHandle != 0 && test(std::as_const(*r));
    }));
  }
  template <class Test>
  bool AnyOf(Test test) const {
    return CountIf(test) != 0;
  }
  template <class Visit>
  void ForEach(Visit visit) const {
    CLockGuard guard(m_MapLock);
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle != 0) visit(std::as_const(*registration));
    }
  }

  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  // The map's own lock, for a caller that needs several map operations to appear as one.
  CRecursiveMutex& GetMapLock() const KORVEL_RETURN_CAPABILITY(m_MapLock) { return m_MapLock; }

 protected:
  // A new handle whose registration `fill` (taking a Registration&) gives its entry under the map's lock.
  template <class Fill>
  DWORD RegisterWith(Fill fill) {
    CLockGuard guard(m_MapLock);
    Registration& registration = Allocate();
    fill(registration);
    return registration.m_dHandle;
  }
  // `read` (taking a const Registration&) under the map's lock on the registration of the handle; false
  // for 0 or an unknown handle.
  template <class Read>
  bool ReadEntry(DWORD handle, Read read) const {
    CLockGuard guard(m_MapLock);
    const Share registration = Find(handle);
    if (registration == nullptr) return false;
    read(std::as_const(*registration));
    return true;
  }
  // The first free registration, or a new one appended, with the value of its position (or the lowest
  // free value, see above). The caller fills its entry before it lets the map's lock go.
  Registration& Allocate() KORVEL_REQUIRES(m_MapLock) {
    Registration* chosen = nullptr;
    DWORD value = m_dFirstHandle;
    for (const Share& registration : m_Registrations) {
      if (registration->m_dHandle == 0) {
        chosen = registration.get();
        break;
      }
      ++value;
    }
    if (chosen == nullptr) {
      m_Registrations.push_back(std::make_shared<Registration>());
      chosen = m_Registrations.back().get();
    }
    if (IsValueTaken(value, chosen)) {
      value = m_dFirstHandle;
      while (IsValueTaken(value, chosen)) ++value;
    }
    chosen->m_dHandle = value;
    return *chosen;
  }

  mutable CRecursiveMutex m_MapLock;
  std::list<Share> m_Registrations KORVEL_GUARDED_BY(m_MapLock);

 private:
  bool IsValueTaken(DWORD value, const Registration* except) const KORVEL_REQUIRES(m_MapLock) {
    return std::any_of(m_Registrations.begin(), m_Registrations.end(), [&](const Share& registration) {
      return registration.get() != except && registration->m_dHandle == value;
    });
  }
  static Entry Vacate(Registration& registration) {
    registration.m_dHandle = 0;
    return registration.TakeEntry();
  }
  bool Free(DWORD handle, bool remove) {
    const Share registration = Find(handle);
    if (registration == nullptr) return false;
    const bool held = registration->IsLocked();
    if (!held) registration->Lock();
    Entry entry{};
    bool freed = false;
    {
      CLockGuard guard(m_MapLock);
      // A close on another thread may have come first while this one waited for the lock.
      if (registration->m_dHandle == handle) {
        if (remove) m_Registrations.remove(registration);
        entry = Vacate(*registration);
        freed = true;
      }
    }
    entry = Entry{};
    if (!held) registration->Unlock();
    return freed;
  }

  const DWORD m_dFirstHandle;
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
};

// How a call takes the lock of a handle.
enum class HandleTake {
  // Takes the lock (at once when the thread holds it) and gives it back at the end of the call.
  Always,
  // A thread that holds the lock already (a command sequence kept it) goes on and leaves it held;
  // another takes it as with Always.
  UnlessHeld,
};

// One call's hold on a handle: the handle's registration found, its lock taken for the calling thread,
// and the registration checked to carry the handle still once the lock is had (a close on another thread
// may have come first). While the hold is held, the registration's entry stays as it is. At the end of
// the scope the lock goes back as HandleTake and KeepIf say.
template <class Registration>
class CHandleHold {
 public:
  enum class Outcome {
    Held,
    Unknown,     // no registration carries the handle
    LockFailed,  // the registration has no lock
    Closed,      // the handle was closed while the call waited for its lock
  };

  CHandleHold(const CHandleMap<Registration>& map, DWORD handle, HandleTake take) {
    m_pRegistration = map.Find(handle);
    if (m_pRegistration == nullptr) return;
    if (take == HandleTake::Always || !m_pRegistration->IsLocked()) {
      if (!m_pRegistration->Lock()) {
        m_Outcome = Outcome::LockFailed;
        return;
      }
      m_bGiveBack = true;
    }
    bool carries = false;
    {
      CLockGuard guard(map.GetMapLock());
      carries = m_pRegistration->m_dHandle == handle;
    }
    if (!carries) {
      if (m_bGiveBack) m_pRegistration->Unlock();
      m_bGiveBack = false;
      m_Outcome = Outcome::Closed;
      return;
    }
    m_Outcome = Outcome::Held;
  }
  CHandleHold(const CHandleHold&) = delete;
  CHandleHold& operator=(const CHandleHold&) = delete;
  ~CHandleHold() {
    if (m_Outcome == Outcome::Held && m_bGiveBack) m_pRegistration->Unlock();
  }

  bool Held() const { return m_Outcome == Outcome::Held; }
  Outcome GetOutcome() const { return m_Outcome; }
  // Whether a registration carried the handle when the call began.
  bool Found() const { return m_pRegistration != nullptr; }
  // The registration; only while Found().
  Registration& operator*() const { return *m_pRegistration; }
  Registration* operator->() const { return m_pRegistration.get(); }
  // After a command ran on the handle: the lock stays with the thread when `keep` (the command kept its
  // gateway for the rest of its sequence) and goes back otherwise, also when the thread held it before.
  void KeepIf(bool keep) { m_bGiveBack = !keep; }

 private:
  std::shared_ptr<Registration> m_pRegistration;
  Outcome m_Outcome = Outcome::Unknown;
  bool m_bGiveBack = false;
};

}  // namespace korvel::comm
