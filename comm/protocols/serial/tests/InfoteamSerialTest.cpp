// The infoteam frames and checksum byte for byte, the command definitions, and the exchanges through the
// gateway's byte-stream seam against a scripted device: the chunk and answer tables, answers in pieces
// of every size, lengths that must not be allocated, and the time-out.
#include <gtest/gtest.h>

#include <optional>

#include "ScriptedStream.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/protocols/serial/GatewayInfoteamSerialToI.h"
#include "comm/protocols/serial/SerialCommands.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::serial::testing::ScriptedStream;
using korvel::testing::ToBytes;

namespace {

using Bytes = std::vector<std::uint8_t>;

void PutU32(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A device's answer frame: length, checksum, data.
Bytes AnswerFrame(const Bytes& data, std::optional<std::uint32_t> checksum = std::nullopt) {
  Bytes frame;
  PutU32(frame, static_cast<std::uint32_t>(data.size()));
  PutU32(frame, checksum.value_or(InfoteamChecksum(data.data(), static_cast<std::uint32_t>(data.size()))));
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

TEST(InfoteamFrames, ChecksumAndSendingFrame) {
  const Bytes abc{0x61, 0x62, 0x63};
  EXPECT_EQ(InfoteamChecksum(abc.data(), 3), 0x9DD6u);
  CInfoteamSerialSendingFrame frame;
  std::uint32_t checksum = 0;
  ASSERT_TRUE(frame.BuildFrame(0x01020304, 132, 1, &checksum, abc.data(), 3));
  EXPECT_EQ(checksum, 0x9DD6u);
  EXPECT_EQ(frame.GetBuffer(),
            (Bytes{0x04, 0x03, 0x02, 0x01, 0x84, 0x00, 0x01, 0xD6, 0x9D, 0x00, 0x00, 0x61, 0x62, 0x63}));
  EXPECT_FALSE(frame.BuildFrame(3, 3, 1, &checksum, abc.data(), 0));
  EXPECT_FALSE(frame.BuildFrame(3, 3, 1, &checksum, nullptr, 3));
  EXPECT_EQ(frame.GetBufferLength(), 0u);
}

TEST(InfoteamFrames, ReceivingFrameRefusesLengthsBeforeAllocating) {
  CInfoteamSerialReceivingFrame frame;
  EXPECT_FALSE(frame.PrepareReceiveFrame(0xFFFFFFFF, 0xFFFFFFFF));
  EXPECT_FALSE(frame.PrepareReceiveFrame(kInfoteamMaxAnswerBytes + 1, 0xFFFFFFFF));
  EXPECT_FALSE(frame.PrepareReceiveFrame(257, 256));
  EXPECT_EQ(frame.GetBufferLength(), 0u);
  ASSERT_TRUE(frame.PrepareReceiveFrame(0, 256));
  EXPECT_TRUE(frame.CheckCrc()) << "length 0 with checksum 0";
  frame.GetImage()[4] = 1;
  EXPECT_FALSE(frame.CheckCrc());
}

TEST(InfoteamCommands, DefinitionsFollowTheCatalogue) {
  struct Case {
    std::uint32_t id;
    const char16_t* name;
    std::vector<const char16_t*> parameters;
    std::vector<const char16_t*> returns;
  };
  const std::vector<const char16_t*> chunk{u"PackageSize", u"ChunkSize", u"LastChunkFlag", u"Checksum", u"Data"};
  const std::vector<const char16_t*> answer{u"PackageSize", u"Checksum", u"Data"};
  const Case cases[] = {
      {kCmdInfoteamProtocol, u"Infoteam Serial Protocol", chunk, answer},
      {kCmdInfoteamProtocolRequest,
       u"Infoteam Serial Protocol",
       {u"PackageSize", u"ChunkSize", u"LastChunkFlag", u"Checksum", u"PackageType", u"OpCode", u"Data", u"KeepLock"},
       {u"PackageSize", u"Checksum", u"PackageType", u"Data"}},
      {kCmdInfoteamAbortProtocol, u"Infoteam Serial Abort Protocol", {}, {}},
      {kCmdInfoteamSendChunk, u"Infoteam Serial Protocol SendChunk", chunk, {}},
      {kCmdInfoteamReceiveData, u"Infoteam Serial Protocol ReceiveData", {}, answer},
  };
  for (const Case& c : cases) {
    CCommand_PS_InfoteamSerial command;
    ASSERT_TRUE(command.DefineCommand(c.id));
    EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(c.name));
    const CParameterInfo& info = *command.GetParameterInfo();
    for (std::uint32_t i = 0; i < c.parameters.size(); ++i) {
      ASSERT_NE(info.FindParameter(i), nullptr);
      EXPECT_EQ(info.FindParameter(i)->GetName(), CStdStr<WCHAR>(c.parameters[i]));
      const bool hidden = CStdStr<WCHAR>(c.parameters[i]) == CStdStr<WCHAR>(u"KeepLock");
      EXPECT_EQ(info.FindParameter(i)->IsVisible(), !hidden);
    }
    EXPECT_EQ(info.FindParameter(static_cast<std::uint32_t>(c.parameters.size())), nullptr);
    for (std::uint32_t i = 0; i < c.returns.size(); ++i) {
      ASSERT_NE(info.FindReturnParameter(i), nullptr);
      EXPECT_EQ(info.FindReturnParameter(i)->GetName(), CStdStr<WCHAR>(c.returns[i]));
    }
    EXPECT_EQ(info.FindReturnParameter(static_cast<std::uint32_t>(c.returns.size())), nullptr);
  }
  CCommand_PS_InfoteamSerial other;
  EXPECT_FALSE(other.DefineCommand(0x20006));
}

// ---------------------------------------------------------------------------------------------------------

struct Fixture {
  CInterfaceManager manager{OwnerKeyOf(this)};
  ScriptedStream<CGatewayInfoteamSerialToI> gateway;

  // A chunk command (0x20001 or 0x20004) or 0x20005.
  std::unique_ptr<CCommand_PS_InfoteamSerial> Run(std::uint32_t id, const Bytes& data, std::uint16_t chunkSize = 3,
                                                  std::int32_t timeout = 200) {
    auto command = std::make_unique<CCommand_PS_InfoteamSerial>();
    command->DefineCommand(id);
    if (id == kCmdInfoteamProtocol || id == kCmdInfoteamSendChunk) {
      const std::uint32_t packageSize = 3;
      const BYTE last = 1;
      command->SetParameterData(kItPackageSize, &packageSize, 4);
      command->SetParameterData(kItChunkSize, &chunkSize, 2);
      command->SetParameterData(kItLastChunkFlag, &last, 1);
      command->SetParameterData(kItData, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    command->SetContextValue(timeout);
    gateway.ExecuteCommand(command.get(), &manager, CGatewayPStoI::HandleArgument(1), 0);
    return command;
  }
  std::unique_ptr<CCommand_PS_InfoteamSerial> Request(BYTE packageType, BYTE opCode, const Bytes& data) {
    auto command = std::make_unique<CCommand_PS_InfoteamSerial>();
    command->DefineCommand(kCmdInfoteamProtocolRequest);
    const std::uint16_t chunkSize = static_cast<std::uint16_t>(data.size() + 2);
    command->SetParameterData(kItChunkSize, &chunkSize, 2);
    command->SetParameterData(kItPackageType, &packageType, 1);
    command->SetParameterData(kItOpCode, &opCode, 1);
    command->SetParameterData(kItRequestData, data.data(), static_cast<std::uint32_t>(data.size()));
    command->SetContextValue(200);
    gateway.ExecuteCommand(command.get(), &manager, CGatewayPStoI::HandleArgument(1), 0);
    return command;
  }
};

const Bytes kAbc{0x61, 0x62, 0x63};
// The chunk of "abc" as Fixture::Run sends it.
const Bytes kAbcChunk{0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0xD6, 0x9D, 0x00, 0x00, 0x61, 0x62, 0x63};

TEST(InfoteamExchange, ChunkTable) {
  const Bytes answer = AnswerFrame({0x10, 0x20});
  struct Case {
    const char* name;
    Bytes data;
    std::uint16_t chunkSize;
    Bytes device;
    std::uint32_t error;  // 0: success
    std::size_t chunksSent;
    Bytes hostAfterChunks;
  };
  const Case cases[] = {
      {"accepted", kAbc, 3, Join({{0xF0}, answer}), 0, 1, {0xF0}},
      {"repeat once", kAbc, 3, Join({{0x0F, 0xF0}, answer}), 0, 2, {0xF0}},
      {"repeat twice", kAbc, 3, Join({{0x0F, 0x0F, 0xF0}, answer}), 0, 3, {0xF0}},
      {"repeat three times", kAbc, 3, {0x0F, 0x0F, 0x0F, 0xF0}, kErrorInfoteamRepeatAck, 3, {}},
      {"bad acknowledge", kAbc, 3, {0x55}, kErrorInfoteamBadAck, 1, {}},
      {"no acknowledge", kAbc, 3, {}, kErrorInternal, 1, {}},
      {"chunk size 132", kAbc, 132, Join({{0xF0}, answer}), 0, 1, {0xF0}},
      {"chunk size 133", kAbc, 133, {0xF0}, kErrorInfoteamChunkTooLarge, 0, {}},
      {"empty data", {}, 3, {0xF0}, kErrorInternal, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.gateway.incoming = c.device;
    auto command = f.Run(kCmdInfoteamProtocol, c.data, c.chunkSize);
    EXPECT_EQ(ErrorCode(*command), c.error);
    EXPECT_EQ(command->GetStatus(), c.error == 0 ? kStatusSuccessful : kStatusFailed);
    Bytes chunk = kAbcChunk;
    chunk[4] = static_cast<BYTE>(c.chunkSize);
    Bytes expected;
    for (std::size_t i = 0; i < c.chunksSent; ++i) expected.insert(expected.end(), chunk.begin(), chunk.end());
    expected.insert(expected.end(), c.hostAfterChunks.begin(), c.hostAfterChunks.end());
    EXPECT_EQ(f.gateway.written, expected);
    if (c.error == 0) {
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnData)), (Bytes{0x10, 0x20}));
      EXPECT_EQ(GetReturn<std::uint32_t>(*command, kItReturnPackageSize), 2u);
    } else {
      EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kItReturnData)).empty());
    }
  }
}

