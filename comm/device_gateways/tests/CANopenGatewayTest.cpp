// The Lirak and Lirak2 gateways over the real CANopen protocol stack, opened by the protocol stack manager
// on a board of the fake NI provider, against the CANopen node behind its bus (node 5). The frames on the
// bus are checked byte for byte against the SDO protocol: requests on COB-ID 0x600 + node, answers on
// 0x580 + node; the first byte is the command specifier with its n, e, s, t and c fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "CanopenTestBus.h"
#include "comm/device_gateways/GatewayLirakToCANopen.h"
#include "comm/framework/core/ErrorCodes.h"

namespace {

using namespace korvel::comm;
using namespace korvel::comm::canopen_test;

// A CANopen stack on the fake NI board and a Lirak or Lirak2 gateway.
class CanopenGatewayTest : public ::testing::TestWithParam<DeviceFamily>, public CanopenStack {
 protected:
  void SetUp() override {
    ASSERT_NE(handle, 0u);
    if (GetParam() == DeviceFamily::Lirak) {
      gateway = std::make_unique<CGatewayLirakToCANopen>();
    } else {
      gateway = std::make_unique<CGatewayLirak2ToCANopen>();
    }
  }

  Device Command(std::uint32_t number) const { return Device(GetParam(), number); }
  bool Run(const Device& command) { return CanopenStack::Run(*gateway, command); }
  Device ReadObject(WORD index, BYTE subIndex) {
    Device read = Command(kDcsReadObject);
    read.Set<WORD>(0, index).Set<BYTE>(1, subIndex).Set<BYTE>(2, kFakeNodeId);
    Run(read);
    return read;
  }
  Device SegmentRead(BYTE control) {
    Device segment = Command(kDcsSegmentRead);
    segment.Set<WORD>(0, kFakeNodeId).Set<BYTE>(1, control);
    Run(segment);
    return segment;
  }
  Device SegmentWrite(BYTE control, const Bytes& data) {
    Device segment = Command(kDcsSegmentWrite);
    segment.Set<WORD>(0, kFakeNodeId).Set<BYTE>(1, control).SetBytes(2, data);
    Run(segment);
    return segment;
  }
  bool InitiateRead(WORD index, BYTE subIndex) {
    Device initiate = Command(kDcsInitiateSegmentedRead);
    initiate.Set<WORD>(0, index).Set<BYTE>(1, subIndex).Set<BYTE>(2, kFakeNodeId);
    return Run(initiate);
  }
  bool InitiateWrite(WORD index, BYTE subIndex, DWORD length) {
    Device initiate = Command(kDcsInitiateSegmentedWrite);
    initiate.Set<WORD>(0, index).Set<BYTE>(1, subIndex).Set<BYTE>(2, kFakeNodeId).Set<DWORD>(3, length);
    return Run(initiate);
  }
  // A whole segmented read as the layer above drives it: toggle in bit 6 from 0, until bit 7 is clear.
  bool ReadAll(WORD index, BYTE subIndex, Bytes& value) {
    value.clear();
    if (!InitiateRead(index, subIndex)) return false;
    BYTE toggle = 0;
    for (int i = 0; i < 50; ++i) {
      const Device segment = SegmentRead(toggle);
      if (segment.Status() != kStatusSuccessful) return false;
      const Bytes data = segment.Octets(2);
      value.insert(value.end(), data.begin(), data.end());
      if ((segment.Number(1) & 0x80) == 0) return true;
      toggle ^= 0x40;
    }
    return false;
  }

