// The RS232 gateway over a pseudo-terminal: the pty's master side plays the controller. Bytes travel
// through the interface commands with the port's baud rate and time-outs, reads end at the time-outs,
// and the data trace records every transfer and setting.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include "InterfaceTestSupport.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/GatewayRS232ToWin32.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "testing/support/PtyPair.h"

using namespace korvel::comm;
using namespace korvel::comm::testing;

namespace {

class Rs232OverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.Ok());
    portName_ = Wide(pty_.TerminalPath());
    CZubRs232Hndl::AddPortName(portName_);
    gateway_.SetDeviceInfoHandling(&handling_);
    ASSERT_TRUE(gateway_.UpdatePortNames());
    ASSERT_TRUE(gateway_.IsPortNameValid(portName_));
  }
  void TearDown() override {
    gateway_.ClosePort(nullptr);
    CZubRs232Hndl::RemovePortName(portName_);
  }

  // Reads `count` bytes from the master side, waiting at most a second for each.
  std::string MasterRead(std::size_t count) { return pty_.Receive(count, std::chrono::milliseconds(1000)); }
  void MasterWrite(const std::string& bytes) { ASSERT_TRUE(pty_.Send(bytes)); }

  korvel::testing::PtyPair pty_;
  CStdStr<WCHAR> portName_;
  CRs232DeviceInfoHandling handling_;
  CGatewayRS232ToWin32 gateway_;
  TempFolder temp_;
};

}  // namespace

TEST_F(Rs232OverPty, ExchangesBytesThroughTheCommands) {
  CErrorInfo error;
  ASSERT_TRUE(gateway_.OpenPort(portName_, &error)) << std::hex << error.GetErrorCode();
  EXPECT_EQ(gateway_.GetDriverHandle().GetBaudRate(), 115200u);
  EXPECT_EQ(gateway_.GetDriverHandle().GetTimeout(), 500u);

  const std::string frame("\x02\x00\x11\x90\x00\xFF", 6);
  CCommand_I_RS232 write;
  write.DefineCommand(kCmdRs232WriteData);
  write.SetParameterData(0, frame.data(), static_cast<std::uint32_t>(frame.size()));
  ASSERT_TRUE(gateway_.ExecuteCommand(&write, nullptr, nullptr, 0));
  EXPECT_EQ(write.GetStatus(), kStatusSuccessful);
  EXPECT_EQ(GetReturn<DWORD>(write, 0), frame.size());
  EXPECT_EQ(MasterRead(frame.size()), frame);

  MasterWrite(std::string("\x04\x01\x02\x03", 4));
  CCommand_I_RS232 read;
  read.DefineCommand(kCmdRs232ReadData);
  const DWORD count = 4;
  read.SetParameterData(0, &count, sizeof(count));
  ASSERT_TRUE(gateway_.ExecuteCommand(&read, nullptr, nullptr, 0));
  EXPECT_EQ(Text(GetReturnBytes(read, 0)), std::string("\x04\x01\x02\x03", 4));
  EXPECT_FALSE(gateway_.IsLocked());
}

