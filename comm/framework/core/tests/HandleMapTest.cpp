// The handle map of every layer: what a hold on a handle leaves held, entries that go under their
// handle's lock and outside the map's lock, and a registration withdrawn while a thread still holds the
// lock it had under an earlier handle.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "comm/framework/core/HandleMap.h"

namespace {

using namespace korvel::comm;

// What a handle of the test map owns (its entry). Its destructor notes whether another thread could have taken the
// map's lock at that moment.
struct Owned {
  explicit Owned(korvel::CRecursiveMutex& lock) : mapLock(lock) { ++alive; }
  ~Owned();
  korvel::CRecursiveMutex& mapLock;
  static inline std::atomic<int> alive{0};
  static inline std::atomic<int> destroyedUnderMapLock{0};
};

class TestRegistration : public CHandleRegistration {
 public:
  std::shared_ptr<Owned> TakeEntry() { return std::move(m_pEntry); }
  std::shared_ptr<Owned> m_pEntry;
};

class TestMap : public CHandleMap<TestRegistration> {
 public:
  TestMap() : CHandleMap(0x50001, 0, u"TestMap") {}
  DWORD Register() {
    korvel::CLockGuard guard(m_MapLock);
    TestRegistration& registration = Allocate();
    registration.m_pEntry = std::make_shared<Owned>(m_MapLock);
    return registration.m_dHandle;
  }
};

Owned::~Owned() {
  --alive;
  bool free = false;
  std::thread probe([&] {
    if (mapLock.try_lock()) {
      free = true;
      mapLock.unlock();
    }
  });
  probe.join();
  if (!free) ++destroyedUnderMapLock;
}

using Hold = CHandleHold<TestRegistration>;

// One-shot signal between two threads.
class Signal {
 public:
  void Raise() {
    {
      std::lock_guard<std::mutex> guard(m_Mutex);
      m_bRaised = true;
    }
    m_Changed.notify_all();
  }
  void Await() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_bRaised; });
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_bRaised = false;
};

}  // namespace

// A command sequence keeps a handle's lock across calls: a call that goes on under a held lock leaves it
// held, any other call gives back what it holds at its end, and a command that keeps its gateway keeps
// the handle too.
TEST(HandleHold, LeavesTheLockAsTheCallSays) {
  enum class Keep { Unsaid, Yes, No };
  const struct {
    HandleTake take;
    bool heldBefore;
    Keep keep;
    bool heldAfter;
  } kCases[] = {
      {HandleTake::Always, false, Keep::Unsaid, false},     {HandleTake::Always, true, Keep::Unsaid, false},
      {HandleTake::UnlessHeld, false, Keep::Unsaid, false}, {HandleTake::UnlessHeld, true, Keep::Unsaid, true},
      {HandleTake::UnlessHeld, true, Keep::No, false},      {HandleTake::UnlessHeld, false, Keep::Yes, true},
      {HandleTake::Always, true, Keep::Yes, true},
  };
  TestMap map;
  const DWORD handle = map.Register();
  const auto registration = map.Find(handle);
  ASSERT_NE(registration, nullptr);
  int index = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(index++);
    if (c.heldBefore) {
      ASSERT_TRUE(registration->Lock());
    }
    {
      Hold hold(map, handle, c.take);
      ASSERT_TRUE(hold.Held());
      EXPECT_TRUE(registration->IsLocked());
      if (c.keep != Keep::Unsaid) hold.KeepIf(c.keep == Keep::Yes);
    }
    EXPECT_EQ(registration->IsLocked(), c.heldAfter);
    registration->Unlock();
  }
  Hold unknown(map, handle + 1, HandleTake::Always);
  EXPECT_EQ(unknown.GetOutcome(), Hold::Outcome::Unknown);
  EXPECT_FALSE(unknown.Found());
}

// A release waits for the call that holds the handle, and the entry goes outside the map's lock (it may
// own layer objects that use a map of their own).
TEST(GenericHandleMap, AReleaseWaitsForTheCallAndFreesTheEntryOutsideTheMapLock) {
  TestMap map;
  const int before = Owned::alive;
  const int underLock = Owned::destroyedUnderMapLock;
  const DWORD handle = map.Register();
  std::atomic<bool> released{false};
  std::thread closer;
  {
    Hold hold(map, handle, HandleTake::Always);
    ASSERT_TRUE(hold.Held());
    closer = std::thread([&] { released = map.Release(handle); });
    // Whatever the closer has done by now, it cannot have freed the entry under this call.
    EXPECT_NE(hold->m_pEntry, nullptr);
    EXPECT_EQ(Owned::alive, before + 1);
  }
  closer.join();
  EXPECT_TRUE(released);
  EXPECT_EQ(Owned::alive, before);
  EXPECT_EQ(Owned::destroyedUnderMapLock, underLock);
  EXPECT_FALSE(map.Release(handle));
  EXPECT_EQ(map.Register(), handle) << "the freed position comes back with its value";
}

// A thread found a registration, the handle was closed, and the thread got the lock of the now free
// registration (it is about to find that its handle is gone). An open that registers under the map's
// lock, takes that registration again and fails withdraws it at once: waiting for its lock would wait
// for a thread that waits for the map's lock.
TEST(GenericHandleMap, AWithdrawnRegistrationDoesNotAwaitALockHeldFromAnEarlierHandle) {
  TestMap map;
  const DWORD first = map.Register();
  const auto stale = map.Find(first);
  ASSERT_TRUE(map.Release(first));
  Signal locked;
  Signal done;
  std::thread straggler([&] {
    stale->Lock();
    locked.Raise();
    done.Await();
    stale->Unlock();
  });
  locked.Await();
  {
    korvel::CLockGuard guard(map.GetMapLock());
    const DWORD again = map.Register();
    ASSERT_EQ(map.Find(again), stale) << "the free registration is taken again";
    EXPECT_TRUE(map.Withdraw(again));
    EXPECT_FALSE(map.Withdraw(again));
  }
  EXPECT_TRUE(map.GetHandles().empty());
  done.Raise();
  straggler.join();
}
