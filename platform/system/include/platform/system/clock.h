#pragma once
// The time that waits, time-outs and settle delays measure. Code that waits takes a Clock (the real one
// unless told otherwise) instead of reading the tick count and sleeping on its own, so that a test can put
// in a ManualClock and run a five-second time-out in milliseconds.
//
// A clock counts milliseconds on a monotonic 64-bit count from an arbitrary start; Tick() is the 32-bit
// form for code whose arithmetic relies on the wrap of the Windows tick count (elapsed time by unsigned
// subtraction, TickDiff). Deadlines are points on that count; kNever is a deadline that never comes.
//
// Three kinds of wait, each ending at a deadline of the clock:
// - SleepUntil / Sleep: nothing ends them early.
// - WaitUntil: a condition, checked under the caller's lock whenever its condition variable is notified.
// - PollUntil: a file descriptor becoming ready (bytes to read, room to write, a peer hanging up).
#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>

#include "platform/text/wintypes.h"

namespace korvel::system {

class Clock {
 public:
  // A deadline that never comes.
  static constexpr std::uint64_t kNever = UINT64_MAX;

  virtual ~Clock() = default;

  // Milliseconds since the clock's start; never goes back.
  virtual std::uint64_t Now() = 0;
  // The low 32 bits of Now(), as the Windows tick count: wraps after about 49.7 days.
  DWORD Tick() { return static_cast<DWORD>(Now()); }
  // The deadline `milliseconds` from now; kNever for the Windows INFINITE (0xFFFFFFFF) and on overflow.
  virtual std::uint64_t DeadlineAfter(std::uint64_t milliseconds);

  // Returns once `deadline` has come (at once when it has passed; never for kNever).
  virtual void SleepUntil(std::uint64_t deadline) = 0;
  // SleepUntil(DeadlineAfter(milliseconds)): 0 returns at once, INFINITE never.
  void Sleep(DWORD milliseconds) { SleepUntil(DeadlineAfter(milliseconds)); }

  // With `lock` (of `signal`'s mutex) held on entry and on return: waits until `ready` holds, looking
  // again whenever `signal` is notified, or until `deadline`. Returns the last result of `ready`, which is
  // looked at once more when the deadline has come.
  virtual bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                         const std::function<bool()>& ready) = 0;
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, DWORD milliseconds,
               const std::function<bool()>& ready) {
    return WaitUntil(lock, signal, DeadlineAfter(milliseconds), ready);
  }

  // Waits until `fd` is ready for `events` (poll's POLLIN, POLLOUT) or until `deadline`. Returns the
  // descriptor's poll result (POLLHUP, POLLERR and POLLNVAL come without being asked for), 0 when the
  // deadline came first, -1 when poll fails (errno tells why; an interrupted poll is resumed).
  virtual int PollUntil(int fd, short events, std::uint64_t deadline) = 0;

  // The clock of the system: CLOCK_MONOTONIC in milliseconds, the same count as GetTickCount64.
  static Clock& Real();
  // The clock of the process, the one objects of every module take by default: the one a test set with
  // korvel::process::SetProcessClock, else Real(). Shipped code never sets it.
  static Clock& Process();
};

// A clock that stands still until the test moves it. Its waits block until Advance or AdvanceTo has
// carried the time to their deadline (PollUntil also ends when its descriptor becomes ready, WaitUntil
// when its condition holds), so a test decides when a time-out has run out. A test awaits a thread's
// wait with AwaitWaiters before it moves the time, never by sleeping.
//
// In stepping mode the clock moves by itself: every Now() first adds the look step, and every wait with a
// deadline that would block moves the time to its deadline and returns at once (a WaitUntil after one
// look at its condition, a PollUntil after one look at its descriptor), as a loop that polls a device
// would see it with the device never answering in time. A wait without a deadline blocks in either mode.
//
// Advance and AdvanceTo take the lock of each blocked condition wait to notify it: they must not be
// called with such a lock held.
class ManualClock : public Clock {
 public:
  // Stepping mode from the start, with the look step given.
  struct Stepping {
    std::uint64_t lookStep = 0;
  };
  explicit ManualClock(std::uint64_t start = 0) : now_(start) {}
  ManualClock(std::uint64_t start, Stepping stepping) : now_(start), stepping_(true), lookStep_(stepping.lookStep) {}
  ~ManualClock() override = default;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  std::uint64_t Now() override;
  // From the time as it stands: working out a deadline is no look at the clock.
  std::uint64_t DeadlineAfter(std::uint64_t milliseconds) override;
  void SleepUntil(std::uint64_t deadline) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                 const std::function<bool()>& ready) override;
  int PollUntil(int fd, short events, std::uint64_t deadline) override;

  // Moves the time on by `milliseconds` (to `time`; nothing when it is not later) and wakes the waits.
  void Advance(std::uint64_t milliseconds);
  void AdvanceTo(std::uint64_t time);
  // Stepping mode on (every look adds `lookStep`, waits pass their deadline at once) or off.
  void SetStepping(bool stepping, std::uint64_t lookStep = 0);

  // The time as it stands, without the look step of stepping mode (what a test reads to see how much time
  // the code under test let pass).
  std::uint64_t Current() const;
  // The number of threads blocked in a wait of this clock whose deadline lies ahead (a wait whose deadline
  // has come is about to return).
  std::size_t Waiters() const;
  // Returns true once at least `count` threads are blocked in a wait of this clock; false when that has
  // not happened within `limit` of real time (a test's guard against a wait that never comes).
  bool AwaitWaiters(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // The earliest deadline among the blocked waits; kNever when none waits.
  std::uint64_t NextDeadline() const;

  // Until `finished` holds: each time at least `participants` threads are blocked on this clock, moves
  // the time to the earliest of their deadlines that lies ahead, as if nothing else could happen
  // meanwhile. The thread whose work makes `finished` hold calls Release afterwards. Every thread that
  // could still act must be one of the participants (a test peer that waits on the same clock for its
  // answer's delay), else a wait for bytes that are still on their way would be cut short.
  void AdvanceUntil(const std::function<bool()>& finished, std::size_t participants = 1);
  void Release();

 private:
  // One blocked wait. It lives on the waiting thread's stack; `pins` counts the Advance calls that still
  // hold it to notify its condition variable, and the wait does not return before they have let go.
  struct Waiter {
    std::uint64_t deadline = kNever;
    std::mutex* userMutex = nullptr;
    std::condition_variable* userSignal = nullptr;
    int wakeFd = -1;
    int pins = 0;
  };
  void Register(Waiter& waiter);
  void Unregister(Waiter& waiter);
  std::size_t BlockedLocked() const;
  void MoveTo(std::uint64_t time);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::uint64_t now_;
  bool stepping_ = false;
  std::uint64_t lookStep_ = 0;
  std::list<Waiter*> waiters_;
};

}  // namespace korvel::system
