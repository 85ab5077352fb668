#include "platform/system/clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/process/per_process.h"
#include "platform/system/time.h"
#include "testing/support/FastClock.h"
#include "testing/support/ManualTime.h"

namespace korvel::system {
namespace {

constexpr auto kGuard = std::chrono::seconds(20);

// A pipe whose ends close with the test.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void Put(char byte) { ASSERT_EQ(::write(fds[1], &byte, 1), 1); }
  void CloseWriter() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int fds[2] = {-1, -1};
};

template <class T>
bool Ends(std::future<T>& future) {
  return future.wait_for(kGuard) == std::future_status::ready;
}

TEST(RealClockTest, CountsTheTickCountsMillisecondsAndReturnsAtPassedDeadlines) {
  Clock& clock = Clock::Real();
  const ULONGLONG before = GetTickCount64();
  const std::uint64_t now = clock.Now();
  EXPECT_GE(now, before);
  EXPECT_LT(now - before, 1000u);
  EXPECT_LT(TickDiff(clock.Tick(), static_cast<DWORD>(now)), 1000u);
  EXPECT_EQ(clock.DeadlineAfter(INFINITE), Clock::kNever);
  EXPECT_EQ(clock.DeadlineAfter(Clock::kNever - 1), Clock::kNever) << "no overflow";

  // Deadlines that have passed end every wait at once.
  clock.Sleep(0);
  clock.SleepUntil(now);
  std::mutex mutex;
  std::condition_variable signal;
  std::unique_lock lock(mutex);
  EXPECT_FALSE(clock.WaitUntil(lock, signal, now, [] { return false; }));
  EXPECT_TRUE(clock.WaitFor(lock, signal, INFINITE, [] { return true; }));
  Pipe pipe;
  EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, now), 0);
  pipe.Put('x');
  EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, Clock::kNever), POLLIN);
}

TEST(RealClockTest, ConditionWaitEndsWhenItsConditionIsSignalled) {
  std::mutex mutex;
  std::condition_variable signal;
  bool ready = false;
  auto waiter = std::async(std::launch::async, [&] {
    std::unique_lock lock(mutex);
    return Clock::Real().WaitUntil(lock, signal, Clock::kNever, [&] { return ready; });
  });
  {
    std::lock_guard lock(mutex);
    ready = true;
  }
  signal.notify_all();
  ASSERT_TRUE(Ends(waiter));
  EXPECT_TRUE(waiter.get());
}

TEST(ManualClockTest, SleepEndsOnlyWhenTheTimeReachesItsDeadline) {
  ManualClock clock(1000);
  auto sleeper = std::async(std::launch::async, [&] {
    clock.Sleep(5000);
    return clock.Now();
  });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NextDeadline(), 6000u);
  clock.Advance(4999);
  EXPECT_EQ(clock.Waiters(), 1u) << "one millisecond short";
  clock.Advance(1);
  ASSERT_TRUE(Ends(sleeper));
  EXPECT_EQ(sleeper.get(), 6000u);
  EXPECT_EQ(clock.Waiters(), 0u);
  EXPECT_EQ(clock.NextDeadline(), Clock::kNever);
  clock.AdvanceTo(10);
  EXPECT_EQ(clock.Now(), 6000u) << "the time never goes back";
}

TEST(ManualClockTest, ConditionWaitEndsByItsSignalOrItsDeadline) {
  ManualClock clock;
  std::mutex mutex;
  std::condition_variable signal;
  bool ready = false;
  auto wait = [&] {
    std::unique_lock lock(mutex);
    const bool result = clock.WaitFor(lock, signal, 5000, [&] { return ready; });
    EXPECT_TRUE(lock.owns_lock());
    return result;
  };

  // The condition comes first: no time has passed.
  auto first = std::async(std::launch::async, wait);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  {
    std::lock_guard lock(mutex);
    ready = true;
  }
  signal.notify_all();
  ASSERT_TRUE(Ends(first));
  EXPECT_TRUE(first.get());
  EXPECT_EQ(clock.Now(), 0u);

  // The deadline comes first, and a notification without the condition does not end the wait.
  ready = false;
  auto second = std::async(std::launch::async, wait);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  signal.notify_all();
  clock.Advance(4000);
  EXPECT_EQ(clock.Waiters(), 1u);
  clock.Advance(1000);
  ASSERT_TRUE(Ends(second));
  EXPECT_FALSE(second.get());
}

