// The V1 frame byte for byte, the command definitions, and the V1 exchange through the gateway's
// byte-stream seam: a scripted controller whose bytes arrive in pieces of every size.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "ScriptedStream.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/serial/GatewayKorvelSerialV1ToI.h"
#include "comm/protocols/serial/SerialCommands.h"
#include "testing/serial_peers/V1Peer.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using korvel::serial::testing::Bytes;
using korvel::serial::testing::V1Answer;
using korvel::serial::testing::V1Peer;
using korvel::testing::ToBytes;

namespace {

// Each row runs one request through BuildFrame and checks both the wire image and the values
// handed back. The image is opcode, Len-1, data, then the CRC with its low byte first, so 0x5AEE
// goes out as EE 5A. Three data bytes are padded with 0x00 to four, which is two words and gives
// Len-1 = 1; two bytes are one word and give 0.
TEST(SerialV1Frame, WorkedFrames) {
  struct Case {
    Bytes data;
    Bytes frame;
    BYTE length;
    WORD crc;
  };
  const Case cases[] = {
      {{0x01, 0x02, 0x03}, {0x10, 0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5A}, 1, 0x5AEE},
      {{0x01, 0x02}, {0x10, 0x00, 0x01, 0x02, 0xE4, 0x6D}, 0, 0x6DE4},
  };
  for (const Case& c : cases) {
    CKorvelSerialV1Frame frame;
    std::vector<BYTE> data = c.data;
    // The start value matches neither expected length, so the check below fails if BuildFrame
    // leaves the argument unwritten.
    BYTE length = 0xEE;
    WORD crc = 0;
    ASSERT_TRUE(frame.BuildFrame(0x10, &length, &data, &crc));
    EXPECT_EQ(frame.GetBuffer(), c.frame);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(crc, c.crc);
    EXPECT_EQ(data.size() % 2, 0u) << "odd data is padded in place";
  }
}

// Len-1 is one byte counting 16-bit words less one, so it covers 1 to 256 words. 512 bytes are 256
// words and give 255; an empty request would need -1, and 513 bytes, padded to 514, would need
// 256.
TEST(SerialV1Frame, LengthLimitsOfLenMinusOne) {
  CKorvelSerialV1Frame frame;
  BYTE length = 0;
  WORD crc = 0;
  std::vector<BYTE> largest(512, 0x5A);
  ASSERT_TRUE(frame.BuildFrame(0x10, &length, &largest, &crc));
  EXPECT_EQ(length, 255);
  // One opcode byte, one Len-1 byte, 512 data bytes and two CRC bytes.
  EXPECT_EQ(frame.GetBufferLength(), 516u);
  for (std::size_t size : {std::size_t{0}, std::size_t{513}}) {
    std::vector<BYTE> data(size, 0x5A);
    EXPECT_FALSE(frame.BuildFrame(0x10, &length, &data, &crc)) << size;
    // The same frame object held the 516-byte image before, so a refusal has to drop the earlier
    // image and not leave it ready to be sent.
    EXPECT_EQ(frame.GetBufferLength(), 0u);
    EXPECT_EQ(data.size(), size) << "a refused request is left as it was";
  }
}

TEST(SerialV1Frame, AnswerImageAndCrcCheck) {
  // The values are Len-1 as received: 0 stands for 2 data bytes, 1 for 4 and 255 for 512.
  for (const BYTE words : {BYTE{0}, BYTE{1}, BYTE{255}}) {
    Bytes data(2u * (words + 1u));
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    const Bytes wire = V1Peer::Encode(V1Answer{0x21, data, false});
    CKorvelSerialV1Frame frame;
    // The receive image gets its full size from the opcode and Len-1 alone, since those two arrive
    // first and decide how many bytes are still to be read.
    ASSERT_TRUE(frame.PrepareReceiveFrame(0x21, words));
    ASSERT_EQ(frame.GetBufferLength(), wire.size());
    // Copying starts at index 2 because PrepareReceiveFrame has to place the opcode and Len-1
    // itself; the GetFrameData checks below confirm that it did.
    std::copy(wire.begin() + 2, wire.end(), frame.GetImage().begin() + 2);
    EXPECT_TRUE(frame.CheckCrc());
    BYTE opCode = 0;
    BYTE length = 0;
    std::vector<BYTE> out;
    WORD crc = 0;
    ASSERT_TRUE(frame.GetFrameData(&opCode, &length, &out, &crc));
    EXPECT_EQ(opCode, 0x21);
    EXPECT_EQ(length, words);
    EXPECT_EQ(out, data);
    // Index 2 is the first data byte. One flipped bit there, with the stored CRC unchanged, must
    // be enough to fail the check.
    frame.GetImage()[2] ^= 0x80;
    EXPECT_FALSE(frame.CheckCrc());
  }
}

// The three commands against their table: names, types, flags, zero values; other ids refused.
TEST(SerialV1Commands, DefinitionsFollowTheCatalogue) {
  // The expected shape of one parameter. The length is what the command reports right after
  // DefineCommand, before a value is set, so the variable-sized Data starts at 0 while the
  // fixed-size ones already have their width.
  struct Parameter {
    const char16_t* name;
    std::uint32_t type;
    bool visible;
    bool editable;
    std::uint32_t length;
  };
  const Parameter opCode{u"OpCode", 5, true, true, 1};
  const Parameter len{u"Len-1", 5, true, true, 1};
  const Parameter data{u"Data", 10, true, true, 0};
  const Parameter crc{u"Crc", 6, true, false, 2};
  const Parameter keepLock{u"KeepLock", 5, false, false, 1};
  struct Case {
    std::uint32_t id;
    const char16_t* name;
    std::vector<Parameter> parameters;
    std::vector<Parameter> returns;
  };
  const Case cases[] = {
      {kCmdSerialV1Protocol,
       u"Korvel Serial V1 Protocol",
       {opCode, len, data, crc, keepLock},
       {opCode, len, data, crc}},
      {kCmdSerialV1SendFrame, u"Korvel Serial V1 SendFrame", {opCode, len, data, crc}, {}},
      {kCmdSerialV1AbortProtocol, u"Korvel Serial V1 Abort Protocol", {}, {}},
  };
  for (const Case& c : cases) {
    CCommand_PS_KorvelSerialV1 command;
    ASSERT_TRUE(command.DefineCommand(c.id));
    EXPECT_EQ(command.GetName(), CStdStr<WCHAR>(c.name));
    EXPECT_EQ(command.GetLayerCode(), kLayerProtocolStack);
    const CParameterInfo& info = *command.GetParameterInfo();
    for (std::uint32_t i = 0; i < c.parameters.size(); ++i) {
      const CParameter* p = info.FindParameter(i);
      // This has to be an assertion that stops the test, as the checks after it dereference the
      // pointer.
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(p->GetName(), CStdStr<WCHAR>(c.parameters[i].name));
      EXPECT_EQ(p->GetType(), c.parameters[i].type) << i;
      EXPECT_EQ(p->IsVisible(), c.parameters[i].visible) << i;
      EXPECT_EQ(p->IsEditable(), c.parameters[i].editable) << i;
      EXPECT_EQ(command.GetParameterLength(i), c.parameters[i].length) << i;
    }
    // The index just past the table must be empty, which catches an extra parameter that the loop
    // would miss. For the abort command this is index 0.
    EXPECT_EQ(info.FindParameter(static_cast<std::uint32_t>(c.parameters.size())), nullptr);
    for (std::uint32_t i = 0; i < c.returns.size(); ++i) {
      const CParameterBase* p = info.FindReturnParameter(i);
      ASSERT_NE(p, nullptr) << i;
      EXPECT_EQ(p->GetName(), CStdStr<WCHAR>(c.returns[i].name));
      EXPECT_EQ(p->GetType(), c.returns[i].type) << i;
      EXPECT_TRUE(p->IsVisible());
      EXPECT_EQ(command.GetReturnParameterLength(i), c.returns[i].length) << i;
    }
    EXPECT_EQ(info.FindReturnParameter(static_cast<std::uint32_t>(c.returns.size())), nullptr);
  }
  // A command that has accepted no id still reports the protocol layer, so its layer code doesn't
  // depend on DefineCommand succeeding.
  CCommand_PS_KorvelSerialV1 other;
  EXPECT_FALSE(other.DefineCommand(0x10004));
  EXPECT_FALSE(other.DefineCommand(0x30001));
  EXPECT_EQ(other.GetLayerCode(), kLayerProtocolStack);
}

// ---------------------------------------------------------------------------------------------------------
// The exchange through the byte-stream seam

using ScriptedGateway = korvel::serial::testing::ScriptedStream<CGatewayKorvelSerialV1ToI>;

// Runs commands directly on a scripted gateway, without a stack or a port. The gateway lives as
// long as the fixture, so bytes written, reads counted and an answer still owed carry over from
// one Run to the next; tests that need a fresh line make a new fixture.
struct ExchangeFixture {
  CInterfaceManager manager{OwnerKeyOf(this)};
  ScriptedGateway gateway;

