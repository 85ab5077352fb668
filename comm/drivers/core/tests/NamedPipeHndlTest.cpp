#include "comm/drivers/core/ZubNamedPipeHndl.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "DriverTestSupport.h"
#include "platform/system/process.h"

namespace {

using korvel::comm::testing::Wide;

// True when this process has no child left, running or unreaped.
bool NoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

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
  EXPECT_EQ(handle.GetPipePath(), u"\\\\.\\pipe\\Vantra1");
  const pid_t simulatorPid = handle.GetSimulatorPid();
  ASSERT_GT(simulatorPid, 0);
  // Program name, pipe path and simulation file as separate arguments: the blank reaches it intact.
  EXPECT_EQ(ArgumentsSeen(simulation), (std::vector<std::string>{"fake_simulator", "-pn:\\\\.\\pipe\\Vantra1",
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

TEST(SimulatorProgram, TestsMayPutTheirOwn) {
  ::setenv("KORVEL_SIMULATOR_PROGRAM", "/opt/sim/fake", 1);
  EXPECT_EQ(korvel::comm::SimulatorProgramPath(), u"/opt/sim/fake");
  ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  const std::string path = korvel::comm::testing::Narrow(korvel::comm::SimulatorProgramPath());
  EXPECT_NE(path.find("/Simulator/VantraSimulator"), std::string::npos);
  EXPECT_EQ(path.front(), '/');
}

}  // namespace
