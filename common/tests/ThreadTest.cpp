#include "common/ZubThread.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <vector>

#include "common/ModuleName.h"
#include "common/ZubCriticalSectionEx.h"
#include "common/ZubHiResTimer.h"
#include "platform/system/process.h"

namespace {

using namespace std::chrono_literals;

// A flag another thread can wait for, with a bound.
class Signal {
 public:
  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      set_ = true;
    }
    cv_.notify_all();
  }
  bool Wait(std::chrono::milliseconds bound = 5s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, bound, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool set_ = false;
};

// A body that counts passes until stopped, or returns `exitCode` at once when `endAtOnce` is set.
class CountingThread : public CZubThread {
 public:
  ~CountingThread() override { Stop(); }
  bool endAtOnce = false;
  DWORD exitCode = 5;
  std::atomic<int> passes{0};
  std::atomic<bool> returned{false};
  Signal firstPass;

 protected:
  DWORD Run() override {
    if (endAtOnce) {
      m_bRunning = FALSE;
      returned = true;
      return exitCode;
    }
    while (m_bRunning) {
      if (passes++ == 0) firstPass.Set();
      std::this_thread::sleep_for(1ms);
    }
    returned = true;
    return 0;
  }
};

TEST(ZubThread, StartStopAndRestart) {
  CountingThread thread;
  ASSERT_EQ(thread.Start(), 1);
  EXPECT_NE(thread.GetThreadId(), 0u);
  EXPECT_NE(thread.GetThreadId(), GetCurrentThreadId());
  ASSERT_TRUE(thread.firstPass.Wait());
  EXPECT_EQ(thread.Start(), 0);  // already running: left alone
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_TRUE(thread.IsActive());
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_TRUE(thread.returned);  // Stop returns only after Run has returned
  EXPECT_FALSE(thread.IsRunning());
  DWORD code = 0;
  EXPECT_FALSE(thread.GetExitCode(code));  // no handle left
  thread.returned = false;
  ASSERT_EQ(thread.Start(), 1);  // a stopped thread starts again
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_TRUE(thread.returned);
}

