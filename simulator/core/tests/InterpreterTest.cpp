// The simulated controller's answers, request by request and in sequences, through one client's byte
// stream over a small object table. Answers are read back with a parser and CRC of the test's own.
#include <gtest/gtest.h>

#include <numeric>

#include "simulator/core/CommandInterpreter.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::simulator {
namespace {

using korvel::testing::ReadObjectRequest;
using korvel::testing::SimBytes;
using korvel::testing::SimulatedObjectTable;
using korvel::testing::SimulatorByteFeed;
using korvel::testing::V2Answer;
using korvel::testing::V2RequestFrame;
using korvel::testing::WriteObjectRequest;

constexpr std::uint32_t kIllegalCommand = 0x0F00FFBF;
constexpr std::uint32_t kServiceParameter = 0x06070010;
constexpr std::uint32_t kToggleError = 0x05030000;
constexpr std::uint32_t kAccessDenied = 0x06010000;
constexpr std::uint32_t kReadOnly = 0x06010002;
constexpr std::uint32_t kMissing = 0x06020000;
constexpr std::uint32_t kGeneralError = 0x08000000;
constexpr std::uint32_t kValueRange = 0x06090030;

SimBytes Object(std::uint16_t index, std::uint8_t subIndex) {
  return {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex};
}

SimBytes DomainValue(std::size_t size) {
  SimBytes value(size);
  std::iota(value.begin(), value.end(), std::uint8_t{0x85});  // passes 0x90 on the way
  return value;
}

class Interpreter : public ::testing::Test {
 protected:
  Interpreter() {
    table_.AddNumber(0x2001, 0, 2, 0x1234);
    table_.AddNumber(0x3000, 1, 1, 0x90);
    table_.AddNumber(0x3000, 2, 4, 0x90A0B0C0);
    table_.AddNumber(0x3000, 3, 8, 0x1122334455667788);  // too wide for ReadObject and WriteObject
    table_.Add(0x3001, 0, {EntryAccess::kRead, 4, {1, 0, 0, 0}, {}});
    table_.Add(0x3002, 0, {EntryAccess::kWrite, 4, {1, 0, 0, 0}, {}});
    table_.Add(0x3003, 0, {EntryAccess::kNoAccess, 4, {1, 0, 0, 0}, {}});
    table_.Add(0x3004, 0, {EntryAccess::kReadWrite, 4, {1, 0}, {}});  // stored value of the wrong size
    table_.Add(0x3005, 0, {EntryAccess::kReadWrite, 4, {5, 0, 0, 0}, [](const SimBytes& v) { return v[0] < 10; }});
    table_.Add(0x4000, 0, {EntryAccess::kRead, 600, DomainValue(600), {}});
    table_.Add(0x4001, 0, {EntryAccess::kWrite, 16, SimBytes(16, 1), {}});
    table_.Add(0x2005, 1, {EntryAccess::kReadWrite, 4, {0, 0, 0, 0}, [](const SimBytes& v) { return v[0] == 's'; }});
  }

  V2Answer Exchange(const SimBytes& wire) {
    const std::vector<V2Answer> answers = korvel::testing::ParseAnswers(feed_.Feed(wire));
    EXPECT_EQ(answers.size(), 1u);
    if (answers.empty()) return V2Answer{};
    EXPECT_TRUE(answers[0].crcOk);
    return answers[0];
  }
  V2Answer Request(std::uint8_t opCode, const SimBytes& data) { return Exchange(V2RequestFrame(opCode, data)); }
  V2Answer SegmentRead(std::uint8_t toggle) { return Request(kOpSegmentRead, {toggle, 0}); }

  SimulatedObjectTable table_;
  SimulatorByteFeed feed_{table_};
};

std::uint32_t Le32(const SimBytes& data, std::size_t at) {
  return data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) | (static_cast<std::uint32_t>(data[at + 3]) << 24);
}

