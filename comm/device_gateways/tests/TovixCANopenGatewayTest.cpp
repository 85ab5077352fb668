// The Tovix and Tovix2 gateways over the real CANopen stack on the fake NI board: the Tovix keeps node,
// object and toggle of a transfer itself; the Tovix2 sends every SDO exchange to its own node ("NodeId"),
// routes into other networks with a network indication first, and writes NMT requests for another
// network to object 0x1F82.
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

#include "CanopenTestBus.h"
#include "comm/device_gateways/GatewayTovix2ToCANopen.h"
#include "comm/device_gateways/GatewayTovixToCANopen.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"

namespace {

using namespace korvel::comm;
using namespace korvel::comm::canopen_test;

// ---- Tovix ----

class TovixCanopenTest : public ::testing::Test, public CanopenStack {
 protected:
  void SetUp() override { ASSERT_NE(handle, 0u); }
  static Device Command(std::uint32_t number) { return Device(DeviceFamily::Tovix, number); }
  bool Run(const Device& command) { return CanopenStack::Run(gateway, command); }
  // Port number (unused), index, sub-index, node.
  Device Object(std::uint32_t number, WORD index, BYTE subIndex) {
    Device command = Command(number);
    command.Set<BYTE>(0, 3).Set<WORD>(1, index).Set<BYTE>(2, subIndex).Set<BYTE>(3, kFakeNodeId);
    return command;
  }
  Device SegmentWrite(BYTE control, const Bytes& data) {
    Device segment = Command(kDcsSegmentWrite);
    segment.Set<BYTE>(0, 3).Set<BYTE>(1, control).SetBytes(2, data);
    Run(segment);
    return segment;
  }

  CGatewayTovixToCANopen gateway;
};

// Segment commands carry no toggle: the gateway sends 0, 1, 0 after an initiate; the control byte holds
// the count in bits 0-6 and the last segment in bit 7.
TEST_F(TovixCanopenTest, TheGatewayKeepsTheToggle) {
  Bytes object(17);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(0x30 + i);
  fake.SetObject(0x2400, 1, object);
  Device initiate = Object(kDcsInitiateSegmentedRead, 0x2400, 1);
  ASSERT_TRUE(Run(initiate));
  EXPECT_EQ(initiate.Number(1), 17u);
  Bytes read;
  std::vector<std::uint32_t> controls;
  for (int i = 0; i < 3; ++i) {
    Device segment = Command(kDcsSegmentRead);
    EXPECT_TRUE(Run(segment)) << std::hex << segment.Error();
    controls.push_back(segment.Number(1));
    const Bytes data = segment.Octets(2);
    read.insert(read.end(), data.begin(), data.end());
  }
  EXPECT_EQ(read, object);
  EXPECT_EQ(controls, (std::vector<std::uint32_t>{0x07, 0x07, 0x83}));
  EXPECT_FALSE(gateway.IsLocked());
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[1].data[0], 0x60);
  EXPECT_EQ(frames[2].data[0], 0x70);
  EXPECT_EQ(frames[3].data[0], 0x60);
}

// "SegmentWrite": 0x85 sends 5 bytes as the last segment and frees the lock; a count above 7 is refused
// (nothing of it goes out, the transfer is aborted), since the caller would not learn what was left.
TEST_F(TovixCanopenTest, SegmentWriteCounts) {
  Device initiate = Object(kDcsInitiateSegmentedWrite, 0x2500, 0);
  initiate.Set<DWORD>(4, 12);
  ASSERT_TRUE(Run(initiate));
  EXPECT_EQ(SegmentWrite(0x07, {1, 2, 3, 4, 5, 6, 7}).Status(), kStatusSuccessful);
  const Device last = SegmentWrite(0x85, {8, 9, 10, 11, 12, 13});
  EXPECT_EQ(last.Status(), kStatusSuccessful) << std::hex << last.Error();
  EXPECT_FALSE(gateway.IsLocked());
  Bytes stored;
  ASSERT_TRUE(fake.GetObject(0x2500, 0, stored));
  EXPECT_EQ(stored, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  // Toggle 1 in bit 4, n = 2, c = 1.
  EXPECT_EQ(Frames().back(), (Sent{kRequestCobId, {0x15, 8, 9, 10, 11, 12, 0, 0}}));

  ASSERT_TRUE(Run(initiate));
  Frames();
  for (const auto& [control, data] : {std::pair<BYTE, Bytes>{0x8A, Bytes(10, 1)}, {0x05, Bytes(3, 1)}}) {
    SCOPED_TRACE(static_cast<int>(control));
    if (!gateway.IsLocked()) {
      ASSERT_TRUE(Run(initiate));
    }
    Frames();
    const Device refused = SegmentWrite(control, data);
    EXPECT_EQ(refused.Status(), kStatusFailed);
    EXPECT_EQ(refused.Error(), kErrorBadParameter);
    EXPECT_FALSE(gateway.IsLocked());
    const std::vector<Sent> frames = Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[0], 0x80) << "only the abort";
  }
}