// An Advance that races with the start of many waits wakes each of them: none misses its deadline.
TEST(ManualClockTest, NoConditionWaitMissesAnAdvance) {
  ManualClock clock;
  std::mutex mutex;
  std::condition_variable signal;
  for (int round = 0; round < 200; ++round) {
    auto waiter = std::async(std::launch::async, [&] {
      std::unique_lock lock(mutex);
      return clock.WaitUntil(lock, signal, 10u * (round + 1), [] { return false; });
    });
    clock.Advance(10);
    ASSERT_TRUE(Ends(waiter)) << round;
    EXPECT_FALSE(waiter.get());
  }
}

TEST(ManualClockTest, PollEndsOnReadinessOrItsDeadline) {
  ManualClock clock;
  Pipe pipe;
  auto poll = [&] { return std::async(std::launch::async, [&] { return clock.PollUntil(pipe.fds[0], POLLIN, 500); }); };

  auto bytes = poll();
  ASSERT_TRUE(clock.AwaitWaiters(1));
  pipe.Put('a');
  ASSERT_TRUE(Ends(bytes));
  EXPECT_EQ(bytes.get(), POLLIN);
  char byte = 0;
  ASSERT_EQ(::read(pipe.fds[0], &byte, 1), 1);

  auto silence = poll();
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(499);
  EXPECT_EQ(clock.Waiters(), 1u);
  clock.Advance(1);
  ASSERT_TRUE(Ends(silence));
  EXPECT_EQ(silence.get(), 0);

  // A peer that hangs up is reported as such, without waiting for the deadline.
  pipe.CloseWriter();
  EXPECT_NE(clock.PollUntil(pipe.fds[0], POLLIN, Clock::kNever) & POLLHUP, 0);
}

TEST(ManualClockTest, SteppingMovesOnEveryLookAndPassesEveryWait) {
  ManualClock clock(0xFFFFFF00u, ManualClock::Stepping{100});
  EXPECT_EQ(clock.Current(), 0xFFFFFF00u) << "reading the time as it stands is no look";
  EXPECT_EQ(clock.Now(), 0xFFFFFF64u);
  EXPECT_EQ(clock.Tick(), 0xFFFFFFC8u);
  EXPECT_EQ(clock.Tick(), 0x0000002Cu) << "the 32-bit form wraps";
  EXPECT_EQ(TickDiff(0x0000002Cu, 0xFFFFFF64u), 200u);

  const std::uint64_t before = clock.Current();
  clock.Sleep(50);
  EXPECT_EQ(clock.Current(), before + 50) << "a sleep is no look";

  clock.SetStepping(true);  // no look step: the waits alone move the time
  const std::uint64_t start = clock.Now();
  clock.Sleep(250);
  EXPECT_EQ(clock.Now(), start + 250);
  std::mutex mutex;
  std::condition_variable signal;
  std::unique_lock lock(mutex);
  EXPECT_FALSE(clock.WaitFor(lock, signal, 40, [] { return false; }));
  EXPECT_EQ(clock.Now(), start + 290);
  EXPECT_TRUE(clock.WaitFor(lock, signal, 40, [] { return true; }));
  EXPECT_EQ(clock.Now(), start + 290) << "a condition that holds costs no time";
  Pipe pipe;
  EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, clock.DeadlineAfter(10)), 0);
  EXPECT_EQ(clock.Now(), start + 300);
  pipe.Put('b');
  EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, clock.DeadlineAfter(10)), POLLIN);
  EXPECT_EQ(clock.Now(), start + 300);
}

// Code that waits three times in a row, on the clock moved on for it: each wait ends exactly at its
// deadline, and the work's result comes back.
TEST(ManualClockTest, RunAdvancingMovesTheTimeToEachDeadlineInTurn) {
  ManualClock clock(100);
  std::mutex mutex;
  std::condition_variable signal;
  const std::uint64_t end = korvel::testing::RunAdvancing(clock, [&] {
    clock.Sleep(1000);
    std::unique_lock lock(mutex);
    EXPECT_FALSE(clock.WaitFor(lock, signal, 500, [] { return false; }));
    lock.unlock();
    Pipe pipe;
    EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, clock.DeadlineAfter(250)), 0);
    return clock.Current();
  });
  EXPECT_EQ(end, 1850u);
  EXPECT_EQ(clock.Current(), 1850u);
}

