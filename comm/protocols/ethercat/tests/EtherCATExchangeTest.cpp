// Raw and logical datagrams against the slave emulator.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "EtherCatFixture.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "platform/system/clock.h"
#include "testing/support/ByteValues.h"

namespace {

using namespace korvel::comm::ethercat_test;
using korvel::testing::ToBytes;

TEST_F(EtherCatExchangeTest, WriteThenReadCarryTheBytesOfTheFrame) {
  auto write = Raw(kCmdEcatApwr, 0xFFFF, 0x0120, 4, {1, 2, 3, 4, 5, 6});
  ASSERT_TRUE(Run(*write)) << std::hex << ErrorCode(*write);
  // Header (length 16, type 1), CMD, IDX, ADP, ADO, LEN, IRQ, the first LEN bytes of DATA, counter 0.
  const Bytes wire{0x10, 0x10, 0x02, 0x21, 0xFF, 0xFF, 0x20, 0x01, 0x04, 0x00, 0x00, 0x00, 1, 2, 3, 4, 0, 0};
  ASSERT_EQ(slave_.Frames().size(), 1u);
  EXPECT_EQ(slave_.Frames()[0], wire);
  EXPECT_EQ(slave_.Register(0x120, 5), (Bytes{1, 2, 3, 4, 0}));
  EXPECT_EQ(GetReturn<std::uint16_t>(*write, kEcatRawWorkingCounter), 1) << "one slave at position 0xFFFF took it";
  EXPECT_EQ(GetReturn<std::uint16_t>(*write, kEcatRawAdp), 0xFFFF) << "the header as sent, not as answered";

  // A read sends 0xBA in its data area, not its DATA parameter.
  auto read = Raw(kCmdEcatFprd, 0x1001, 0x0120, 6, {9, 9});
  ASSERT_TRUE(Run(*read));
  const Bytes readWire{0x12, 0x10, 0x04, 0x21, 0x01, 0x10, 0x20, 0x01, 0x06, 0x00,
                       0x00, 0x00, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0xBA, 0,    0};
  EXPECT_EQ(slave_.Frames().back(), readWire);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), (Bytes{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(read->GetStatus(), 1);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, LogicalDatagramsCarryTheFourByteAddress) {
  auto write = std::make_unique<CCommand_PS_EtherCAT>();
  write->DefineCommand(kCmdEcatLwr);
  const std::uint8_t cmd = 11;
  const std::uint32_t adr = 0x00000200;
  const std::uint16_t length = 0x0003;
  const std::uint16_t irq = 0x1234;
  const Bytes data{7, 8};
  write->SetParameterData(kEcatLogCmd, &cmd, 1);
  write->SetParameterData(kEcatLogAdr, &adr, 4);
  write->SetParameterData(kEcatLogLen, &length, 2);
  write->SetParameterData(kEcatLogIrq, &irq, 2);
  write->SetParameterData(kEcatLogData, data.data(), 2);
  write->SetContextValue(2000);
  ASSERT_TRUE(Run(*write));
  const Bytes wire{0x0F, 0x10, 0x0B, 0x00, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x34, 0x12, 7, 8, 0xBA, 0, 0};
  EXPECT_EQ(slave_.Frames().at(0), wire) << "DATA shorter than LEN is padded with 0xBA";
  EXPECT_EQ(GetReturn<std::uint32_t>(*write, kEcatLogAdr), adr);
  EXPECT_EQ(GetReturn<std::uint16_t>(*write, kEcatLogIrq), irq);
  EXPECT_EQ(ToBytes(GetReturnBytes(*write, kEcatLogData)), (Bytes{7, 8, 0xBA}));
}

// Answers that the master must not take, each followed by the right one.
TEST_F(EtherCatExchangeTest, OnlyMatchingAnswersCompleteTheCommand) {
  struct Case {
    const char* what;
    std::function<void(Bytes&)> spoil;
  };
  const Case cases[] = {
      {"other CMD", [](Bytes& f) { f[2] = 4; }},
      {"other IDX", [](Bytes& f) { f[3] ^= 1; }},
      {"other ADO", [](Bytes& f) { f[6] ^= 1; }},
      {"short frame", [](Bytes& f) { f.resize(f.size() - 3), f[0] = static_cast<std::uint8_t>(f.size() - 2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slave_.SetProgram([&](const Bytes& frame, int) {
      Bytes bad = slave_.Process(frame);
      c.spoil(bad);
      return std::vector<Bytes>{bad, slave_.Process(frame)};
    });
    slave_.SetRegister(0x300, {0x55, 0x66});
    auto read = Raw(kCmdEcatAprd, 0, 0x0300, 2, {});
    ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), (Bytes{0x55, 0x66}));
    EXPECT_EQ(gateway_.GetWriteCount(), static_cast<std::uint32_t>(&c - cases + 1)) << "one frame per command";
  }
}

TEST_F(EtherCatExchangeTest, TwoAnswersWithoutWorkingCounterSendTheFrameAgain) {
  slave_.SetProgram([this](const Bytes& frame, int number) {
    if (number > 0) return std::vector<Bytes>{slave_.Process(frame)};
    // No slave took the datagram, but it passed them: ADP counted up, working counter still 0.
    Bytes untaken = frame;
    untaken[4] = static_cast<std::uint8_t>(untaken[4] + 1);
    Bytes again = untaken;
    again[4] = static_cast<std::uint8_t>(again[4] + 1);
    return std::vector<Bytes>{untaken, again};
  });
  auto read = Raw(kCmdEcatAprd, 0, 0x0010, 2, {});
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
  EXPECT_EQ(GetReturn<std::uint16_t>(*read, kEcatRawWorkingCounter), 1) << "the slave at position 0 took it";
}

// A frame that comes back after its exchange ended (the second answer to a frame sent twice, or one
// that was too late) looks exactly like the answer to the same request made again: it is not taken.
TEST_F(EtherCatExchangeTest, AnAnswerLeftFromAnEarlierExchangeIsNotTaken) {
  slave_.SetRegister(0x700, {0x11});
  auto first = Raw(kCmdEcatAprd, 0, 0x0700, 1, {});
  ASSERT_TRUE(Run(*first)) << std::hex << ErrorCode(*first);
  ASSERT_EQ(ToBytes(GetReturnBytes(*first, kEcatRawData)), Bytes{0x11});

  Bytes late = slave_.Process(slave_.Frames().back());
  late[12] = 0x99;
  slave_.Inject(late);
  slave_.SetRegister(0x700, {0x22});
  auto second = Raw(kCmdEcatAprd, 0, 0x0700, 1, {});
  ASSERT_TRUE(Run(*second)) << std::hex << ErrorCode(*second);
  EXPECT_EQ(ToBytes(GetReturnBytes(*second, kEcatRawData)), Bytes{0x22});
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
}

// The master hears its own broadcast. It is no answer, even when the request carries a working counter,
// and it does not count as an answer without one.
TEST_F(EtherCatExchangeTest, OwnBroadcastIsNeitherAnAnswerNorCounted) {
  slave_.SetProgram([](const Bytes&, int) { return std::vector<Bytes>{}; });
  for (const std::uint16_t counter : {std::uint16_t{0}, std::uint16_t{3}}) {
    SCOPED_TRACE(counter);
    const std::uint32_t writes = gateway_.GetWriteCount();
    auto read = Raw(kCmdEcatBrd, 0, 0x0130, 2, {0x44}, 150, counter);
    EXPECT_FALSE(Run(*read));
    EXPECT_EQ(ErrorCode(*read), kErrorEtherCatFrameMissing);
    EXPECT_EQ(gateway_.GetWriteCount() - writes, 1u) << "no resend for the echo";
    // A failed read returns the request's data buffer and working counter.
    EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), (Bytes{0x44, 0xBA}));
    EXPECT_EQ(GetReturn<std::uint16_t>(*read, kEcatRawWorkingCounter), counter);
  }
}

TEST_F(EtherCatExchangeTest, TimeOutZeroWritesOnceAndReadsAtMostOnce) {
  slave_.SetProgram([](const Bytes&, int) { return std::vector<Bytes>{}; });
  auto read = Raw(kCmdEcatAprd, 0, 0, 2, {}, 0);
  EXPECT_FALSE(Run(*read));
  EXPECT_EQ(ErrorCode(*read), kErrorEtherCatFrameMissing);
  EXPECT_EQ(read->GetStatus(), 2);
  EXPECT_EQ(gateway_.GetWriteCount(), 1u);
  EXPECT_LE(gateway_.GetReadCount(), 1u);
  ASSERT_NE(read->GetError()->GetProducer(), nullptr);
  EXPECT_EQ(read->GetError()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayEtherCATToSocket"));
  EXPECT_EQ(read->GetError()->GetProducer()->GetLayerCode(), 2);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, RefusedWriteIsTriedAgainWithinTheTimeOut) {
  manager_.failWrites = 1;
  slave_.SetRegister(0x600, {0x5A});
  auto read = Raw(kCmdEcatAprd, 0, 0x0600, 1, {});
  ASSERT_TRUE(Run(*read)) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ErrorCode(*read), 0u) << "the refusal of the first attempt is not reported";
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), Bytes{0x5A});
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
  EXPECT_EQ(slave_.Frames().size(), 1u);
}

