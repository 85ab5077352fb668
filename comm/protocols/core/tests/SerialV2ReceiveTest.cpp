// The receiver of serial V2 answers, fed through the gateway's byte-stream seam (ReadData and WriteData)
// by a transport that hands over a scripted byte stream in the pieces a test chooses. Every answer of the
// state table is delivered whole, split at every byte, and one byte at a time: the outcome must never
// depend on how the bytes arrive. The exchanges over real ports are in SerialV2ExchangeTest.
#include <gtest/gtest.h>

#include <set>

#include "comm/framework/core/CommandParameters.h"
#include "comm/protocols/core/AnswerWait.h"
#include "platform/system/clock.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/ByteValues.h"

using namespace korvel::comm;
using namespace korvel::testing;
using namespace korvel::protocols::testing;

namespace {

// The serial V2 engine over a scripted byte stream. The stream is cut into pieces at the split points;
// a read hands over at most the bytes asked for and never crosses a cut, as a port hands over what has
// arrived. A read with nothing left delivers nothing and fails, as a silent port does, at once. The
// waits run on a stepping manual clock: a silent port's time-out passes without real time going by.
class ScriptedGateway : public CGatewayKorvelSerialV2ToI {
 public:
  ScriptedGateway() { SetClock(&clock); }
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};

  void Script(Bytes stream, std::set<std::size_t> cuts = {}, int failingReads = 0) {
    stream_ = std::move(stream);
    cuts_ = std::move(cuts);
    position_ = 0;
    failingReads_ = failingReads;
    reads_.clear();
  }
  bool ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE* buffer, DWORD count, DWORD* read, CErrorInfo*) override {
    reads_.push_back(count);
    *read = 0;
    if (failingReads_ > 0) {
      --failingReads_;
      return false;
    }
    std::size_t end = std::min<std::size_t>(stream_.size(), position_ + count);
    const auto cut = cuts_.upper_bound(position_);
    if (cut != cuts_.end() && *cut < end) end = *cut;
    for (std::size_t i = position_; i < end; ++i) buffer[i - position_] = stream_[i];
    *read = static_cast<DWORD>(end - position_);
    position_ = end;
    return *read == count;
  }
  bool WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE* bytes, DWORD count, DWORD* written,
                 CErrorInfo*) override {
    written_.insert(written_.end(), bytes, bytes + count);
    *written = count;
    return true;
  }
  std::size_t Consumed() const { return position_; }
  const std::vector<DWORD>& Reads() const { return reads_; }
  Bytes written_;

 private:
  Bytes stream_;
  std::set<std::size_t> cuts_;
  std::size_t position_ = 0;
  int failingReads_ = 0;
  std::vector<DWORD> reads_;
};

// An answer frame with Len 0 whose data the caller expects to know the size of.
Bytes LenZeroAnswer(const Bytes& data) {
  Bytes image{0x00, 0x00};
  image.insert(image.end(), data.begin(), data.end());
  const WORD crc = V2Checksum(image);
  Bytes wire{0x90, 0x02};
  for (BYTE byte : image) {
    wire.push_back(byte);
    if (byte == 0x90) wire.push_back(0x90);
  }
  wire.push_back(static_cast<BYTE>(crc & 0xFF));
  wire.push_back(static_cast<BYTE>(crc >> 8));
  return wire;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SerialV2Receive : public ::testing::Test {
 protected:
  // Runs one ReadObject request on the gateway with the scripted answer.
  std::unique_ptr<CCommand_PS_KorvelSerialV2> Run(const Bytes& stream, const std::set<std::size_t>& cuts,
                                                  std::size_t expected = 0, std::int32_t timeout = 1000,
                                                  int failingReads = 0) {
    gateway_.Script(stream, cuts, failingReads);
    auto command = V2Request(0x60, korvel::testing::ReadObjectData(0x6041, 0), 0, timeout);
    const Bytes expectation(expected, 0xEE);
    command->SetReturnParameterData(kV2Data, expectation.data(), static_cast<std::uint32_t>(expectation.size()));
    command->SetGateway(&gateway_);
    command->Execute(static_cast<CLayerManagerBase*>(&manager_), CGatewayPStoI::HandleArgument(1), 0);
    return command;
  }

  CInterfaceManager manager_{korvel::comm::OwnerKeyOf(this)};
  ScriptedGateway gateway_;
};

// Every split of a stream of n bytes: whole, cut after each byte alone, and cut everywhere.
std::vector<std::set<std::size_t>> Splits(std::size_t n) {
  std::vector<std::set<std::size_t>> splits{{}};
  std::set<std::size_t> every;
  for (std::size_t p = 1; p < n; ++p) {
    splits.push_back({p});
    every.insert(p);
  }
  splits.push_back(every);
  return splits;
}

}  // namespace

