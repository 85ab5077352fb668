// The frame codec against frames built apart from it: CRCs against CRC-16/XMODEM over the byte-swapped
// words, stuffing and unstuffing with 0x90 in every field, and frames cut from a stream that keeps no
// write boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>

#include "simulator/core/FrameCodec.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::simulator {
namespace {

using korvel::testing::SimBytes;
using korvel::testing::V2RequestFrame;
using korvel::testing::XmodemOverSwappedPairs;

// Opcode, length and data of frames with 0x90 in each field in turn, and next to the frame start.
std::vector<SimBytes> BodiesWith0x90Everywhere() {
  return {
      {0x60, 0x02, 0x01, 0x02, 0x00, 0x20},  // none
      {0x90, 0x02, 0x01, 0x02, 0x00, 0x20},  // opcode
      {0x60, 0x02, 0x90, 0x90, 0x90, 0x90},  // every data byte
      {0x00, 0x04, 0x90, 0x00, 0x00, 0x00, 0x90, 0x90, 0x00, 0x90},
      {0x02, 0x01, 0x90, 0x02},  // looks like a frame start inside
      {0x68, 0x00},              // no data
  };
}

TEST(FrameCodec, CrcMatchesXmodemOverSwappedPairs) {
  std::mt19937 random(7);
  std::vector<SimBytes> bodies = BodiesWith0x90Everywhere();
  for (int n = 0; n < 200; ++n) {
    SimBytes body(2 + 2 * (random() % 132));
    for (auto& byte : body) byte = static_cast<std::uint8_t>(random());
    bodies.push_back(body);
  }
  for (const SimBytes& body : bodies) {
    EXPECT_EQ(ComputeFrameCrc(body.size() / 2, body.data()), XmodemOverSwappedPairs(body)) << body.size();
  }
  // A fixed value as well, so that both sides cannot drift together.
  const SimBytes readObject{0x60, 0x02, 0x01, 0x01, 0x50, 0x01};
  EXPECT_EQ(XmodemOverSwappedPairs(readObject), ComputeFrameCrc(3, readObject.data()));
}

TEST(FrameCodec, StuffingAndUnstuffingWith0x90InEveryField) {
  for (const SimBytes& body : BodiesWith0x90Everywhere()) {
    // The request builder stuffs independently; the codec must produce the same wire bytes.
    SimBytes data(body.begin() + 2, body.end());
    const SimBytes wire = V2RequestFrame(body[0], data);
    SimBytes frame{0x90, 0x02};
    frame.insert(frame.end(), body.begin(), body.end());
    const std::uint16_t crc = XmodemOverSwappedPairs(body);
    frame.push_back(static_cast<std::uint8_t>(crc));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));

    EXPECT_EQ(StuffFrameBytes(frame.data(), frame.size()), wire);
    SimBytes inPlace = wire;
    const std::size_t dropped = UnstuffFrameBytes(inPlace.data(), inPlace.size());
    inPlace.resize(inPlace.size() - dropped);
    EXPECT_EQ(inPlace, frame);
    EXPECT_EQ(dropped, wire.size() - frame.size());
  }
  // Three in a row: the first two are one byte, the third starts the next pair.
  SimBytes triple{0x90, 0x02, 0x90, 0x90, 0x90, 0x90, 0x90};
  EXPECT_EQ(UnstuffFrameBytes(triple.data(), triple.size()), 2u);
  EXPECT_EQ(SimBytes(triple.begin(), triple.begin() + 5), (SimBytes{0x90, 0x02, 0x90, 0x90, 0x90}));
}

SimBytes Unstuffed(SimBytes wire) {
  wire.resize(wire.size() - UnstuffFrameBytes(wire.data(), wire.size()));
  return wire;
}

std::vector<SimBytes> Drain(FrameDelimiter& delimiter) {
  std::vector<SimBytes> frames;
  while (auto frame = delimiter.Next()) frames.push_back(*frame);
  return frames;
}

