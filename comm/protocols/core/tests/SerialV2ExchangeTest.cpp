// Serial V2 exchanges through a stack copy, its gateway and the real interface layer against real peers:
// a V2 controller on the other end of a pseudo-terminal (RS232), the fake FTDI provider with scripted
// answers and failures by number (USB), and the fake simulator answering V2 over the named pipe (IPC).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ByteValues.h"
#include "testing/support/ManualTime.h"
#include "testing/support/TempFolder.h"
#include "testing/support/text/WideText.h"

using namespace korvel::comm;
using namespace korvel::testing;
using namespace korvel::protocols::testing;

namespace {

// A prototype stack initialised on one interface, a port opened on it, and the handle's copy on which
// the commands run.
class V2Connection {
 public:
  // `clock`, when given, is the stack's: its gateway's time-outs and the port's waits run on it.
  bool Open(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName,
            const std::function<void(CInterfaceManager&)>& prepare = {}, korvel::system::Clock* clock = nullptr) {
    prototype.SetOwnerKey(OwnerKeyOf(this));
    prototype.SetClock(clock);
    if (!prototype.InitInterface(interfaceName, nullptr) || prototype.GetInterfaceManagers().size() != 1) return false;
    manager = prototype.GetInterfaceManagers().front().get();
    if (prepare) prepare(*manager);
    manager->I_InitInterface(interfaceName, nullptr);
    CErrorInfo error;
    handle = manager->I_OpenInterfacePort(interfaceName, portName, &error);
    EXPECT_NE(handle, 0u) << std::hex << error.GetErrorCode();
    if (handle == 0 || !prototype.CreateGateway(interfaceName)) return false;
    DWORD timeout = 0;
    manager->I_GetPortSettings(handle, nullptr, &timeout, nullptr);
    prototype.SetTimeout(timeout);
    copy.reset(prototype.Clone());
    return copy != nullptr;
  }
  ~V2Connection() {
    copy.reset();
    if (manager != nullptr && handle != 0) manager->I_CloseInterfacePort(handle, nullptr);
  }
  bool Run(CCommandRoot& command) { return copy->ExecuteCommand(&command, manager, handle, 0); }
  CGatewayKorvelSerialV2ToI& Gateway() {
    return *dynamic_cast<CGatewayKorvelSerialV2ToI*>(copy->GetInterfaceGateway());
  }

  TestV2Stack prototype;
  CInterfaceManager* manager = nullptr;
  DWORD handle = 0;
  std::unique_ptr<CProtocolStackBase> copy;
};

// ---------------------------------------------------------------------------------------------------------
// RS232 over a pseudo-terminal

class SerialV2OverRs232 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.PortPath().empty());
    port = Wide(pty.PortPath());
    CZubRs232Hndl::AddPortName(port);
    ASSERT_TRUE(connection.Open(u"RS232", port, {}, StackClock()));
  }
  void TearDown() override { CZubRs232Hndl::RemovePortName(port); }
  virtual korvel::system::Clock* StackClock() { return nullptr; }

  V2PtyPeer pty;
  CStdStr<WCHAR> port;
  V2Connection connection;
};

// The same, with the stack's time-outs and the port's waits on a manual clock: a silent controller's
// time-out passes as soon as the test lets the time run (RunAdvancing), however long it is.
class SerialV2OverRs232OnManualClock : public SerialV2OverRs232 {
 protected:
  korvel::system::Clock* StackClock() override { return &clock; }
  // Runs `command` while the clock moves on whenever the exchange waits.
  bool RunAdvancing(CCommandRoot& command) {
    return korvel::testing::RunAdvancing(clock, [&] { return connection.Run(command); });
  }

  korvel::system::ManualClock clock{1000};
};

TEST_F(SerialV2OverRs232, ReadObjectExchange) {
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
  ASSERT_TRUE(connection.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x0637));
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Len)), Bytes{4});
  EXPECT_EQ(connection.Gateway().GetLastReadCount(), 2u) << "a clean answer costs two reads";
  EXPECT_EQ(command->GetContextValue(), -1) << "the stack's time-out was lent for the run only";
  // An answer stuffed throughout.
  command = V2Request(0x60, ReadObjectData(0x2090, 0));
  ASSERT_TRUE(connection.Run(*command));
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x90909090));
  ASSERT_EQ(pty.Peer().Requests().size(), 2u);
  EXPECT_EQ(pty.Peer().Requests()[1], (korvel::testing::V2Message{0x60, ReadObjectData(0x2090, 0)}));
}

