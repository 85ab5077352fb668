// Serial V1 exchanges through a stack copy, its RS232 gateway and the real interface layer against a V1
// controller on the other end of a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "PtyConnection.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"
#include "comm/protocols/serial/SerialCommands.h"
#include "testing/serial_peers/V1Peer.h"
#include "testing/support/ByteValues.h"
#include "testing/support/ManualTime.h"
#include "testing/support/PtyPair.h"

using namespace korvel::comm;
using korvel::serial::testing::Bytes;
using korvel::serial::testing::ErrorCode;
using korvel::serial::testing::V1Answer;
using korvel::serial::testing::V1Misbehaviour;
using korvel::serial::testing::V1Peer;
using korvel::serial::testing::V1Request;
using korvel::testing::ToBytes;

namespace {

constexpr char16_t kStackName[] = u"KORVEL_RS232";
// The V1 stack's shape: its three commands (exchange, send, abort) on the RS232 gateway.
using TestV1Stack = korvel::serial::testing::Rs232Stack<CGatewayKorvelSerialV1ToRS232, CCommand_PS_KorvelSerialV1,
                                                        kCmdSerialV1Protocol, 3, kStackName>;

std::unique_ptr<CCommand_PS_KorvelSerialV1> V1Command(std::uint32_t id, BYTE opCode, const Bytes& data,
                                                      std::int32_t timeout = -1, BYTE keepLock = 0) {
  auto command = std::make_unique<CCommand_PS_KorvelSerialV1>();
  command->DefineCommand(id);
  command->SetParameterData(kV1OpCode, &opCode, 1);
  command->SetParameterData(kV1Data, data.data(), static_cast<std::uint32_t>(data.size()));
  if (id == kCmdSerialV1Protocol) command->SetParameterData(kV1KeepLock, &keepLock, 1);
  command->SetContextValue(timeout);
  return command;
}

using SerialV1OverRs232 = korvel::serial::testing::OnPtyFixture<TestV1Stack, V1Peer>;

TEST_F(SerialV1OverRs232, RequestAndAnswer) {
  auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02, 0x03});
  ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1OpCode)), Bytes{0x11});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Len)), Bytes{1});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), (Bytes{0x01, 0x02, 0x03, 0x00}));
  ASSERT_TRUE(peer.WaitForVerdicts(1, 5000));
  EXPECT_EQ(peer.Verdicts(), Bytes{'O'});
  EXPECT_EQ(peer.Requests(), (std::vector<V1Request>{{0x10, {0x01, 0x02, 0x03, 0x00}}}));

  // The largest answer: Len-1 = 255, 512 data bytes.
  Bytes large(512);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 3);
  peer.SetResponder([&](const V1Request&) { return std::optional<V1Answer>(V1Answer{0x22, large, false}); });
  command = V1Command(kCmdSerialV1Protocol, 0x12, {0x01, 0x02});
  ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Len)), Bytes{255});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), large);
}

TEST_F(SerialV1OverRs232, HandshakeFailures) {
  struct Case {
    const char* name;
    V1Misbehaviour misbehaviour;
    bool badCrc;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"negative acknowledge after the opcode", V1Misbehaviour::NakOpCode, false, kErrorSerialV1NegativeAck},
      {"negative acknowledge after the rest", V1Misbehaviour::NakRest, false, kErrorSerialV1NegativeAck},
      {"bad CRC", V1Misbehaviour::None, true, kErrorSerialV1BadCrc},
  };
  std::size_t verdicts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.SetMisbehaviour(c.misbehaviour);
    peer.SetResponder([&](const V1Request& request) {
      return std::optional<V1Answer>(V1Answer{request.opCode, request.data, c.badCrc});
    });
    auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 2000);
    EXPECT_FALSE(Run(*command));
    EXPECT_EQ(ErrorCode(*command), c.error);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kV1Data)).empty());
    if (c.badCrc) {
      ASSERT_TRUE(peer.WaitForVerdicts(++verdicts, 5000));
      EXPECT_EQ(peer.Verdicts().back(), 'F');
    }
  }
  // After every failure the next exchange starts clean.
  peer.SetMisbehaviour(V1Misbehaviour::None);
  peer.SetResponder([](const V1Request& request) { return std::optional<V1Answer>(V1Answer{0x01, request.data}); });
  auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x05, 0x06}, 2000);
  EXPECT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), (Bytes{0x05, 0x06}));
}

// The exchanges on a manual clock, with the device's answer delays on it too.
using SerialV1OverRs232OnManualClock = korvel::serial::testing::OnManualClockFixture<TestV1Stack, V1Peer>;

TEST_F(SerialV1OverRs232OnManualClock, SilentControllerFailsWithinTheTimeOut) {
  peer.SetAnswerDelay(&clock, kHour);
  const std::uint64_t start = clock.Current();
  auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 150);
  EXPECT_FALSE(RunAdvancing(*command));
  const std::uint64_t elapsed = clock.Current() - start;
  EXPECT_EQ(command->GetStatus(), kStatusFailed);
  EXPECT_NE(ErrorCode(*command), 0u);
  EXPECT_GE(elapsed, 150u);
  // One read of the port may have begun just before the time-out ran out.
  EXPECT_LT(elapsed, 150u + 500 + 1000);
}