// Reads: a 2-byte object still returns 4 bytes; a segmented answer is aborted with code 0 and fails
// with the gateway's internal error, "errorCode" 0. Writes of more than 4 data bytes are refused.
TEST_F(TovixCanopenTest, ObjectReadsAndWrites) {
  fake.SetObject(0x2600, 0, {0xCD, 0xAB});
  Device read = Object(kDcsReadObject, 0x2600, 0);
  EXPECT_TRUE(Run(read));
  EXPECT_EQ(read.Octets(1), (Bytes{0xCD, 0xAB, 0, 0}));

  fake.SetObject(0x2601, 0, Bytes(9, 1));
  Frames();
  read = Object(kDcsReadObject, 0x2601, 0);
  EXPECT_FALSE(Run(read));
  EXPECT_EQ(read.Error(), kErrorInternal);
  EXPECT_EQ(read.Producer(), u"GatewayTovixToCANopen");
  EXPECT_EQ(read.Number(0), 0u);
  EXPECT_EQ(Frames().back(), (Sent{kRequestCobId, {0x80, 0x01, 0x26, 0x00, 0, 0, 0, 0}}));

  Device write = Object(kDcsWriteObject, 0x2602, 0);
  write.SetBytes(4, {1, 2, 3, 4, 5});
  EXPECT_FALSE(Run(write));
  EXPECT_EQ(write.Error(), kErrorBadParameter);
  EXPECT_TRUE(Frames().empty());
  write.SetBytes(4, {1, 2, 3});
  EXPECT_TRUE(Run(write));
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x22, 0x02, 0x26, 0x00, 1, 2, 3, 0}}}));
  EXPECT_FALSE(gateway.IsLocked());

  // The family's LSS commands are not carried.
  Device lss = Command(kDcsSendLSSFrame);
  EXPECT_FALSE(Run(lss));
  EXPECT_EQ(lss.Status(), kStatusIdle);
}

// The abort waits for another thread's transfer and ends the holder's own, always failed.
TEST_F(TovixCanopenTest, AbortWaitsForAnotherThreadsTransfer) {
  fake.SetObject(0x2400, 1, Bytes(10, 4));
  ASSERT_TRUE(Run(Object(kDcsInitiateSegmentedRead, 0x2400, 1)));
  const auto abortCommand = [] {
    Device abort = Command(kDcsAbortSegmentedTransfer);
    abort.Set<WORD>(0, kFakeNodeId).Set<WORD>(1, 0x2400).Set<BYTE>(2, 1);
    return abort;
  };
  auto other = std::async(std::launch::async, [&] {
    Device abort = abortCommand();
    Run(abort);
    return abort.Error();
  });
  Device segment = Command(kDcsSegmentRead);
  EXPECT_TRUE(Run(segment));
  EXPECT_EQ(other.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_TRUE(Run(segment));
  EXPECT_EQ(other.get(), 0x08000000u);

  ASSERT_TRUE(Run(Object(kDcsInitiateSegmentedRead, 0x2400, 1)));
  Frames();
  Device own = abortCommand();
  EXPECT_FALSE(Run(own));
  EXPECT_EQ(own.Error(), 0x08000000u);
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x80, 0x00, 0x24, 0x01, 0, 0, 0, 0x08}}}));
}

// ---- Tovix2 ----