TEST(InfoteamExchange, AnswerTable) {
  struct Case {
    const char* name;
    Bytes device;  // after the chunk's acknowledge
    std::uint32_t error;
    BYTE reply;  // the host's reply, 0: none
  };
  const Case cases[] = {
      {"length 0, checksum 0", AnswerFrame({}), 0, 0xF0},
      {"length 0, checksum 1", AnswerFrame({}, 1), kErrorInfoteamBadCrc, 0x0F},
      {"bad checksum", AnswerFrame({1, 2, 3}, 0x1234), kErrorInfoteamBadCrc, 0x0F},
      {"cut short", Bytes{3, 0, 0, 0, 0x12, 0x34}, kErrorInfoteamBadData, 0x0F},
      {"announces 0xFFFFFFFF", Bytes{0xFF, 0xFF, 0xFF, 0xFF}, kErrorInternal, 0},
      {"length only in part", Bytes{3, 0}, kErrorInternal, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.gateway.incoming = Join({{0xF0}, c.device});
    auto command = f.Run(kCmdInfoteamProtocol, kAbc);
    EXPECT_EQ(ErrorCode(*command), c.error);
    Bytes expected = kAbcChunk;
    if (c.reply != 0) expected.push_back(c.reply);
    EXPECT_EQ(f.gateway.written, expected);
    EXPECT_LE(f.gateway.largestRead, 64u) << "nothing is asked for beyond what the answer may hold";
    EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kItReturnData)).empty());
  }
}