TEST_F(SerialV2Receive, StateTableHoldsWhateverPiecesTheAnswerComesIn) {
  const Bytes value = ObjectAnswer(0x0637);
  const Bytes clean = EncodeV2(0x00, value);
  Bytes broken = EncodeV2(0x00, value);
  broken[6] = 0x90;
  broken.insert(broken.begin() + 7, 0x41);
  Bytes badCrc = clean;
  badCrc[4] ^= 0x01;  // a data byte: the stuffing stays intact
  struct Case {
    const char* name;
    Bytes stream;
    std::size_t expected;  // size of the "Data" return value before the exchange
    std::uint32_t error;   // 0: success with `answer`
    Bytes answer;
  };
  const Case cases[] = {
      {"clean", clean, 0, 0, value},
      {"noise before DLE", Concat({{0x11, 0x02, 0x33, 0x00}, clean}), 0, 0, value},
      {"doubled 0x90 in the data", EncodeV2(0x00, ObjectAnswer(0x90909090)), 0, 0, ObjectAnswer(0x90909090)},
      {"0x90 as answer opcode and Len", EncodeV2(0x90, Bytes(0x120, 0x01)), 0, 0, Bytes(0x120, 0x01)},
      {"0x90 0x02 restarts at the opcode",
       Concat({{0x90, 0x02, 0x05, 0x04, 0x11, 0x22, 0x90}, Bytes(clean.begin() + 1, clean.end())}), 0, 0, value},
      {"0x90 0x02 before the length restarts",
       Concat({{0x90, 0x02, 0x05, 0x90}, Bytes(clean.begin() + 1, clean.end())}), 0, 0, value},
      {"0x90 without STX resumes the wait for DLE", Concat({{0x90, 0x41}, clean}), 0, 0, value},
      {"0x90 0x41 inside the frame", broken, 0, kErrorSerialV2Destuffing, {}},
      {"bad CRC after all bytes", badCrc, 0, kErrorSerialV2BadCrc, {}},
      {"Len 0 with an expected size", LenZeroAnswer({0x01, 0x90, 0x03, 0x04}), 4, 0, {0x01, 0x90, 0x03, 0x04}},
      {"Len 0 without an expected size", LenZeroAnswer({}), 0, 0, {}},
  };
  for (const Case& c : cases) {
    for (const auto& cuts : Splits(c.stream.size())) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << cuts.size() << " cuts, first at "
                                        << (cuts.empty() ? 0 : *cuts.begin()));
      const auto command = Run(c.stream, cuts, c.expected);
      EXPECT_EQ(ErrorCode(*command), c.error);
      EXPECT_EQ(command->GetStatus(), c.error == 0 ? kStatusSuccessful : kStatusFailed);
      EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), c.answer);
      if (c.error == 0 || c.error == kErrorSerialV2BadCrc) {
        EXPECT_EQ(gateway_.Consumed(), c.stream.size()) << "every byte of the answer, none beyond it";
      }
    }
  }
}

TEST_F(SerialV2Receive, CleanAnswerCostsExactlyTwoReads) {
  const Bytes clean = EncodeV2(0x00, ObjectAnswer(0x19C));
  const auto command = Run(Concat({clean, {0x90, 0x02, 0x77}}), {});
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(gateway_.Reads(), (std::vector<DWORD>{4, 10}));
  EXPECT_EQ(gateway_.GetLastReadCount(), 2u);
  EXPECT_EQ(gateway_.Consumed(), clean.size()) << "the bytes of a later frame stay in the port";
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2OpCode)), Bytes{0x00});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Len)), Bytes{0x04});
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Crc)), (Bytes{clean[clean.size() - 2], clean.back()}));
  // The request as sent is written back: word count, padded data, CRC.
  EXPECT_EQ(gateway_.written_, EncodeV2(0x60, korvel::testing::ReadObjectData(0x6041, 0)));
  EXPECT_EQ(ToBytes(GetBytes(*command, kV2Len)), Bytes{0x02});
}