TEST_F(SerialV2OverRs232OnManualClock, SilentPeerFailsWithinTheTimeOut) {
  pty.Peer().SetResponder([](const korvel::testing::V2Message&) { return std::vector<Bytes>{}; });
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 0);
  EXPECT_FALSE(connection.Run(*command));
  EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
  EXPECT_EQ(connection.Gateway().GetLastReadCount(), 0u) << "time-out 0 reads nothing";

  const std::uint64_t start = clock.Current();
  command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 150);
  EXPECT_FALSE(RunAdvancing(*command));
  const std::uint64_t elapsed = clock.Current() - start;
  EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
  EXPECT_GE(elapsed, 149u);
  // One read of the port may have begun just before the time-out ran out.
  EXPECT_LT(elapsed, 150u + 500 + 1000);
  EXPECT_TRUE(command->GetError()->GetProducer() != nullptr);
}

// A five-second time-out of the stack, on the stack's clock: it ends at five seconds of that clock, not
// a port read later, and costs no real time.
TEST_F(SerialV2OverRs232OnManualClock, FiveSecondTimeOutPassesWithoutWaitingForIt) {
  pty.Peer().SetResponder([](const korvel::testing::V2Message&) { return std::vector<Bytes>{}; });
  connection.copy->SetTimeout(5000);
  ASSERT_NE(connection.manager->I_SetPortSettings(connection.handle, 115200, 5000, false, nullptr), 0);
  const auto realStart = std::chrono::steady_clock::now();
  const std::uint64_t start = clock.Current();
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
  EXPECT_FALSE(RunAdvancing(*command));
  EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
  EXPECT_EQ(clock.Current() - start, 5000u) << "one read bounded by the port's time-out, then the stack's ends";
  EXPECT_EQ(connection.Gateway().GetLastReadCount(), 1u);
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(2)) << "no real waiting";
  // The controller answers again: the next exchange goes through without any time passing.
  pty.Peer().SetResponder({});
  const std::uint64_t before = clock.Current();
  command = V2Request(0x60, ReadObjectData(0x6041, 0));
  ASSERT_TRUE(connection.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x0637));
  EXPECT_EQ(clock.Current(), before);
}

// The controller's end of the line goes away in the middle of an exchange: the exchange ends at once with
// the port's "connection closed", and nothing waits for the time-out; so does every later one, at its
// write.
TEST_F(SerialV2OverRs232OnManualClock, PeerThatHangsUpEndsTheExchangeAtOnce) {
  pty.Peer().SetResponder([this](const korvel::testing::V2Message&) {
    pty.CloseMaster();
    return std::vector<Bytes>{};
  });
  const std::uint64_t start = clock.Current();
  for (int exchange = 0; exchange < 2; ++exchange) {
    SCOPED_TRACE(exchange);
    auto command = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 5000);
    // The hang-up comes in real time, so the clock stands still; a wait for the time-out would block, and
    // is ended by moving the clock on when the exchange has not come back after a while.
    auto run = std::async(std::launch::async, [&] { return connection.Run(*command); });
    const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (!ended) clock.Advance(3600000);
    EXPECT_TRUE(ended) << "the exchange waited for its time-out";
    EXPECT_FALSE(run.get());
    EXPECT_EQ(ErrorCode(*command), kErrorConnectionClosed);
  }
  EXPECT_EQ(clock.Current(), start);
}

