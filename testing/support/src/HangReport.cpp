/*
 * Writes the stacks of all threads when a single test runs longer than a limit. The listener's
 * callbacks record the current test under a mutex and wake a watcher thread, which sleeps until
 * the test ends, another begins or the limit passes. On a timeout the watcher starts gdb on its
 * own process and then lets the test go on.
 */
#include "testing/support/HangReport.h"

#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

extern char** environ;

namespace korvel::testing {
namespace {

// Writes the stacks of every thread of this process to standard error (gdb's output goes there).
void WriteStacks(const std::string& test) {
  std::fprintf(stderr, "\n*** %s is still running: the stacks of its threads follow ***\n", test.c_str());
  std::fflush(stderr);
  // gdb attaches to its own parent: allowed where the kernel restricts tracing to descendants.
  ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
  const std::string pid = std::to_string(::getpid());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
  const char* arguments[] = {"gdb", "-p", pid.c_str(), "-batch", "-nx", "-ex", "thread apply all bt", nullptr};
  pid_t child = 0;
  // A nonzero result means that no child exists, so there is nothing to wait for.
  if (posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char* const*>(arguments), environ) == 0) {
    int status = 0;
    ::waitpid(child, &status, 0);
  } else {
    std::fprintf(stderr, "(gdb could not be started)\n");
  }
  posix_spawn_file_actions_destroy(&actions);
}

class HangReport : public ::testing::EmptyTestEventListener {
 public:
  explicit HangReport(std::chrono::seconds limit) : limit_(limit), watcher_([this] { Watch(); }) {}
  // The flag is set under the mutex so the watcher cannot miss it between its check and its wait;
  // the join must come before the members it uses are destroyed.
  ~HangReport() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ending_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }

  void OnTestStart(const ::testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    test_ = std::string(info.test_suite_name()) + "." + info.name();
    ++generation_;
    running_ = true;
    changed_.notify_all();
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    changed_.notify_all();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!ending_) {
      if (!running_) {
        changed_.wait(lock);
        continue;
      }
      // The generation tells one test from the next even if the watcher sleeps through the end of
      // one and the start of another, when running_ is true again.
      const unsigned long watched = generation_;
      if (changed_.wait_for(lock, limit_, [&] { return ending_ || generation_ != watched || !running_; })) continue;
      const std::string test = test_;
      // The lock is released while gdb runs, or the callbacks would block the test thread. The
      // name is copied first because test_ may change meanwhile.
      lock.unlock();
      WriteStacks(test);
      lock.lock();
      // Once per test: the same hang is not written again.
      changed_.wait(lock, [&] { return ending_ || generation_ != watched || !running_; });
    }
  }

  const std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string test_;
  unsigned long generation_ = 0;
  bool running_ = false;
  bool ending_ = false;
  // Declared last, so the thread starts after all the state it reads is initialised.
  std::thread watcher_;
};

}  // namespace

void InstallHangReport() {
  long seconds = 100;
  if (const char* text = std::getenv("KORVEL_HANG_REPORT_SECONDS"); text != nullptr && *text != '\0') {
    // Text without a leading number gives 0, which turns the report off just as an explicit 0
    // does.
    seconds = std::strtol(text, nullptr, 10);
  }
  if (seconds <= 0) return;
  ::testing::UnitTest::GetInstance()->listeners().Append(new HangReport(std::chrono::seconds(seconds)));
}

}  // namespace korvel::testing
