#include "platform/system/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "platform/system/time.h"
#include "test_support.h"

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
