// The named-pipe port: it starts the (fake) simulator with the port's simulation file and exchanges bytes
// through the interface commands, and fails cleanly when the simulator never listens, dies, keeps silent
// or has no simulation file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "InterfaceTestSupport.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/core/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/Port_IPC.h"
#include "platform/system/pipe.h"
#include "platform/system/process.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

class NamedPipePort : public IsolatedTest {
 protected:
  // One simulation file of the fake simulator's `variant`; the port is set up on the folder.
  void SetUpPort(const std::string& fileName, const std::string& variant) {
    simulationFile_ = temp_.Write("sims/" + fileName, variant + "\n");
    handling_.SetSimulationFolder(Wide(temp_.File("sims/")));
    handling_.SetSimulatorPath(Wide(FAKE_SIMULATOR));
    port_.SetDeviceInfoHandling(&handling_);
    CErrorInfo error;
    ASSERT_EQ(port_.InitGateway(u"NAMED PIPE", nullptr, &error), 1);
    // The fake simulator serves at once; a simulator that never does must not cost the real 7.5 s.
    Gateway()->GetDriverHandle().SetIdleWait(std::chrono::milliseconds(1500));
  }

  CGatewayIPCToNamedPipe* Gateway() { return static_cast<CGatewayIPCToNamedPipe*>(port_.GetGateway()); }

  // Runs "IPC WriteData" with `bytes` on the port.
  int Write(const std::string& bytes, CCommand_I_IPC& command) {
    command.DefineCommand(kCmdIpcWriteData);
    command.SetParameterData(0, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return port_.ExecuteCommand(&command, 0);
  }

  // Runs "IPC ReadData" for up to `count` bytes on the port.
  int Read(DWORD count, CCommand_I_IPC& command) {
    command.DefineCommand(kCmdIpcReadData);
    command.SetParameterData(0, &count, sizeof(count));
    return port_.ExecuteCommand(&command, 0);
  }

  std::string simulationFile_;
  CIpcInfoHandling handling_;
  CPort_IPC port_;
};

}  // namespace

TEST_F(NamedPipePort, ExchangesBytesWithTheSimulatorThroughTheCommands) {
  SetUpPort("echo sim 'quoted'.sim", "echo");
  CErrorInfo error;
  ASSERT_EQ(port_.OpenPort(u"IPC0", &error), 1) << std::hex << error.GetErrorCode();
  const pid_t simulator = Gateway()->GetDriverHandle().GetSimulatorPid();
  ASSERT_NE(simulator, 0);

  // The simulator got its pipe and the file as separate arguments, blanks and quotes intact.
  const std::string argv = ReadFile(simulationFile_ + ".argv");
  // The pipe is the port's, named for this process.
  EXPECT_NE(argv.find("\n-pn:\\\\.\\pipe\\IPC0." + std::to_string(::getpid()) + "\n"), std::string::npos) << argv;
  EXPECT_NE(argv.find("\n-cf:" + simulationFile_ + "\n"), std::string::npos) << argv;

  const std::string frame = "\x90\x02\x01\x00\x10\x20\x30\x40\x50\x60\x70\x80";
  CCommand_I_IPC write;
  ASSERT_EQ(Write(frame, write), 1);
  EXPECT_EQ(write.GetStatus(), kStatusSuccessful);
  EXPECT_EQ(GetReturn<DWORD>(write, 0), frame.size());

  // A read asks for more than was sent and takes what came.
  std::string received;
  while (received.size() < frame.size()) {
    CCommand_I_IPC read;
    ASSERT_EQ(Read(32, read), 1) << std::hex << ErrorCode(read);
    EXPECT_EQ(read.GetStatus(), kStatusSuccessful);
    received += Text(GetReturnBytes(read, 0));
  }
  EXPECT_EQ(received, frame);

  EXPECT_EQ(port_.ClosePort(&error), 1);
  EXPECT_FALSE(korvel::system::IsProcessAlive(simulator)) << "closing the port ends its simulator";
}

TEST_F(NamedPipePort, DestroyingAnOpenPortEndsItsSimulator) {
  SetUpPort("echo.sim", "echo");
  auto port = std::make_unique<CPort_IPC>();
  port->SetDeviceInfoHandling(&handling_);
  ASSERT_EQ(port->InitGateway(u"NAMED PIPE", nullptr, nullptr), 1);
  ASSERT_EQ(port->OpenPort(u"IPC0", nullptr), 1);
  const pid_t simulator = static_cast<CGatewayIPCToNamedPipe*>(port->GetGateway())->GetDriverHandle().GetSimulatorPid();
  ASSERT_NE(simulator, 0);
  port.reset();
  EXPECT_FALSE(korvel::system::IsProcessAlive(simulator));
}

TEST_F(NamedPipePort, ASilentSimulatorCostsOneTimeOutPerRead) {
  SetUpPort("silent.sim", "silent");
  ASSERT_EQ(port_.OpenPort(u"IPC0", nullptr), 1);
  ASSERT_EQ(port_.SetPortSettings(0, 100, false, nullptr), 1);
  CCommand_I_IPC write;
  ASSERT_EQ(Write("\x01\x02", write), 1);
  CCommand_I_IPC read;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Read(8, read), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(read.GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(read), kErrorReadingPipe);
  EXPECT_EQ(read.GetReturnParameterLength(0), 0u);
  EXPECT_LT(took, std::chrono::seconds(5)) << "the read is bounded";
  // The gateway lock is free again: another thread can run a command at once.
  EXPECT_FALSE(Gateway()->IsLocked());
}