TEST(InfoteamExchange, AnswerSplitAtEveryByte) {
  const Bytes data{0x01, 0x90, 0x0F, 0xF0, 0x55};
  const Bytes device = Join({{0xF0}, AnswerFrame(data)});
  for (std::size_t piece = 1; piece <= device.size(); ++piece) {
    SCOPED_TRACE(piece);
    Fixture f;
    f.gateway.piece = piece;
    f.gateway.incoming = device;
    auto command = f.Run(kCmdInfoteamProtocol, kAbc);
    ASSERT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnData)), data);
    EXPECT_EQ(GetReturn<std::uint32_t>(*command, kItReturnChecksum), InfoteamChecksum(data.data(), 5));
  }
}

TEST(InfoteamExchange, RequestCommandSplitsThePackageType) {
  struct Case {
    const char* name;
    Bytes answer;
    std::uint32_t error;
    BYTE packageType;
    Bytes data;
  };
  const Case cases[] = {
      {"one byte", {0x42}, 0, 0x42, {}},
      {"several", {0x42, 1, 2, 3}, 0, 0x42, {1, 2, 3}},
      {"256 bytes", Bytes(256, 0x07), 0, 0x07, Bytes(255, 0x07)},
      {"257 bytes", Bytes(257, 0x07), kErrorInternal, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.gateway.incoming = Join({{0xF0}, AnswerFrame(c.answer)});
    auto command = f.Request(0x05, 0x06, {0x11});
    EXPECT_EQ(ErrorCode(*command), c.error);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnPackageType)), Bytes{c.packageType});
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kItReturnRequestData)), c.data);
    // The chunk carries PackageType, OpCode, then Data.
    ASSERT_GE(f.gateway.written.size(), 14u);
    EXPECT_EQ(Bytes(f.gateway.written.begin() + 11, f.gateway.written.begin() + 14), (Bytes{0x05, 0x06, 0x11}));
    if (c.error != 0) {
      EXPECT_EQ(f.gateway.written.size(), 14u) << "refused after its length, no reply";
    }
  }
}