  std::unique_ptr<CCommand_PS_KorvelSerialV1> Run(std::uint32_t id, BYTE opCode, const Bytes& data,
                                                  std::int32_t timeout = 200) {
    auto command = std::make_unique<CCommand_PS_KorvelSerialV1>();
    command->DefineCommand(id);
    // The abort command defines no parameters, so there is nothing to set on it.
    if (id != kCmdSerialV1AbortProtocol) {
      command->SetParameterData(kV1OpCode, &opCode, 1);
      command->SetParameterData(kV1Data, data.data(), static_cast<std::uint32_t>(data.size()));
    }
    command->SetContextValue(timeout);
    // The result of the call is not looked at here: status, error and return data stay on the
    // command, and the tests judge the exchange by those.
    gateway.ExecuteCommand(command.get(), &manager, CGatewayPStoI::HandleArgument(1), 0);
    return command;
  }
};

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

// The controller's side of a good exchange: 'O', 'O', then the answer.
Bytes ControllerBytes(const V1Answer& answer) {
  // The first 'O' acknowledges the opcode and the second the rest of the request. Tests queue all
  // these bytes before the run, so their order has to match the order of the host's reads.
  Bytes bytes{'O', 'O'};
  const Bytes frame = V1Peer::Encode(answer);
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  return bytes;
}

TEST(SerialV1Exchange, AnswerSplitAtEveryByte) {
  const V1Answer answer{0x21, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, false};
  const Bytes controller = ControllerBytes(answer);
  // The controller sends 12 bytes: two 'O', opcode, Len-1, six data bytes and two CRC bytes. Piece
  // sizes 1 to 12 therefore put a break at different points of the handshake and the frame, up to
  // delivery in one go.
  for (std::size_t piece = 1; piece <= controller.size(); ++piece) {
    SCOPED_TRACE(piece);
    ExchangeFixture f;
    f.gateway.piece = piece;
    f.gateway.incoming = controller;
    auto command = f.Run(kCmdSerialV1Protocol, 0x10, {0x01, 0x02, 0x03});
    ASSERT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), answer.data);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1OpCode)), Bytes{0x21});
    // Six data bytes are three words, so Len-1 is 2.
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Len)), Bytes{2});
    // The host's bytes: the opcode, the rest of the request, 'O' for the answer's opcode, 'O' verdict.
    EXPECT_EQ(f.gateway.written, (Bytes{0x10, 0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5A, 'O', 'O'}));
  }
}