// The exchange runs on the gateway's clock, the port's looks on the same one: a refused write is tried
// again 20 ms later on it, and each look after the write lets 1 ms pass on it before it takes what has
// arrived, which keeps the pace of the polls whatever the network's speed; no real time goes by.
TEST_F(EtherCatExchangeTest, PaceAndTimeOutRunOnTheGatewaysClock) {
  korvel::system::ManualClock clock{1000};
  gateway_.SetClock(&clock);
  socket_.SetClock(&clock);
  manager_.failWrites = 1;
  slave_.SetRegister(0x600, {0x5A});
  auto read = Raw(kCmdEcatAprd, 0, 0x0600, 1, {});
  std::atomic<bool> done{false};
  auto run = std::async(std::launch::async, [&] {
    const bool result = Run(*read);
    done = true;
    clock.Release();
    return result;
  });
  const bool paused = clock.AwaitWaiters(1, std::chrono::seconds(5));
  EXPECT_TRUE(paused) << "the pause after the refused write is no wait on the gateway's clock";
  EXPECT_EQ(clock.NextDeadline(), 1020u);
  clock.Advance(20);
  const bool looking = clock.AwaitWaiters(1, std::chrono::seconds(5));
  EXPECT_TRUE(looking) << "the look after the write lets no time pass on the port's clock";
  EXPECT_EQ(clock.NextDeadline(), 1021u);
  // The looks go on, a millisecond each, until the answer is taken.
  clock.AdvanceUntil([&] { return done.load(); });
  EXPECT_TRUE(run.get()) << std::hex << ErrorCode(*read);
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), Bytes{0x5A});
  EXPECT_GE(clock.Current(), 1021u);
  EXPECT_EQ(clock.Current() - 1020u, gateway_.GetReadCount()) << "each look lets 1 ms pass, no more";
  EXPECT_EQ(gateway_.GetWriteCount(), 2u);
  socket_.SetClock(nullptr);
  gateway_.SetClock(nullptr);
}

