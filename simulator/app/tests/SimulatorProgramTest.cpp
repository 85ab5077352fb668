#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <algorithm>

#include <QByteArray>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SimulatorTestSupport.h"
#include "platform/system/process.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::simulator::test::Exchange;
using korvel::testing::ReadObjectRequest;

// The program as the named-pipe driver starts it: its own arguments, no shell, headless.
pid_t StartSimulator(const std::string& pipe, const std::string& file,
                     const std::vector<std::string>& environment = {}) {
  return korvel::testing::StartChild({VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + file}, environment);
}

// Ends a program a failed assertion left running, so that it does not outlive the test.
struct ChildGuard {
  pid_t& pid;
  ~ChildGuard() {
    if (pid > 0 && ::kill(pid, SIGKILL) == 0) korvel::testing::WaitChild(pid);
  }
};

// Ends the program with SIGTERM, as the named-pipe driver does; its exit code.
int Terminate(pid_t& pid) {
  if (::kill(pid, SIGTERM) != 0) return -1;
  const int code = korvel::testing::WaitChild(pid);
  pid = -1;
  return code;
}

bool SocketExists(const std::string& pipe) {
  std::string path;
  struct stat info {};
  return korvel::system::PipeSocketPath(pipe, path) == korvel::system::Status::Ok && ::stat(path.c_str(), &info) == 0;
}

TEST(SimulatorProgram, ServesItsPipeUntilSigtermEndsIt) {
  const std::string pipe = korvel::simulator::test::UniquePipePath("simprog");
  // No display at all, as on a machine without a desktop: the program still serves.
  pid_t pid =
      StartSimulator(pipe, "/nonexistent/VantraController.xdd", {"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="});
  ChildGuard guard{pid};
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;
    // The driver's "wait until idle": the program listens before its dialog shows.
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
    EXPECT_EQ(Exchange(client, ReadObjectRequest(0x1000, 0)).Error(), 0x06020000u);
  }
  EXPECT_EQ(Terminate(pid), 0);
  EXPECT_FALSE(SocketExists(pipe));
}

std::uint32_t Le32(const korvel::testing::SimBytes& data, std::size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

// The bytes of the file's long DOMAIN, decoded here from the file's own text.
korvel::testing::SimBytes DomainBytesOfFile(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  const std::string file = text.str();
  const std::string open = "<defaultValue encoding=\"base64\">";
  const auto start = file.find(open, file.find("P_DataLog"));
  const auto end = file.find("</defaultValue>", start);
  const QByteArray bytes =
      QByteArray::fromBase64(QByteArray::fromStdString(file.substr(start + open.size(), end - start - open.size())));
  return korvel::testing::SimBytes(bytes.begin(), bytes.end());
}

korvel::testing::SimBytes Object(std::uint16_t index, std::uint8_t subIndex) {
  return {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex};
}

// The program on a copy of the shipped file, with the independent pipe client the end-to-end tests use: a
// digital input's function written is the one read back, and a function the controller does not offer is
// reported as refused (exit code 1) and leaves the one before.
TEST(SimulatorProgram, ThePipeClientSetsADigitalInputsFunctionOrIsToldItWasRefused) {
  korvel::testing::TempFolder folder;
  const std::string file = folder.Path() + "/Vantra.sim";
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, file);
  const std::string pipe = korvel::simulator::test::UniquePipePath("simdio");
  pid_t pid = StartSimulator(pipe, file);
  ChildGuard guard{pid};
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;  // the program serves its pipe
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
  }
  const auto reader = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {PYTHON, PIPE_READER, pipe});
    return korvel::testing::RunChild(arguments);
  };
  const auto written = reader({"write", "0x3103/0=4:1", "0x310B/0=5:1"});
  EXPECT_EQ(written.exitCode, 0) << written.output << written.errors;
  EXPECT_EQ(written.output, "0x3103 0x00 ok\n0x310B 0x00 ok\n");
  const auto refused = reader({"write", "0x3103/0=200:1"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "0x3103 0x00 error 0x06090030\n");
  const auto read = reader({"read", "0x3103/0", "0x310B/0"});
  EXPECT_EQ(read.exitCode, 0) << read.errors;
  EXPECT_EQ(read.output, "0x3103 0x00 0x00000004\n0x310B 0x00 0x00000005\n");
  EXPECT_EQ(Terminate(pid), 0);
}