// Each step of the handshake where the controller or the cable fails, with the bytes the host sent
// until it stopped.
TEST(SerialV1Exchange, HandshakeTable) {
  const Bytes request{0x10, 0x01, 0x01, 0x02, 0x03, 0x00, 0xEE, 0x5A};
  const Bytes goodAnswer = V1Peer::Encode(V1Answer{0x21, {0xAA, 0xBB}, false});
  const Bytes badAnswer = V1Peer::Encode(V1Answer{0x21, {0xAA, 0xBB}, true});
  auto join = [](std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    Bytes controller;
    std::uint32_t error;
    Bytes hostWrote;
  };
  // What the host wrote shows where it stopped. It sends the opcode alone and holds the rest back
  // until the first 'O', so a refusal there leaves just 0x10. It writes its own 'O' once an answer
  // opcode has come, so the silent controller gets none, and the answer cut after Len-1 gets that
  // 'O' but no verdict, because there was no CRC to check.
  const Case cases[] = {
      {"negative acknowledge after the opcode", {'F'}, kErrorSerialV1NegativeAck, {0x10}},
      {"negative acknowledge after the rest", {'O', 'F'}, kErrorSerialV1NegativeAck, request},
      {"no acknowledge at all", {}, kErrorInternal, {0x10}},
      {"bad CRC answered with F", join({{'O', 'O'}, badAnswer}), kErrorSerialV1BadCrc, join({request, {'O', 'F'}})},
      {"answer cut after its length", join({{'O', 'O'}, Bytes(goodAnswer.begin(), goodAnswer.begin() + 2)}),
       kErrorInternal, join({request, {'O'}})},
      {"silent controller", {'O', 'O'}, kErrorInternal, request},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExchangeFixture f;
    f.gateway.incoming = c.controller;
    // The short time-out ends the rows in which bytes are missing; they report kErrorInternal,
    // while a negative acknowledge and a bad CRC have codes of their own.
    auto command = f.Run(kCmdSerialV1Protocol, 0x10, {0x01, 0x02, 0x03}, 30);
    EXPECT_EQ(command->GetStatus(), kStatusFailed);
    EXPECT_EQ(ErrorCode(*command), c.error);
    EXPECT_EQ(f.gateway.written, c.hostWrote);
    EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kV1Data)).empty()) << "a failed exchange returns no answer";
  }
}