  std::unique_ptr<CGatewayLirakToCANopen> gateway;
};

INSTANTIATE_TEST_SUITE_P(Families, CanopenGatewayTest, ::testing::Values(DeviceFamily::Lirak, DeviceFamily::Lirak2),
                         [](const auto& info) { return info.param == DeviceFamily::Lirak ? "Lirak" : "Lirak2"; });

// Expedited reads: the size the server indicates decides how many bytes come back; without size all 4.
TEST_P(CanopenGatewayTest, ExpeditedReadsWithAndWithoutSize) {
  fake.SetObject(0x2000, 1, {0x34, 0x12});
  Device read = ReadObject(0x2000, 1);
  EXPECT_EQ(read.Status(), kStatusSuccessful) << std::hex << read.Error();
  EXPECT_EQ(read.Octets(1), (Bytes{0x34, 0x12}));
  EXPECT_EQ(read.Number(0), 0u);
  // Initiate upload request: ccs 2 (0x40), index little-endian, sub-index, 4 reserved bytes.
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x40, 0x00, 0x20, 0x01, 0, 0, 0, 0}}}));

  fake.SetOption("nodeSilent", 1);
  // scs 2, e = 1, s = 0: 0x42; four data bytes without size.
  fake.AddAnswer(Frame(kAnswerCobId, {0x42, 0x00, 0x20, 0x01, 0x34, 0x12, 0x00, 0x00}));
  read = ReadObject(0x2000, 1);
  EXPECT_EQ(read.Status(), kStatusSuccessful) << std::hex << read.Error();
  EXPECT_EQ(read.Octets(1), (Bytes{0x34, 0x12, 0x00, 0x00}));
}

// An object longer than 4 bytes: one abort 0x08000000 goes out, the read fails with the gateway's
// internal error and reports the abort code; a server abort passes its code through unchanged.
TEST_P(CanopenGatewayTest, ReadObjectFailures) {
  fake.SetObject(0x2001, 0, Bytes(20, 0x5A));
  Device read = ReadObject(0x2001, 0);
  EXPECT_EQ(read.Status(), kStatusFailed);
  EXPECT_EQ(read.Error(), kErrorInternal);
  EXPECT_EQ(read.Producer(), GetParam() == DeviceFamily::Lirak ? u"GatewayLirakToCANopen" : u"GatewayLirak2ToCANopen");
  EXPECT_EQ(read.Number(0), 0x08000000u);
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  // Abort: ccs 4 (0x80), the object, the abort code little-endian.
  EXPECT_EQ(frames[1], (Sent{kRequestCobId, {0x80, 0x01, 0x20, 0x00, 0x00, 0x00, 0x00, 0x08}}));

  read = ReadObject(0x2FFF, 0);
  EXPECT_EQ(read.Status(), kStatusFailed);
  EXPECT_EQ(read.Error(), korvel::testing::kSdoAbortNoObject);
  EXPECT_EQ(read.Producer(), u"");
  EXPECT_EQ(read.Number(0), korvel::testing::kSdoAbortNoObject);
  EXPECT_FALSE(gateway->IsLocked());
}

// Expedited writes carry 4 bytes without size; a longer object is refused before anything is sent.
TEST_P(CanopenGatewayTest, ExpeditedWrites) {
  const struct {
    DWORD length;
    Bytes data;
    bool sent;
    Bytes stored;
  } rows[] = {
      {2, {0x11, 0x22, 0x33}, true, {0x11, 0x22, 0x00, 0x00}},
      {0, {0x11}, true, {0x00, 0x00, 0x00, 0x00}},
      {4, {0x01, 0x02, 0x03, 0x04}, true, {0x01, 0x02, 0x03, 0x04}},
      {6, {1, 2, 3, 4, 5, 6}, false, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    fake.SetObject(0x2100, 2, {0xEE});
    Device write = Command(kDcsWriteObject);
    write.Set<WORD>(0, 0x2100)
        .Set<BYTE>(1, 2)
        .Set<BYTE>(2, kFakeNodeId)
        .SetBytes(3, row.data)
        .Set<DWORD>(4, row.length);
    EXPECT_EQ(Run(write), row.sent);
    const std::vector<Sent> frames = Frames();
    if (!row.sent) {
      EXPECT_TRUE(frames.empty());
      EXPECT_EQ(write.Error(), kErrorBadParameter);
      EXPECT_NE(write.Producer(), u"");
      continue;
    }
    // ccs 1, e = 1, s = 0: 0x22.
    Bytes request{0x22, 0x00, 0x21, 0x02};
    request.insert(request.end(), row.stored.begin(), row.stored.end());
    EXPECT_EQ(frames, (std::vector<Sent>{{kRequestCobId, request}}));
    Bytes stored;
    ASSERT_TRUE(fake.GetObject(0x2100, 2, stored));
    EXPECT_EQ(stored, row.stored);
  }
  EXPECT_FALSE(gateway->IsLocked());
}

// A segmented upload of 20 bytes: three segments with toggles 0, 1, 0, the answer control byte with
// more-segments in bit 7, the toggle in bit 6 and the count below; the lock spans the transfer.
TEST_P(CanopenGatewayTest, SegmentedUpload) {
  Bytes object(20);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i + 1);
  fake.SetObject(0x2200, 0, object);
  ASSERT_TRUE(InitiateRead(0x2200, 0));
  EXPECT_TRUE(gateway->IsLocked());
  const Device first = SegmentRead(0x00);
  EXPECT_EQ(first.Number(1), 0x87u);
  const Device second = SegmentRead(0x40);
  EXPECT_EQ(second.Number(1), 0xC7u);
  EXPECT_TRUE(gateway->IsLocked());
  const Device last = SegmentRead(0x00);
  EXPECT_EQ(last.Number(1), 0x06u);
  EXPECT_FALSE(gateway->IsLocked());
  Bytes read = first.Octets(2);
  for (const Device* segment : {&second, &last}) {
    const Bytes data = segment->Octets(2);
    read.insert(read.end(), data.begin(), data.end());
  }
  EXPECT_EQ(read, object);
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 4u);
  // Upload segment requests: ccs 3 (0x60) with the toggle in bit 4.
  EXPECT_EQ(frames[1].data[0], 0x60);
  EXPECT_EQ(frames[2].data[0], 0x70);
  EXPECT_EQ(frames[3].data[0], 0x60);

  // The initiate of an object the server sends expedited breaks the course; nothing stays held.
  fake.SetObject(0x2201, 0, {1, 2});
  EXPECT_FALSE(InitiateRead(0x2201, 0));
  EXPECT_FALSE(gateway->IsLocked());
}

