/*
 * Provides a clock on monotonic system time and one whose time is moved by hand, both offering a
 * sleep, a condition wait and a descriptor poll up to a deadline in milliseconds. A blocking wait
 * on the manual clock puts a record on a list guarded by mutex_, and moving the time wakes it
 * through changed_, its eventfd or the caller's own condition variable. The caller's lock comes
 * before mutex_ in the locking order, so an advance lets go of mutex_ before it takes the lock of
 * a condition wait. In stepping mode a wait with a finite deadline moves the time itself instead
 * of blocking.
 */
#include "platform/system/clock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

#include "platform/process/per_process.h"
#include "platform/system/time.h"

namespace korvel::system {

namespace {

constexpr DWORD kInfiniteMs = 0xFFFFFFFFu;

// One poll of `fd` that does not wait: its result, 0 when nothing is ready.
int LookAt(int fd, short events) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, 0);
    if (ready >= 0) return ready > 0 ? p.revents : 0;
    if (errno != EINTR) return -1;
  }
}

class RealClock final : public Clock {
 public:
  std::uint64_t Now() override { return static_cast<std::uint64_t>(MonotonicNanoseconds() / 1000000); }

  void SleepUntil(std::uint64_t deadline) override {
    for (;;) {
      const std::uint64_t now = Now();
      if (now >= deadline) return;
      // An endless sleep is made of day-long pieces, since the loop looks at the time again after
      // each one.
      const std::uint64_t left = deadline == kNever ? 24ull * 3600 * 1000 : deadline - now;
      std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }
  }

  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                 const std::function<bool()>& ready) override {
    for (;;) {
      // Evaluated with the caller's lock held and again after every wake-up, so a spurious one
      // does no harm.
      if (ready()) return true;
      const std::uint64_t now = Now();
      if (now >= deadline) return ready();
      if (deadline == kNever) {
        signal.wait(lock);
      } else {
        // Rounded up by a millisecond, so the wait does not end just before its deadline.
        signal.wait_for(lock, std::chrono::milliseconds(deadline - now + 1));
      }
    }
  }

  int PollUntil(int fd, short events, std::uint64_t deadline) override {
    for (;;) {
      const std::uint64_t now = Now();
      int wait = -1;
      if (deadline != kNever) {
        if (now >= deadline) return LookAt(fd, events);
        // With now 1000 and deadline 1050 this polls for 51 ms. A wait too long for poll's int is
        // cut to INT_MAX and the loop goes round again.
        wait = static_cast<int>(std::min<std::uint64_t>(deadline - now + 1, INT_MAX));
      }
      pollfd p{fd, events, 0};
      const int ready = ::poll(&p, 1, wait);
      // May hold POLLERR, POLLHUP or POLLNVAL, which poll reports even when `events` did not ask
      // for them.
      if (ready > 0) return p.revents;
      if (ready < 0 && errno != EINTR) return -1;
    }
  }
};

}  // namespace

namespace {

std::uint64_t Later(std::uint64_t now, std::uint64_t milliseconds) {
  // The 32-bit INFINITE counts as for ever even in this 64-bit argument. Any other sum that would
  // reach kNever or wrap past it ends at kNever.
  if (milliseconds == kInfiniteMs || milliseconds == Clock::kNever) return Clock::kNever;
  return milliseconds >= Clock::kNever - now ? Clock::kNever : now + milliseconds;
}

}  // namespace

std::uint64_t Clock::DeadlineAfter(std::uint64_t milliseconds) { return Later(Now(), milliseconds); }

Clock& Clock::Real() {
  static RealClock clock;
  return clock;
}

Clock& Clock::Process() {
  Clock* set = process::GetProcessClock();
  return set != nullptr ? *set : Real();
}

// ---------------------------------------------------------------------------------------------------------

std::uint64_t ManualClock::Now() {
  std::lock_guard guard(mutex_);
  // While stepping, each look moves the time: from 100 with a step of 5, two calls return 105 and
  // 110. A loop that only watches the clock thus reaches its deadline.
  if (stepping_ && lookStep_ != 0) now_ = now_ + lookStep_ < now_ ? kNever - 1 : now_ + lookStep_;
  return now_;
}