// At Len-1 = 255 the data size is 2 * (255 + 1) = 512, which no longer fits a byte, so this fails
// if the size is worked out in the width of the length field.
TEST(SerialV1Exchange, LargestAnswerCarries512Bytes) {
  Bytes data(512);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  ExchangeFixture f;
  f.gateway.incoming = ControllerBytes(V1Answer{0x21, data, false});
  auto command = f.Run(kCmdSerialV1Protocol, 0x10, {0x01, 0x02});
  ASSERT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Len)), Bytes{255});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), data);
}

// Requests that Len-1 cannot describe are refused before a byte is written or awaited.
TEST(SerialV1Exchange, EmptyAndOversizedRequestsAreRefused) {
  for (std::size_t size : {std::size_t{0}, std::size_t{513}}) {
    for (std::uint32_t id : {kCmdSerialV1Protocol, kCmdSerialV1SendFrame}) {
      SCOPED_TRACE(size);
      ExchangeFixture f;
      // Both acknowledgements are waiting, so a request that did go out would not fail for want of
      // them.
      f.gateway.incoming = {'O', 'O'};
      auto command = f.Run(id, 0x10, Bytes(size, 0x01));
      EXPECT_EQ(command->GetStatus(), kStatusFailed);
      // A time-out gives this same code, so the two checks below are what tell a refusal up front
      // from an exchange that started and stalled.
      EXPECT_EQ(ErrorCode(*command), kErrorInternal);
      EXPECT_TRUE(f.gateway.written.empty());
      EXPECT_EQ(f.gateway.reads, 0u);
    }
  }
}