TEST(ZubThread, ExitCodesAndABodyThatEndsByItself) {
  CountingThread thread;
  thread.endAtOnce = true;
  ASSERT_EQ(thread.Start(), 1);
  DWORD code = korvel::common::STILL_ACTIVE;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (thread.GetExitCode(code) && code == korvel::common::STILL_ACTIVE &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_EQ(code, 5u);
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_EQ(thread.Stop(), 1);
  EXPECT_FALSE(thread.GetExitCode(code));
  EXPECT_EQ(CZubThreadWin::ThreadProc(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(CThreadBase::ThreadProc(nullptr), 0xFFFFFFFFu);
}

TEST(ZubThread, DefaultBodiesWaitUntilStopped) {
  CZubThread zub;
  CThreadBase plain;
  ASSERT_EQ(zub.Start(), 1);
  ASSERT_EQ(plain.Start(), 1);
  EXPECT_TRUE(zub.IsRunning());
  EXPECT_TRUE(plain.IsRunning());
  EXPECT_EQ(plain.Start(), 0);
  EXPECT_EQ(zub.Stop(), 1);
  EXPECT_EQ(plain.Stop(), 1);
  EXPECT_FALSE(zub.IsRunning());
  EXPECT_FALSE(plain.IsRunning());
  EXPECT_EQ(plain.Stop(), 1);  // stopping again changes nothing
}

TEST(ZubCriticalSectionEx, HolderMayTakeItAgainAndOneUnlockReleases) {
  CZubCriticalSectionEx lock;
  ASSERT_TRUE(lock.Lock(u"Gateway"));
  ASSERT_TRUE(lock.Lock(u"Gateway"));  // no wait, no count
  EXPECT_TRUE(lock.IsLockedByCurrentThread());

  Signal waiting, acquired, release;
  std::atomic<bool> gotIt{false};
  std::thread other([&] {
    EXPECT_FALSE(lock.IsLockedByCurrentThread());
    EXPECT_FALSE(lock.Unlock(u"Other"));  // not the holder: nothing happens
    waiting.Set();
    lock.Lock(u"Other");
    gotIt = true;
    acquired.Set();
    release.Wait();
    lock.Unlock(u"Other");
  });
  ASSERT_TRUE(waiting.Wait());
  // The holder keeps the lock across calls while the other thread waits.
  EXPECT_FALSE(acquired.Wait(50ms));
  EXPECT_FALSE(gotIt);
  EXPECT_TRUE(lock.Lock(u"Gateway"));
  EXPECT_TRUE(lock.Unlock(u"Gateway"));
  EXPECT_FALSE(lock.Unlock(u"Gateway"));
  EXPECT_FALSE(lock.IsLockedByCurrentThread());
  ASSERT_TRUE(acquired.Wait());
  EXPECT_FALSE(lock.IsLockedByCurrentThread());
  release.Set();
  other.join();
  EXPECT_TRUE(lock.Lock());
  EXPECT_TRUE(lock.Unlock());
}

// Threads that each take the lock twice, work and release it: never two inside at once, and every
// thread counts as the holder only of its own turns.
TEST(ZubCriticalSectionEx, ThreadsTakeTurns) {
  CZubCriticalSectionEx lock;
  constexpr int kThreads = 4;
  constexpr int kTurns = 2000;
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  std::atomic<bool> wrongHolder{false};
  int turns = 0;  // changed only under the lock
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int n = 0; n < kTurns; ++n) {
        if (lock.IsLockedByCurrentThread()) wrongHolder = true;
        lock.Lock();
        lock.Lock();
        if (inside.fetch_add(1) != 0) overlap = true;
        if (!lock.IsLockedByCurrentThread()) wrongHolder = true;
        ++turns;
        inside.fetch_sub(1);
        if (!lock.Unlock() || lock.Unlock()) wrongHolder = true;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(overlap);
  EXPECT_FALSE(wrongHolder);
  EXPECT_EQ(turns, kThreads * kTurns);
}

// A forked child's only thread has an id of its own: the lock its parent's thread held is not its own.
TEST(ZubCriticalSectionEx, ForkedChildIsNotTakenForTheHolder) {
  CZubCriticalSectionEx lock;
  ASSERT_TRUE(lock.Lock());
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 0;
    if (GetCurrentThreadId() != static_cast<DWORD>(::gettid())) code |= 1;
    if (lock.IsLockedByCurrentThread()) code |= 2;
    if (lock.Unlock()) code |= 4;
    ::_exit(code);  // no exit handlers: the parent's objects are not the child's
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: stale id, 2: holder in the child, 4: released in the child";
  EXPECT_TRUE(lock.IsLockedByCurrentThread());
  EXPECT_TRUE(lock.Unlock());
}

TEST(ZubHiResTimer, StoppedReadingsRepeatRunningOnesGrow) {
  CZubHiResTimer timer;
  EXPECT_GT(timer.Start(), 0.0);
  const double first = timer.ElapsedMicroseconds();
  double later = first;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (later <= first && std::chrono::steady_clock::now() < deadline) later = timer.ElapsedMicroseconds();
  EXPECT_GT(later, first);
  timer.Stop();
  const double stopped = timer.ElapsedMilliseconds();
  EXPECT_EQ(timer.ElapsedMilliseconds(), stopped);
  EXPECT_DOUBLE_EQ(timer.ElapsedSeconds(), stopped * 0.001);
  EXPECT_DOUBLE_EQ(timer.Elapsed(), timer.ElapsedSeconds());
}

TEST(ModuleName, FileNamesWithoutFolders) {
  EXPECT_EQ(korvel::common::FileNameOfPath(u"C:\\Tools\\Run\\Tool.exe"), u"Tool.exe");
  EXPECT_EQ(korvel::common::FileNameOfPath(u"Tool.exe"), u"Tool.exe");
  EXPECT_EQ(GetProcessFileName(), u"common_tests");
  EXPECT_EQ(GetOwnModuleFileName(), u"common_tests");  // the library is built into the test program
}

}  // namespace
