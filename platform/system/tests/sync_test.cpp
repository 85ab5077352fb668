#include "platform/system/sync.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "test_support.h"

namespace korvel::system {
namespace {

using testing::kGenerous;
using testing::UniqueName;
using testing::UniquePipePath;
using namespace std::chrono_literals;

// Runs `f` on another thread and returns its result (a thread of this process, not the owner).
template <typename F>
auto OnOtherThread(F f) {
  decltype(f()) result{};
  std::thread([&] { result = f(); }).join();
  return result;
}

// Forks `count` children that start together (they wait on a pipe the parent closes) and run `body`
// with their index and a pipe to report on; `parent` runs once they are all released and gets the
// report pipe. Gives the children's exit codes (-1 for a child that did not exit normally).
std::vector<int> RaceChildren(int count, const std::function<int(int index, int report)>& body,
                              const std::function<void(int report)>& parent) {
  int start[2];
  int report[2];
  if (::pipe(start) != 0 || ::pipe(report) != 0) return {};
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      ::close(report[0]);
      char go;
      while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
      }
      ::_exit(body(i, report[1]));  // no exit handlers: the parent's objects are not the child's
    }
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(report[1]);
  ::close(start[1]);  // releases them all at once
  parent(report[0]);
  ::close(report[0]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}

std::string ReadReports(int fd, int count) {
  std::string reports;
  char c;
  while (static_cast<int>(reports.size()) < count && ::read(fd, &c, 1) == 1) reports += c;
  return reports;
}

TEST(NamedMutexTest, OwnerMayLockAgainAndOthersWaitUntilTheLastUnlock) {
  const std::string name = UniqueName("mutex");
  NamedMutex mutex;
  bool existed = true;
  ASSERT_EQ(mutex.Open(name, &existed), Status::Ok);
  EXPECT_FALSE(existed);
  ASSERT_EQ(mutex.Lock(0ms), Status::Ok);
  ASSERT_EQ(mutex.Lock(0ms), Status::Ok);  // re-entrant for its owner

  EXPECT_EQ(OnOtherThread([&] { return mutex.Lock(0ms); }), Status::TimedOut);
  EXPECT_EQ(OnOtherThread([&] { return mutex.Lock(20ms); }), Status::TimedOut);
  EXPECT_EQ(OnOtherThread([&] { return mutex.Unlock(); }), Status::AccessDenied);  // not the owner
  // Another object of the same name in this process shares the state.
  EXPECT_EQ(OnOtherThread([&] {
              NamedMutex other;
              bool again = false;
              EXPECT_EQ(other.Open(name, &again), Status::Ok);
              EXPECT_TRUE(again);
              return other.Lock(0ms);
            }),
            Status::TimedOut);

  ASSERT_EQ(mutex.Unlock(), Status::Ok);
  EXPECT_EQ(OnOtherThread([&] { return mutex.Lock(0ms); }), Status::TimedOut);  // still held once
  ASSERT_EQ(mutex.Unlock(), Status::Ok);
  EXPECT_EQ(mutex.Unlock(), Status::AccessDenied);  // one unlock too many
  EXPECT_EQ(OnOtherThread([&] {
              Status status = mutex.Lock(0ms);
              mutex.Unlock();
              return status;
            }),
            Status::Ok);
}

TEST(NamedMutexTest, ThreadsOfOneProcessExcludeEachOther) {
  const std::string name = UniqueName("mutex-threads");
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  int counter = 0;
  auto worker = [&] {
    NamedMutex mutex;  // each thread its own object: the name alone ties them together
    ASSERT_EQ(mutex.Open(name), Status::Ok);
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(mutex.Lock(kGenerous), Status::Ok);
      if (inside.fetch_add(1) != 0) overlap = true;
      ++counter;
      inside.fetch_sub(1);
      ASSERT_EQ(mutex.Unlock(), Status::Ok);
    }
  };
  std::thread a(worker), b(worker), c(worker);
  a.join();
  b.join();
  c.join();
  EXPECT_FALSE(overlap);
  EXPECT_EQ(counter, 600);
}

TEST(NamedMutexTest, AHolderThatIsKilledReleasesTheMutex) {
  const std::string name = UniqueName("mutex-killed");
  const std::string ready = UniquePipePath("holder");
  Process holder;
  ASSERT_NO_FATAL_FAILURE(testing::StartServingPeer(holder, {"hold-mutex", name, ready}, ready));
  NamedMutex mutex;
  ASSERT_EQ(mutex.Open(name), Status::Ok);
  EXPECT_EQ(mutex.Lock(0ms), Status::TimedOut);  // held by the child
  EXPECT_EQ(mutex.Lock(30ms), Status::TimedOut);
  ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);
  ASSERT_EQ(holder.Wait(kGenerous), Status::Ok);
  EXPECT_EQ(mutex.Lock(kGenerous), Status::Ok);
  EXPECT_EQ(mutex.Unlock(), Status::Ok);
}

