#include "platform/system/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/pipe.h"
#include "platform/system/time.h"
#include "test_support.h"
#include "testing/support/ChildProcess.h"

namespace korvel::system {
namespace {

using testing::kGenerous;
using testing::StartPeer;
using testing::StartServingPeer;
using namespace std::chrono_literals;

// The kernel no longer knows the child: it was reaped, no zombie remains.
void ExpectReaped(pid_t pid) {
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(ProcessTest, ArgumentsReachTheChildVerbatimWithoutAShell) {
  const std::string out = testing::TestRuntimeDir() + "/" + testing::UniqueName("args");
  const std::vector<std::string> args = {
      "with blanks", "\"quoted\"", "x; touch /tmp/never", "$HOME", "'single'", "back\\slash", "", "*"};
  std::vector<std::string> peer_args{"args", out};
  peer_args.insert(peer_args.end(), args.begin(), args.end());
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, peer_args));
  ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
  ASSERT_EQ(child.ExitCode(), 0);

  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> received;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find('\0', start);
    received.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(received, args);
}

TEST(ProcessTest, ExitCodeAndRunningState) {
  Process child;
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(child.Wait(0ms), Status::NotFound);
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"exit", "7"}));
  ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
  EXPECT_FALSE(child.IsRunning());
  EXPECT_EQ(child.ExitCode(), 7);
  EXPECT_EQ(child.TermSignal(), std::nullopt);
  ExpectReaped(child.Pid());
}

TEST(ProcessTest, StartRefusesRelativeMissingAndBusy) {
  Process child;
  EXPECT_EQ(child.Start("system_test_peer", {}), Status::InvalidArgument);
  EXPECT_EQ(child.Start("", {}), Status::InvalidArgument);
  EXPECT_EQ(child.Start("/nonexistent/program", {}), Status::NotFound);
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"idle", "-"}));
  EXPECT_EQ(child.Start(SYSTEM_TEST_PEER, {}), Status::AlreadyExists);  // still owns a running child
  EXPECT_EQ(child.Terminate(), Status::Ok);
}

TEST(ProcessTest, TerminateEndsAChildThatIgnoresSigtermAndReapsIt) {
  const std::string pipe = testing::UniquePipePath("stubborn");
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartServingPeer(child, {"stubborn", pipe}, pipe));
  const pid_t pid = child.Pid();
  ASSERT_EQ(child.Terminate(50ms), Status::Ok);
  EXPECT_EQ(child.TermSignal(), SIGKILL);
  EXPECT_FALSE(child.IsRunning());
  ExpectReaped(pid);
  EXPECT_EQ(child.Terminate(), Status::Ok);  // already ended: nothing more to do
}

// A stopped child (SIGSTOP) acts on SIGTERM only once it runs again: Terminate continues it, so SIGTERM
// ends it rather than the SIGKILL at the grace's end.
TEST(ProcessTest, TerminateEndsAStoppedChildWithSigterm) {
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"idle", "-"}));
  const pid_t pid = child.Pid();
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  siginfo_t info{};
  ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOWAIT), 0);
  ASSERT_EQ(info.si_code, CLD_STOPPED);
  ASSERT_EQ(child.Terminate(kGenerous), Status::Ok);
  EXPECT_EQ(child.TermSignal(), SIGTERM);
  ExpectReaped(pid);
}

TEST(ProcessTest, TerminateUsesSigtermFirst) {
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"idle", "-"}));
  const pid_t pid = child.Pid();
  ASSERT_EQ(child.Terminate(kGenerous), Status::Ok);
  EXPECT_EQ(child.TermSignal(), SIGTERM);
  ExpectReaped(pid);
}

// In a forked child (the test process keeps its own signal mask): SIGTERM and SIGINT sent to the process
// no longer end it, they are read from the descriptor, in the order sent; the descriptor is not inherited
// by programs the process runs. The child's exit code names the first check that failed.
TEST(ProcessTest, EndRequestsAreReadFromADescriptorInsteadOfEndingTheProcess) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int requests = TakeEndRequests();
    if (requests < 0) ::_exit(10);
    if ((::fcntl(requests, F_GETFD) & FD_CLOEXEC) == 0) ::_exit(11);
    signalfd_siginfo info{};
    if (::read(requests, &info, sizeof info) != -1 || errno != EAGAIN) ::_exit(12);  // nothing yet, no wait
    if (::kill(::getpid(), SIGTERM) != 0 || ::read(requests, &info, sizeof info) != sizeof info) ::_exit(13);
    if (info.ssi_signo != SIGTERM) ::_exit(14);
    if (::kill(::getpid(), SIGINT) != 0 || ::read(requests, &info, sizeof info) != sizeof info) ::_exit(15);
    if (info.ssi_signo != SIGINT) ::_exit(16);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(ProcessTest, DestroyingTheOwnerEndsAndReapsTheChild) {
  pid_t pid = -1;
  {
    Process child;
    ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"idle", "-"}));
    pid = child.Pid();
    Process moved = std::move(child);  // ownership moves with the object
    EXPECT_FALSE(child.HasChild());
    EXPECT_TRUE(moved.IsRunning());
  }
  ExpectReaped(pid);
}