TEST_F(Interpreter, SingleRequestsWhenIdle) {
  struct Case {
    const char* what;
    std::uint8_t opCode;
    SimBytes data;
    std::uint8_t words;
    std::uint32_t error;
    std::uint32_t value;  // offsets 8-11 of the frame, for 4-word answers
  };
  const Case cases[] = {
      {"2-byte value zero-extended", kOpReadObject, Object(0x2001, 0), 4, 0, 0x1234},
      {"1-byte value 0x90", kOpReadObject, Object(0x3000, 1), 4, 0, 0x90},
      {"4-byte value", kOpReadObject, Object(0x3000, 2), 4, 0, 0x90A0B0C0},
      {"no such object", kOpReadObject, Object(0x7000, 0), 4, kMissing, 0},
      {"8 bytes are too wide", kOpReadObject, Object(0x3000, 3), 4, kServiceParameter, 0},
      {"write-only object", kOpReadObject, Object(0x3002, 0), 4, kAccessDenied, 0},
      {"noAccess object", kOpReadObject, Object(0x3003, 0), 4, kAccessDenied, 0},
      {"stored value of another size", kOpReadObject, Object(0x3004, 0), 4, kServiceParameter, 0},
      {"segmented read of a write-only object", kOpInitiateSegmentedRead, Object(0x4001, 0), 4, kAccessDenied, 0},
      {"segmented read size", kOpInitiateSegmentedRead, Object(0x4000, 0), 4, 0, 600},
      {"segmented read of nothing", kOpInitiateSegmentedRead, Object(0x7000, 0), 4, kMissing, 0},
      {"write to a read-only object", kOpWriteObject, {1, 0x01, 0x30, 0, 7, 0, 0, 0}, 2, kReadOnly, 0},
      {"write to a noAccess object", kOpWriteObject, {1, 0x03, 0x30, 0, 7, 0, 0, 0}, 2, kReadOnly, 0},
      {"write of 8 bytes", kOpWriteObject, {1, 0x00, 0x30, 3, 7, 0, 0, 0}, 2, kServiceParameter, 0},
      {"write to nothing", kOpWriteObject, {1, 0x00, 0x70, 0, 7, 0, 0, 0}, 2, kMissing, 0},
      {"segmented write", kOpInitiateSegmentedWrite, Object(0x4000, 0), 2, kIllegalCommand, 0},
      {"segment read without a transfer", kOpSegmentRead, {0, 0}, 2, kIllegalCommand, 0},
      {"segment write without a transfer", kOpSegmentWrite, {0, 0}, 2, kIllegalCommand, 0},
      {"unknown opcode", 0x42, {}, 2, kIllegalCommand, 0},
  };
  for (const Case& c : cases) {
    SimulatorByteFeed fresh(table_);
    const auto answers = korvel::testing::ParseAnswers(fresh.Feed(V2RequestFrame(c.opCode, c.data)));
    ASSERT_EQ(answers.size(), 1u) << c.what;
    EXPECT_TRUE(answers[0].crcOk) << c.what;
    EXPECT_EQ(answers[0].opCode, kOpAnswer) << c.what;
    EXPECT_EQ(answers[0].words, c.words) << c.what;
    EXPECT_EQ(answers[0].Error(), c.error) << c.what;
    if (c.words == 4) {
      EXPECT_EQ(Le32(answers[0].data, 4), c.value) << c.what;
    }
  }
}

TEST_F(Interpreter, WritesChangeOnlyWhatTheObjectTakes) {
  EXPECT_EQ(Exchange(WriteObjectRequest(0x2001, 0, 0xFFFF90AB)).Error(), 0u);
  EXPECT_EQ(table_.Value(0x2001, 0), (SimBytes{0xAB, 0x90}));  // the object's own 2 bytes only
  // A value outside the allowed values is refused with the range error and changes nothing.
  EXPECT_EQ(Exchange(WriteObjectRequest(0x3005, 0, 12)).Error(), kValueRange);
  EXPECT_EQ(table_.Value(0x3005, 0), (SimBytes{5, 0, 0, 0}));
  EXPECT_EQ(Exchange(WriteObjectRequest(0x3005, 0, 9)).Error(), 0u);
  EXPECT_EQ(table_.Value(0x3005, 0), (SimBytes{9, 0, 0, 0}));
  // Only a taken value is handed on for a store.
  EXPECT_EQ(Exchange(WriteObjectRequest(0x2005, 1, 'x')).Error(), kValueRange);
  EXPECT_EQ(Exchange(WriteObjectRequest(0x2005, 1, 's')).Error(), 0u);
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected{{0x2001, 0}, {0x3005, 0}, {0x2005, 1}};
  EXPECT_EQ(table_.QueuedJobs(), expected);
}

