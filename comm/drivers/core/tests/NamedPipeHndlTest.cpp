#include "comm/drivers/core/ZubNamedPipeHndl.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "comm/drivers/core/TransferCancel.h"
#include "platform/system/process.h"
#include "testing/support/ChildProcess.h"

namespace {

using korvel::comm::testing::Narrow;
using korvel::comm::testing::Wide;
using namespace std::chrono_literals;

// True when this process has no child left, running or unreaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }
// The same, looked at without reaping anything itself.
bool NoChildLeftUnreaped() {
  siginfo_t info{};
  return ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

// The pipe path a handle of this process gives the simulator for the port `name`.
std::string OwnPipePath(const std::string& name) { return "\\\\.\\pipe\\" + name + "." + std::to_string(::getpid()); }

// Looks at `done` on the real clock every few milliseconds until it holds, at most `limit`.
bool AwaitOnClock(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  korvel::system::Clock& clock = korvel::system::Clock::Real();
  const std::uint64_t deadline = clock.DeadlineAfter(static_cast<std::uint64_t>(limit.count()));
  while (!done()) {
    if (clock.Now() >= deadline) return false;
    clock.Sleep(2);
  }
  return true;
}

// Another process that opened a handle as a frame does (named_pipe_starter), reached through its control
// pipe: the simulator it started, the pipe it connected, and one exchange on its handle on request.
class Starter {
 public:
  Starter(const std::string& name, const std::string& simulation)
      : control_("\\\\.\\pipe\\control-" + name + "-" + std::to_string(++count_)) {
    std::string socket;
    if (process_.Start(NAMED_PIPE_STARTER, {"named_pipe_starter", control_, name, simulation, FAKE_SIMULATOR}) !=
            korvel::system::Status::Ok ||
        korvel::system::PipeSocketPath(control_, socket) != korvel::system::Status::Ok ||
        process_.WaitUntilAccepting(socket, 20s) != korvel::system::Status::Ok ||
        korvel::system::ConnectPipe(control_, connection_) != korvel::system::Status::Ok) {
      return;
    }
    std::string line;
    char c = 0;
    std::size_t got = 0;
    while (connection_.Read(&c, 1, got, 10s) == korvel::system::Status::Ok && c != '\n') line += c;
    std::istringstream(line) >> simulator_ >> pipePath_;
  }

  bool Ready() const { return simulator_ > 0; }
  korvel::system::Process& Process() { return process_; }
  pid_t Simulator() const { return simulator_; }
  const std::string& PipePath() const { return pipePath_; }
  // One exchange on the starter's handle: whether the bytes came back from its simulator.
  bool Exchange() {
    char answer = 0;
    std::size_t got = 0;
    return connection_.Write("?", 1) == korvel::system::Status::Ok &&
           connection_.Read(&answer, 1, got, 20s) == korvel::system::Status::Ok && answer == 'y';
  }

 private:
  static inline int count_ = 0;
  std::string control_;
  korvel::system::Process process_;
  korvel::system::PipeConnection connection_;
  pid_t simulator_ = 0;
  std::string pipePath_;
};

class NamedPipe : public korvel::comm::testing::IsolatedEnvironment {
 protected:
  // A simulation file that makes the fake simulator behave as `variant`.
  CStdStr<WCHAR> Simulation(const std::string& variant, const std::string& name = "plant one.sim") {
    return Wide(temp_.Write(name, variant + "\n"));
  }
  std::vector<std::string> ArgumentsSeen(const CStdStr<WCHAR>& simulation) {
    std::ifstream file(korvel::comm::testing::Narrow(simulation) + ".argv");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  const CStdStr<WCHAR> simulator_ = Wide(FAKE_SIMULATOR);
};

TEST_F(NamedPipe, StartsTheSimulatorAndExchangesBytes) {
  const CStdStr<WCHAR> simulation = Simulation("echo");
  CZubNamedPipeHndl handle;
  ASSERT_TRUE(handle.Open(u"Vantra1", simulation, simulator_));
  EXPECT_EQ(handle.GetErrorState(), 0);
  // The pipe is named after the port and this process.
  EXPECT_EQ(Narrow(handle.GetPipePath()), OwnPipePath("Vantra1"));
  const pid_t simulatorPid = handle.GetSimulatorPid();
  ASSERT_GT(simulatorPid, 0);
  // Program name, pipe path and simulation file as separate arguments: the blank reaches it intact.
  EXPECT_EQ(ArgumentsSeen(simulation), (std::vector<std::string>{"fake_simulator", "-pn:" + OwnPipePath("Vantra1"),
                                                                 "-cf:" + temp_.File("plant one.sim")}));

  const BYTE frame[] = {0x90, 0x02, 0x11, 0x00, 0x90, 0x90};
  DWORD written = 0;
  ASSERT_TRUE(handle.Write(frame, sizeof(frame), &written));
  EXPECT_EQ(written, sizeof(frame));
  std::vector<BYTE> received;
  BYTE buffer[4];
  DWORD read = 0;
  while (received.size() < sizeof(frame) && handle.Read(buffer, sizeof(buffer), &read)) {
    EXPECT_LE(read, sizeof(buffer));
    received.insert(received.end(), buffer, buffer + read);
  }
  EXPECT_EQ(received, std::vector<BYTE>(frame, frame + sizeof(frame)));
  EXPECT_TRUE(handle.Reset());

  EXPECT_TRUE(handle.Close());
  EXPECT_FALSE(korvel::system::IsProcessAlive(simulatorPid));
  EXPECT_TRUE(NoChildLeft());
  EXPECT_FALSE(handle.Close());
}

// Reads of any size hand out what arrived in order and once, also when one receive brought more than a
// read asked for; what a closed connection left unread never reaches the next one.
TEST_F(NamedPipe, ReadsOfAnySizeGetWhatArrivedInOrderAndOnce) {
  CZubNamedPipeHndl handle;
  ASSERT_TRUE(handle.Open(u"Chunks", Simulation("echo"), simulator_));
  std::vector<BYTE> sent(1500);
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<BYTE>(i * 7 + i / 256);
  DWORD count = 0;
  ASSERT_TRUE(handle.Write(sent.data(), 1000, &count));
  std::vector<BYTE> received;
  const DWORD sizes[] = {4, 1, 7, 600, 2, 513};
  BYTE buffer[600];
  for (std::size_t n = 0; received.size() < 1000; ++n) {
    const DWORD size = sizes[n % std::size(sizes)];
    ASSERT_TRUE(handle.Read(buffer, size, &count));
    ASSERT_LE(count, size);
    received.insert(received.end(), buffer, buffer + count);
  }
  ASSERT_TRUE(handle.Write(sent.data() + 1000, 500, &count));
  while (received.size() < sent.size() && handle.Read(buffer, 3, &count))
    received.insert(received.end(), buffer, buffer + count);
  EXPECT_EQ(received, sent);

  const BYTE first[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(handle.Write(first, sizeof(first), &count));
  ASSERT_TRUE(handle.Read(buffer, 4, &count));
  ASSERT_TRUE(handle.Open(u"Chunks", Simulation("echo"), simulator_));
  const BYTE second[] = {0xA1, 0xA2, 0xA3};
  ASSERT_TRUE(handle.Write(second, sizeof(second), &count));
  received.clear();
  while (received.size() < sizeof(second) && handle.Read(buffer, sizeof(buffer), &count))
    received.insert(received.end(), buffer, buffer + count);
  EXPECT_EQ(received, std::vector<BYTE>(second, second + sizeof(second)));
}

TEST_F(NamedPipe, ScriptedAnswerArrivesForTheRequest) {
  const CStdStr<WCHAR> simulation = Wide(temp_.Write("scripted.sim", "script\n90021000 9002AABB\n"));
  CZubNamedPipeHndl handle;
  ASSERT_TRUE(handle.Open(u"Scripted", simulation, simulator_));
  const BYTE request[] = {0x90, 0x02, 0x10, 0x00};
  DWORD count = 0;
  // Sent in two pieces: the simulator must take a request that arrives split.
  ASSERT_TRUE(handle.Write(request, 2, &count));
  ASSERT_TRUE(handle.Write(request + 2, 2, &count));
  std::vector<BYTE> answer;
  BYTE buffer[16];
  while (answer.size() < 4 && handle.Read(buffer, sizeof(buffer), &count))
    answer.insert(answer.end(), buffer, buffer + count);
  EXPECT_EQ(answer, (std::vector<BYTE>{0x90, 0x02, 0xAA, 0xBB}));
}

TEST_F(NamedPipe, ReadIsBoundedByThePortTimeout) {
  CZubNamedPipeHndl handle;
  ASSERT_TRUE(handle.Open(u"Silent", Simulation("silent"), simulator_));
  handle.SetReadTimeout(150);
  const BYTE request[] = {1, 2, 3};
  DWORD count = 7;
  ASSERT_TRUE(handle.Write(request, sizeof(request), &count));
  BYTE buffer[8];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handle.Read(buffer, sizeof(buffer), &count));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(count, 0u);
  EXPECT_GE(elapsed, std::chrono::milliseconds(140));
  EXPECT_LT(elapsed, std::chrono::seconds(5));
  EXPECT_TRUE(handle.IsOpen());
}

// A handle connected to one end of a socket pair instead of a simulator's pipe.
class AdoptingPipeHandle : public CZubNamedPipeHndl {
 public:
  void Adopt(korvel::system::PipeConnection connection) { m_Pipe = std::move(connection); }
};

// The simulator stops reading: once the socket buffers are full, the write gives up at the port's time-out
// (the gateway holds its lock meanwhile) and reports how much went out.
TEST_F(NamedPipe, WriteToASimulatorThatStopsReadingFailsAtThePortTimeout) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  AdoptingPipeHandle handle;
  handle.Adopt(korvel::system::PipeConnection(ends[0]));
  korvel::system::PipeConnection simulatorEnd(ends[1]);  // never read
  handle.SetReadTimeout(200);
  const std::vector<BYTE> data(8 * 1024 * 1024, 0x90);  // far more than the socket buffers hold
  bool result = true;
  DWORD written = 0;
  std::chrono::steady_clock::duration elapsed{};
  auto done = std::async(std::launch::async, [&] {
    const auto start = std::chrono::steady_clock::now();
    result = handle.Write(data.data(), static_cast<DWORD>(data.size()), &written);
    elapsed = std::chrono::steady_clock::now() - start;
  });
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "the write did not give up";
    simulatorEnd.Close();  // releases the blocked write
  }
  done.wait();
  EXPECT_FALSE(result);
  EXPECT_GE(elapsed, std::chrono::milliseconds(190));
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, data.size());
  EXPECT_TRUE(handle.IsOpen());  // stays open until closed
  EXPECT_TRUE(handle.Close());
}