// A segmented download of 17 bytes; a count above 7 goes as 7 bytes with more to follow and is reported.
TEST_P(CanopenGatewayTest, SegmentedDownload) {
  Bytes object(17);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(0xA0 + i);
  ASSERT_TRUE(InitiateWrite(0x2300, 0, 17));
  // count 12 with toggle 0: 7 bytes, more segments follow.
  const Device first = SegmentWrite(0x0C, Bytes(object.begin(), object.begin() + 12));
  EXPECT_EQ(first.Status(), kStatusSuccessful) << std::hex << first.Error();
  EXPECT_EQ(first.Number(1), 0x07u);
  EXPECT_TRUE(gateway->IsLocked());
  const Device second = SegmentWrite(0xC7, Bytes(object.begin() + 7, object.begin() + 14));
  EXPECT_EQ(second.Number(1), 0x47u);
  const Device last = SegmentWrite(0x03, Bytes(object.begin() + 14, object.end()));
  EXPECT_EQ(last.Status(), kStatusSuccessful) << std::hex << last.Error();
  EXPECT_FALSE(gateway->IsLocked());
  Bytes stored;
  ASSERT_TRUE(fake.GetObject(0x2300, 0, stored));
  EXPECT_EQ(stored, object);
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 4u);
  // Initiate download: ccs 1, e = 0, s = 1 (0x21), the size in the data bytes.
  EXPECT_EQ(frames[0], (Sent{kRequestCobId, {0x21, 0x00, 0x23, 0x00, 17, 0, 0, 0}}));
  // Segments: toggle in bit 4, n in bits 1-3, c in bit 0.
  EXPECT_EQ(frames[1].data[0], 0x00);
  EXPECT_EQ(frames[2].data[0], 0x10);
  EXPECT_EQ(frames[3].data[0], 0x09);
}

// A server abort in the middle of a transfer fails the segment with the abort code and frees the lock.
TEST_P(CanopenGatewayTest, ServerAbortInTheMiddleFreesTheLock) {
  ASSERT_TRUE(InitiateWrite(0x2300, 0, 14));
  EXPECT_EQ(SegmentWrite(0x87, Bytes(7, 1)).Status(), kStatusSuccessful);
  // The server expects toggle 1 and aborts the repeated 0.
  const Device wrong = SegmentWrite(0x07, Bytes(7, 2));
  EXPECT_EQ(wrong.Status(), kStatusFailed);
  EXPECT_EQ(wrong.Error(), korvel::testing::kSdoAbortToggle);
  EXPECT_EQ(wrong.Number(0), korvel::testing::kSdoAbortToggle);
  EXPECT_FALSE(gateway->IsLocked());
  const Device after = Command(kDcsSegmentRead);
  EXPECT_FALSE(Run(after));
  EXPECT_EQ(after.Status(), kStatusIdle);
  fake.SetObject(0x2000, 0, {7});
  EXPECT_EQ(ReadObject(0x2000, 0).Status(), kStatusSuccessful);
}