class Tovix2CanopenTest : public ::testing::Test, public CanopenStack {
 public:
  void SetUp() override {
    ASSERT_NE(handle, 0u);
    SetSetting(u"NodeId", kFakeNodeId);
    SetSetting(u"RemoteNodeId", 12);
  }
  void SetSetting(const char16_t* name, BYTE value) {
    gateway.AddParameter(name, &value, 1, kTypeUInt8);
    ASSERT_TRUE(gateway.SetParameterData(name, &value, 1, nullptr));
  }
  static Device Command(std::uint32_t number) { return Device(DeviceFamily::Tovix2, number); }
  bool Run(const Device& command) { return CanopenStack::Run(gateway, command); }
  // Network, routed node, index, sub-index.
  static Device Object(std::uint32_t number, WORD network, WORD index, BYTE subIndex) {
    Device command = Command(number);
    command.Set<WORD>(0, network).Set<BYTE>(1, 9).Set<WORD>(2, index).Set<BYTE>(3, subIndex);
    return command;
  }
  Device Nmt(WORD network, BYTE node, BYTE specifier) {
    Device nmt = Command(kDcsSendNMTService);
    nmt.Set<WORD>(0, network).Set<BYTE>(1, node).Set<BYTE>(2, specifier);
    Run(nmt);
    return nmt;
  }

  CGatewayTovix2ToCANopen gateway;
};

// Every SDO exchange goes to "NodeId", not to the command's node; a network other than 0 is announced
// first with a network indication (ccs 7) naming network and node.
TEST_F(Tovix2CanopenTest, RoutedAndLocalReads) {
  fake.SetObject(0x2700, 0, {1, 2, 3, 4});
  EXPECT_TRUE(Run(Object(kDcsReadObject, 0, 0x2700, 0)));
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x40, 0x00, 0x27, 0x00, 0, 0, 0, 0}}}));

  Device routed = Object(kDcsReadObject, 2, 0x2700, 0);
  EXPECT_TRUE(Run(routed)) << std::hex << routed.Error();
  EXPECT_EQ(routed.Octets(1), (Bytes{1, 2, 3, 4}));
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].id, kRequestCobId);
  EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.begin() + 4), (Bytes{0xE0, 0x02, 0x00, 9}));
  EXPECT_EQ(frames[1], (Sent{kRequestCobId, {0x40, 0x00, 0x27, 0x00, 0, 0, 0, 0}}));
  EXPECT_FALSE(gateway.IsLocked());
}

// "NodeId" comes from the command's device layer parameters first, the settings second; without either
// the command fails with 0x1000000C and nothing is sent.
TEST_F(Tovix2CanopenTest, NodeIdSources) {
  fake.SetObject(0x2700, 0, {1});
  SetSetting(u"NodeId", 40);
  Device read = Object(kDcsReadObject, 0, 0x2700, 0);
  CLayerParameterSet own(static_cast<std::int32_t>(kLayerDevice));
  const BYTE node = kFakeNodeId;
  ASSERT_TRUE(own.AddEntryWithValue(u"NodeId", &node, 1, kTypeUInt8));
  CLayerParameterStack stack;
  stack.Push(own);
  read.get()->SetLayerParameterStack(stack);
  EXPECT_TRUE(Run(read)) << std::hex << read.Error();
  EXPECT_EQ(Frames().front().id, kRequestCobId);

  CGatewayTovix2ToCANopen bare;
  Device orphan = Object(kDcsReadObject, 0, 0x2700, 0);
  EXPECT_FALSE(CanopenStack::Run(bare, orphan));
  EXPECT_EQ(orphan.Error(), kErrorBadParameter);
  EXPECT_TRUE(Frames().empty());
  EXPECT_FALSE(bare.IsLocked());
}

// A 100-byte object: "ReadObject" fails with 0x0F00FFC2 and the size, and the same thread goes on with
// "SegmentRead" (toggle in bit 0, last segment in bit 1). Without size it fails with 0x1000000A and the
// upload is aborted.
TEST_F(Tovix2CanopenTest, ReadObjectOfALongObject) {
  Bytes object(100);
  for (std::size_t i = 0; i < object.size(); ++i) object[i] = static_cast<BYTE>(i);
  fake.SetObject(0x2800, 0, object);
  Device read = Object(kDcsReadObject, 0, 0x2800, 0);
  EXPECT_FALSE(Run(read));
  EXPECT_EQ(read.Error(), 0x0F00FFC2u);
  EXPECT_EQ(read.Number(0), 0x0F00FFC2u);
  EXPECT_EQ(read.Octets(1), (Bytes{100, 0, 0, 0}));
  EXPECT_TRUE(gateway.IsLocked());
  Bytes value;
  BYTE toggle = 0;
  for (int i = 0; i < 20 && gateway.IsLocked(); ++i) {
    Device segment = Command(kDcsSegmentRead);
    segment.Set<BYTE>(0, toggle);
    ASSERT_TRUE(Run(segment)) << std::hex << segment.Error();
    EXPECT_EQ(segment.Number(2) & 0x01, toggle);
    const Bytes data = segment.Octets(3);
    EXPECT_EQ(data.size(), segment.Number(1));
    value.insert(value.end(), data.begin(), data.end());
    toggle ^= 1;
  }
  EXPECT_EQ(value, object);

  fake.SetOption("nodeSilent", 1);
  fake.AddAnswer(Frame(kAnswerCobId, {0x40, 0x00, 0x28, 0x00, 0, 0, 0, 0}));
  Frames();
  read = Object(kDcsReadObject, 0, 0x2800, 0);
  EXPECT_FALSE(Run(read));
  EXPECT_EQ(read.Error(), kErrorExecutingCommand);
  EXPECT_FALSE(gateway.IsLocked());
  EXPECT_EQ(Frames().back().data[0], 0x80);
}