TEST(InfoteamExchange, SendChunkAndReceiveDataAlone) {
  Fixture f;
  f.gateway.incoming = {0xF0};
  auto send = f.Run(kCmdInfoteamSendChunk, kAbc);
  ASSERT_EQ(send->GetStatus(), kStatusSuccessful);
  std::uint32_t checksum = 0;
  send->GetParameterInfo()->GetParameterData(kItChecksum, &checksum, 4);
  EXPECT_EQ(checksum, 0x9DD6u);
  EXPECT_EQ(f.gateway.written, kAbcChunk);

  Fixture g;
  g.gateway.incoming = AnswerFrame({9, 8, 7});
  auto receive = g.Run(kCmdInfoteamReceiveData, {});
  ASSERT_EQ(receive->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*receive);
  EXPECT_EQ(ToBytes(GetReturnBytes(*receive, kItReturnData)), (Bytes{9, 8, 7}));
  EXPECT_EQ(g.gateway.written, Bytes{0xF0});
}

// A time-out of 0 puts no bound on the wait for the answer's length: the answer is read, not given up
// before the first read.
TEST(InfoteamExchange, TimeOutZeroWaitsForTheAnswer) {
  Fixture f;
  f.gateway.incoming = AnswerFrame({9, 8, 7});
  auto receive = f.Run(kCmdInfoteamReceiveData, {}, 3, 0);
  EXPECT_EQ(receive->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*receive);
  EXPECT_EQ(ToBytes(GetReturnBytes(*receive, kItReturnData)), (Bytes{9, 8, 7}));
  EXPECT_EQ(f.gateway.written, Bytes{0xF0});
}

// A device that confirms every chunk and never answers: the command after an unanswered one drains
// nothing (nothing has come), sends at once and ends within its own time-out, not after waiting that
// long again for the earlier answer; so does a chunk without an answer after it.
TEST(InfoteamExchange, TheCommandAfterAnUnansweredOneEndsWithinItsTimeOut) {
  Fixture f;
  f.gateway.confirmEachWrite = {0xF0};
  auto unanswered = f.Run(kCmdInfoteamProtocol, kAbc, 3, 1200);
  EXPECT_EQ(unanswered->GetStatus(), kStatusFailed);
  const struct {
    std::uint32_t id;
    std::int32_t status;
    std::uint64_t longest;
  } rows[] = {{kCmdInfoteamProtocol, kStatusFailed, 1200}, {kCmdInfoteamSendChunk, kStatusSuccessful, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const std::uint64_t start = f.gateway.clock.Current();
    auto next = f.Run(row.id, kAbc, 3, 1200);
    EXPECT_EQ(next->GetStatus(), row.status);
    EXPECT_LE(f.gateway.clock.Current() - start, row.longest);
  }
  // The three chunks and nothing else: no reply to an answer that never came.
  EXPECT_EQ(f.gateway.written, Join({kAbcChunk, kAbcChunk, kAbcChunk}));
}

TEST(InfoteamExchange, KeepLockAndAbort) {
  Fixture f;
  f.gateway.incoming = Join({{0xF0}, AnswerFrame({0x42})});
  auto command = std::make_unique<CCommand_PS_InfoteamSerial>();
  command->DefineCommand(kCmdInfoteamProtocolRequest);
  const BYTE keepLock = 1;
  command->SetParameterData(kItKeepLock, &keepLock, 1);
  command->SetContextValue(200);
  ASSERT_TRUE(f.gateway.ExecuteCommand(command.get(), &f.manager, CGatewayPStoI::HandleArgument(1), 0));
  EXPECT_TRUE(f.gateway.IsLocked());
  auto abort = f.Run(kCmdInfoteamAbortProtocol, {});
  EXPECT_EQ(abort->GetStatus(), kStatusSuccessful);
  EXPECT_FALSE(f.gateway.IsLocked());
}

}  // namespace