// The program on a copy of the shipped simulation file, exchanged with by a V2 client of this test's own;
// a stored value survives SIGTERM and is served again after a restart.
TEST(SimulatorProgram, ServesTheShippedFileAndKeepsAStoredValueAcrossARestart) {
  korvel::testing::TempFolder folder;
  const std::string file = folder.Path() + "/Vantra.sim";
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, file);
  const std::string pipe = korvel::simulator::test::UniquePipePath("simship");
  using korvel::testing::WriteObjectRequest;

  pid_t pid = StartSimulator(pipe, file);
  ChildGuard guard{pid};
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
    const std::uint32_t versions[] = {0x0102, 0x0003, 0x0001, 0x0100};
    for (std::uint8_t sub = 1; sub <= 4; ++sub) {
      const auto answer = Exchange(client, ReadObjectRequest(0x5002, sub));
      ASSERT_EQ(answer.Error(), 0u);
      EXPECT_EQ(Le32(answer.data, 4), versions[sub - 1]) << int(sub);
    }
    EXPECT_EQ(Le32(Exchange(client, ReadObjectRequest(0x2001, 0)).data, 4), 0x1000u);
    EXPECT_EQ(Exchange(client, ReadObjectRequest(0x1000, 0)).Error(), 0x06020000u);
    EXPECT_NE(Exchange(client, WriteObjectRequest(0x2001, 0, 0x55)).Error(), 0u);  // read-only
    EXPECT_EQ(Le32(Exchange(client, ReadObjectRequest(0x2001, 0)).data, 4), 0x1000u);

    // The long DOMAIN in segments of at most 255 bytes, toggling.
    const auto start = Exchange(client, korvel::testing::V2RequestFrame(0x61, Object(0x5030, 0)));
    ASSERT_EQ(start.Error(), 0u);
    ASSERT_EQ(Le32(start.data, 4), 700u);
    korvel::testing::SimBytes received;
    for (std::uint8_t toggle = 0; received.size() < 700; toggle ^= 1) {
      const auto segment = Exchange(client, korvel::testing::V2RequestFrame(0x62, {toggle, 0}));
      ASSERT_EQ(segment.Error(), 0u);
      ASSERT_GT(segment.data[4], 0);
      received.insert(received.end(), segment.data.begin() + 6, segment.data.begin() + 6 + segment.data[4]);
    }
    EXPECT_EQ(received, DomainBytesOfFile(file));

    ASSERT_EQ(Exchange(client, WriteObjectRequest(0x6081, 0, 4321)).Error(), 0u);
    ASSERT_EQ(Exchange(client, WriteObjectRequest(0x2005, 1, 0x65766173)).Error(), 0u);  // "save"
  }
  ASSERT_EQ(Terminate(pid), 0);

  pid = StartSimulator(pipe, file);
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
    EXPECT_EQ(Le32(Exchange(client, ReadObjectRequest(0x6081, 0)).data, 4), 4321u);
  }
  EXPECT_EQ(Terminate(pid), 0);
}

// The shipped file with its text changed by `edit`, in `folder`.
std::string EditedShippedFile(const korvel::testing::TempFolder& folder, const std::string& from,
                              const std::string& to) {
  std::string text = korvel::testing::ReadFile(SHIPPED_SIMULATION_FILE);
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return folder.Write("Vantra.sim", text);
}