// A time-out of 0 puts no bound on the wait for the answer: a controller that answers after 50 ms (or
// after a minute) is waited for, and its answer taken.
TEST_F(SerialV1OverRs232OnManualClock, TimeOutZeroWaitsForALateAnswer) {
  for (const std::uint64_t delay : {std::uint64_t{50}, std::uint64_t{60000}}) {
    SCOPED_TRACE(delay);
    peer.SetAnswerDelay(&clock, delay);
    const std::uint64_t start = clock.Current();
    auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x05, 0x06}, 0);
    ASSERT_TRUE(RunAdvancing(*command)) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1OpCode)), Bytes{0x11});
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), (Bytes{0x05, 0x06}));
    EXPECT_GE(clock.Current() - start, delay);
  }
  ASSERT_TRUE(peer.WaitForVerdicts(2, 5000));
  EXPECT_EQ(peer.Verdicts(), (Bytes{'O', 'O'}));
}

// An exchange that gives up before the controller's answer leaves that answer on its way. When its
// opcode has come by the next command, that command takes it off the line (and confirms it, as the
// controller waits for that), then gets its own answer, not the late one. The same holds before an
// unanswered SendFrame.
TEST_F(SerialV1OverRs232OnManualClock, AnExchangeAbandonedByItsTimeOutIsFollowedByOneThatSucceeds) {
  connection.SetPortTimeout(20);
  peer.SetAnswerDelay(&clock, 50);
  auto abandoned = V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 20);
  EXPECT_FALSE(RunAdvancing(*abandoned));
  EXPECT_EQ(abandoned->GetStatus(), kStatusFailed);
  clock.Advance(50);
  ASSERT_TRUE(peer.WaitForAnswersBegun(1, 5000));

  auto next = V1Command(kCmdSerialV1Protocol, 0x20, {0x03, 0x04}, 1000);
  ASSERT_TRUE(RunAdvancing(*next)) << std::hex << ErrorCode(*next);
  EXPECT_EQ(ToBytes(GetReturnBytes(*next, kV1OpCode)), Bytes{0x21});
  EXPECT_EQ(ToBytes(GetReturnBytes(*next, kV1Data)), (Bytes{0x03, 0x04}));
  ASSERT_TRUE(peer.WaitForVerdicts(2, 5000));
  EXPECT_EQ(peer.Verdicts(), (Bytes{'O', 'O'})) << "the late answer was confirmed, not left hanging";

  // Abandoned again, then a request that expects no answer: it, too, goes out only after the late one.
  abandoned = V1Command(kCmdSerialV1Protocol, 0x30, {0x05, 0x06}, 20);
  EXPECT_FALSE(RunAdvancing(*abandoned));
  clock.Advance(50);
  ASSERT_TRUE(peer.WaitForAnswersBegun(3, 5000));
  peer.SetResponder([](const V1Request&) { return std::optional<V1Answer>(); });
  auto send = V1Command(kCmdSerialV1SendFrame, 0x40, {0x07, 0x08}, 1000);
  ASSERT_TRUE(RunAdvancing(*send)) << std::hex << ErrorCode(*send);
  ASSERT_TRUE(peer.WaitForVerdicts(3, 5000));
  const std::vector<V1Request> requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests.back(), (V1Request{0x40, {0x07, 0x08}}));
}

// KeepLock keeps the gateway for the calling thread; SendFrame and the abort command give it back.
// Each next request waits for the controller to have taken the host's last 'O': the purge before a
// request discards what is still on its way in either direction.
TEST_F(SerialV1OverRs232, KeepLockAndRelease) {
  auto& gateway = *dynamic_cast<CGatewayKorvelSerialV1ToI*>(connection.Gateway());
  auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 2000, 1);
  ASSERT_TRUE(Run(*command));
  EXPECT_TRUE(gateway.IsLocked());
  ASSERT_TRUE(peer.WaitForVerdicts(1, 5000));
  auto abort = V1Command(kCmdSerialV1AbortProtocol, 0, {});
  EXPECT_TRUE(Run(*abort));
  EXPECT_EQ(abort->GetStatus(), kStatusSuccessful);
  EXPECT_FALSE(gateway.IsLocked());

  ASSERT_TRUE(Run(*V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 2000, 1)));
  ASSERT_TRUE(peer.WaitForVerdicts(2, 5000));
  peer.SetResponder([](const V1Request&) { return std::nullopt; });
  auto send = V1Command(kCmdSerialV1SendFrame, 0x30, {0x07});
  EXPECT_TRUE(Run(*send)) << std::hex << ErrorCode(*send);
  EXPECT_FALSE(gateway.IsLocked());
  ASSERT_EQ(peer.Requests().size(), 3u);
  EXPECT_EQ(peer.Requests().back(), (V1Request{0x30, {0x07, 0x00}}));
}

// Another thread's request waits while the gateway is kept, so a kept sequence is not interleaved.
TEST_F(SerialV1OverRs232, KeptGatewayMakesOtherThreadsWait) {
  ASSERT_TRUE(Run(*V1Command(kCmdSerialV1Protocol, 0x10, {0x01, 0x01}, 2000, 1)));
  std::promise<void> started;
  std::thread other([&] {
    auto command = V1Command(kCmdSerialV1Protocol, 0x10, {0x03, 0x03}, 2000);
    started.set_value();
    EXPECT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
  });
  started.get_future().wait();
  ASSERT_TRUE(peer.WaitForVerdicts(1, 5000));
  EXPECT_TRUE(Run(*V1Command(kCmdSerialV1Protocol, 0x10, {0x02, 0x02}, 2000, 1)));
  ASSERT_TRUE(peer.WaitForVerdicts(2, 5000));
  EXPECT_TRUE(Run(*V1Command(kCmdSerialV1AbortProtocol, 0, {})));
  other.join();
  std::vector<Bytes> order;
  for (const V1Request& request : peer.Requests()) order.push_back(request.data);
  EXPECT_EQ(order, (std::vector<Bytes>{{0x01, 0x01}, {0x02, 0x02}, {0x03, 0x03}}));
}

}  // namespace