TEST(ProcessTest, WaitUntilAcceptingFailsEarlyWhenTheChildExits) {
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"exit", "3"}));
  Stopwatch watch;
  watch.Start();
  EXPECT_EQ(child.WaitUntilAccepting(testing::TestRuntimeDir() + "/no-such-socket", 60s), Status::ProcessExited);
  EXPECT_LT(watch.ElapsedMilliseconds(), 30000);
  EXPECT_EQ(child.ExitCode(), 3);
}

TEST(ProcessTest, WaitUntilAcceptingTimesOutWhileNobodyServes) {
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"idle", "-"}));
  EXPECT_EQ(child.WaitUntilAccepting(testing::TestRuntimeDir() + "/no-such-socket", 50ms), Status::TimedOut);
  EXPECT_EQ(GetLastError(), WAIT_TIMEOUT);
  EXPECT_TRUE(child.IsRunning());
}

// A start bound to the starter runs the program as a plain start does: the same arguments, the same
// refusals, the same exit code.
TEST(ProcessTest, ABoundStartRunsTheProgramAsAPlainStartDoes) {
  const std::string notExecutable = testing::TestRuntimeDir() + "/" + testing::UniqueName("plain-file");
  { std::ofstream(notExecutable) << "data\n"; }
  for (const bool bound : {false, true}) {
    SCOPED_TRACE(bound ? "bound" : "plain");
    const StartOptions options{.endWithStarter = bound};
    const std::string out = testing::TestRuntimeDir() + "/" + testing::UniqueName("bound-args");
    Process child;
    ASSERT_EQ(child.Start(SYSTEM_TEST_PEER, {"system_test_peer", "args", out, "a b", "", "$HOME"}, options),
              Status::Ok);
    ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
    EXPECT_EQ(child.ExitCode(), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("a b\0\0$HOME\0", 11));

    ASSERT_EQ(child.Start(SYSTEM_TEST_PEER, {"system_test_peer", "exit", "9"}, options), Status::Ok);
    ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
    EXPECT_EQ(child.ExitCode(), 9);
    Process refused;
    EXPECT_EQ(refused.Start("/nonexistent/program", {}, options), Status::NotFound);
    EXPECT_EQ(refused.Start(notExecutable, {}, options), Status::AccessDenied);
    EXPECT_EQ(refused.Start("relative", {}, options), Status::InvalidArgument);
    EXPECT_FALSE(refused.HasChild());
  }
  EXPECT_TRUE(::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD) << "a refused start left no child";
}

// A peer starts a second one bound to it from a thread that then ends, and is killed: the second one
// outlives the thread that started it, and ends within a second of its starter.
TEST(ProcessTest, AChildBoundToItsStarterEndsWhenTheStarterIsKilled) {
  const std::string childPipe = testing::UniquePipePath("bound");
  const std::string ready = testing::UniquePipePath("starter");
  Process starter;
  ASSERT_NO_FATAL_FAILURE(StartServingPeer(starter, {"start-bound", childPipe, ready}, ready));
  // The program below the starter serves its pipe; it counts as the starter's own.
  ASSERT_EQ(starter.WaitUntilAccepting(testing::SocketOf(childPipe), kGenerous), Status::Ok);
  PipeConnection connection;
  ASSERT_EQ(ConnectPipe(childPipe, connection), Status::Ok);
  const pid_t bound = connection.PeerProcess();
  ASSERT_GT(bound, 0);
  EXPECT_NE(bound, starter.Pid());
  EXPECT_TRUE(starter.IsOwnProcess(bound));
  EXPECT_FALSE(starter.IsOwnProcess(::getpid()));
  char echoed = 0;
  std::size_t got = 0;
  ASSERT_EQ(connection.Write("x", 1), Status::Ok);
  ASSERT_EQ(connection.Read(&echoed, 1, got, kGenerous), Status::Ok);
  EXPECT_EQ(echoed, 'x');

  const korvel::testing::ProcessEndWatch end(bound);
  ASSERT_TRUE(end.IsWatching());
  ASSERT_EQ(::kill(starter.Pid(), SIGKILL), 0);
  const bool ended = end.EndsWithin(1000ms);
  EXPECT_TRUE(ended) << "the bound program outlived its starter";
  if (!ended) ::kill(bound, SIGKILL);  // not left running after a failed case
  ASSERT_EQ(starter.Wait(kGenerous), Status::Ok);
  EXPECT_EQ(starter.TermSignal(), SIGKILL);
}