// A segment answer with the wrong toggle fails with the gateway's internal error; the transfer is aborted
// on the bus so that the stack and the server end it too, and the next command runs.
TEST_P(CanopenGatewayTest, ToggleMismatch) {
  fake.SetOption("nodeSilent", 1);
  // Initiate upload answer, segmented with size 14: scs 2, s = 1 (0x41).
  fake.AddAnswer(Frame(kAnswerCobId, {0x41, 0x00, 0x22, 0x00, 14, 0, 0, 0}));
  ASSERT_TRUE(InitiateRead(0x2200, 0));
  // Segment answer with toggle 1 (0x10) to a request with toggle 0.
  fake.AddAnswer(Frame(kAnswerCobId, {0x10, 1, 2, 3, 4, 5, 6, 7}));
  const Device segment = SegmentRead(0x00);
  EXPECT_EQ(segment.Status(), kStatusFailed);
  EXPECT_EQ(segment.Error(), kErrorInternal);
  EXPECT_NE(segment.Producer(), u"");
  EXPECT_EQ(segment.Number(1), 0xC7u);
  EXPECT_FALSE(gateway->IsLocked());
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[2], (Sent{kRequestCobId, {0x80, 0x00, 0x22, 0x00, 0x00, 0x00, 0x03, 0x05}}));

  fake.SetOption("nodeSilent", 0);
  fake.SetObject(0x2000, 0, {7});
  auto other = std::async(std::launch::async, [this] { return ReadObject(0x2000, 0).Status(); });
  EXPECT_EQ(other.get(), kStatusSuccessful);
}

// Counts beyond the bytes a parameter holds are refused: nothing of the segment or frame goes out.
TEST_P(CanopenGatewayTest, CountsBeyondTheDataAreRefused) {
  ASSERT_TRUE(InitiateWrite(0x2300, 0, 14));
  Frames();
  const Device segment = SegmentWrite(0x85, Bytes(3, 1));
  EXPECT_EQ(segment.Status(), kStatusFailed);
  EXPECT_EQ(segment.Error(), kErrorBadParameter);
  EXPECT_FALSE(gateway->IsLocked());
  // Only the abort that ends the open transfer.
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].data[0], 0x80);

  Device frame = Command(kDcsSendCANFrame);
  frame.Set<WORD>(0, 0x123).Set<WORD>(1, 5).SetBytes(2, {1, 2});
  EXPECT_FALSE(Run(frame));
  EXPECT_EQ(frame.Error(), kErrorBadParameter);
  EXPECT_TRUE(Frames().empty());
}