// A wait to a deadline of a clock ends when that clock says so, however little real time passed: a holder
// in another process keeps a waiter out until the manual clock reaches the deadline, a thread of this
// process that lets go hands the mutex on at once, and the owner takes it again without waiting.
TEST(NamedMutexTest, AWaitOnAClockEndsAtThatClocksDeadline) {
  const std::string name = UniqueName("mutex-clock");
  const std::string ready = UniquePipePath("holder");
  Process holder;
  ASSERT_NO_FATAL_FAILURE(testing::StartServingPeer(holder, {"hold-mutex", name, ready}, ready));
  ManualClock clock(1000);
  NamedMutex mutex;
  ASSERT_EQ(mutex.Open(name), Status::Ok);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = static_cast<int>(mutex.Lock(clock, clock.DeadlineAfter(3000))); });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(2999);
  ASSERT_TRUE(clock.AwaitWaiters(1)) << "still waiting one millisecond before its deadline";
  EXPECT_EQ(result.load(), -1);
  clock.Advance(1);
  waiter.join();
  EXPECT_EQ(static_cast<Status>(result.load()), Status::TimedOut);
  EXPECT_EQ(clock.Current(), 4000u);
  ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);
  ASSERT_EQ(holder.Wait(kGenerous), Status::Ok);

  // Between threads: the release wakes the waiter before its clock moves.
  ASSERT_EQ(mutex.Lock(clock, clock.DeadlineAfter(0)), Status::Ok);
  EXPECT_EQ(mutex.Lock(clock, clock.DeadlineAfter(3000)), Status::Ok) << "the owner enters again at once";
  result = -1;
  std::thread second([&] {
    NamedMutex other;
    if (other.Open(name) != Status::Ok) return;
    const Status status = other.Lock(clock, Clock::kNever);
    result = static_cast<int>(status);
    if (status == Status::Ok) other.Unlock();
  });
  EXPECT_EQ(mutex.Unlock(), Status::Ok);
  EXPECT_EQ(result.load(), -1) << "locked once more";
  EXPECT_EQ(mutex.Unlock(), Status::Ok);
  second.join();
  EXPECT_EQ(static_cast<Status>(result.load()), Status::Ok);
  EXPECT_EQ(clock.Current(), 4000u);
}