std::uint64_t ManualClock::DeadlineAfter(std::uint64_t milliseconds) {
  std::lock_guard guard(mutex_);
  // Reads now_ directly, because Now() would lock mutex_ again and could move the time.
  return Later(now_, milliseconds);
}

// Call with mutex_ held. The list keeps only the address of a record on the waiting thread's
// stack, so the wait must unregister it before returning. The notification lets AwaitWaiters and
// AdvanceUntil count again.
void ManualClock::Register(Waiter& waiter) {
  waiters_.push_back(&waiter);
  changed_.notify_all();
}

void ManualClock::Unregister(Waiter& waiter) {
  waiters_.remove(&waiter);
  changed_.notify_all();
}

void ManualClock::SleepUntil(std::uint64_t deadline) {
  std::unique_lock lock(mutex_);
  if (now_ >= deadline) return;
  // A wait for ever blocks even while stepping, as it has no time to jump to.
  if (stepping_ && deadline != kNever) {
    MoveTo(deadline);
    return;
  }
  Waiter waiter;
  waiter.deadline = deadline;
  Register(waiter);
  changed_.wait(lock, [&] { return now_ >= deadline; });
  Unregister(waiter);
}

bool ManualClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                            const std::function<bool()>& ready) {
  if (ready()) return true;
  Waiter waiter;
  waiter.deadline = deadline;
  waiter.userMutex = lock.mutex();
  waiter.userSignal = &signal;
  {
    std::unique_lock own(mutex_);
    if (now_ >= deadline) return ready();
    if (stepping_ && deadline != kNever) {
      MoveTo(deadline);
      own.unlock();
      return ready();
    }
    // Registered while the caller's lock is held: an Advance from here on notifies `signal` only once it
    // has that lock, that is once this thread waits on `signal`.
    Register(waiter);
  }
  bool result = false;
  for (;;) {
    if (ready()) {
      result = true;
      break;
    }
    {
      std::lock_guard own(mutex_);
      if (now_ >= deadline) break;
    }
    signal.wait(lock);
  }
  std::unique_lock own(mutex_);
  Unregister(waiter);
  if (waiter.pins > 0) {
    // An Advance still holds the record to notify it, and needs the caller's lock for that.
    lock.unlock();
    changed_.wait(own, [&] { return waiter.pins == 0; });
    // mutex_ is released before the caller's lock is taken back. Holding them in the opposite
    // order could deadlock with a thread that is just entering WaitUntil.
    own.unlock();
    lock.lock();
  }
  // After a time-out the condition gets one more look, as it may have come true meanwhile.
  return result || ready();
}

int ManualClock::PollUntil(int fd, short events, std::uint64_t deadline) {
  const int first = LookAt(fd, events);
  if (first != 0) return first;
  Waiter waiter;
  waiter.deadline = deadline;
  {
    std::lock_guard own(mutex_);
    if (now_ >= deadline) return 0;
    if (stepping_ && deadline != kNever) {
      MoveTo(deadline);
      return 0;
    }
    // The eventfd lets a change of the manual time interrupt a real poll. Checking the deadline
    // and registering under one lock leaves no gap in which a move could be missed.
    waiter.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (waiter.wakeFd < 0) return -1;
    Register(waiter);
  }
  int result = 0;
  for (;;) {
    pollfd p[2] = {{fd, events, 0}, {waiter.wakeFd, POLLIN, 0}};
    const int ready = ::poll(p, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      result = -1;
      break;
    }
    if (p[0].revents != 0) {
      result = p[0].revents;
      break;
    }
    // Emptying the counter keeps the next poll from returning at once for a wake-up already
    // handled.
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(waiter.wakeFd, &count, sizeof(count));
    std::lock_guard own(mutex_);
    if (now_ >= deadline) break;
  }
  const int saved = errno;
  {
    // Unregistering and closing share one lock with MoveTo, which could otherwise write to a
    // closed or reused descriptor.
    std::lock_guard own(mutex_);
    Unregister(waiter);
    ::close(waiter.wakeFd);
  }
  errno = saved;
  return result;
}