// A simulator that has gone is told apart from one that is only slow: the read and the write after it
// fail with the connection closed, not with the pipe's transfer errors that a time-out gives.
TEST_F(NamedPipePort, ASimulatorThatDiesFailsTheReadWithTheConnectionClosed) {
  SetUpPort("die.sim", "die");
  ASSERT_EQ(port_.OpenPort(u"IPC0", nullptr), 1);
  CCommand_I_IPC write;
  Write("\x01", write);
  CCommand_I_IPC read;
  EXPECT_EQ(Read(4, read), 0);
  EXPECT_EQ(ErrorCode(read), kErrorConnectionClosed);
  CCommand_I_IPC again;
  EXPECT_EQ(Write("\x01", again), 0);
  EXPECT_EQ(ErrorCode(again), kErrorConnectionClosed);
}

TEST_F(NamedPipePort, ASimulatorThatNeverListensFailsTheOpenAndIsEnded) {
  SetUpPort("never.sim", "never");
  Gateway()->GetDriverHandle().SetIdleWait(std::chrono::milliseconds(300));
  CErrorInfo error;
  EXPECT_EQ(port_.OpenPort(u"IPC0", &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorOpeningPort);
  EXPECT_EQ(Gateway()->GetDriverHandle().GetSimulatorPid(), 0);
  EXPECT_TRUE(port_.GetPortNameText().empty());
}

// Another program serves the port's pipe: the open fails saying the controller is in use, and the
// simulator it started is ended.
TEST_F(NamedPipePort, APipeServedByAnotherProgramFailsTheOpenAsInUse) {
  SetUpPort("echo.sim", "echo");
  korvel::system::PipeServer other;
  ASSERT_EQ(other.Listen("\\\\.\\pipe\\IPC0." + std::to_string(::getpid())), korvel::system::Status::Ok);
  CErrorInfo error;
  EXPECT_EQ(port_.OpenPort(u"IPC0", &error), 0);
  EXPECT_EQ(error.GetErrorCode(), kErrorPortInUse);
  CStdStr<WCHAR> text;
  EXPECT_TRUE(CErrorHandling::GetErrorText(kErrorPortInUse, &text));
  EXPECT_EQ(text, u"The controller is in use by another program");
  EXPECT_EQ(Gateway()->GetDriverHandle().GetSimulatorPid(), 0);
  EXPECT_TRUE(port_.GetPortNameText().empty());
}

TEST_F(NamedPipePort, NoSimulationFileMeansNoOpen) {
  SetUpPort("gone.sim", "echo");
  CErrorInfo error;
  EXPECT_EQ(port_.OpenPort(u"IPC7", &error), 0) << "a port name without simulation file";
  EXPECT_EQ(error.GetErrorCode(), kErrorOpeningPort);
  std::filesystem::remove(simulationFile_);
  error.Reset();
  EXPECT_EQ(port_.OpenPort(u"IPC0", &error), 0) << "the file went away after the scan";
  EXPECT_EQ(error.GetErrorCode(), kErrorOpeningPort);
  // Transfers on the unopened port fail with the pipe codes; nothing to transfer fails without one.
  CCommand_I_IPC write;
  EXPECT_EQ(Write("\x01", write), 0);
  EXPECT_EQ(ErrorCode(write), kErrorWritingPipe);
  CCommand_I_IPC empty;
  EXPECT_EQ(Write("", empty), 0);
  EXPECT_EQ(empty.GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(empty), 0u);
  EXPECT_EQ(port_.ClosePort(nullptr), 0);
}

TEST_F(NamedPipePort, GatewaySetUpAndCopies) {
  SetUpPort("a.sim", "echo");
  EXPECT_TRUE(Gateway()->IsPortNameValid(u"IPC0"));
  EXPECT_EQ(port_.ResetPort(nullptr), 1);
  EXPECT_EQ(port_.InitGateway(u"named pipe", nullptr, nullptr), 0) << "the driver name is exact";
  EXPECT_EQ(port_.GetGateway(), nullptr);
  ASSERT_EQ(port_.InitGateway(u"NAMED PIPE", nullptr, nullptr), 1);

  port_.SetPortName(u"IPC0");
  std::unique_ptr<CPortBase> copy(port_.Clone());
  EXPECT_EQ(copy->GetPortNameText(), CStdStr<WCHAR>(u"IPC0"));
  EXPECT_TRUE(port_.GetPortNameText().empty()) << "the name moves to the copy";
  auto* copied = static_cast<CGatewayIPCToNamedPipe*>(copy->GetGateway());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->GetHandling(), &handling_);
  EXPECT_EQ(copy->GetCommandObjects().size(), 2u);

  // Without simulation files there are no port names, so no gateway can be set up.
  std::filesystem::remove(simulationFile_);
  CIpcInfoHandling empty;
  empty.SetSimulationFolder(Wide(temp_.File("none/")));
  CPort_IPC other;
  other.SetDeviceInfoHandling(&empty);
  EXPECT_EQ(other.InitGateway(u"NAMED PIPE", nullptr, nullptr), 0);
}