// KeepLock 1 keeps the gateway for the calling thread: another thread's command waits until a command
// with KeepLock 0, or the abort command, of the first thread releases it.
TEST_F(SerialV2OverRs232, KeepLockHoldsTheGatewayAcrossCommandsOfOneThread) {
  for (const bool releaseByAbort : {false, true}) {
    SCOPED_TRACE(releaseByAbort ? "released by abort" : "released by KeepLock 0");
    const std::size_t before = pty.Peer().Requests().size();
    auto first = V2Request(0x60, ReadObjectData(0x1000, 0), 1, 1000);
    ASSERT_TRUE(connection.Run(*first));
    EXPECT_TRUE(first->GetKeepLock());
    EXPECT_TRUE(connection.Gateway().IsLocked());

    std::promise<void> started;
    std::atomic<bool> done{false};
    std::thread other([&] {
      auto command = V2Request(0x60, ReadObjectData(0x1018, 1), 0, 1000);
      started.set_value();
      EXPECT_TRUE(connection.Run(*command));
      EXPECT_FALSE(command->GetKeepLock());
      done = true;
    });
    started.get_future().wait();
    EXPECT_FALSE(done.load()) << "the other thread waits for the gateway";

    if (releaseByAbort) {
      CCommand_PS_KorvelSerialV2 abort;
      abort.DefineCommand(kCmdSerialV2AbortProtocol);
      EXPECT_TRUE(connection.Run(abort));
      EXPECT_EQ(abort.GetStatus(), kStatusSuccessful);
    } else {
      auto second = V2Request(0x60, ReadObjectData(0x6041, 0), 0, 1000);
      EXPECT_TRUE(connection.Run(*second));
      EXPECT_FALSE(second->GetKeepLock());
    }
    other.join();
    EXPECT_FALSE(connection.Gateway().IsLocked());
    const auto requests = pty.Peer().Requests();
    std::vector<Bytes> order;
    for (std::size_t i = before; i < requests.size(); ++i) order.push_back(requests[i].data);
    if (releaseByAbort) {
      EXPECT_EQ(order, (std::vector<Bytes>{ReadObjectData(0x1000, 0), ReadObjectData(0x1018, 1)}));
    } else {
      EXPECT_EQ(order,
                (std::vector<Bytes>{ReadObjectData(0x1000, 0), ReadObjectData(0x6041, 0), ReadObjectData(0x1018, 1)}));
    }
  }
  // The abort command succeeds also when nothing was kept.
  CCommand_PS_KorvelSerialV2 abort;
  abort.DefineCommand(kCmdSerialV2AbortProtocol);
  EXPECT_TRUE(connection.Run(abort));
  EXPECT_EQ(abort.GetStatus(), kStatusSuccessful);
}

// The protocol layer's own parameter set stays with it; the interface commands get the rest.
TEST_F(SerialV2OverRs232, LayerParametersReachTheInterfaceWithoutTheProtocolSet) {
  CLayerParameterStack stack;
  CLayerParameterSet protocolSet(static_cast<std::int32_t>(kLayerProtocolStack));
  const BYTE node = 7;
  protocolSet.AddEntry(u"NodeId", &node, 1, kTypeUInt8);
  CLayerParameterSet interfaceSet(static_cast<std::int32_t>(kLayerInterface));
  const DWORD baud = 57600;
  interfaceSet.AddEntry(u"Baudrate", &baud, 4, kTypeUInt32);
  stack.Push(protocolSet);
  stack.Push(interfaceSet);
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
  command->SetLayerParameterStack(stack);
  ASSERT_TRUE(connection.Run(*command));
  auto& gateway = dynamic_cast<CGatewayKorvelSerialV2ToStream&>(connection.Gateway());
  for (CCommandRoot* sent :
       {static_cast<CCommandRoot*>(gateway.GetWriteCommand()), static_cast<CCommandRoot*>(gateway.GetReadCommand())}) {
    ASSERT_NE(sent->GetLayerParameterStack(), nullptr);
    ASSERT_EQ(sent->GetLayerParameterStack()->GetCount(), 1u);
    EXPECT_EQ(sent->GetLayerParameterStack()->FindLayerSet(static_cast<std::int32_t>(kLayerProtocolStack)), nullptr);
    EXPECT_NE(sent->GetLayerParameterStack()->FindLayerSet(static_cast<std::int32_t>(kLayerInterface)), nullptr);
  }
  EXPECT_EQ(command->GetLayerParameterStack()->GetCount(), 2u) << "the command's own stack is untouched";
}

