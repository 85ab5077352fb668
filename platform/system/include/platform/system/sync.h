#pragma once
// Named synchronisation objects shared by the processes of one user.
// - NamedMutex and NamedSemaphore: flock() on lock files in <runtime folder>/lock, plus an in-process
//   table so that threads of one process wait for each other without polling. The tables are kept once
//   per process (platform/process), so every module of the process shares them. The kernel drops a
//   flock when its holder dies, so a holder that crashes or is killed releases what it held. A release
//   wakes the waiters of other processes through a futex word in the lock file.
// - NamedEvent: a small shared-memory flag (futex-waited). A missing event reads as not signalled.
//   Several processes creating one name at once get one object: the first creates it, the others open
//   it; an event whose creator died is replaced by the next Create, atomically.
// Waits take a time-out: 0 only tries, kInfinite waits for ever.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/system/clock.h"
#include "platform/system/error.h"
#include "platform/system/shared_memory.h"
#include "platform/system/time.h"  // kInfinite

namespace korvel::system {

namespace detail {
struct LockTable;  // process-wide state of one lock name
}

// A named mutex like the Windows one: the owning thread may lock it again and must unlock as often.
// One object may be used by several threads; several objects of the same name in one process share one
// state.
class NamedMutex {
 public:
  NamedMutex() = default;
  ~NamedMutex();  // when the calling thread still owns the mutex, releases it
  NamedMutex(const NamedMutex&) = delete;
  NamedMutex& operator=(const NamedMutex&) = delete;

  // Creates or opens the mutex. `already_existed` tells whether its lock file was there before; lock
  // files are never removed (removing a flock file races with its next user), so this says whether the
  // name has been used since the runtime folder was made, not whether someone has it open now.
  Status Open(std::string_view name, bool* already_existed = nullptr);
  bool IsOpen() const { return state_ != nullptr; }

  // Ok when the calling thread owns the mutex; TimedOut when not within `timeout`.
  Status Lock(std::chrono::milliseconds timeout = kInfinite);
  // The same, up to a deadline of `clock` (Clock::kNever: for ever), so that a test's clock decides when
  // the wait gives up. On another clock than the real one a holder in another process is looked for again
  // after every 50 milliseconds of that clock; a thread of this process that lets go is seen at once.
  Status Lock(Clock& clock, std::uint64_t deadline);
  // AccessDenied when the calling thread does not own it.
  Status Unlock();

 private:
  std::shared_ptr<detail::LockTable> state_;
};

// A named counting semaphore with a maximum count fixed at creation. It is built from `maximum` lock
// files ("slots"): taking a unit locks a free slot, releasing unlocks one of the slots this process
// holds. A unit therefore belongs to the process that took it and is released by that process (any of
// its threads) or by its death; the count starts full (initial count = maximum), which is how the
// system uses its semaphores. The maximum of the first creator wins; later openers use it.
class NamedSemaphore {
 public:
  static constexpr int kMaxSlots = 64;

  NamedSemaphore() = default;
  // Units this process still holds are released when its last object of that name goes.
  ~NamedSemaphore();
  NamedSemaphore(const NamedSemaphore&) = delete;
  NamedSemaphore& operator=(const NamedSemaphore&) = delete;

  // InvalidArgument for a maximum outside 1..kMaxSlots.
  Status Open(std::string_view name, int maximum, bool* already_existed = nullptr);
  bool IsOpen() const { return state_ != nullptr; }
  int Maximum() const;

  // Takes one unit; TimedOut when none became free within `timeout`.
  Status Acquire(std::chrono::milliseconds timeout = kInfinite);
  // Gives back one unit held by this process; AccessDenied when it holds none.
  Status Release();

 private:
  std::shared_ptr<detail::LockTable> state_;
};

// A named event. Manual-reset events stay signalled until reset; auto-reset events release exactly one
// waiter and reset themselves.
class NamedEvent {
 public:
  NamedEvent() : region_("event") {}

  // Creates the event (or opens an existing one, then `already_existed` is true and the other
  // arguments are ignored). The creating object removes the name when it is closed or destroyed.
  Status Create(std::string_view name, bool manual_reset, bool initially_signalled, bool* already_existed = nullptr);
  // Opens an existing event. NotFound when there is none (or its creator has died).
  Status Open(std::string_view name);
  void Close() { region_.Close(); }
  bool IsOpen() const { return region_.IsMapped(); }

  Status Set();
  Status Reset();
  // Ok when signalled (an auto-reset event is then reset by this wait), TimedOut otherwise.
  Status Wait(std::chrono::milliseconds timeout = kInfinite);

  // Whether the event of that name exists and is signalled, without waiting and without consuming an
  // auto-reset signal. A missing event is not signalled.
  static bool IsSignalled(std::string_view name);

 private:
  struct Shared;
  Shared* Flag() const { return static_cast<Shared*>(region_.Data()); }
  static bool Complete(const FileMapping& region);
  static bool Usable(const FileMapping& region);
  FileMapping region_;  // the creating object removes the name when the region closes
};

}  // namespace korvel::system