// Each kind of wait on a clock ten thousand times faster than the real one: it ends at its deadline of the
// clock, never before, in that share of real time (a minute of the clock in about six milliseconds).
TEST(FastClockTest, EveryWaitEndsAtItsDeadlineInItsShareOfRealTime) {
  korvel::testing::FastClock clock(10000);
  EXPECT_GE(clock.Now() + 1, Clock::Real().Now()) << "it starts at the real time";
  EXPECT_EQ(clock.DeadlineAfter(INFINITE), Clock::kNever);
  std::mutex mutex;
  std::condition_variable signal;
  Pipe pipe;
  struct Case {
    const char* wait;
    std::function<void(std::uint64_t deadline)> run;
  };
  const Case cases[] = {
      {"sleep", [&](std::uint64_t deadline) { clock.SleepUntil(deadline); }},
      {"condition",
       [&](std::uint64_t deadline) {
         std::unique_lock lock(mutex);
         EXPECT_FALSE(clock.WaitUntil(lock, signal, deadline, [] { return false; }));
       }},
      {"poll", [&](std::uint64_t deadline) { EXPECT_EQ(clock.PollUntil(pipe.fds[0], POLLIN, deadline), 0); }},
  };
  for (const Case& c : cases) {
    const std::int64_t realStart = MonotonicNanoseconds();
    const std::uint64_t deadline = clock.DeadlineAfter(60000);
    c.run(deadline);
    const std::int64_t realElapsed = MonotonicNanoseconds() - realStart;
    EXPECT_GE(clock.Now(), deadline) << c.wait;
    EXPECT_GE(realElapsed, 5'000'000) << c.wait << ": a minute of the clock is 6 ms of real time";
    EXPECT_LT(realElapsed, 6'000'000'000) << c.wait << ": a tenth of the minute would be far too long";
    // A deadline that has passed ends the wait at once.
    c.run(clock.Now());
  }
}

// What ends a wait before its deadline on the real clock ends it on the fast one too: a notified condition
// that holds, a descriptor that becomes ready or hangs up. The deadlines lie hours of the clock away.
TEST(FastClockTest, ConditionsAndDescriptorsStillEndTheirWaitsEarly) {
  korvel::testing::FastClock clock(10);
  for (const std::uint64_t deadline : {clock.DeadlineAfter(4 * 3600 * 1000), Clock::kNever}) {
    std::mutex mutex;
    std::condition_variable signal;
    bool ready = false;
    auto waiter = std::async(std::launch::async, [&] {
      std::unique_lock lock(mutex);
      return clock.WaitUntil(lock, signal, deadline, [&] { return ready; });
    });
    {
      std::lock_guard lock(mutex);
      ready = true;
    }
    signal.notify_all();
    ASSERT_TRUE(Ends(waiter));
    EXPECT_TRUE(waiter.get());

    Pipe pipe;
    auto poll = std::async(std::launch::async, [&] { return clock.PollUntil(pipe.fds[0], POLLIN, deadline); });
    pipe.Put('x');
    ASSERT_TRUE(Ends(poll));
    EXPECT_EQ(poll.get(), POLLIN);
    char byte = 0;
    ASSERT_EQ(::read(pipe.fds[0], &byte, 1), 1);
    auto hangUp = std::async(std::launch::async, [&] { return clock.PollUntil(pipe.fds[0], POLLIN, deadline); });
    pipe.CloseWriter();
    ASSERT_TRUE(Ends(hangUp));
    EXPECT_NE(hangUp.get() & POLLHUP, 0);
  }
}

// The process clock is the real one until a test sets another; scopes nest and each puts back the one it
// replaced.
TEST(ProcessClockTest, AScopeSetsTheProcessClockAndPutsThePreviousOneBack) {
  ASSERT_EQ(&Clock::Process(), &Clock::Real());
  ManualClock outer(5);
  ManualClock inner(7);
  {
    korvel::testing::ProcessClockScope first(outer);
    EXPECT_EQ(&Clock::Process(), &outer);
    {
      korvel::testing::ProcessClockScope second(inner);
      EXPECT_EQ(Clock::Process().Now(), 7u);
    }
    EXPECT_EQ(&Clock::Process(), &outer);
  }
  EXPECT_EQ(&Clock::Process(), &Clock::Real());
  EXPECT_EQ(process::SetProcessClock(&outer), nullptr) << "none was set";
  EXPECT_EQ(process::SetProcessClock(nullptr), &outer);
  EXPECT_EQ(&Clock::Process(), &Clock::Real());
}

}  // namespace
}  // namespace korvel::system
