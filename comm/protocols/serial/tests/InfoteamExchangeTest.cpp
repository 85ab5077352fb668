// Infoteam exchanges through a stack copy, its RS232 gateway and the real interface layer against an
// infoteam device on the other end of a pseudo-terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "PtyConnection.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"
#include "comm/protocols/serial/SerialCommands.h"
#include "testing/serial_peers/InfoteamPeer.h"
#include "testing/support/ByteValues.h"
#include "testing/support/ManualTime.h"
#include "testing/support/PtyPair.h"

using namespace korvel::comm;
using korvel::serial::testing::ErrorCode;
using korvel::serial::testing::InfoteamPeer;
using korvel::testing::ToBytes;
using Bytes = InfoteamPeer::Bytes;

namespace {

constexpr char16_t kStackName[] = u"INFOTEAM SERIAL";
// The infoteam stack's shape: its five commands on the RS232 gateway.
using TestInfoteamStack = korvel::serial::testing::Rs232Stack<CGatewayInfoteamSerialToRS232, CCommand_PS_InfoteamSerial,
                                                              kCmdInfoteamProtocol, 5, kStackName>;

// Answers are built by the device, with its own checksum.
Bytes AnswerFrame(const Bytes& data, bool badChecksum = false) { return InfoteamPeer::AnswerFrame(data, badChecksum); }

std::unique_ptr<CCommand_PS_InfoteamSerial> Chunk(const Bytes& data, std::int32_t timeout = 2000) {
  auto command = std::make_unique<CCommand_PS_InfoteamSerial>();
  command->DefineCommand(kCmdInfoteamProtocol);
  const auto chunkSize = static_cast<std::uint16_t>(data.size());
  command->SetParameterData(kItChunkSize, &chunkSize, 2);
  command->SetParameterData(kItData, data.data(), static_cast<std::uint32_t>(data.size()));
  command->SetContextValue(timeout);
  return command;
}

using InfoteamOverRs232 = korvel::serial::testing::OnPtyFixture<TestInfoteamStack, InfoteamPeer>;

TEST_F(InfoteamOverRs232, ChunkRepeatedThenAnswered) {
  peer.QueueAcks({0x0F, 0x0F, 0xF0});
  peer.QueueAnswer({AnswerFrame({0x10, 0x20, 0x30})});
  auto command = Chunk({0x61, 0x62, 0x63});
  ASSERT_TRUE(connection.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnData)), (Bytes{0x10, 0x20, 0x30}));
  EXPECT_EQ(peer.Chunks().size(), 3u);
  ASSERT_TRUE(peer.WaitForReplies(1, 5000));
  EXPECT_EQ(peer.Replies().back(), 0xF0);
}

TEST_F(InfoteamOverRs232, DeviceMisbehaviour) {
  struct Case {
    const char* name;
    Bytes acks;
    std::optional<InfoteamPeer::Answer> answer;
    std::uint32_t error;
    std::optional<std::uint8_t> reply;
  };
  const Case cases[] = {
      {"0x0F three times", {0x0F, 0x0F, 0x0F}, std::nullopt, kErrorInfoteamRepeatAck, std::nullopt},
      {"bad checksum", {}, InfoteamPeer::Answer{AnswerFrame({1, 2}, true)}, kErrorInfoteamBadCrc, 0x0F},
      {"announced length never comes", {}, InfoteamPeer::Answer{Bytes{8, 0, 0, 0, 0, 0}}, kErrorInfoteamBadData, 0x0F},
      {"0xFFFFFFFF announced",
       {},
       InfoteamPeer::Answer{Bytes{0xFF, 0xFF, 0xFF, 0xFF}, false},
       kErrorInternal,
       std::nullopt},
  };
  std::size_t replies = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    peer.QueueAcks(c.acks);
    if (c.answer) peer.QueueAnswer(*c.answer);
    auto command = Chunk({0x01});
    EXPECT_FALSE(connection.Run(*command));
    EXPECT_EQ(ErrorCode(*command), c.error);
    if (c.reply) {
      ASSERT_TRUE(peer.WaitForReplies(++replies, 5000));
      EXPECT_EQ(peer.Replies().back(), *c.reply);
    }
  }
  // The next exchange starts clean.
  peer.QueueAnswer({AnswerFrame({0x33})});
  auto command = Chunk({0x02});
  EXPECT_TRUE(connection.Run(*command)) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnData)), Bytes{0x33});
}

// The exchanges on a manual clock, with the device's answer delays on it too.
using InfoteamOverRs232OnManualClock = korvel::serial::testing::OnManualClockFixture<TestInfoteamStack, InfoteamPeer>;

TEST_F(InfoteamOverRs232OnManualClock, SilentDeviceFailsWithinTheTimeOut) {
  peer.SetAnswerDelay(&clock, kHour);
  peer.QueueAnswer({AnswerFrame({0x01})});
  const std::uint64_t start = clock.Current();
  auto command = Chunk({0x01}, 150);
  EXPECT_FALSE(RunAdvancing(*command));
  const std::uint64_t elapsed = clock.Current() - start;
  EXPECT_NE(ErrorCode(*command), 0u);
  EXPECT_GE(elapsed, 150u);
  EXPECT_LT(elapsed, 150u + 500 + 1000);
}

// A time-out of 0 puts no bound on the wait for the answer: a device that answers after 50 ms (or after a
// minute) is waited for, and its answer taken.
TEST_F(InfoteamOverRs232OnManualClock, TimeOutZeroWaitsForALateAnswer) {
  const struct {
    std::uint64_t delay;
    Bytes answer;
  } rows[] = {{50, {0x21, 0x22}}, {60000, {0x31}}};
  std::size_t replies = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.delay);
    peer.SetAnswerDelay(&clock, row.delay);
    peer.QueueAnswer({AnswerFrame(row.answer)});
    const std::uint64_t start = clock.Current();
    auto command = Chunk({0x01}, 0);
    ASSERT_TRUE(RunAdvancing(*command)) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnData)), row.answer);
    EXPECT_GE(clock.Current() - start, row.delay);
    ASSERT_TRUE(peer.WaitForReplies(++replies, 5000));
    EXPECT_EQ(peer.Replies().back(), 0xF0);
  }
}

// A reception that gives up before the device's answer leaves that answer on its way. When it has come
// by the next chunk command, that command takes it off the line (and replies to it, as the device waits
// for that), then gets its own answer, not the late one.
TEST_F(InfoteamOverRs232OnManualClock, AnExchangeAbandonedByItsTimeOutIsFollowedByOneThatSucceeds) {
  connection.SetPortTimeout(20);
  peer.SetAnswerDelay(&clock, 50);
  peer.QueueAnswer({AnswerFrame({0x0A})});
  peer.QueueAnswer({AnswerFrame({0x0B, 0x0C})});
  auto abandoned = Chunk({0x01}, 20);
  EXPECT_FALSE(RunAdvancing(*abandoned));
  clock.Advance(50);
  ASSERT_TRUE(peer.WaitForAnswersSent(1, 5000));

  auto next = Chunk({0x02}, 1000);
  ASSERT_TRUE(RunAdvancing(*next)) << std::hex << ErrorCode(*next);
  EXPECT_EQ(ToBytes(GetReturnBytes(*next, kItReturnData)), (Bytes{0x0B, 0x0C}));
  ASSERT_TRUE(peer.WaitForReplies(2, 5000));
  EXPECT_EQ(peer.Replies(), (Bytes{0xF0, 0xF0})) << "the late answer was replied to, not left hanging";
  EXPECT_EQ(peer.Chunks().size(), 2u);
}

}  // namespace