// A handle on the manual clock (time-out 5 s) connected to a peer that answers only when told.
struct CancelPeer {
  CancelPeer() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
    handle.Adopt(korvel::system::PipeConnection(ends[0]));
    peer = korvel::system::PipeConnection(ends[1]);
    handle.SetClock(&clock);
    handle.SetReadTimeout(5000);
  }
  bool Connected() const { return handle.IsOpen() && peer.IsOpen(); }
  korvel::system::ManualClock clock{1000};
  AdoptingPipeHandle handle;
  korvel::system::PipeConnection peer;
};

using korvel::comm::CTransferCancel;

// A read waiting on the manual clock for a peer that never answers: a cancel of its thread ends it at once
// with the cancel's error state, no time having passed (so no time-out can have ended it). The cancel is
// the reading thread's alone: meanwhile this thread's exchange on the same connection runs as ever. A
// cancelled thread's transfers end at once, nothing sent; lifted, they run again.
TEST(NamedPipeCancel, ACancelEndsTheTransfersOfItsThreadAloneTheWaitingReadAtOnce) {
  CancelPeer pair;
  ASSERT_TRUE(pair.Connected());
  korvel::system::ManualClock& clock = pair.clock;
  AdoptingPipeHandle& handle = pair.handle;
  korvel::system::PipeConnection& peer = pair.peer;
  const int cancelled = CZubNamedPipeHndl::CancelledTransfers();
  BYTE buffer[8];
  DWORD count = 7;
  std::atomic<CTransferCancel::ThreadId> reader{0};
  auto read = std::async(std::launch::async, [&] {
    reader = CTransferCancel::CurrentThread();
    return handle.Read(buffer, sizeof(buffer), &count);
  });
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(CZubNamedPipeHndl::ReadsAwaitingBytes(), 1);
  CTransferCancel::Cancel(reader.load());
  if (read.wait_for(10s) != std::future_status::ready) {
    clock.Advance(5000);  // ends the read the cancel did not
    FAIL() << "the cancel did not end the read";
  }
  EXPECT_FALSE(read.get());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(handle.GetErrorState(), CZubNamedPipeHndl::eErrorCancelled);
  EXPECT_EQ(clock.Current(), 1000u);
  EXPECT_EQ(CZubNamedPipeHndl::CancelledTransfers(), cancelled + 1);
  EXPECT_EQ(CZubNamedPipeHndl::ReadsAwaitingBytes(), 0);

  // The reader still cancelled: this thread's request and its answer pass.
  const BYTE request[] = {0x90, 0x02};
  ASSERT_TRUE(handle.Write(request, sizeof(request), &count));
  ASSERT_EQ(peer.Write("\x4f", 1), korvel::system::Status::Ok);
  ASSERT_TRUE(handle.Read(buffer, sizeof(buffer), &count));
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(buffer[0], 0x4f);
  CTransferCancel::Lift(reader.load());

  // This thread cancelled: nothing is sent, nothing waited for; lifted, the next request goes out.
  CTransferCancel::Cancel(CTransferCancel::CurrentThread());
  EXPECT_FALSE(handle.Write(request, sizeof(request), &count));
  EXPECT_FALSE(handle.Read(buffer, sizeof(buffer), &count));
  EXPECT_EQ(handle.GetErrorState(), CZubNamedPipeHndl::eErrorCancelled);
  CTransferCancel::Lift(CTransferCancel::CurrentThread());
  EXPECT_FALSE(CTransferCancel::IsCancelled());
  ASSERT_TRUE(handle.Write(request, sizeof(request), &count));
  std::size_t received = 0;
  BYTE sent[8];
  ASSERT_EQ(peer.Read(sent, sizeof(sent), received, 0ms), korvel::system::Status::Ok);
  EXPECT_EQ(received, 4u) << "only the requests of threads not cancelled went out";
  EXPECT_EQ(clock.Current(), 1000u);
}