TEST_F(Interpreter, SegmentedReadOf600BytesInThreeSegments) {
  const V2Answer start = Request(kOpInitiateSegmentedRead, Object(0x4000, 0));
  ASSERT_EQ(start.Error(), 0u);
  EXPECT_EQ(Le32(start.data, 4), 600u);
  SimBytes received;
  const struct {
    std::uint8_t toggle, count, words, control;
  } segments[] = {{0, 255, 131, 0x00}, {1, 255, 131, 0x01}, {0, 90, 48, 0x02}};
  for (const auto& s : segments) {
    const V2Answer answer = SegmentRead(s.toggle);
    ASSERT_EQ(answer.Error(), 0u);
    EXPECT_EQ(answer.words, s.words);
    EXPECT_EQ(answer.data[4], s.count);
    EXPECT_EQ(answer.data[5], s.control);
    received.insert(received.end(), answer.data.begin() + 6, answer.data.begin() + 6 + s.count);
  }
  EXPECT_EQ(received, DomainValue(600));
  EXPECT_EQ(feed_.State().GetState(), CTransferState::State::kIdle);
  EXPECT_EQ(SegmentRead(1).Error(), kIllegalCommand);  // the transfer is over
}

TEST_F(Interpreter, BrokenTransfersEndAndServiceGoesOn) {
  // A wrong toggle: refused with count 0, and the transfer is over.
  ASSERT_EQ(Request(kOpInitiateSegmentedRead, Object(0x4000, 0)).Error(), 0u);
  V2Answer answer = SegmentRead(1);
  EXPECT_EQ(answer.Error(), kToggleError);
  EXPECT_EQ(answer.words, 3);
  EXPECT_EQ(answer.data[4], 0);
  EXPECT_EQ(SegmentRead(0).Error(), kIllegalCommand);

  // Another request in the middle of a transfer: refused and not carried out, then normal service.
  ASSERT_EQ(Request(kOpInitiateSegmentedRead, Object(0x4000, 0)).Error(), 0u);
  ASSERT_EQ(SegmentRead(0).Error(), 0u);
  EXPECT_EQ(Exchange(WriteObjectRequest(0x2001, 0, 7)).Error(), kServiceParameter);
  EXPECT_EQ(table_.Value(0x2001, 0), (SimBytes{0x34, 0x12}));
  EXPECT_EQ(Exchange(ReadObjectRequest(0x2001, 0)).Error(), 0u);

  // The refused segmented write: segments are echoed, the next other request is refused, then service.
  EXPECT_EQ(Request(kOpInitiateSegmentedWrite, Object(0x4000, 0)).Error(), kIllegalCommand);
  const SimBytes segment{0x90, 1, 2, 3};
  answer = Request(kOpSegmentWrite, segment);
  EXPECT_EQ(answer.opCode, kOpSegmentWrite);
  EXPECT_EQ(answer.data, segment);
  EXPECT_EQ(Exchange(ReadObjectRequest(0x2001, 0)).Error(), kServiceParameter);
  answer = Exchange(ReadObjectRequest(0x2001, 0));
  EXPECT_EQ(answer.Error(), 0u);
  EXPECT_EQ(Le32(answer.data, 4), 0x1234u);
}

TEST_F(Interpreter, OverlongRequestsAreRefusedWithoutBeingCarriedOut) {
  // In segmented-write state a 255-word segment would be echoed from beyond the work area.
  EXPECT_EQ(Request(kOpInitiateSegmentedWrite, Object(0x4000, 0)).Error(), kIllegalCommand);
  V2Answer answer = Request(kOpSegmentWrite, SimBytes(510, 0x90));
  EXPECT_EQ(answer.opCode, kOpAnswer);
  EXPECT_EQ(answer.words, 2);
  EXPECT_EQ(answer.Error(), kServiceParameter);
  EXPECT_EQ(Exchange(ReadObjectRequest(0x2001, 0)).Error(), 0u);  // and the transfer is over

  // A WriteObject of 132 words is not carried out either.
  SimBytes write{1, 0x01, 0x20, 0x00, 9, 0, 0, 0};
  write.resize(264, 0);
  EXPECT_EQ(Request(kOpWriteObject, write).Error(), kServiceParameter);
  EXPECT_EQ(table_.Value(0x2001, 0), (SimBytes{0x34, 0x12}));
  // 131 words still fit and are served.
  write.resize(262);
  EXPECT_EQ(Request(kOpWriteObject, write).Error(), 0u);
  EXPECT_EQ(table_.Value(0x2001, 0), (SimBytes{9, 0}));
}