// An aborted handle still exchanges on RS232 (only the FTDI exchange tests the lock mode), and a
// request Len cannot count never reaches the controller.
TEST_F(SerialV2OverRs232, AbortModeAndOversizedRequest) {
  ASSERT_TRUE(connection.copy->AbortCommands(true));
  auto command = V2Request(0x60, ReadObjectData(0x6041, 0));
  EXPECT_TRUE(connection.Run(*command));
  ASSERT_TRUE(connection.copy->AbortCommands(false));

  command = V2Request(0x68, Bytes(511, 0x01), 0, 100);
  EXPECT_FALSE(connection.Run(*command));
  EXPECT_EQ(ErrorCode(*command), kErrorInternal);
  command = V2Request(0x60, ReadObjectData(0x1018, 1));
  EXPECT_TRUE(connection.Run(*command));
  const auto requests = pty.Peer().Requests();
  ASSERT_EQ(requests.size(), 2u) << "the refused request never went out";
  EXPECT_EQ(requests[1].data, ReadObjectData(0x1018, 1));
}

// ---------------------------------------------------------------------------------------------------------
// IPC: the named pipe to the fake simulator

class SerialV2OverIpc : public ::testing::Test {
 protected:
  void Open(const std::string& mode) {
    const std::string folder = temp_.Path() + "/simulation/";
    temp_.Write("simulation/controller.sim", mode + "\n");
    ASSERT_TRUE(connection.Open(u"IPC", u"IPC0", [&](CInterfaceManager& manager) {
      auto* ipc = static_cast<CIpcInfoHandling*>(manager.GetDeviceInfoHandling(u"IPC"));
      ASSERT_NE(ipc, nullptr);
      ipc->SetSimulationFolder(Wide(folder));
    }));
  }
  korvel::testing::TempFolder temp_;
  V2Connection connection;
};

TEST_F(SerialV2OverIpc, ReadAndWriteObjectWithTheSimulator) {
  Open("v2");
  auto command = V2Request(0x60, ReadObjectData(0x1018, 1));
  ASSERT_TRUE(connection.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x19C));
  Bytes write = ReadObjectData(0x6041, 0);
  for (BYTE byte : {0x90, 0x02, 0x00, 0x00}) write.push_back(byte);
  command = V2Request(0x68, write);
  ASSERT_TRUE(connection.Run(*command));
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), (Bytes{0, 0, 0, 0}));
  command = V2Request(0x60, ReadObjectData(0x6041, 0));
  ASSERT_TRUE(connection.Run(*command));
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x0290));
}

// The simulator is killed while it has the request: the exchange ends at once with the connection closed,
// passed up from the pipe, instead of reading again and again until its time-out says the answer is late.
TEST_F(SerialV2OverIpc, SimulatorThatDiesEndsTheExchangeAtOnceWithTheConnectionClosed) {
  Open("die");
  // The simulator was started on real time; the exchange runs on a manual one.
  korvel::system::ManualClock clock{1000};
  connection.copy->SetClock(&clock);
  auto command = V2Request(0x60, ReadObjectData(0x1018, 1), 0, 5000);
  EXPECT_FALSE(korvel::testing::RunAdvancing(clock, [&] { return connection.Run(*command); }));
  EXPECT_EQ(ErrorCode(*command), kErrorConnectionClosed);
  EXPECT_EQ(clock.Current(), 1000u) << "nothing waited for the time-out";
  EXPECT_EQ(connection.Gateway().GetLastReadCount(), 1u) << "no read was tried again";
  connection.copy->SetClock(nullptr);
}

// The purge of the named pipe does nothing, so an answer that was still in the pipe when its exchange
// ended is taken as the answer of the next request. This records the behaviour as it is (the pipe port
// of the interface layer would have to drop waiting input on purge to change it).
TEST_F(SerialV2OverIpc, AnswerLeftInThePipeIsTakenByTheNextExchange) {
  Open("v2-twice");
  auto first = V2Request(0x60, ReadObjectData(0x1018, 1));
  ASSERT_TRUE(connection.Run(*first));
  EXPECT_EQ(ToBytes(GetReturnBytes(*first, kV2Data)), ObjectAnswer(0x19C));
  auto second = V2Request(0x60, ReadObjectData(0x6041, 0));
  ASSERT_TRUE(connection.Run(*second));
  EXPECT_EQ(ToBytes(GetReturnBytes(*second, kV2Data)), ObjectAnswer(0x19C)) << "the stale answer of the first request";
}