// The program on `file`, which does not load: it serves its pipe with every object missing, takes no
// store, says why on standard error (with the reason the load gave, which contains `reason`) and leaves
// the file as it was.
void ExpectReportedAndLeftAlone(const std::string& file, const std::string& reason) {
  const std::string before = korvel::testing::ReadFile(file);
  const std::string errors = file + ".stderr";
  const std::string pipe = korvel::simulator::test::UniquePipePath("simbad");
  pid_t pid = korvel::testing::StartChildWritingErrorsTo(errors, {VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + file});
  ChildGuard guard{pid};
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
    EXPECT_EQ(Exchange(client, ReadObjectRequest(0x5002, 1)).Error(), 0x06020000u);
    EXPECT_EQ(Exchange(client, korvel::testing::WriteObjectRequest(0x2005, 1, 0x65766173)).Error(), 0x06020000u);
  }
  EXPECT_EQ(Terminate(pid), 0);
  const std::string said = korvel::testing::ReadFile(errors);
  const std::string start =
      "VantraSimulator: The simulation file \"" + file + "\" is no device description the simulator can read (";
  const std::string end = "): every object answers that it does not exist, and nothing is stored.\n";
  EXPECT_EQ(said.substr(0, start.size()), start) << said;
  EXPECT_GE(said.size(), start.size() + end.size()) << said;
  EXPECT_EQ(said.substr(said.size() - std::min(said.size(), end.size())), end) << said;
  EXPECT_NE(said.find(reason), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_TRUE(korvel::testing::ReadFile(file) == before);
}

TEST(SimulatorProgram, AFileThatDoesNotLoadIsReportedOnStandardErrorAndLeftAsItWas) {
  korvel::testing::TempFolder folder;
  ExpectReportedAndLeftAlone(EditedShippedFile(folder, "<Profile>", "<Profil>"), "no well-formed XML");
}

// A default that does not fit its type makes a file that does not load (the description load refuses it):
// the user is told which value, and the file is never stored over with the value it would have read as 0.
TEST(SimulatorProgram, ADefaultOutOfItsTypesRangeIsReportedAndNeverStoredOver) {
  for (const std::string& bad : {std::string("-1"), std::string(1000000, '9')}) {
    korvel::testing::TempFolder folder;
    ExpectReportedAndLeftAlone(
        EditedShippedFile(folder, "<defaultValue>2500</defaultValue>", "<defaultValue>" + bad + "</defaultValue>"),
        "The default value \"" + bad.substr(0, 10));
  }
}

// Started through a launcher that stays between it and its starter (here the system's time limit program),
// the program ends within a second once that launcher is killed, rather than run on with the pipe and the
// file with nobody to end it.
TEST(SimulatorProgram, EndsWhenTheProcessThatStartedItIsGone) {
  const std::string pipe = korvel::simulator::test::UniquePipePath("simorphan");
  korvel::system::Process launcher;
  ASSERT_EQ(launcher.Start("/usr/bin/timeout",
                           {"timeout", "600", VANTRASIMULATOR, "-pn:" + pipe, "-cf:/nonexistent/VantraController.xdd"}),
            korvel::system::Status::Ok);
  std::string socket;
  ASSERT_EQ(korvel::system::PipeSocketPath(pipe, socket), korvel::system::Status::Ok);
  ASSERT_EQ(launcher.WaitUntilAccepting(socket, std::chrono::seconds(20)), korvel::system::Status::Ok);
  korvel::system::PipeConnection client;
  ASSERT_EQ(korvel::system::ConnectPipe(pipe, client), korvel::system::Status::Ok);
  pid_t simulator = client.PeerProcess();
  ASSERT_GT(simulator, 0);
  ASSERT_NE(simulator, launcher.Pid()) << "the launcher runs the program as a process of its own";
  EXPECT_EQ(Exchange(client, ReadObjectRequest(0x1000, 0)).Error(), 0x06020000u);

  const korvel::testing::ProcessEndWatch end(simulator);
  ASSERT_TRUE(end.IsWatching());
  ASSERT_EQ(::kill(launcher.Pid(), SIGKILL), 0);
  const bool ended = end.EndsWithin(std::chrono::milliseconds(1000));
  EXPECT_TRUE(ended) << "the simulator runs on after its launcher was killed";
  if (!ended) ::kill(simulator, SIGKILL);  // not left running after a failed case
  EXPECT_FALSE(SocketExists(pipe)) << "ended as a close does: the pipe removed";
}

}  // namespace