// "SegmentWrite" with length 9 and control 3: 7 bytes with toggle 1, not the last segment; reported back.
TEST_F(Tovix2CanopenTest, SegmentWriteAdjustsTheLength) {
  Device initiate = Object(kDcsInitiateSegmentedWrite, 0, 0x2900, 0);
  initiate.Set<DWORD>(4, 9);
  ASSERT_TRUE(Run(initiate));
  Device first = Command(kDcsSegmentWrite);
  first.Set<BYTE>(0, 7).Set<BYTE>(1, 0).SetBytes(2, Bytes(7, 1));
  ASSERT_TRUE(Run(first));
  Frames();
  Device second = Command(kDcsSegmentWrite);
  second.Set<BYTE>(0, 9).Set<BYTE>(1, 3).SetBytes(2, Bytes(9, 2));
  EXPECT_TRUE(Run(second)) << std::hex << second.Error();
  EXPECT_EQ(second.Number(1), 7u);
  EXPECT_EQ(second.Number(2), 1u);
  EXPECT_EQ(Frames(), (std::vector<Sent>{{kRequestCobId, {0x10, 2, 2, 2, 2, 2, 2, 2}}}));
  EXPECT_TRUE(gateway.IsLocked());
  Device abort = Command(kDcsAbortSegmentedTransfer);
  abort.Set<WORD>(2, 0x2900);
  EXPECT_FALSE(Run(abort));
  EXPECT_EQ(abort.Error(), 0x08000000u);
  EXPECT_FALSE(gateway.IsLocked());
}

// NMT into another network: a write of 0x1F82 through the Tovix2 to "RemoteNodeId"; the reset services
// raise the time-out to 600 ms and set it back, also when the write fails; a refused write fails with the
// abort code.
TEST_F(Tovix2CanopenTest, NmtIntoAnotherNetwork) {
  const std::uint32_t before = manager.Timeout(handle);
  ASSERT_NE(before, 600u);
  Device reset = Nmt(2, 0, 129);
  EXPECT_EQ(reset.Status(), kStatusSuccessful) << std::hex << reset.Error();
  Bytes stored;
  ASSERT_TRUE(fake.GetObject(0x1F82, 128, stored));
  EXPECT_EQ(stored, (Bytes{6, 0, 0, 0}));
  const std::vector<Sent> frames = Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(Bytes(frames[0].data.begin(), frames[0].data.begin() + 4), (Bytes{0xE0, 0x02, 0x00, 12}));
  EXPECT_EQ(frames[1], (Sent{kRequestCobId, {0x22, 0x82, 0x1F, 128, 6, 0, 0, 0}}));
  EXPECT_EQ(manager.timeouts, (std::vector<std::uint32_t>{600, before}));
  EXPECT_EQ(manager.Timeout(handle), before);

  // The Tovix2 refuses the write: the abort code fails the command, the time-out is set back.
  manager.timeouts.clear();
  fake.SetOption("refuseDownloads", 0x08090000);
  Device refused = Nmt(2, 5, 130);
  fake.SetOption("refuseDownloads", 0);
  EXPECT_EQ(refused.Status(), kStatusFailed);
  EXPECT_EQ(refused.Error(), 0x08090000u);
  EXPECT_EQ(refused.Number(0), 0x08090000u);
  EXPECT_EQ(manager.timeouts, (std::vector<std::uint32_t>{600, before}));

  // No answer at all: still set back.
  manager.timeouts.clear();
  fake.SetOption("nodeSilent", 1);
  EXPECT_EQ(Nmt(2, 5, 129).Status(), kStatusFailed);
  EXPECT_EQ(manager.timeouts, (std::vector<std::uint32_t>{600, before}));
  fake.SetOption("nodeSilent", 0);

  // Start leaves the time-out alone.
  manager.timeouts.clear();
  EXPECT_EQ(Nmt(2, 7, 1).Status(), kStatusSuccessful);
  EXPECT_TRUE(manager.timeouts.empty());
  ASSERT_TRUE(fake.GetObject(0x1F82, 7, stored));
  EXPECT_EQ(stored, (Bytes{5, 0, 0, 0}));
  EXPECT_FALSE(gateway.IsLocked());
}