TEST_F(SerialV2Receive, TimeOutBoundsTheWaitForDle) {
  // Time-out 0: no read at all.
  auto command = Run(EncodeV2(0x00, ObjectAnswer(1)), {}, 0, 0);
  EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
  EXPECT_EQ(command->GetError()->GetErrorText(), CStdStr<WCHAR>(u"Korvel Serial V2 Protocol - Failed Reading Data"));
  EXPECT_TRUE(gateway_.Reads().empty());
  EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kV2Data)).empty());

  // A silent peer: failing reads go on until the time-out has passed, not much longer; a port that
  // answers at once is asked again only after a pause.
  const std::uint64_t start = gateway_.clock.Current();
  command = Run({}, {}, 0, 60);
  const std::uint64_t elapsed = gateway_.clock.Current() - start;
  EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
  // The tick counts whole milliseconds.
  EXPECT_GE(elapsed, 59u);
  EXPECT_LT(elapsed, 2000u);
  EXPECT_EQ(gateway_.Reads().size(), 60u / CAnswerWait::kRetryPauseMs) << "one read per pause, no tight loop";

  // Failed reads while waiting for DLE are noted, and an answer that then comes still counts.
  command = Run(EncodeV2(0x00, ObjectAnswer(7)), {}, 0, 1000, 3);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(ErrorCode(*command), 0u);
  EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2Data)), ObjectAnswer(7));
}

TEST_F(SerialV2Receive, ReadThatEndsInsideTheFrameFails) {
  const Bytes clean = EncodeV2(0x00, ObjectAnswer(0x0637));
  for (std::size_t keep = 1; keep < clean.size(); ++keep) {
    SCOPED_TRACE(keep);
    const auto command = Run(Bytes(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(keep)), {}, 0, 100);
    EXPECT_EQ(ErrorCode(*command), kErrorSerialV2Reading);
    EXPECT_EQ(ToBytes(GetReturnBytes(*command, kV2OpCode)), Bytes{0x00});
    EXPECT_TRUE(ToBytes(GetReturnBytes(*command, kV2Data)).empty());
    // The gateway stays usable: the next exchange starts afresh.
    EXPECT_EQ(Run(clean, {}, 0)->GetStatus(), kStatusSuccessful);
  }
}

TEST_F(SerialV2Receive, OversizedRequestIsRefusedBeforeAnythingIsWritten) {
  gateway_.Script(EncodeV2(0x00, ObjectAnswer(1)));
  auto command = V2Request(0x68, Bytes(511, 0x42), 0, 100);
  command->SetGateway(&gateway_);
  command->Execute(static_cast<CLayerManagerBase*>(&manager_), CGatewayPStoI::HandleArgument(1), 0);
  EXPECT_EQ(command->GetStatus(), kStatusFailed);
  EXPECT_EQ(ErrorCode(*command), kErrorInternal);
  EXPECT_TRUE(gateway_.written_.empty());
  EXPECT_TRUE(gateway_.Reads().empty()) << "nothing is awaited either";
  EXPECT_FALSE(gateway_.IsLocked());
  // 510 bytes still go.
  command = V2Request(0x68, Bytes(510, 0x42), 0, 100);
  command->SetGateway(&gateway_);
  command->Execute(static_cast<CLayerManagerBase*>(&manager_), CGatewayPStoI::HandleArgument(1), 0);
  EXPECT_EQ(command->GetStatus(), kStatusSuccessful);
  EXPECT_EQ(gateway_.written_.size(), 6u + 510u);
}