TEST(FrameDelimiter, CutsFramesFromAStreamSplitAnywhere) {
  // The first frame ends in a doubled 0x90 (its CRC's high byte), so a split may fall between the pair.
  SimBytes first;
  for (std::uint32_t value = 0; value < 1000000; ++value) {
    first = korvel::testing::WriteObjectRequest(0x2090, 0, value);
    if (first[first.size() - 1] == 0x90 && first[first.size() - 2] == 0x90) break;
  }
  ASSERT_TRUE(first[first.size() - 1] == 0x90 && first[first.size() - 2] == 0x90);
  const SimBytes second = korvel::testing::WriteObjectRequest(0x9090, 0x90, 0x90909090);
  SimBytes stream{0x00, 0x90, 0x13, 0x02};  // noise, including a 0x90 without a start of text
  stream.insert(stream.end(), first.begin(), first.end());
  stream.insert(stream.end(), second.begin(), second.end());
  const std::vector<SimBytes> expected{Unstuffed(first), Unstuffed(second)};

  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameDelimiter delimiter;
    delimiter.Feed(stream.data(), cut);
    std::vector<SimBytes> frames = Drain(delimiter);
    delimiter.Feed(stream.data() + cut, stream.size() - cut);
    for (SimBytes& frame : Drain(delimiter)) frames.push_back(frame);
    EXPECT_EQ(frames, expected) << "cut at " << cut;
    EXPECT_FALSE(delimiter.HasPartialFrame()) << "cut at " << cut;
  }
  // Byte by byte.
  FrameDelimiter delimiter;
  std::vector<SimBytes> frames;
  for (std::uint8_t byte : stream) {
    delimiter.Feed(&byte, 1);
    for (SimBytes& frame : Drain(delimiter)) frames.push_back(frame);
  }
  EXPECT_EQ(frames, expected);
}

TEST(FrameDelimiter, LongerFramesThanTheWorkAreaAreReadWhole) {
  SimBytes data(510, 0x90);
  const SimBytes wire = V2RequestFrame(0x6A, data);  // 255 words, every byte doubled on the wire
  FrameDelimiter delimiter;
  delimiter.Feed(wire.data(), wire.size() - 1);
  EXPECT_FALSE(delimiter.Next());
  EXPECT_TRUE(delimiter.HasPartialFrame());
  delimiter.Feed(wire.data() + wire.size() - 1, 1);
  const auto frame = delimiter.Next();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), FrameSizeForWords(255));
  EXPECT_EQ(*frame, Unstuffed(wire));
}

// Frames as a client may send them, cut short by the start of the next frame: each piece is one frame,
// split anywhere in the stream.
std::vector<SimBytes> FramesOfStreamSplitAt(const SimBytes& stream, std::size_t cut) {
  FrameDelimiter delimiter;
  delimiter.Feed(stream.data(), cut);
  std::vector<SimBytes> frames = Drain(delimiter);
  delimiter.Feed(stream.data() + cut, stream.size() - cut);
  for (SimBytes& frame : Drain(delimiter)) frames.push_back(frame);
  return frames;
}