// What the Tovix2 refuses before sending: unknown NMT requests, missing addresses, frames into another
// network.
TEST_F(Tovix2CanopenTest, RefusalsBeforeSending) {
  const struct {
    const char* what;
    std::function<Device(Tovix2CanopenTest&)> run;
    std::uint32_t error;
    bool producer;
  } rows[] = {
      {"specifier 3", [](Tovix2CanopenTest& t) { return t.Nmt(2, 1, 3); }, kErrorFunctionNotSupported, true},
      {"node 128", [](Tovix2CanopenTest& t) { return t.Nmt(2, 128, 1); }, kErrorFunctionNotSupported, true},
      {"CAN frame into network 1",
       [](Tovix2CanopenTest& t) {
         Device frame = Command(kDcsSendCANFrame);
         frame.Set<WORD>(0, 1).Set<WORD>(1, 0x123).Set<WORD>(2, 1).SetBytes(3, {1});
         t.Run(frame);
         return frame;
       },
       kErrorFunctionNotSupported, true},
      {"LSS frame into network 1",
       [](Tovix2CanopenTest& t) {
         Device frame = Command(kDcsSendLSSFrame);
         frame.Set<WORD>(0, 1).SetBytes(1, {1});
         t.Run(frame);
         return frame;
       },
       kErrorFunctionNotSupported, true},
      {"write of 5 bytes",
       [](Tovix2CanopenTest& t) {
         Device write = Object(kDcsWriteObject, 0, 0x2000, 0);
         write.SetBytes(4, {1, 2, 3, 4, 5});
         t.Run(write);
         return write;
       },
       kErrorBadParameter, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Device command = row.run(*this);
    EXPECT_EQ(command.Status(), kStatusFailed);
    EXPECT_EQ(command.Error(), row.error);
    EXPECT_EQ(command.Producer() != u"", row.producer);
    EXPECT_EQ(command.Number(0), 0u);
    EXPECT_TRUE(Frames().empty());
  }
  gateway.GetParameterSet()->RemoveEntry(u"RemoteNodeId");
  const Device unaddressed = Nmt(2, 1, 1);
  EXPECT_EQ(unaddressed.Error(), kErrorBadAddressParameters);
  EXPECT_TRUE(Frames().empty());

  // Network 0: a plain NMT frame, no "NodeId" needed.
  gateway.GetParameterSet()->RemoveEntry(u"NodeId");
  EXPECT_EQ(Nmt(0, kFakeNodeId, 2).Status(), kStatusSuccessful);
  EXPECT_EQ(Frames(), (std::vector<Sent>{{0x000, {0x02, kFakeNodeId}}}));
}

// A board that fails its Nth vendor call during a routed segmented read: the locks end free and the next
// read works.
TEST_F(Tovix2CanopenTest, AFailureAtEveryStepLeavesTheLocksFree) {
  fake.SetObject(0x2800, 0, Bytes(12, 7));
  for (int n = 1; n <= 10; ++n) {
    SCOPED_TRACE(n);
    fake.FailCall(n);
    if (Run(Object(kDcsInitiateSegmentedRead, 2, 0x2800, 0))) {
      BYTE toggle = 0;
      for (int i = 0; i < 3 && gateway.IsLocked(); ++i, toggle ^= 1) {
        Device segment = Command(kDcsSegmentRead);
        segment.Set<BYTE>(0, toggle);
        Run(segment);
      }
    }
    fake.FailCall(0);
    EXPECT_FALSE(gateway.IsLocked());
    auto other = std::async(std::launch::async, [this] {
      fake.SetObject(0x2700, 0, {1, 2});
      Device read = Object(kDcsReadObject, 2, 0x2700, 0);
      return Run(read);
    });
    EXPECT_TRUE(other.get());
  }
}

}  // namespace
