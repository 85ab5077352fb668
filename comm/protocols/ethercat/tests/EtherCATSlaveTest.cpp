// The test chain the EtherCAT tests run against refuses what a chain of slaves refuses: frames by hand,
// each spoiled in one way, and what comes back.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "testing/ethercat_slave/EtherCatSlave.h"

namespace {

using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

void PutWord(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}
std::uint16_t WordAt(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// One datagram (header, data, working counter 0).
Bytes Datagram(std::uint8_t cmd, std::uint16_t adp, std::uint16_t ado, const Bytes& data, bool more = false) {
  Bytes d(10 + data.size() + 2, 0);
  d[0] = cmd;
  d[1] = 0x42;
  PutWord(d, 2, adp);
  PutWord(d, 4, ado);
  PutWord(d, 6, static_cast<std::uint16_t>(data.size() | (more ? 0x8000 : 0)));
  std::copy(data.begin(), data.end(), d.begin() + 10);
  return d;
}

// A frame of datagrams behind a header of type 1 with their length.
Bytes Frame(const std::vector<Bytes>& datagrams) {
  Bytes frame(2, 0);
  for (const Bytes& d : datagrams) frame.insert(frame.end(), d.begin(), d.end());
  PutWord(frame, 0, static_cast<std::uint16_t>((frame.size() - 2) | 0x1000));
  return frame;
}

// Fields of the first datagram of an answer.
std::uint16_t Adp(const Bytes& answer) { return WordAt(answer, 4); }
std::uint16_t Counter(const Bytes& answer) { return WordAt(answer, answer.size() - 2); }
Bytes Data(const Bytes& answer) { return Bytes(answer.begin() + 12, answer.end() - 2); }

// A mailbox message of `length` bytes after its header, padded to the mailbox.
Bytes Message(std::uint16_t length, std::uint8_t channel, std::uint8_t typeCount, const Bytes& body,
              std::uint16_t address = 0x4321) {
  Bytes message(SlaveEmulator::kMailboxSize, 0);
  PutWord(message, 0, length);
  PutWord(message, 2, address);
  message[4] = channel;
  message[5] = typeCount;
  std::copy(body.begin(), body.end(), message.begin() + 6);
  return message;
}

TEST(EtherCatSlaveChain, MalformedFramesAreNotAnswered) {
  const Bytes read = Datagram(4, 0x1001, 0x0130, {0, 0});
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  const Case cases[] = {
      {"frame type 2", [](Bytes& f) { f[1] = static_cast<std::uint8_t>((f[1] & 0x0F) | 0x20); }},
      {"reserved header bit", [](Bytes& f) { f[1] |= 0x08; }},
      {"header length one short", [](Bytes& f) { f[0] = static_cast<std::uint8_t>(f[0] - 1); }},
      {"header length one long", [](Bytes& f) { f[0] = static_cast<std::uint8_t>(f[0] + 1); }},
      {"datagram cut",
       [](Bytes& f) {
         f.pop_back();
         f[0] = static_cast<std::uint8_t>(f[0] - 1);
       }},
      {"more-datagrams bit on the last", [](Bytes& f) { f[9] |= 0x80; }},
      {"bytes behind the last",
       [](Bytes& f) {
         f.push_back(0);
         f[0] = static_cast<std::uint8_t>(f[0] + 1);
       }},
      {"reserved length bit", [](Bytes& f) { f[9] |= 0x08; }},
      {"circulating bit", [](Bytes& f) { f[9] |= 0x40; }},
      {"request with a working counter", [](Bytes& f) { f[f.size() - 2] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlaveEmulator chain;
    Bytes frame = Frame({read});
    c.spoil(frame);
    EXPECT_TRUE(chain.Process(frame).empty());
    EXPECT_EQ(chain.Refusals().size(), 1u);
  }
  SlaveEmulator chain;
  EXPECT_EQ(Counter(chain.Process(Frame({read}))), 1) << "the sound frame";
  EXPECT_TRUE(chain.Refusals().empty());
}

// Each slave takes what is addressed to it and raises the working counter by one; what no slave takes
// comes back as it went, an auto-increment position counted up by every slave it passed.
TEST(EtherCatSlaveChain, OnlyTheAddressedSlavesTakeADatagram) {
  struct Case {
    const char* what;
    Bytes datagram;
    std::uint16_t counter;
    std::uint16_t adp;
    std::size_t refusals;
  };
  const Case cases[] = {
      {"APRD position 0", Datagram(1, 0x0000, 0x0130, {0xEE, 0xEE}), 1, 0x0002, 0},
      {"APRD position 1", Datagram(1, 0xFFFF, 0x0130, {0xEE, 0xEE}), 1, 0x0001, 0},
      {"APRD position 2, beyond the chain", Datagram(1, 0xFFFE, 0x0130, {0xEE, 0xEE}), 0, 0x0000, 1},
      {"APRD positive position", Datagram(1, 0x0002, 0x0130, {0xEE, 0xEE}), 0, 0x0004, 1},
      {"FPRD station 0x1001", Datagram(4, 0x1001, 0x0130, {0xEE, 0xEE}), 1, 0x1001, 0},
      {"FPRD station 0x1002, not in the chain", Datagram(4, 0x1002, 0x0130, {0xEE, 0xEE}), 0, 0x1002, 1},
      {"BRD", Datagram(7, 0x0000, 0x0130, {0xEE, 0xEE}), 2, 0x0000, 0},
      {"reserved command 0x20", Datagram(0x20, 0x1001, 0x0130, {0xEE, 0xEE}), 0, 0x1001, 1},
      {"NOP", Datagram(0, 0x1001, 0x0130, {0xEE, 0xEE}), 0, 0x1001, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlaveEmulator chain;
    const Bytes answer = chain.Process(Frame({c.datagram}));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(Counter(answer), c.counter);
    EXPECT_EQ(Adp(answer), c.adp);
    EXPECT_EQ(Data(answer), c.counter == 0 ? (Bytes{0xEE, 0xEE}) : (Bytes{0x01, 0x00})) << "AL status INIT";
    EXPECT_EQ(chain.Refusals().size(), c.refusals);
  }

  // A station address written by position moves that slave; it reads back as its own.
  SlaveEmulator chain;
  EXPECT_EQ(Counter(chain.Process(Frame({Datagram(2, 0xFFFF, 0x0010, {0x02, 0x10})}))), 1);
  const Bytes station = chain.Process(Frame({Datagram(4, 0x1002, 0x0010, {0, 0})}));
  EXPECT_EQ(Counter(station), 1);
  EXPECT_EQ(Data(station), (Bytes{0x02, 0x10}));
  EXPECT_EQ(Data(chain.Process(Frame({Datagram(1, 0x0000, 0x0010, {0, 0})}))), (Bytes{0x01, 0x10}));
  // Two datagrams in one frame: each taken by its own slave.
  const Bytes both =
      chain.Process(Frame({Datagram(4, 0x1001, 0x0130, {0, 0}, true), Datagram(4, 0x1002, 0x0130, {0, 0})}));
  EXPECT_EQ(WordAt(both, 2 + 14 - 2), 1);
  EXPECT_EQ(Counter(both), 1);
}

// The write mailbox hands a message over only when written from its first byte to its last.
TEST(EtherCatSlaveChain, AMailboxWriteMustFillTheMailbox) {
  const Bytes upload = Message(10, 0, 0x13, {0x00, 0x20, 0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0});
  struct Case {
    const char* what;
    std::uint16_t ado;
    std::size_t bytes;
    std::uint16_t counter;
    std::size_t messages;
  };
  const Case cases[] = {
      {"whole mailbox", SlaveEmulator::kMailboxWrite, SlaveEmulator::kMailboxSize, 1, 1},
      {"short of the last byte", SlaveEmulator::kMailboxWrite, SlaveEmulator::kMailboxSize - 1, 1, 0},
      {"from its second byte", SlaveEmulator::kMailboxWrite + 1, SlaveEmulator::kMailboxSize - 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlaveEmulator chain;
    chain.SetObject(0x1000, 0, {1, 2, 3, 4});
    const Bytes data(upload.begin(), upload.begin() + static_cast<std::ptrdiff_t>(c.bytes));
    EXPECT_EQ(Counter(chain.Process(Frame({Datagram(5, 0x1001, c.ado, data)}))), c.counter);
    EXPECT_EQ(chain.MailboxRequests().size(), c.messages);
    const Bytes poll = chain.Process(Frame({Datagram(4, 0x1001, SlaveEmulator::kMailboxRead, Bytes(128, 0))}));
    EXPECT_EQ(Counter(poll), c.messages) << "an answer only to a message taken";
    EXPECT_EQ(chain.Refusals().size(), 1u - c.messages);
  }
}

// Mailbox headers a slave does not take are answered with a mailbox error from the slave's own address.
TEST(EtherCatSlaveChain, BadMailboxHeadersGetAMailboxError) {
  const Bytes sdo{0x00, 0x20, 0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Bytes message;
    std::uint16_t code;
  };
  const Case cases[] = {
      {"longer than the mailbox", Message(123, 0, 0x13, sdo), SlaveEmulator::kMailboxErrorSize},
      {"channel 1", Message(10, 0x01, 0x13, sdo), SlaveEmulator::kMailboxErrorChannel},
      {"reserved type bit", Message(10, 0, 0x93, sdo), SlaveEmulator::kMailboxErrorSyntax},
      {"SoE", Message(10, 0, 0x15, sdo), SlaveEmulator::kMailboxErrorProtocol},
      {"error type from the master", Message(10, 0, 0x10, sdo), SlaveEmulator::kMailboxErrorProtocol},
      {"CoE shorter than an SDO", Message(9, 0, 0x13, sdo), SlaveEmulator::kMailboxErrorTooShort},
      {"FoE shorter than its header", Message(5, 0, 0x14, {0x01, 0x00, 0, 0, 0}), SlaveEmulator::kMailboxErrorTooShort},
      {"CoE emergency", Message(10, 0, 0x13, {0x00, 0x10, 0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}),
       SlaveEmulator::kMailboxErrorService},
      {"CoE reserved bits", Message(10, 0, 0x13, {0x00, 0x22, 0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}),
       SlaveEmulator::kMailboxErrorHeader},
      {"FoE reserved byte", Message(6, 0, 0x14, {0x04, 0x01, 0, 0, 0, 0}), SlaveEmulator::kMailboxErrorHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SlaveEmulator chain;
    chain.SetObject(0x1000, 0, {1, 2, 3, 4});
    EXPECT_EQ(Counter(chain.Process(Frame({Datagram(5, 0x1001, SlaveEmulator::kMailboxWrite, c.message)}))), 1);
    const Bytes answer = Data(chain.Process(Frame({Datagram(4, 0x1001, SlaveEmulator::kMailboxRead, Bytes(128, 0))})));
    EXPECT_EQ(WordAt(answer, 0), 4) << "type and code";
    EXPECT_EQ(WordAt(answer, 2), 0x1001) << "the slave's own address, not the request's";
    EXPECT_EQ(answer[5] & 0x0F, 0) << "mailbox error";
    EXPECT_NE(answer[5] & 0x70, 0) << "a counter 1 to 7";
    EXPECT_EQ(WordAt(answer, 6), 1) << "service: mailbox error";
    EXPECT_EQ(WordAt(answer, 8), c.code);
  }
}

// Answers come from the slave's own mailbox address, or from the one a family's slave answers from.
TEST(EtherCatSlaveChain, AnswersCarryTheSlavesOwnMailboxAddress) {
  const Bytes upload = Message(10, 0, 0x13, {0x00, 0x20, 0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}, 0x4321);
  for (const bool fixed : {false, true}) {
    SCOPED_TRACE(fixed);
    SlaveEmulator chain;
    chain.SetObject(0x1000, 0, {1, 2, 3, 4});
    if (fixed) chain.SetAnswerMailboxAddress(0);
    chain.Process(Frame({Datagram(5, 0x1001, SlaveEmulator::kMailboxWrite, upload)}));
    chain.Process(Frame({Datagram(5, 0x1001, SlaveEmulator::kMailboxWrite, upload)}));
    std::vector<int> counters;
    for (int i = 0; i < 2; ++i) {
      const Bytes answer =
          Data(chain.Process(Frame({Datagram(4, 0x1001, SlaveEmulator::kMailboxRead, Bytes(128, 0))})));
      EXPECT_EQ(WordAt(answer, 2), fixed ? 0 : 0x1001);
      EXPECT_EQ(answer[5] & 0x0F, 3);
      counters.push_back(answer[5] >> 4);
    }
    EXPECT_EQ(counters, (std::vector<int>{1, 2}));
  }
}

// The switches a test may use on purpose: any address reaches the device once, a request may carry a
// working counter.
TEST(EtherCatSlaveChain, LenientSwitches) {
  SlaveEmulator chain;
  chain.SetLeniency(SlaveEmulator::kAnyAddress);
  EXPECT_EQ(Counter(chain.Process(Frame({Datagram(4, 0x0007, 0x0130, {0, 0})}))), 1);
  EXPECT_EQ(Counter(chain.Process(Frame({Datagram(1, 0x0005, 0x0130, {0, 0})}))), 1);
  chain.SetLeniency(SlaveEmulator::kAnyWorkingCounter);
  Bytes counted = Datagram(4, 0x1001, 0x0130, {0, 0});
  PutWord(counted, counted.size() - 2, 0x0100);
  EXPECT_EQ(Counter(chain.Process(Frame({counted}))), 0x0101);
  EXPECT_TRUE(chain.Refusals().empty());
}

}  // namespace