TEST_F(SerialV2Receive, RefusalsLeaveTheCommandUntouched) {
  auto command = V2Request(0x60, {1, 2, 3, 4});
  // Wrong layer of command, missing or wrong lower manager, unknown id: false, no status.
  CCommandRoot foreign;
  foreign.SetCommand(u"x", kLayerInterface, kCmdSerialV2Protocol);
  EXPECT_FALSE(gateway_.ExecuteCommand(&foreign, static_cast<CLayerManagerBase*>(&manager_),
                                       CGatewayPStoI::HandleArgument(1), 0));
  EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), nullptr, CGatewayPStoI::HandleArgument(1), 0));
  CLayerManagerBase notInterfaces;
  EXPECT_FALSE(gateway_.ExecuteCommand(command.get(), &notInterfaces, CGatewayPStoI::HandleArgument(1), 0));
  CCommand_PS_KorvelSerialV2 other;
  other.DefineCommand(kCmdSerialV2Protocol);
  other.SetCommand(u"other", kLayerProtocolStack, 0x30005);
  EXPECT_FALSE(
      gateway_.ExecuteCommand(&other, static_cast<CLayerManagerBase*>(&manager_), CGatewayPStoI::HandleArgument(1), 0));
  EXPECT_EQ(command->GetStatus(), kStatusIdle);
  EXPECT_EQ(other.GetStatus(), kStatusIdle);
  EXPECT_TRUE(gateway_.written_.empty());
}

// A read that reports its connection closed or its transfer aborted ends the wait for the answer at once
// with that code, with nearly all of the time-out left; any other empty read is read again after a pause.
TEST(SerialV2ReceiveWait, ConnectionClosedAndAbortEndTheWaitAtOnceWithTheirCode) {
  const struct {
    std::uint32_t readError;
    ReceiveStep next;
    std::uint32_t error;
  } cases[] = {
      {kErrorConnectionClosed, ReceiveStep::Failed, kErrorConnectionClosed},
      {kErrorAbortedByUser, ReceiveStep::Failed, kErrorAbortedByUser},
      {kErrorInternal, ReceiveStep::Pause, 0},
      {0, ReceiveStep::Pause, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readError);
    CKorvelSerialV2Receiver receiver;
    receiver.Begin(0, 5000, 4);
    ASSERT_EQ(receiver.Next(0), ReceiveStep::Read);
    receiver.Deliver(nullptr, 0, c.readError, 0, 1);
    EXPECT_EQ(receiver.Next(1), c.next);
    EXPECT_EQ(receiver.Error(), c.error);
  }
}

TEST(SerialV2Gateways, CreatedByInterfaceNameInAnyCase) {
  struct Row {
    const char16_t* name;
    const char16_t* producer;
  };
  const Row rows[] = {{u"RS232", u"GatewayKorvelSerialV2ToRS232"}, {u"rs232", u"GatewayKorvelSerialV2ToRS232"},
                      {u"usb", u"GatewayKorvelSerialV2ToUSB"},     {u"Usb", u"GatewayKorvelSerialV2ToUSB"},
                      {u"IPC", u"GatewayKorvelSerialV2ToIPC"},     {u"ipc", u"GatewayKorvelSerialV2ToIPC"}};
  for (const Row& row : rows) {
    CGatewayKorvelSerialV2ToI* gateway = nullptr;
    ASSERT_TRUE(CGatewayKorvelSerialV2ToI::CreateForInterface(row.name, &gateway));
    std::unique_ptr<CGateway> owned(gateway);
    CStdStr<WCHAR> name;
    EXPECT_TRUE(gateway->GetLockName(name));
    EXPECT_EQ(name, CStdStr<WCHAR>(row.producer));
    std::unique_ptr<CGateway> copy(gateway->Clone());
    ASSERT_NE(copy, nullptr);
    const CGateway& copied = *copy;
    EXPECT_EQ(typeid(copied), typeid(*gateway));
  }
  for (const char16_t* name : {u"USB0", u"CAN", u"", u"EtherCAT"}) {
    CGatewayKorvelSerialV2ToI* gateway = nullptr;
    EXPECT_FALSE(CGatewayKorvelSerialV2ToI::CreateForInterface(name, &gateway));
    EXPECT_EQ(gateway, nullptr);
  }
}