// ---------------------------------------------------------------------------------------------------------
// USB behind the FTDI D2XX driver: the repeated exchange

class SerialV2OverFtdi : public ::testing::Test {
 protected:
  void SetUp() override {
    ftdi.AddDevice(0x04036001, 0x21, "FT21", "controller");
    ASSERT_TRUE(connection.Open(u"USB", u"USB0"));
    Script(0x6041, 0);
    CGatewayKorvelSerialV2ToUSB::RetryFlag() = false;
  }
  void TearDown() override { CGatewayKorvelSerialV2ToUSB::RetryFlag() = false; }

  // The controller answers the ReadObject of the object from its table.
  void Script(std::uint16_t index, std::uint8_t subIndex) {
    korvel::testing::V2ObjectTable table;
    const korvel::testing::V2Message request{0x60, ReadObjectData(index, subIndex)};
    const auto answer = table.Answer(request);
    ftdi.Answer(EncodeV2(request.opCode, request.data), EncodeV2(answer.opCode, answer.data));
  }
  std::unique_ptr<CCommand_PS_KorvelSerialV2> Read(std::uint16_t index, std::int32_t timeout = 60) {
    auto command = V2Request(0x60, ReadObjectData(index, 0), 0, timeout);
    connection.Run(*command);
    return command;
  }
  // Requests that reached the device since the last call.
  std::size_t FramesSent() { return ftdi.Sent().size() / EncodeV2(0x60, ReadObjectData(0x6041, 0)).size(); }

  FakeFtdi ftdi;
  V2Connection connection;
};

TEST_F(SerialV2OverFtdi, ReadObjectExchange) {
  const auto command = Read(0x6041, 1000);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x0637));
  EXPECT_EQ(FramesSent(), 1u);
  EXPECT_EQ(connection.Gateway().GetLastReadCount(), 2u);
}

// The decision table of the repeated exchange, row by row.
TEST_F(SerialV2OverFtdi, DecisionTableRowByRow) {
  auto& retry = CGatewayKorvelSerialV2ToUSB::RetryFlag();
  struct Row {
    const char* name;
    bool writeFails;
    bool answers;
    bool flagBefore;
    bool success;
    std::size_t attempts;
    bool flagAfter;
    std::uint32_t error;
  };
  const Row rows[] = {
      {"ok/ok, flag set", false, true, true, true, 1, false, 0},
      {"ok/ok, flag clear", false, true, false, true, 1, false, 0},
      {"ok/failed, flag set", false, false, true, false, 3, true, kErrorSerialV2Reading},
      {"ok/failed, flag clear", false, false, false, false, 1, false, kErrorSerialV2Reading},
      {"failed/ok, flag clear", true, true, false, true, 1, true, 0},
      {"failed/ok, flag set", true, true, true, true, 1, true, 0},
      {"failed/failed, flag clear", true, false, false, false, 3, false, kErrorSerialV2Writing},
      {"failed/failed, flag set", true, false, true, false, 3, true, kErrorSerialV2Writing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    retry = row.flagBefore;
    ftdi.Sent();
    // A write that fails delivers the request all the same when the answer is to come.
    ftdi.FailCalls("FT_Write", 0, row.writeFails ? 1000 : 0, row.answers ? 1 : 0);
    const auto command = Read(row.answers ? 0x6041 : 0x1000);
    ftdi.FailCalls(nullptr, 0, 0, 0);
    EXPECT_EQ(command->GetStatus(), row.success ? kStatusSuccessful : kStatusFailed);
    EXPECT_EQ(ErrorCode(*command), row.error);
    EXPECT_EQ(retry.load(), row.flagAfter);
    if (row.writeFails && !row.answers) {
      EXPECT_EQ(static_cast<std::size_t>(ftdi.CallsOf("FT_Write")) / 3, row.attempts);
    } else if (row.writeFails) {
      EXPECT_EQ(FramesSent(), 3u) << "one attempt: the driver gateway tried its write three times";
    } else {
      EXPECT_EQ(FramesSent(), row.attempts);
    }
    if (row.success) {
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(0x0637));
    }
  }
}