TEST(FrameDelimiter, AFrameCutShortEndsWhereTheNextFrameStarts) {
  // A length byte that promises 255 words, then well-formed requests: the first frame ends at the next
  // frame start, and every request after it is read as it came.
  const SimBytes hostile{0x90, 0x02, 0x60, 0xFF, 0x01, 0x00, 0x30, 0x00, 0xFF, 0x93};
  const SimBytes good{0x90, 0x02, 0x60, 0x02, 0x01, 0x00, 0x30, 0x00, 0xFF, 0x93};
  ASSERT_EQ(good, korvel::testing::ReadObjectRequest(0x3000, 0));
  // A WriteObject cut inside its value, and one cut right behind a doubled 0x90 of its value.
  const SimBytes write = korvel::testing::WriteObjectRequest(0x2000, 1, 0x12349078);
  const auto pair = std::find(write.begin() + 2, write.end(), 0x90);
  ASSERT_EQ(pair[1], 0x90);
  const SimBytes cutInValue(write.begin(), write.begin() + 9);
  const SimBytes cutAfterPair(write.begin(), pair + 2);

  struct Case {
    const char* what;
    std::vector<SimBytes> pieces;  // wire bytes, one after the other
    std::vector<SimBytes> frames;  // unstuffed frames the delimiter gives
  };
  const Case cases[] = {
      {"hostile length", {hostile, good, good, good}, {hostile, good, good, good}},
      {"cut inside the value", {cutInValue, good}, {cutInValue, good}},
      {"cut behind a doubled 0x90", {cutAfterPair, good}, {Unstuffed(cutAfterPair), good}},
      {"cut after the frame start", {{0x90, 0x02}, good}, {{0x90, 0x02}, good}},
      // 0x90 0x02 inside a frame arrives as 0x90 0x90 0x02: data, not a new frame.
      {"0x90 0x02 as data",
       {V2RequestFrame(0x68, {1, 0x90, 0x02, 0x90, 0x90, 0x02, 0x00, 0x00}), good},
       {Unstuffed(V2RequestFrame(0x68, {1, 0x90, 0x02, 0x90, 0x90, 0x02, 0x00, 0x00})), good}},
  };
  for (const Case& c : cases) {
    SimBytes stream;
    for (const SimBytes& piece : c.pieces) stream.insert(stream.end(), piece.begin(), piece.end());
    for (std::size_t cut = 0; cut <= stream.size(); ++cut)
      EXPECT_EQ(FramesOfStreamSplitAt(stream, cut), c.frames) << c.what << ", split at " << cut;
  }
}

// Through one client's stream: the frame cut short is refused as malformed, without being carried out,
// and the requests after it are answered.
TEST(FrameDelimiter, AFrameCutShortIsRefusedAndTheNextServed) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x3000, 0, 4, 0x01020304);
  table.AddNumber(0x2000, 1, 4, 7);
  korvel::testing::SimulatorByteFeed feed(table);
  const SimBytes write = korvel::testing::WriteObjectRequest(0x2000, 1, 0x99);
  SimBytes stream(write.begin(), write.begin() + 10);
  const SimBytes good = korvel::testing::ReadObjectRequest(0x3000, 0);
  for (int i = 0; i < 3; ++i) stream.insert(stream.end(), good.begin(), good.end());
  const auto answers = korvel::testing::ParseAnswers(feed.Feed(stream));
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0].words, 2);
  EXPECT_EQ(answers[0].Error(), 0x06070010u);
  for (std::size_t i = 1; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].Error(), 0u);
    EXPECT_EQ(answers[i].data, (SimBytes{0, 0, 0, 0, 4, 3, 2, 1}));
  }
  EXPECT_EQ(table.Value(0x2000, 1), (SimBytes{7, 0, 0, 0}));
}