// NMT, CAN and LSS frames on the bus.
TEST_P(CanopenGatewayTest, NmtCanAndLssFrames) {
  Device nmt = Command(kDcsSendNMTService);
  nmt.Set<WORD>(0, 0x0105).Set<WORD>(1, 0x0101);
  EXPECT_TRUE(Run(nmt));
  EXPECT_EQ(Frames(), (std::vector<Sent>{{0x000, {0x01, 0x05}}}));
  EXPECT_EQ(fake.NmtState(), korvel::testing::kNmtOperational);

  Device send = Command(kDcsSendCANFrame);
  send.Set<WORD>(0, 0x123).Set<WORD>(1, 3).SetBytes(2, {1, 2, 3, 4});
  EXPECT_TRUE(Run(send));
  EXPECT_EQ(send.Number(0), 0u);
  EXPECT_EQ(Frames(), (std::vector<Sent>{{0x123, {1, 2, 3}}}));

  // Length 20 asks for and returns 8 bytes.
  fake.Inject(Frame(0x181, {9, 8, 7, 6, 5, 4, 3, 2}));
  Device read = Command(kDcsReadCANFrame);
  read.Set<WORD>(0, 0x181).Set<WORD>(1, 20).Set<DWORD>(2, 100);
  EXPECT_TRUE(Run(read)) << std::hex << read.Error();
  EXPECT_EQ(read.Octets(1), (Bytes{9, 8, 7, 6, 5, 4, 3, 2}));

  // Ten LSS bytes: the first 8 go; the node echoes them.
  Device lss = Command(kDcsSendLSSFrame);
  lss.SetBytes(0, {0x4C, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_TRUE(Run(lss));
  EXPECT_EQ(Frames(), (std::vector<Sent>{{korvel::testing::kLssRequestCobId, {0x4C, 1, 2, 3, 4, 5, 6, 7}}}));
  Device answer = Command(kDcsReadLSSFrame);
  answer.Set<WORD>(0, 100);
  EXPECT_TRUE(Run(answer)) << std::hex << answer.Error();
  EXPECT_EQ(answer.Octets(1), (Bytes{0x4C, 1, 2, 3, 4, 5, 6, 7}));
}

// Another thread waits at the gateway lock for the whole transfer, its abort included; a segment step on
// a thread without the transfer returns false and writes nothing.
TEST_P(CanopenGatewayTest, AnotherThreadWaitsForTheOpenTransfer) {
  fake.SetObject(0x2000, 0, {0x42});
  fake.SetObject(0x2200, 0, Bytes(10, 3));
  ASSERT_TRUE(InitiateRead(0x2200, 0));
  auto stray = std::async(std::launch::async, [this] {
    const Device segment = SegmentRead(0x00);
    return segment.Status();
  });
  EXPECT_EQ(stray.get(), kStatusIdle);
  auto read = std::async(std::launch::async, [this] { return ReadObject(0x2000, 0).Octets(1); });
  auto abort = std::async(std::launch::async, [this] {
    Device command = Command(kDcsAbortSegmentedTransfer);
    command.Set<WORD>(0, kFakeNodeId).Set<WORD>(1, 0x2200).Set<BYTE>(2, 0);
    Run(command);
    return command.Error();
  });
  EXPECT_EQ(SegmentRead(0x00).Status(), kStatusSuccessful);
  EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(abort.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(SegmentRead(0x40).Status(), kStatusSuccessful);
  EXPECT_FALSE(gateway->IsLocked());
  EXPECT_EQ(read.get(), (Bytes{0x42}));
  EXPECT_EQ(abort.get(), 0x08000000u);
}

// The holder's own abort: 0x08000000 goes out whatever "abortCode" says, the command fails and the lock
// is free.
TEST_P(CanopenGatewayTest, AbortEndsTheOwnTransfer) {
  fake.SetObject(0x2200, 0, Bytes(10, 3));
  ASSERT_TRUE(InitiateRead(0x2200, 0));
  Frames();
  Device abort = Command(kDcsAbortSegmentedTransfer);
  abort.Set<WORD>(0, kFakeNodeId).Set<WORD>(1, 0x2200).Set<BYTE>(2, 0).Set<DWORD>(3, 0x06010000);
  EXPECT_FALSE(Run(abort));
  EXPECT_EQ(abort.Status(), kStatusFailed);
  EXPECT_EQ(abort.Error(), 0x08000000u);
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x80, 0x00, 0x22, 0x00, 0x00, 0x00, 0x00, 0x08}}}));
  EXPECT_FALSE(gateway->IsLocked());
  Bytes value;
  EXPECT_TRUE(ReadAll(0x2200, 0, value));
  EXPECT_EQ(value, Bytes(10, 3));
}

// A board that fails its Nth vendor call during a segmented read and write: every run ends with the
// locks free, and the next transfer works.
TEST_P(CanopenGatewayTest, AFailureAtEveryStepLeavesTheLocksFree) {
  Bytes object(15);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i);
  fake.SetObject(0x2200, 0, object);
  for (int n = 1; n <= 12; ++n) {
    SCOPED_TRACE(n);
    fake.FailCall(n);
    Bytes value;
    ReadAll(0x2200, 0, value);
    if (InitiateWrite(0x2300, 0, 8)) {
      if (SegmentWrite(0x87, Bytes(7, 1)).Status() == kStatusSuccessful) SegmentWrite(0x41, {2});
    }
    fake.FailCall(0);
    EXPECT_FALSE(gateway->IsLocked());
    auto other = std::async(std::launch::async, [this] {
      Bytes value;
      return ReadAll(0x2200, 0, value) ? value : Bytes{};
    });
    EXPECT_EQ(other.get(), object);
  }
}

}  // namespace
