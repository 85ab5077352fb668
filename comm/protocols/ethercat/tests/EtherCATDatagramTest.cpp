// Matching received datagrams to sent ones, over whole frames of one or several datagrams.
#include <gtest/gtest.h>

#include <vector>

#include "comm/protocols/ethercat/EtherCATDatagram.h"

namespace {

using namespace korvel::comm::ethercat;
using Bytes = std::vector<std::uint8_t>;

// Builds datagrams byte by byte and checks how received bytes are matched to sent ones, pair by
// pair. Datagram lays out one datagram and Join puts a second behind it, both without the two-byte
// frame header, so the vectors go straight into MatchAnswer, HasWorkingCounter and
// DistributeAnswers. The tests settle which header fields must agree, how bit 15 of the length
// word leads to the next datagram, and that an answer is handed over only with a working counter.
Bytes Datagram(std::uint8_t cmd, std::uint8_t idx, std::uint16_t adp, std::uint16_t ado, std::uint16_t lengthWord,
               std::uint16_t counter, std::uint8_t fill = kFiller) {
  Bytes d(DatagramSize(lengthWord), fill);
  d[0] = cmd;
  d[1] = idx;
  WriteWord(d.data() + 2, adp);
  WriteWord(d.data() + 4, ado);
  // The word goes in with its flag bits: 0x8002 stands for two data bytes and a datagram that
  // follows.
  WriteWord(d.data() + 6, lengthWord);
  WriteWord(d.data() + 8, 0);
  // Counted from the end, because the working counter lies behind the data area and moves with its
  // length.
  WriteWord(d.data() + d.size() - 2, counter);
  return d;
}

Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes joined = a;
  joined.insert(joined.end(), b.begin(), b.end());
  return joined;
}

TEST(EtherCatMatchTest, WhatAnAnswerMayAndMayNotChange) {
  const Bytes sent = Datagram(1, 7, 0, 0x0130, 2, 0);
  struct Case {
    const char* what;
    Bytes received;
    bool matches;
  };
  const Case cases[] = {
      {"the same datagram", sent, true},
      {"ADP counted up by the slaves", Datagram(1, 7, 3, 0x0130, 2, 1), true},
      {"other CMD", Datagram(2, 7, 0, 0x0130, 2, 1), false},
      {"other IDX", Datagram(1, 8, 0, 0x0130, 2, 1), false},
      {"other ADO", Datagram(1, 7, 0, 0x0131, 2, 1), false},
      {"other length", Datagram(1, 7, 0, 0x0130, 3, 1), false},
      {"flag bits of the length word differ", Datagram(1, 7, 0, 0x0130, 0x4002, 1), true},
      {"short of a header", Bytes(sent.begin(), sent.begin() + 9), false},
      {"data area past the received bytes", Bytes(sent.begin(), sent.end() - 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchAnswer(sent, c.received), c.matches) << c.what;
}

TEST(EtherCatMatchTest, ChainedDatagramsAreWalkedByBit15) {
  const Bytes first = Datagram(4, 1, 0x1001, 0x0010, 0x8002, 0);
  const Bytes second = Datagram(5, 2, 0x1002, 0x0020, 4, 0);
  const Bytes sent = Join(first, second);
  // The second pair matches although the first does not.
  EXPECT_TRUE(MatchAnswer(sent, Join(Datagram(9, 9, 0, 0, 0x8002, 0), Datagram(5, 2, 0, 0x0020, 4, 1))));
  // Without bit 15 the walk ends after the first pair.
  EXPECT_FALSE(MatchAnswer(sent, Join(Datagram(9, 9, 0, 0, 2, 0), Datagram(5, 2, 0, 0x0020, 4, 1))));

  EXPECT_FALSE(HasWorkingCounter(Join(Datagram(4, 1, 0, 0, 0x8002, 0), Datagram(5, 2, 0, 0, 4, 0))));
  EXPECT_TRUE(HasWorkingCounter(Join(Datagram(4, 1, 0, 0, 0x8002, 0), Datagram(5, 2, 0, 0, 4, 3))));
  // A counter behind the last datagram (bit 15 clear) is not looked at.
  EXPECT_FALSE(HasWorkingCounter(Join(Datagram(4, 1, 0, 0, 2, 0), Datagram(5, 2, 0, 0, 4, 3))));
  const Bytes counted = Datagram(4, 1, 0, 0, 2, 1);
  // Cut by one byte, the datagram lacks half of its counter, so the value 1 in it does not count.
  EXPECT_FALSE(HasWorkingCounter(Bytes(counted.begin(), counted.end() - 1)));
}

TEST(EtherCatMatchTest, DistributionHandsOverMatchingAnswersWithACounter) {
  const Bytes sent = Join(Datagram(4, 1, 0, 0x10, 0x8002, 0), Datagram(5, 2, 0, 0x20, 4, 0));
  // The fills 0x11 and 0x22 tell the data areas apart: reading 0x22 in the callback shows that it
  // was given the second answer.
  const Bytes received = Join(Datagram(4, 1, 0, 0x10, 0x8002, 0, 0x11), Datagram(5, 2, 0, 0x20, 4, 2, 0x22));
  std::vector<std::uint8_t> seen;
  EXPECT_TRUE(DistributeAnswers(sent, received, [&](const Answer& answer) {
    seen.push_back(answer.idx);
    EXPECT_EQ(answer.data.size(), 4u);
    EXPECT_EQ(answer.data[0], 0x22);
    EXPECT_EQ(answer.workingCounter, 2);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<std::uint8_t>{2})) << "the first answer has no working counter";
  // With its last byte gone the second answer is incomplete, and the first has counter 0, so
  // nothing is left to hand over.
  EXPECT_FALSE(
      DistributeAnswers(sent, Bytes(received.begin(), received.end() - 1), [](const Answer&) { return true; }));
}

}  // namespace