// A cancel of another thread leaves a waiting read alone: it waits as ever, and its time-out ends it.
TEST(NamedPipeCancel, ACancelOfAnotherThreadLeavesTheReadToItsTimeOut) {
  CancelPeer pair;
  ASSERT_TRUE(pair.Connected());
  korvel::system::ManualClock& clock = pair.clock;
  AdoptingPipeHandle& handle = pair.handle;
  BYTE buffer[8];
  DWORD count = 7;
  auto read = std::async(std::launch::async, [&] { return handle.Read(buffer, sizeof(buffer), &count); });
  ASSERT_TRUE(clock.AwaitWaiters(1)) << "the read did not wait";
  CTransferCancel::Cancel(CTransferCancel::CurrentThread());
  clock.Advance(5000);
  EXPECT_FALSE(read.get());
  CTransferCancel::Lift(CTransferCancel::CurrentThread());
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(handle.GetErrorState(), CZubNamedPipeHndl::eErrorNone);
}

TEST_F(NamedPipe, SimulatorDyingMidReadFailsTheRead) {
  CZubNamedPipeHndl handle;
  handle.SetReadTimeout(10000);
  ASSERT_TRUE(handle.Open(u"Dying", Simulation("die"), simulator_));
  const BYTE request[] = {0x90, 0x02};
  DWORD count = 0;
  ASSERT_TRUE(handle.Write(request, sizeof(request), &count));
  BYTE buffer[8];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(handle.Read(buffer, sizeof(buffer), &count));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // not the whole time-out
  EXPECT_FALSE(handle.Write(request, sizeof(request), &count));
  EXPECT_TRUE(handle.IsOpen());  // stays open until closed
  EXPECT_TRUE(handle.Close());
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(NamedPipe, SimulatorThatNeverServesIsEnded) {
  CZubNamedPipeHndl handle;
  handle.SetIdleWait(std::chrono::milliseconds(300));
  EXPECT_FALSE(handle.Open(u"Never", Simulation("never"), simulator_));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
  EXPECT_FALSE(handle.IsOpen());
  EXPECT_EQ(handle.GetSimulatorPid(), 0);
  EXPECT_TRUE(NoChildLeft());
}

TEST_F(NamedPipe, SimulatorServingLateIsStillConnected) {
  CZubNamedPipeHndl handle;
  EXPECT_TRUE(handle.Open(u"Late", Simulation("late 500"), simulator_));
}

TEST_F(NamedPipe, RefusesBeforeStartingAnything) {
  CZubNamedPipeHndl handle;
  const CStdStr<WCHAR> simulation = Simulation("echo");
  struct Case {
    CStdStr<WCHAR> pipe, file, program;
  } cases[] = {
      {u"", simulation, simulator_},
      {u"P", u"", simulator_},
      {u"P", simulation, u""},
      {u"P", Wide(temp_.File("missing.sim")), simulator_},
      {u"P", simulation, Wide(temp_.File("no-such-program"))},
      {u"../escape", simulation, simulator_},
  };
  for (const auto& c : cases) {
    handle.SetErrorState(0);
    EXPECT_FALSE(handle.Open(c.pipe, c.file, c.program));
    EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
  }
  EXPECT_TRUE(NoChildLeft());

  BYTE byte = 0;
  DWORD count = 0;
  EXPECT_FALSE(handle.Write(&byte, 1, &count));
  EXPECT_FALSE(handle.Read(&byte, 1, &count));
}

TEST_F(NamedPipe, ZeroLengthOrNullNeverTouchesThePipe) {
  CZubNamedPipeHndl handle;
  ASSERT_TRUE(handle.Open(u"Zero", Simulation("echo"), simulator_));
  BYTE byte = 0;
  DWORD count = 0;
  EXPECT_FALSE(handle.Write(&byte, 0, &count));
  EXPECT_FALSE(handle.Read(&byte, 0, &count));
  EXPECT_FALSE(handle.Write(nullptr, 1, &count));
  EXPECT_FALSE(handle.Read(&byte, 1, nullptr));
}

TEST_F(NamedPipe, OpeningAgainOrDestroyingEndsTheSimulator) {
  pid_t first = 0;
  {
    CZubNamedPipeHndl handle;
    ASSERT_TRUE(handle.Open(u"Again", Simulation("echo", "one.sim"), simulator_));
    first = handle.GetSimulatorPid();
    ASSERT_TRUE(handle.Open(u"Again", Simulation("echo", "two.sim"), simulator_));
    EXPECT_NE(handle.GetSimulatorPid(), first);
    EXPECT_FALSE(korvel::system::IsProcessAlive(first));
  }
  EXPECT_TRUE(NoChildLeft());
}

// Two processes open the same port, as two frames of one user do: each talks to the simulator it started.
// Killed, a starter takes its simulator along within a second, and the other goes on with its own.
TEST_F(NamedPipe, TwoStartersOfOneNameTalkToTheirOwnSimulatorsAndAKilledOneTakesItsAlong) {
  const std::string simulation = Narrow(Simulation("echo"));
  Starter first("Shared", simulation);
  Starter second("Shared", simulation);
  ASSERT_TRUE(first.Ready());
  ASSERT_TRUE(second.Ready());
  EXPECT_NE(first.Simulator(), second.Simulator());
  EXPECT_EQ(first.PipePath(), "\\\\.\\pipe\\Shared." + std::to_string(first.Process().Pid()));
  EXPECT_EQ(second.PipePath(), "\\\\.\\pipe\\Shared." + std::to_string(second.Process().Pid()));
  EXPECT_TRUE(first.Process().IsOwnProcess(first.Simulator()));
  EXPECT_TRUE(second.Process().IsOwnProcess(second.Simulator()));
  EXPECT_TRUE(first.Exchange());
  EXPECT_TRUE(second.Exchange());

  const korvel::testing::ProcessEndWatch firstSimulator(first.Simulator());
  ASSERT_TRUE(firstSimulator.IsWatching());
  ASSERT_EQ(::kill(first.Process().Pid(), SIGKILL), 0);
  const bool ended = firstSimulator.EndsWithin(1000ms);
  EXPECT_TRUE(ended) << "the killed starter's simulator runs on";
  if (!ended) ::kill(first.Simulator(), SIGKILL);  // not left running after a failed case
  EXPECT_TRUE(second.Exchange()) << "the other starter lost its simulator";
  EXPECT_TRUE(korvel::system::IsProcessAlive(second.Simulator()));

  const korvel::testing::ProcessEndWatch secondSimulator(second.Simulator());
  EXPECT_EQ(second.Process().Terminate(), korvel::system::Status::Ok);
  EXPECT_TRUE(secondSimulator.EndsWithin(1000ms));
}

// A name another program serves is in use: the handle reports it, sends nothing there and ends the
// simulator it started. Another program: one that took the name itself, or the simulator of a second
// handle of this process on the same port (the first keeps its own).
TEST_F(NamedPipe, ANameServedByAnotherProgramIsReportedInUseAndNeverTalkedTo) {
  {
    korvel::system::PipeServer other;
    ASSERT_EQ(other.Listen(OwnPipePath("Taken")), korvel::system::Status::Ok);
    CZubNamedPipeHndl handle;
    EXPECT_FALSE(handle.Open(u"Taken", Simulation("echo"), simulator_));
    EXPECT_EQ(handle.GetErrorState(), CZubNamedPipeHndl::eErrorPipeInUse);
    EXPECT_FALSE(handle.IsOpen());
    EXPECT_TRUE(NoChildLeft()) << "the simulator it started was ended";
    // What reached the other program: at most the readiness probes, which hang up without a byte.
    for (korvel::system::PipeConnection probe; other.Accept(probe, 0ms) == korvel::system::Status::Ok;
         probe = korvel::system::PipeConnection()) {
      char byte = 0;
      std::size_t got = 0;
      EXPECT_EQ(probe.Read(&byte, 1, got, 1s), korvel::system::Status::PeerClosed);
    }
  }
  CZubNamedPipeHndl first;
  ASSERT_TRUE(first.Open(u"Mine", Simulation("echo", "first.sim"), simulator_));
  const pid_t firstSimulator = first.GetSimulatorPid();
  CZubNamedPipeHndl second;
  EXPECT_FALSE(second.Open(u"Mine", Simulation("echo", "second.sim"), simulator_));
  EXPECT_EQ(second.GetErrorState(), CZubNamedPipeHndl::eErrorPipeInUse);
  EXPECT_EQ(second.GetSimulatorPid(), 0);
  EXPECT_EQ(first.GetSimulatorPid(), firstSimulator);
  const BYTE request[] = {0x90, 0x02, 0x61};
  BYTE answer[sizeof request] = {};
  DWORD count = 0, got = 0;
  ASSERT_TRUE(first.Write(request, sizeof request, &count));
  while (got < sizeof request && first.Read(answer + got, sizeof request - got, &count)) got += count;
  EXPECT_EQ(std::vector<BYTE>(answer, answer + got), std::vector<BYTE>(request, request + sizeof request));
}

// A simulator that ends while the handle is open, killed or closed by its user, is reaped at once (no
// zombie waits for the close), and the connection is reported lost: the next transfers fail at once with
// the connection closed, until the handle is closed.
TEST_F(NamedPipe, ASimulatorThatEndsIsReapedAtOnceAndTheConnectionReportedLost) {
  for (const int signal : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal);
    CZubNamedPipeHndl handle;
    handle.SetReadTimeout(20000);
    ASSERT_TRUE(handle.Open(u"Ending", Simulation("echo"), simulator_));
    EXPECT_FALSE(handle.IsConnectionLost());
    const pid_t simulator = handle.GetSimulatorPid();
    ASSERT_GT(simulator, 0);
    ASSERT_EQ(::kill(simulator, signal), 0);
    EXPECT_TRUE(AwaitOnClock(NoChildLeftUnreaped)) << "the ended simulator waits as a zombie";
    EXPECT_TRUE(handle.IsConnectionLost());
    EXPECT_EQ(handle.GetSimulatorPid(), 0);
    EXPECT_TRUE(handle.IsOpen());
    BYTE byte = 0;
    DWORD count = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(handle.Read(&byte, 1, &count));
    EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
    EXPECT_FALSE(handle.Write(&byte, 1, &count));
    EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorConnectionClosed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "not the read's time-out";
    EXPECT_TRUE(handle.Close());
    EXPECT_FALSE(handle.IsConnectionLost());
  }
}

TEST(SimulatorProgram, TestsMayPutTheirOwn) {
  ::setenv("KORVEL_SIMULATOR_PROGRAM", "/opt/sim/fake", 1);
  EXPECT_EQ(korvel::comm::SimulatorProgramPath(), u"/opt/sim/fake");
  ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  const std::string path = korvel::comm::testing::Narrow(korvel::comm::SimulatorProgramPath());
  EXPECT_NE(path.find("/Simulator/VantraSimulator"), std::string::npos);
  EXPECT_EQ(path.front(), '/');
}

}  // namespace