// The readiness wait tells a name served by another process from the child's own serving: that name is
// in use, and the child cannot get it.
TEST(ProcessTest, WaitUntilAcceptingReportsANameServedByAnotherProcess) {
  const std::string pipe = testing::UniquePipePath("taken");
  PipeServer other;
  ASSERT_EQ(other.Listen(pipe), Status::Ok);
  for (const char* mode : {"echo", "idle"}) {  // one tries the name and ends, one never tries
    SCOPED_TRACE(mode);
    Process child;
    ASSERT_NO_FATAL_FAILURE(StartPeer(child, {mode, pipe}));
    EXPECT_EQ(child.WaitUntilAccepting(testing::SocketOf(pipe), kGenerous), Status::AlreadyExists);
    EXPECT_EQ(child.Terminate(), Status::Ok);
  }
}

// A program sees the end of the process that started it on the descriptor WatchParentEnd gives: a process
// in the middle starts it and ends once it watches. The watcher tells what it saw as one byte (0: the
// parent ran while it looked, and its end was seen).
TEST(ProcessTest, AProgramSeesTheEndOfTheProcessThatStartedIt) {
  int watching[2], result[2];
  ASSERT_EQ(::pipe(watching), 0);
  ASSERT_EQ(::pipe(result), 0);
  const pid_t middle = ::fork();
  ASSERT_GE(middle, 0);
  if (middle == 0) {
    const pid_t watcher = ::fork();
    if (watcher == 0) {
      char code = 0;
      int end = -1;
      pollfd p{-1, POLLIN, 0};
      if (WatchParentEnd(end) != Status::Ok) {
        code = 1;
      } else {
        p.fd = end;
        if (::poll(&p, 1, 0) != 0) code = 2;
      }
      [[maybe_unused]] ssize_t n = ::write(watching[1], &code, 1);  // the middle may end now
      if (code == 0 && ::poll(&p, 1, 10000) != 1) code = 3;
      n = ::write(result[1], &code, 1);
      ::_exit(0);
    }
    char code = 0;
    ::_exit(watcher > 0 && ::read(watching[0], &code, 1) == 1 ? 0 : 1);
  }
  ::close(watching[0]);
  ::close(watching[1]);
  ::close(result[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(middle, &status, 0), middle);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  Clock& clock = Clock::Real();
  ASSERT_GT(clock.PollUntil(result[0], POLLIN, clock.DeadlineAfter(10000)), 0);
  char code = -1;
  EXPECT_EQ(::read(result[0], &code, 1), 1);
  EXPECT_EQ(code, 0);
  ::close(result[0]);
}

TEST(ProcessTest, ProcessQueries) {
  EXPECT_TRUE(IsProcessAlive(::getpid()));
  EXPECT_FALSE(IsProcessAlive(0));
  EXPECT_FALSE(IsProcessAlive(-1));
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(::getpid()));
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(::gettid()));
  Process child;
  ASSERT_NO_FATAL_FAILURE(StartPeer(child, {"exit", "0"}));
  const pid_t pid = child.Pid();
  ASSERT_EQ(child.Wait(kGenerous), Status::Ok);
  EXPECT_FALSE(IsProcessAlive(pid));
}

// The id is kept per thread; each thread, and the only thread of a forked child, has the kernel's.
TEST(ProcessTest, ThreadIdIsTheKernelsInEveryThreadAndInAForkedChild) {
  const DWORD mine = GetCurrentThreadId();
  EXPECT_EQ(mine, static_cast<DWORD>(::gettid()));
  DWORD other = 0;
  DWORD otherKernel = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    otherKernel = static_cast<DWORD>(::gettid());
  }).join();
  EXPECT_EQ(other, otherKernel);
  EXPECT_NE(other, mine);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(GetCurrentThreadId() == static_cast<DWORD>(::gettid()) ? 0 : 1);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(GetCurrentThreadId(), mine);
}

}  // namespace
}  // namespace korvel::system