TEST_F(Rs232OverPty, AShortReadFailsAtTheTimeOutAndIsTraced) {
  ASSERT_TRUE(gateway_.OpenPort(portName_, nullptr));
  ASSERT_TRUE(gateway_.SetPortSettings(115200, 150, true, nullptr));
  ASSERT_TRUE(gateway_.StartDataTrace(Wide(temp_.File("trace.txt")), nullptr));
  MasterWrite("\x01\x02\x03\x04\x05\x06\x07");
  CCommand_I_RS232 read;
  read.DefineCommand(kCmdRs232ReadData);
  const DWORD count = 10;
  read.SetParameterData(0, &count, sizeof(count));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(gateway_.ExecuteCommand(&read, nullptr, nullptr, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(read.GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(read), kErrorReadingRs232);
  gateway_.StopDataTrace(nullptr);
  const std::string trace = ReadFile(temp_.File("trace.txt"));
  EXPECT_NE(trace.find("ReadData Failed: ToDo 10, Done 7:01 02 03 04 05 06 07 \r\n"), std::string::npos) << trace;
}

TEST_F(Rs232OverPty, BaudRatesTimeOutsAndModes) {
  ASSERT_TRUE(gateway_.OpenPort(portName_, nullptr));
  ASSERT_TRUE(gateway_.StartDataTrace(Wide(temp_.File("trace.txt")), nullptr));
  struct Case {
    DWORD timeout;
    DWORD interval;
  };
  for (const Case c : {Case{1000, 200}, Case{5000, 500}, Case{150, 150}}) {
    EXPECT_EQ(CZubRs232Hndl::IntervalTimeout(c.timeout), c.interval);
    ASSERT_TRUE(gateway_.SetPortSettings(57600, c.timeout, false, nullptr));
    EXPECT_EQ(gateway_.GetDriverHandle().GetTimeout(), c.timeout);
  }
  // An unknown rate goes to the port as 115200; the gateway records what it was given.
  ASSERT_TRUE(gateway_.SetPortSettings(4800, 150, true, nullptr));
  EXPECT_EQ(gateway_.GetDriverHandle().GetBaudRate(), 115200u);
  DWORD baud = 0, timeout = 0;
  gateway_.GetPortSettings(&baud, &timeout, nullptr);
  EXPECT_EQ(baud, 4800u);
  // Unchanged values with "changed only" reach nothing but the trace.
  ASSERT_TRUE(gateway_.SetPortSettings(4800, 150, true, nullptr));
  gateway_.StopDataTrace(nullptr);
  const std::string trace = ReadFile(temp_.File("trace.txt"));
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = trace.find("Baudrate=4800, Timeout=150\r\n", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 2u);

  NameList modes;
  ASSERT_TRUE(gateway_.GetPortModeSelection(&modes, nullptr));
  EXPECT_EQ(modes, (NameList{u"Standard", u"EvenParity"}));
  CErrorInfo error;
  ASSERT_TRUE(gateway_.SetPortMode(0, &error));
  // A pty cannot do even parity and says so.
  EXPECT_FALSE(gateway_.SetPortMode(1, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorPortMode);
  WORD mode = 9;
  EXPECT_TRUE(gateway_.GetPortMode(&mode, nullptr));
  EXPECT_EQ(mode, 0);
  EXPECT_FALSE(gateway_.GetPortMode(nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
}

TEST_F(Rs232OverPty, FailuresCarryTheirCodes) {
  CErrorInfo error;
  EXPECT_FALSE(gateway_.OpenPort(u"/dev/no-such-port", &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorOpeningPort);
  EXPECT_FALSE(gateway_.ClosePort(&error));
  EXPECT_EQ(error.GetErrorCode(), kErrorClosingPort);
  EXPECT_FALSE(gateway_.WriteData(nullptr, 0, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorNullPointer);
  const BYTE byte = 1;
  EXPECT_FALSE(gateway_.WriteData(&byte, 1, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorWritingRs232);

  CGatewayRS232ToWin32 unbound;
  EXPECT_FALSE(unbound.UpdatePortNames());
  EXPECT_FALSE(unbound.OpenPort(portName_, &error));
  BaudrateList rates;
  unbound.GetBaudrateSelection(&rates, nullptr);
  EXPECT_EQ(rates, (BaudrateList{9600, 14400, 19200, 38400, 57600, 115200}));
}

TEST_F(Rs232OverPty, ACloneOpensThePortWithTheSettingsOfItsTemplate) {
  // A handle's private port copy works through a clone of the master port's gateway.
  gateway_.InitPortSettings(38400, 200);
  std::unique_ptr<CGatewayRS232ToWin32> clone(static_cast<CGatewayRS232ToWin32*>(gateway_.Clone()));
  ASSERT_TRUE(clone->UpdatePortNames());
  CErrorInfo error;
  ASSERT_TRUE(clone->OpenPort(portName_, &error)) << std::hex << error.GetErrorCode();
  EXPECT_EQ(clone->GetDriverHandle().GetBaudRate(), 38400u);
  EXPECT_EQ(clone->GetDriverHandle().GetTimeout(), 200u);
}

TEST_F(Rs232OverPty, DestroyingTheGatewayClosesThePort) {
  auto gateway = std::make_unique<CGatewayRS232ToWin32>();
  gateway->SetDeviceInfoHandling(&handling_);
  ASSERT_TRUE(gateway->UpdatePortNames());
  ASSERT_TRUE(gateway->OpenPort(portName_, nullptr));
  gateway.reset();
  // The port is free again: the handle opens devices exclusively.
  EXPECT_TRUE(gateway_.OpenPort(portName_, nullptr));
}