// A request whose bytes stop before its end is answered once the silence after its last byte has passed,
// at that time and not before (the time is the one fed in): refused as malformed when its length byte
// promised more, answered as whole when only the doubling of its final 0x90 was missing, dropped without
// an answer when it stopped before its length byte. Nothing waits afterwards, and the next request is
// answered as it comes.
TEST(FrameDelimiter, ARequestThatFallsSilentIsAnsweredWhenTheSilenceHasPassed) {
  // A WriteObject whose wire form ends in a doubled 0x90 (its CRC's high byte).
  SimBytes endsInPair;
  std::uint32_t pairValue = 0;
  for (; pairValue < 1000000; ++pairValue) {
    endsInPair = korvel::testing::WriteObjectRequest(0x2000, 1, pairValue);
    if (endsInPair[endsInPair.size() - 1] == 0x90 && endsInPair[endsInPair.size() - 2] == 0x90) break;
  }
  ASSERT_TRUE(endsInPair[endsInPair.size() - 1] == 0x90 && endsInPair[endsInPair.size() - 2] == 0x90);
  const SimBytes write = korvel::testing::WriteObjectRequest(0x2000, 1, 0x99);
  const SimBytes good = korvel::testing::ReadObjectRequest(0x3000, 0);
  const SimBytes hostile{0x90, 0x02, 0x60, 0xFF, 0x01, 0x00, 0x30, 0x00, 0xFF, 0x93};

  struct Case {
    const char* what;
    SimBytes piece;
    bool answered;
    std::uint32_t error;    // of the answer, when there is one
    std::uint32_t written;  // the object's value afterwards
  };
  const Case cases[] = {
      {"a length byte promising 255 words", hostile, true, 0x06070010u, 7},
      {"cut inside the value", SimBytes(write.begin(), write.begin() + 9), true, 0x06070010u, 7},
      {"cut inside the CRC", SimBytes(write.begin(), write.end() - 1), true, 0x06070010u, 7},
      {"the final 0x90 without its doubling", SimBytes(endsInPair.begin(), endsInPair.end() - 1), true, 0u, pairValue},
      {"cut before the length byte", {0x90, 0x02, 0x68}, false, 0, 7},
      {"the frame start alone", {0x90, 0x02}, false, 0, 7},
      {"a lone 0x90", {0x90}, false, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korvel::testing::SimulatedObjectTable table;
    table.AddNumber(0x3000, 0, 4, 0x01020304);
    table.AddNumber(0x2000, 1, 4, 7);
    korvel::testing::SimulatorByteFeed feed(table);
    EXPECT_TRUE(feed.FeedAt(c.piece, 1000).empty());
    EXPECT_EQ(feed.Stream().SilentAt(), std::optional<std::uint64_t>(1000 + kRequestSilenceMs));
    EXPECT_TRUE(feed.AnswerSilence(1000 + kRequestSilenceMs - 1).empty()) << "answered before the silence passed";
    EXPECT_TRUE(feed.Stream().HasPartialFrame());
    const auto answers = korvel::testing::ParseAnswers(feed.AnswerSilence(1000 + kRequestSilenceMs));
    ASSERT_EQ(answers.size(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_TRUE(answers[0].crcOk);
      EXPECT_EQ(answers[0].words, 2);
      EXPECT_EQ(answers[0].Error(), c.error);
    }
    EXPECT_FALSE(feed.Stream().HasPartialFrame());
    EXPECT_EQ(feed.Stream().SilentAt(), std::nullopt);
    EXPECT_EQ(table.Value(0x2000, 1),
              (SimBytes{static_cast<std::uint8_t>(c.written), static_cast<std::uint8_t>(c.written >> 8),
                        static_cast<std::uint8_t>(c.written >> 16), static_cast<std::uint8_t>(c.written >> 24)}));
    const auto next = korvel::testing::ParseAnswers(feed.FeedAt(good, 3000));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Error(), 0u);
    EXPECT_EQ(next[0].data, (SimBytes{0, 0, 0, 0, 4, 3, 2, 1}));
  }
}

// Every byte that comes starts the silence again: a request sent slowly, its pieces closer together
// than the silence, is answered whole.
TEST(FrameDelimiter, EachByteStartsTheSilenceAgain) {
  korvel::testing::SimulatedObjectTable table;
  table.AddNumber(0x3000, 0, 4, 0x01020304);
  korvel::testing::SimulatorByteFeed feed(table);
  const SimBytes good = korvel::testing::ReadObjectRequest(0x3000, 0);
  std::uint64_t now = 0;
  for (std::size_t at = 0; at + 1 < good.size(); ++at, now += kRequestSilenceMs - 1) {
    EXPECT_TRUE(feed.AnswerSilence(now).empty()) << at;
    EXPECT_TRUE(feed.FeedAt(SimBytes{good[at]}, now).empty()) << at;
  }
  EXPECT_TRUE(feed.AnswerSilence(now).empty());
  const auto answers = korvel::testing::ParseAnswers(feed.FeedAt(SimBytes{good.back()}, now));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].Error(), 0u);
  EXPECT_EQ(answers[0].data, (SimBytes{0, 0, 0, 0, 4, 3, 2, 1}));
  EXPECT_FALSE(feed.Stream().HasPartialFrame());
}

}  // namespace
}  // namespace korvel::simulator