// The adapter goes away (the socket's send fails and closes it): the exchange ends at once with the
// connection closed from the interface layer, not by writing again and again until its time-out says the
// frame is missing.
TEST_F(EtherCatExchangeTest, ConnectionGoneEndsTheExchangeAtOnce) {
  korvel::system::ManualClock clock{1000};
  gateway_.SetClock(&clock);
  socket_.GetDriverHandle().SetPort(0);
  auto read = Raw(kCmdEcatAprd, 0, 0x0600, 1, {}, 5000);
  // Time stands still: an exchange that waited for its time-out would not come back by itself.
  auto run = std::async(std::launch::async, [&] { return Run(*read); });
  const bool ended = run.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  if (!ended) clock.Advance(3600000);
  EXPECT_TRUE(ended) << "the exchange waited for its time-out";
  EXPECT_FALSE(run.get());
  EXPECT_EQ(ErrorCode(*read), kErrorConnectionClosed);
  EXPECT_EQ(gateway_.GetWriteCount(), 1u) << "nothing is written again";
  EXPECT_EQ(clock.Current(), 1000u);
  gateway_.SetClock(nullptr);
}

// Commands of several threads are serialised by the gateway lock: each gets the answer to its own datagram.
TEST_F(EtherCatExchangeTest, ThreadsGetTheAnswersToTheirOwnDatagrams) {
  slave_.SetRegister(0x700, {1, 2, 3, 4});
  auto worker = [this](std::uint16_t ado, std::uint8_t idx, int* good) {
    for (int i = 0; i < 10; ++i) {
      auto read = Raw(kCmdEcatFprd, 0x1001, ado, 2, {}, 2000, 0, idx);
      if (Run(*read) && ToBytes(GetReturnBytes(*read, kEcatRawData)) == slave_.Register(ado, 2)) ++*good;
    }
  };
  int first = 0;
  int second = 0;
  std::thread a(worker, std::uint16_t{0x700}, std::uint8_t{1}, &first);
  std::thread b(worker, std::uint16_t{0x702}, std::uint8_t{2}, &second);
  a.join();
  b.join();
  EXPECT_EQ(first, 10);
  EXPECT_EQ(second, 10);
  EXPECT_EQ(gateway_.GetPendingCount() + gateway_.GetAnsweredCount(), 0u);
}