// Writes and reads failing by number, looped over the calls of an exchange: the exchange fails only
// with 0x34000007, a failure inside the answer is tried again while the retry flag is armed, and the
// gateway is usable afterwards every time.
TEST_F(SerialV2OverFtdi, EveryFailingReadOrWriteEndsCleanly) {
  auto& retry = CGatewayKorvelSerialV2ToUSB::RetryFlag();
  // A write that fails (three driver calls in a row) loses the request and its answer: both halves
  // failed, so the exchange is always tried again and the next attempt goes through.
  for (const bool armed : {false, true}) {
    for (int n = 0; n < 4; ++n) {
      SCOPED_TRACE(::testing::Message() << (armed ? "armed, " : "clear, ") << "write " << n);
      retry = armed;
      ftdi.Sent();
      ftdi.FailCalls("FT_Write", n, 3, 0);
      const auto command = Read(0x6041);
      const int writes = ftdi.CallsOf("FT_Write");
      ftdi.FailCalls(nullptr, 0, 0, 0);
      EXPECT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
      EXPECT_EQ(writes, n == 0 ? 4 : 1);
      EXPECT_FALSE(retry.load()) << "a good exchange clears the flag";
    }
  }
  for (const bool armed : {false, true}) {
    std::set<std::uint32_t> outcomes;
    for (int n = 0; n < 16; ++n) {
      SCOPED_TRACE(::testing::Message() << (armed ? "armed, " : "clear, ") << "read " << n);
      retry = armed;
      ftdi.Sent();
      ftdi.FailCalls("FT_Read", n, 3, 0);
      const auto command = Read(0x6041);
      ftdi.FailCalls(nullptr, 0, 0, 0);
      outcomes.insert(ErrorCode(*command));
      if (armed) {
        EXPECT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
      } else if (command->GetStatus() != kStatusSuccessful) {
        EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
      }
      EXPECT_LE(FramesSent(), 3u);
      const auto next = Read(0x6041);
      EXPECT_EQ(next->GetStatus(), kStatusSuccessful);
      EXPECT_EQ(ToBytes(GetReturnBytes(*next, kV2Data)), ObjectAnswer(0x0637));
    }
    if (!armed) {
      EXPECT_EQ(outcomes, (std::set<std::uint32_t>{0, kErrorSerialV2Reading})) << "both kinds of read were hit";
    }
  }
}

// The byte stream of the port hands over what a read got, also when the read failed part way.
TEST_F(SerialV2OverFtdi, ReadThatFailsPartWayHandsOverWhatItGot) {
  const Bytes five{1, 2, 3, 4, 5};
  ftdi.QueueRx(five.data(), 5);
  BYTE buffer[8] = {};
  DWORD read = 0;
  CErrorInfo error;
  EXPECT_FALSE(connection.Gateway().ReadData(connection.manager, connection.handle, 0, buffer, 8, &read, &error));
  EXPECT_EQ(read, 5u);
  EXPECT_EQ(Bytes(buffer, buffer + 5), five);
  EXPECT_EQ(error.GetErrorCode(), kErrorReadingUsb) << "the interface layer's error is passed on";
}

TEST_F(SerialV2OverFtdi, AbortedHandleSendsNothing) {
  ASSERT_TRUE(connection.copy->AbortCommands(true));
  ftdi.Sent();
  const auto command = Read(0x6041);
  EXPECT_EQ(command->GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(*command), 0u) << "no error code: nothing was tried";
  EXPECT_EQ(ftdi.CallsOf("FT_Write"), 0);
  EXPECT_TRUE(ftdi.Sent().empty());
  ASSERT_TRUE(connection.copy->AbortCommands(false));
  EXPECT_EQ(Read(0x6041)->GetStatus(), kStatusSuccessful);
}

}  // namespace