// Call with mutex_ held. Time never goes back here.
void ManualClock::MoveTo(std::uint64_t time) {
  if (time <= now_) return;
  now_ = time;
  for (Waiter* waiter : waiters_) {
    if (waiter->wakeFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(waiter->wakeFd, &one, sizeof(one));
    }
  }
  changed_.notify_all();
}

void ManualClock::AdvanceTo(std::uint64_t time) {
  std::vector<Waiter*> toNotify;
  {
    std::lock_guard own(mutex_);
    if (time <= now_) return;
    MoveTo(time);
    for (Waiter* waiter : waiters_) {
      if (waiter->userSignal == nullptr) continue;
      // The pin keeps the record alive after mutex_ is released, since its wait does not return
      // before the count is back at 0.
      ++waiter->pins;
      toNotify.push_back(waiter);
    }
  }
  // The caller's lock of each condition wait is taken around the notification, so a wait that has looked
  // at the time but not begun to wait on its signal yet cannot miss it.
  for (Waiter* waiter : toNotify) {
    {
      std::lock_guard user(*waiter->userMutex);
      waiter->userSignal->notify_all();
    }
    std::lock_guard own(mutex_);
    --waiter->pins;
    changed_.notify_all();
  }
}

void ManualClock::Advance(std::uint64_t milliseconds) {
  std::uint64_t target = 0;
  {
    std::lock_guard own(mutex_);
    // Stops just short of kNever, so that waits for ever stay blocked.
    target = milliseconds >= kNever - now_ ? kNever - 1 : now_ + milliseconds;
  }
  AdvanceTo(target);
}

void ManualClock::SetStepping(bool stepping, std::uint64_t lookStep) {
  std::lock_guard own(mutex_);
  stepping_ = stepping;
  lookStep_ = stepping ? lookStep : 0;
}

std::uint64_t ManualClock::Current() const {
  std::lock_guard own(mutex_);
  return now_;
}

std::size_t ManualClock::BlockedLocked() const {
  std::size_t blocked = 0;
  for (const Waiter* waiter : waiters_)
    if (waiter->deadline > now_) ++blocked;
  return blocked;
}

std::size_t ManualClock::Waiters() const {
  std::lock_guard own(mutex_);
  return BlockedLocked();
}

bool ManualClock::AwaitWaiters(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock own(mutex_);
  // `limit` runs in real time, not on this clock.
  return changed_.wait_for(own, limit, [&] { return BlockedLocked() >= count; });
}

void ManualClock::AdvanceUntil(const std::function<bool()>& finished, std::size_t participants) {
  for (;;) {
    std::uint64_t next = kNever;
    {
      std::unique_lock own(mutex_);
      // With two participants waiting for 150 and 200, time moves to 150 first. It goes on only
      // when the woken thread waits again, so no participant is overtaken. `finished` runs under
      // mutex_ and must not call this clock.
      changed_.wait(own, [&] {
        if (finished()) return true;
        // A wait whose deadline has come is about to return, whatever it does next: only the waits still
        // ahead count.
        std::size_t blocked = 0;
        next = kNever;
        for (const Waiter* waiter : waiters_) {
          if (waiter->deadline <= now_) continue;
          ++blocked;
          next = std::min(next, waiter->deadline);
        }
        return blocked >= participants && next != kNever;
      });
      if (finished()) return;
    }
    AdvanceTo(next);
  }
}

void ManualClock::Release() {
  // Taking the lock keeps the notification from falling between AdvanceUntil's check of `finished`
  // and its sleep.
  std::lock_guard own(mutex_);
  changed_.notify_all();
}

std::uint64_t ManualClock::NextDeadline() const {
  std::lock_guard own(mutex_);
  std::uint64_t next = kNever;
  // Includes waits already due but not yet unregistered, so the result can lie at or before the
  // current time.
  for (const Waiter* waiter : waiters_) next = std::min(next, waiter->deadline);
  return next;
}

}  // namespace korvel::system