TEST_F(EtherCatExchangeTest, CloneCarriesTheSameDatagrams) {
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  slave_.SetRegister(0x500, {0xAB});
  auto read = Raw(kCmdEcatAprd, 0, 0x0500, 1, {});
  ASSERT_TRUE(clone->ExecuteCommand(read.get(), &manager_, CGatewayPStoI::HandleArgument(1), 0));
  EXPECT_EQ(ToBytes(GetReturnBytes(*read, kEcatRawData)), Bytes{0xAB});
}

TEST_F(EtherCatExchangeTest, DatagramBeyondTheFrameLimitFailsAtOnce) {
  // 1458 + 12 = 1470 bytes still fit; one more does not.
  auto fits = Raw(kCmdEcatApwr, 0, 0, 1458, {});
  EXPECT_TRUE(Run(*fits)) << std::hex << ErrorCode(*fits);
  const std::uint32_t writes = gateway_.GetWriteCount();
  auto oversized = Raw(kCmdEcatApwr, 0, 0, 1459, {}, -1);
  EXPECT_FALSE(Run(*oversized));
  EXPECT_EQ(ErrorCode(*oversized), kErrorBadParameter);
  EXPECT_EQ(oversized->GetStatus(), 2);
  EXPECT_EQ(gateway_.GetWriteCount(), writes) << "nothing sent";
  EXPECT_EQ(gateway_.GetPendingCount(), 0u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*oversized, kEcatRawData)).size(), 1459u);
}

TEST_F(EtherCatExchangeTest, CommandsTheGatewayDoesNotCarryAreLeftUntouched) {
  CCommand_PS_KorvelSerialV2 foreign;
  foreign.DefineCommand(kCmdSerialV2Protocol);
  EXPECT_FALSE(Run(foreign));
  EXPECT_EQ(foreign.GetStatus(), 0);

  auto read = Raw(kCmdEcatAprd, 0, 0, 2, {});
  EXPECT_FALSE(gateway_.ExecuteCommand(read.get(), nullptr, nullptr, 0));
  CCommand_I_Socket wrongLayer;
  wrongLayer.DefineCommand(kCmdSocketReadFrame);
  EXPECT_FALSE(Run(wrongLayer));
  EXPECT_EQ(gateway_.GetWriteCount(), 0u);
}

}  // namespace
