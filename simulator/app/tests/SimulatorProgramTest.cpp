#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "SimulatorTestSupport.h"
#include "testing/support/ChildProcess.h"

namespace {

using korvel::simulator::test::Exchange;
using korvel::testing::ReadObjectRequest;

// The program as the named-pipe driver starts it: its own arguments, no shell, headless.
pid_t StartSimulator(const std::string& pipe, const std::string& file) {
  return korvel::testing::StartChild({VANTRASIMULATOR, "-pn:" + pipe, "-cf:" + file});
}

bool SocketExists(const std::string& pipe) {
  std::string path;
  struct stat info {};
  return korvel::system::PipeSocketPath(pipe, path) == korvel::system::Status::Ok && ::stat(path.c_str(), &info) == 0;
}

TEST(SimulatorProgram, ServesItsPipeUntilSigtermEndsIt) {
  const std::string pipe = korvel::simulator::test::UniquePipePath("simprog");
  const pid_t pid = StartSimulator(pipe, "/nonexistent/VantraController.xdd");
  ASSERT_GT(pid, 0);
  {
    korvel::system::PipeConnection client;
    // The driver's "wait until idle": the program listens before its dialog shows.
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client, 400, std::chrono::milliseconds(25)),
              korvel::system::Status::Ok);
    EXPECT_EQ(Exchange(client, ReadObjectRequest(0x1000, 0)).Error(), 0x06020000u);
  }
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(korvel::testing::WaitChild(pid), 0);
  EXPECT_FALSE(SocketExists(pipe));
}

}  // namespace