TEST(NamedMutexTest, ProcessesHandTheMutexOnWithoutOverlap) {
  const std::string name = UniqueName("mutex-processes");
  // A counter in memory the children share, increased without atomics: only the mutex keeps it right.
  void* shared = ::mmap(nullptr, sizeof(int) * 2, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* counter = static_cast<int*>(shared);
  auto* inside = new (static_cast<int*>(shared) + 1) std::atomic<int>(0);
  constexpr int kChildren = 4, kRounds = 300;
  auto codes = RaceChildren(
      kChildren,
      [&](int, int) {
        NamedMutex mutex;
        if (mutex.Open(name) != Status::Ok) return 1;
        for (int i = 0; i < kRounds; ++i) {
          if (mutex.Lock(kGenerous) != Status::Ok) return 2;
          if (inside->fetch_add(1) != 0) return 3;
          int value = *counter;
          std::this_thread::yield();
          *counter = value + 1;
          inside->fetch_sub(1);
          if (mutex.Unlock() != Status::Ok) return 4;
        }
        return 0;
      },
      [](int) {});
  EXPECT_EQ(codes, std::vector<int>(kChildren, 0));
  EXPECT_EQ(*counter, kChildren * kRounds);
  ::munmap(shared, sizeof(int) * 2);
}

TEST(NamedMutexTest, MalformedUse) {
  NamedMutex mutex;
  EXPECT_EQ(mutex.Lock(0ms), Status::InvalidArgument);  // not opened
  EXPECT_EQ(mutex.Open(""), Status::InvalidArgument);
  EXPECT_EQ(mutex.Open("Global\\"), Status::InvalidArgument);
  ASSERT_EQ(mutex.Open("Global\\../../etc/" + UniqueName("x")), Status::Ok);  // escaped into one file name
  EXPECT_EQ(mutex.Open("again"), Status::AlreadyExists);
}

TEST(NamedSemaphoreTest, CountsUnitsUpToItsMaximum) {
  const std::string name = UniqueName("semaphore");
  NamedSemaphore semaphore;
  ASSERT_EQ(semaphore.Open(name, 2), Status::Ok);
  EXPECT_EQ(semaphore.Maximum(), 2);
  ASSERT_EQ(semaphore.Acquire(0ms), Status::Ok);
  ASSERT_EQ(OnOtherThread([&] { return semaphore.Acquire(0ms); }), Status::Ok);  // any thread
  EXPECT_EQ(semaphore.Acquire(0ms), Status::TimedOut);
  EXPECT_EQ(semaphore.Acquire(20ms), Status::TimedOut);

  // An opener that asks for another maximum gets the creator's.
  NamedSemaphore other;
  bool existed = false;
  ASSERT_EQ(other.Open(name, 5, &existed), Status::Ok);
  EXPECT_TRUE(existed);
  EXPECT_EQ(other.Maximum(), 2);

  // A waiter is woken by a release in this process.
  std::thread waiter([&] { EXPECT_EQ(other.Acquire(kGenerous), Status::Ok); });
  ASSERT_EQ(semaphore.Release(), Status::Ok);
  waiter.join();
  ASSERT_EQ(semaphore.Release(), Status::Ok);
  ASSERT_EQ(semaphore.Release(), Status::Ok);
  EXPECT_EQ(semaphore.Release(), Status::AccessDenied);  // nothing held any more

  NamedSemaphore bad;
  EXPECT_EQ(bad.Open(UniqueName("bad"), 0), Status::InvalidArgument);
  EXPECT_EQ(bad.Open(UniqueName("bad"), NamedSemaphore::kMaxSlots + 1), Status::InvalidArgument);
}

TEST(NamedSemaphoreTest, UnitsHeldByAKilledProcessComeBack) {
  const std::string name = UniqueName("semaphore-killed");
  const std::string ready = UniquePipePath("sem-holder");
  Process holder;
  ASSERT_NO_FATAL_FAILURE(testing::StartServingPeer(holder, {"hold-semaphore", name, "1", ready}, ready));
  NamedSemaphore semaphore;
  ASSERT_EQ(semaphore.Open(name, 1), Status::Ok);
  EXPECT_EQ(semaphore.Acquire(0ms), Status::TimedOut);
  ASSERT_EQ(holder.Terminate(), Status::Ok);
  EXPECT_EQ(semaphore.Acquire(kGenerous), Status::Ok);
  EXPECT_EQ(semaphore.Release(), Status::Ok);
}

TEST(NamedEventTest, MissingEventIsNotSignalled) {
  const std::string name = UniqueName("event-missing");
  EXPECT_FALSE(NamedEvent::IsSignalled(name));
  NamedEvent event;
  EXPECT_EQ(event.Open(name), Status::NotFound);
  EXPECT_EQ(event.Wait(0ms), Status::InvalidArgument);
}

TEST(NamedEventTest, ManualResetStaysSignalledUntilReset) {
  const std::string name = UniqueName("event-manual");
  NamedEvent event;
  bool existed = true;
  ASSERT_EQ(event.Create(name, true, false, &existed), Status::Ok);
  EXPECT_FALSE(existed);
  EXPECT_FALSE(NamedEvent::IsSignalled(name));
  EXPECT_EQ(event.Wait(0ms), Status::TimedOut);
  EXPECT_EQ(event.Wait(20ms), Status::TimedOut);
  ASSERT_EQ(event.Set(), Status::Ok);
  EXPECT_TRUE(NamedEvent::IsSignalled(name));
  EXPECT_EQ(event.Wait(0ms), Status::Ok);
  EXPECT_EQ(event.Wait(0ms), Status::Ok);
  ASSERT_EQ(event.Reset(), Status::Ok);
  EXPECT_FALSE(NamedEvent::IsSignalled(name));

  // The creator's close removes it.
  ASSERT_EQ(event.Set(), Status::Ok);
  event.Close();
  EXPECT_FALSE(NamedEvent::IsSignalled(name));
}

TEST(NamedEventTest, AutoResetReleasesOneWaitAtATime) {
  const std::string name = UniqueName("event-auto");
  NamedEvent event;
  ASSERT_EQ(event.Create(name, false, true), Status::Ok);
  NamedEvent opened;
  bool existed = false;
  ASSERT_EQ(opened.Create(name, true, false, &existed), Status::Ok);  // existing: its kind stays
  EXPECT_TRUE(existed);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(NamedEvent::IsSignalled(name));  // looking does not consume the signal
  EXPECT_EQ(opened.Wait(0ms), Status::Ok);
  EXPECT_EQ(event.Wait(0ms), Status::TimedOut);

  std::thread waiter([&] { EXPECT_EQ(opened.Wait(kGenerous), Status::Ok); });
  ASSERT_EQ(event.Set(), Status::Ok);
  waiter.join();
  EXPECT_EQ(event.Wait(0ms), Status::TimedOut);
}

TEST(NamedEventTest, EventOfACreatorThatDiedReadsAsMissing) {
  const std::string name = UniqueName("event-orphan");
  const std::string ready = UniquePipePath("event-holder");
  Process holder;
  ASSERT_NO_FATAL_FAILURE(testing::StartServingPeer(holder, {"hold-event", name, ready}, ready));
  EXPECT_TRUE(NamedEvent::IsSignalled(name));
  ASSERT_EQ(::kill(holder.Pid(), SIGKILL), 0);  // no chance to remove its event
  ASSERT_EQ(holder.Wait(kGenerous), Status::Ok);
  EXPECT_FALSE(NamedEvent::IsSignalled(name));
  NamedEvent event;
  EXPECT_EQ(event.Open(name), Status::NotFound);
  bool existed = true;
  ASSERT_EQ(event.Create(name, true, false, &existed), Status::Ok);  // made anew, not the leftover
  EXPECT_FALSE(existed);
  EXPECT_EQ(event.Wait(0ms), Status::TimedOut);
}

TEST(NamedEventTest, EventOfACreatorThatEndedButIsNotYetReapedReadsAsMissing) {
  const std::string name = UniqueName("event-zombie");
  pid_t pid = ::fork();
  if (pid == 0) {
    auto* leftover = new NamedEvent;  // never closed: its name stays
    ::_exit(leftover->Create(name, true, true) == Status::Ok ? 0 : 1);
  }
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);  // ended, not reaped
  EXPECT_FALSE(NamedEvent::IsSignalled(name));
  NamedEvent event;
  EXPECT_EQ(event.Open(name), Status::NotFound);
  bool existed = true;
  ASSERT_EQ(event.Create(name, true, false, &existed), Status::Ok);
  EXPECT_FALSE(existed);
  EXPECT_EQ(event.Wait(0ms), Status::TimedOut);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedEventTest, AnotherProcessSignalsAWaiter) {
  const std::string name = UniqueName("event-process");
  NamedEvent event;
  ASSERT_EQ(event.Create(name, false, false), Status::Ok);
  Process child;
  ASSERT_NO_FATAL_FAILURE(testing::StartPeer(child, {"event-set", name}));
  EXPECT_EQ(event.Wait(kGenerous), Status::Ok);
  ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
  EXPECT_EQ(child.ExitCode(), 0);
}