TEST_F(Interpreter, ASegmentedReadNeverServesBytesOfAnEarlierTransfer) {
  ASSERT_EQ(Request(kOpInitiateSegmentedRead, Object(0x4000, 0)).Error(), 0u);
  ASSERT_EQ(SegmentRead(0).Error(), 0u);
  // The transfer was broken off by a new one that cannot be served; its bytes are gone.
  EXPECT_EQ(Request(kOpInitiateSegmentedRead, Object(0x3004, 0)).Error(), kServiceParameter);
  EXPECT_EQ(Request(kOpInitiateSegmentedRead, Object(0x4001, 0)).Error(), kAccessDenied);
  EXPECT_EQ(SegmentRead(1).Error(), kIllegalCommand);
  EXPECT_EQ(SegmentRead(0).Error(), kIllegalCommand);
}

TEST(InterpreterWithoutObjects, AnswersGeneralError) {
  CTransferState state(nullptr);
  korvel::simulator::CRequestStream stream;
  for (std::uint8_t opCode : {kOpReadObject, kOpWriteObject, kOpInitiateSegmentedRead}) {
    const SimBytes wire = V2RequestFrame(opCode, Object(0x2001, 0));
    const auto answers = korvel::testing::ParseAnswers(stream.Feed(wire.data(), wire.size(), state));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].Error(), kGeneralError);
  }
}

// An interpreter set on the transfer state answers in place of the simulated controller's, and a request
// it leaves unanswered gets no bytes at all; the requests after it are answered as usual.
TEST(InterpreterSeam, TheStatesInterpreterAnswersOrStaysSilent) {
  struct Silent : IRequestInterpreter {
    bool Interpret(FrameWorkArea& area, CTransferState&) override {
      if (area[2] == kOpWriteObject) return false;
      area[2] = kOpAnswer;
      area[3] = 2;
      for (std::size_t i = 4; i < 8; ++i) area[i] = 0x5A;
      return true;
    }
  } interpreter;
  CTransferState state(nullptr);
  state.SetInterpreter(&interpreter);
  korvel::simulator::CRequestStream stream;
  SimBytes wire = V2RequestFrame(kOpWriteObject, {1, 1, 0x20, 0, 0, 0, 0, 0});
  const SimBytes read = V2RequestFrame(kOpReadObject, Object(0x2001, 0));
  wire.insert(wire.end(), read.begin(), read.end());
  const auto answers = korvel::testing::ParseAnswers(stream.Feed(wire.data(), wire.size(), state));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].crcOk);
  EXPECT_EQ(answers[0].Error(), 0x5A5A5A5Au);
}

// Every length byte with every opcode, in each state: exactly one well-formed answer of at most the work
// area, never an access outside it (the sanitizer build checks the last part).
TEST_F(Interpreter, EveryLengthInEveryStateStaysInsideTheWorkArea) {
  for (int state = 0; state < 3; ++state) {
    for (int opCode = 0; opCode <= 0xFF; ++opCode) {
      for (int words = 0; words <= 255; ++words) {
        SimulatorByteFeed feed(table_);
        if (state == 1) feed.Feed(V2RequestFrame(kOpInitiateSegmentedRead, Object(0x4000, 0)));
        if (state == 2) feed.Feed(V2RequestFrame(kOpInitiateSegmentedWrite, Object(0x4000, 0)));
        SimBytes data;
        if (words >= 2) data = {0, 0, 0x40, 0};  // a real object, so the handlers run to the end
        data.resize(2 * words, 0x90);
        const auto answers =
            korvel::testing::ParseAnswers(feed.Feed(V2RequestFrame(static_cast<std::uint8_t>(opCode), data)));
        ASSERT_EQ(answers.size(), 1u) << state << " " << opCode << " " << words;
        ASSERT_TRUE(answers[0].crcOk);
        ASSERT_LE(answers[0].words, kMaxWorkAreaWords);
      }
    }
  }
}

// The request's CRC is not checked: a controller answers what it understood.
TEST_F(Interpreter, AWrongRequestCrcIsAnsweredAllTheSame) {
  SimBytes request = ReadObjectRequest(0x2001, 0);
  request[request.size() - 1] ^= 0x55;
  const V2Answer answer = Exchange(request);
  EXPECT_EQ(answer.Error(), 0u);
  EXPECT_EQ(Le32(answer.data, 4), 0x1234u);
}

}  // namespace
}  // namespace korvel::simulator