// A time-out of 0 puts no bound on the wait for the answer: the answer is read, not given up before the
// first read.
TEST(SerialV1Exchange, TimeOutZeroWaitsForTheAnswer) {
  ExchangeFixture f;
  f.gateway.incoming = ControllerBytes(V1Answer{0x21, {0xAA, 0xBB}, false});
  auto command = f.Run(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 0);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful) << std::hex << ErrorCode(*command);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV1Data)), (Bytes{0xAA, 0xBB}));
  // The request ends in its CRC byte 0x6D, so a final 'O' must come from the host's answer to the
  // controller.
  EXPECT_EQ(f.gateway.written.back(), 'O');
}

// A controller that confirms every request and never answers: the command after an unanswered one
// drains nothing (nothing has come), sends at once and ends within its own time-out, not after waiting
// that long again for the earlier answer; so does an unanswered SendFrame after it.
TEST(SerialV1Exchange, TheCommandAfterAnUnansweredOneEndsWithinItsTimeOut) {
  // One fixture serves all three commands, because the gateway has to remember the unanswered
  // request when the later ones run.
  ExchangeFixture f;
  f.gateway.confirmEachWrite = {'O'};
  auto unanswered = f.Run(kCmdSerialV1Protocol, 0x10, {0x01, 0x02}, 1200);
  EXPECT_EQ(unanswered->GetStatus(), kStatusFailed);
  // The exchange may use its own 1200 but not 2400, which waiting for the earlier answer as well
  // would cost. SendFrame awaits no answer, so the clock must not move at all.
  const struct {
    std::uint32_t id;
    std::int32_t status;
    std::uint64_t longest;
  } rows[] = {{kCmdSerialV1Protocol, kStatusFailed, 1200}, {kCmdSerialV1SendFrame, kStatusSuccessful, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    const std::uint64_t start = f.gateway.clock.Current();
    auto next = f.Run(row.id, 0x20, {0x03, 0x04}, 1200);
    EXPECT_EQ(next->GetStatus(), row.status);
    EXPECT_LE(f.gateway.clock.Current() - start, row.longest);
  }
  // The three requests and nothing else: no confirmation of an answer that never came.
  const Bytes first = V1Peer::Encode(V1Answer{0x10, {0x01, 0x02}, false});
  // Requests and answers share one frame layout, so the peer's answer encoder can also build the
  // expected requests.
  const Bytes next = V1Peer::Encode(V1Answer{0x20, {0x03, 0x04}, false});
  Bytes requests = first;
  // Both rows send the same opcode and data, so the same frame is expected twice. An attempt to
  // confirm the missing answer would show up as an extra 'O'.
  for (int i = 0; i < 2; ++i) requests.insert(requests.end(), next.begin(), next.end());
  EXPECT_EQ(f.gateway.written, requests);
}

TEST(SerialV1Exchange, SendFrameReadsNoAnswerAndWritesBackTheRequest) {
  ExchangeFixture f;
  // The third byte looks like the start of an answer. SendFrame has to leave it unread, which the
  // count of two reads, one for each acknowledgement, confirms.
  f.gateway.incoming = {'O', 'O', 0x21};
  auto command = f.Run(kCmdSerialV1SendFrame, 0x10, {0x01, 0x02, 0x03});
  ASSERT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(f.gateway.reads, 2u);
  // The buffer is sized from the command and not from the three bytes passed in, because execution
  // stores the padded four-byte data back into the request parameter.
  Bytes data(command->GetParameterLength(kV1Data));
  command->GetParameterInfo()->GetParameterData(kV1Data, data.data(), data.size());
  EXPECT_EQ(data, (Bytes{0x01, 0x02, 0x03, 0x00}));
  WORD crc = 0;
  // The caller did not set Crc; the value read here was filled in when the frame was built, and it
  // matches the worked frame for the same request.
  command->GetParameterInfo()->GetParameterData(kV1Crc, &crc, 2);
  EXPECT_EQ(crc, 0x5AEE);
  EXPECT_FALSE(f.gateway.IsLocked()) << "SendFrame always releases the gateway";
}

}  // namespace