// Several processes create one event name at the same moment, `rounds` times with a fresh name; with
// `stale`, a creator that died without closing left its event under the name first. Each round exactly
// one of them must create it, and all must see the one object: a Set through the name reaches them all.
void CreateTogether(const char* prefix, int rounds, int children, bool stale) {
  for (int round = 0; round < rounds; ++round) {
    const std::string name = UniqueName(prefix);
    if (stale) {
      pid_t pid = ::fork();
      if (pid == 0) {
        NamedEvent* leftover = new NamedEvent;  // never closed: its name stays
        ::_exit(leftover->Create(name, true, true) == Status::Ok ? 0 : 1);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string reports;
    auto codes = RaceChildren(
        children,
        [&](int, int report) {
          NamedEvent event;
          bool existed = false;
          Status status = event.Create(name, true, false, &existed);
          char c = status != Status::Ok ? 'F' : existed ? 'O' : 'C';
          // Not signalled before the parent sets it: a leftover's signal must not show through.
          if (status == Status::Ok && event.Wait(std::chrono::milliseconds(0)) != Status::TimedOut) c = 'S';
          if (::write(report, &c, 1) != 1 || status != Status::Ok) return 1;
          status = event.Wait(kGenerous);
          event.Close();
          return status == Status::Ok ? 0 : 3;
        },
        [&](int report) {
          reports = ReadReports(report, children);
          NamedEvent opener;
          if (opener.Open(name) == Status::Ok) opener.Set();
        });
    std::sort(reports.begin(), reports.end());
    ASSERT_EQ(reports, "C" + std::string(children - 1, 'O')) << "round " << round;
    ASSERT_EQ(codes, std::vector<int>(children, 0)) << "round " << round;
  }
}

TEST(NamedEventTest, ProcessesCreatingOneNameAtOnceShareOneEvent) { CreateTogether("event-race", 100, 4, false); }

TEST(NamedEventTest, CreatingWhileItsCreatorClosesItNeverFails) {
  // Every child creates and closes the name over and over: the object comes and goes under the others'
  // Create, which must always give an event (made or opened), never a failure.
  const std::string name = UniqueName("event-churn");
  auto codes = RaceChildren(
      4,
      [&](int, int) {
        for (int i = 0; i < 1000; ++i) {
          NamedEvent event;
          if (event.Create(name, false, false) != Status::Ok) return 1;
        }
        return 0;
      },
      [](int) {});
  EXPECT_EQ(codes, std::vector<int>(4, 0));
}

TEST(NamedEventTest, ProcessesReplacingADeadCreatorsEventShareOneEvent) { CreateTogether("event-stale", 60, 4, true); }

}  // namespace
}  // namespace korvel::system
