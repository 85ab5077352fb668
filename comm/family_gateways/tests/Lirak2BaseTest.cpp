// The Lirak2 family base on the real road: device command set manager, the Lirak2 serial V2 device
// gateway, a pseudo-terminal, and a Lirak2 controller on the other side. Segment shapes, hostile answers,
// the user's abort, typed operations, the state waits on a test clock, store and restore with their
// time-outs, the reset, and the transfer-rate tables and probe.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak2.h"
#include "comm/framework/core/ErrorCodes.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Family.h"
#include "testing/gateway_harness/UsableFromAnotherThread.h"
#include "testing/lirak2_controller/Lirak2Device.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

constexpr WORD kLong = 0x3000;

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 5, 1); }

class Lirak2Base : public korvel::testing::SerialV2Family {
 protected:
  void SetUp() override {
    OpenRoad(u"LIRAK2", [this](const V2Message& request) { return device_.Answer(request); });
  }

  // A fresh gateway on another thread reads the statusword: nothing of an earlier transfer is held.
  bool UsableFromAnotherThread() { return korvel::testing::UsableFromAnotherThread<CGatewayVCStoLirak2>(address_); }
  Lirak2Device device_;
  CGatewayVCStoLirak2 gateway_;
};

TEST_F(Lirak2Base, WritesAreCutIntoSegmentsAndReadBack) {
  const struct {
    DWORD size;
    std::vector<BYTE> opcodes;
    std::vector<std::pair<std::uint8_t, std::size_t>> segments;
  } rows[] = {
      {4, {0x11}, {}},
      {5, {0x13, 0x15}, {{0x05, 5}}},
      {10, {0x13, 0x15}, {{0x0A, 10}}},
      {130, {0x13, 0x15, 0x15, 0x15}, {{0xBB, 59}, {0xFB, 59}, {0x0C, 12}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    const Bytes data = Pattern(row.size);
    ASSERT_NO_FATAL_FAILURE(ExpectWritten(gateway_, device_, kLong, data, row.opcodes, row.segments));

    Bytes back(row.size + 4, 0xEE);
    DWORD read = 0;
    CErrorInfo error;
    ASSERT_TRUE(gateway_.ReadObject(row.size, address_, kLong, 0, back.data(), &read, &error));
    EXPECT_EQ(read, row.size);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + row.size), data);
    EXPECT_EQ(Bytes(back.begin() + row.size, back.end()), Bytes(4, 0xEE));
  }
}

TEST_F(Lirak2Base, DeviceTakingLessGetsNoMoreAfterwards) {
  device_.Set(kLong, 0, {});
  device_.SetScript({.acceptAtMost = 40});
  const Bytes data = Pattern(130);
  DWORD written = 0;
  ASSERT_TRUE(gateway_.WriteObject(130, address_, kLong, 0, data.data(), &written, nullptr));
  EXPECT_EQ(written, 130u);
  EXPECT_EQ(*device_.Get(kLong, 0), data);
  const auto segments = device_.SegmentWrites();
  ASSERT_EQ(segments.size(), 4u);  // 59 offered (40 taken), then 40, 40, 10
  EXPECT_EQ(segments[0].second, 59u);
  for (std::size_t i = 1; i < segments.size(); ++i) EXPECT_LE(segments[i].second, 40u) << i;
  EXPECT_EQ(segments.back().first & 0x80, 0) << "the last segment says no more follows";
}

TEST_F(Lirak2Base, ReadsEndOnTheDevicesLastSegmentOrTheCallersCount) {
  const Bytes object = Pattern(60);
  device_.Set(kLong, 0, object);
  Bytes big(300, 0xEE);
  DWORD read = 0;
  CErrorInfo error;
  ASSERT_TRUE(gateway_.ReadObject(300, address_, kLong, 0, big.data(), &read, &error));
  EXPECT_EQ(read, 60u);
  EXPECT_EQ(Bytes(big.begin(), big.begin() + 60), object);
  EXPECT_EQ(OpcodesSince(0), (std::vector<BYTE>{0x12, 0x14, 0x14}));

  // The device still announces segments after 10 bytes: the transfer is closed, and other threads go on.
  Bytes small(10 + 4, 0xEE);
  ASSERT_TRUE(gateway_.ReadObject(10, address_, kLong, 0, small.data(), &read, &error));
  EXPECT_EQ(read, 10u);
  EXPECT_EQ(Bytes(small.begin(), small.begin() + 10), Bytes(object.begin(), object.begin() + 10));
  EXPECT_EQ(Bytes(small.begin() + 10, small.end()), Bytes(4, 0xEE));
  EXPECT_TRUE(UsableFromAnotherThread());
}

TEST_F(Lirak2Base, HostileAnswersEndWithErrorsAndNeverOverrunTheBuffer) {
  const struct {
    const char* what;
    Lirak2Device::Script script;
    bool write;
    DWORD objectSize;
    DWORD count;
    bool ok;
    DWORD moved;
    std::uint32_t code;
  } rows[] = {
      // The second segment holds 59 bytes, the buffer room for 41 more: 100 reported, not 118.
      {"segment longer than the room left", {}, false, 150, 100, true, 100, 0},
      {"empty segments announcing more",
       {.readSegment = 0, .neverLast = true},
       false,
       60,
       150,
       false,
       0,
       kErrorInternal},
      {"more announced after the last byte", {.neverLast = true}, false, 60, 150, false, 60, kErrorInternal},
      {"claims more than it got", {.claimedTaken = 63}, true, 0, 130, false, 0, kErrorInternal},
      {"takes nothing", {.acceptAtMost = 0}, true, 0, 130, false, 0, kErrorInternal},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    device_.Set(kLong, 0, Pattern(row.objectSize));
    device_.SetScript(row.script);
    Bytes buffer(row.count + 8, 0xEE);
    const Bytes data = Pattern(row.count);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const bool ok = row.write ? gateway_.WriteObject(row.count, address_, kLong, 0, data.data(), &moved, &error)
                              : gateway_.ReadObject(row.count, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_EQ(Bytes(buffer.begin() + row.count, buffer.end()), Bytes(8, 0xEE));
    device_.SetScript({});
    EXPECT_TRUE(UsableFromAnotherThread());
  }
}

TEST_F(Lirak2Base, AbortModeStopsSegmentedTransfersOnly) {
  device_.Set(kLong, 0, Pattern(130));
  gateway_.SetLockMode(1);
  const std::size_t before = RequestCount();
  Bytes buffer(130);
  DWORD moved = 0;
  CErrorInfo error;
  EXPECT_TRUE(gateway_.ReadObject(2, address_, kLong, 0, buffer.data(), &moved, &error));
  for (const bool write : {false, true}) {
    const bool ok = write ? gateway_.WriteObject(8, address_, kLong, 0, buffer.data(), &moved, &error)
                          : gateway_.ReadObject(8, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
  }
  EXPECT_EQ(RequestCount(), before + 1) << "only the expedited read was sent";
  gateway_.SetLockMode(0);

  // Set from the device's side while the first segment is on its way: the transfer ends, nothing counted.
  onRequest_ = [this](const V2Message& request) {
    if (request.opCode == 0x14 || request.opCode == 0x15) gateway_.SetLockMode(1);
  };
  for (const bool write : {false, true}) {
    SCOPED_TRACE(write);
    moved = 0xFFFF;
    const bool ok = write ? gateway_.WriteObject(130, address_, kLong, 0, buffer.data(), &moved, &error)
                          : gateway_.ReadObject(130, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.GetErrorCode(), kErrorAbortedByUser);
    EXPECT_EQ(moved, 0u);
    gateway_.SetLockMode(0);
  }
  onRequest_ = nullptr;
  EXPECT_TRUE(UsableFromAnotherThread());
}

TEST_F(Lirak2Base, TypedOperationsAndTheDeviceName) {
  std::array<BYTE, 8> eight{};
  ASSERT_TRUE(gateway_.ReadObject2004(address_, &eight, nullptr));
  EXPECT_EQ(eight, (std::array<BYTE, 8>{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  ASSERT_TRUE(gateway_.WriteObject20C1(address_, eight, nullptr));
  EXPECT_EQ(device_.Number(0x20C1, 0), 0x1122334455667788ull);
  device_.SetNumber(kLong, 0, 0, 4);
  ASSERT_TRUE(gateway_.WriteObject32(address_, kLong, 0, 0xA1B2C3D4, nullptr));
  DWORD value32 = 0;
  ASSERT_TRUE(gateway_.ReadObject32(address_, kLong, 0, &value32, nullptr));
  EXPECT_EQ(value32, 0xA1B2C3D4u);

  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadObject16(address_, 0x6041, 0, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
  // An 8-byte operation on a shorter object: another count came back.
  device_.Set(0x2004, 0, Bytes(6, 1));
  EXPECT_FALSE(gateway_.ReadObject2004(address_, &eight, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);

  CStdStr<WCHAR> name;
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &name, nullptr));
  EXPECT_EQ(name, CStdStr<WCHAR>(u"LIRAK2 50/5"));
}

TEST_F(Lirak2Base, DisableWaitsForTheStateAndTimesOut) {
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  const struct {
    WORD statusword;
    bool ok;
    bool writes;
  } rows[] = {
      {0x0227, true, true},    // operation enabled
      {0x0221, true, true},    // ready to switch on
      {0x0208, true, false},   // fault
      {0x0260, true, false},   // switch on disabled (bit 5 not part of it)
      {0x0200, false, false},  // not ready to switch on
      {0x020F, false, false},  // fault reaction active
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statusword);
    device_.SetNumber(0x6041, 0, row.statusword, 2);
    device_.SetNumber(0x6040, 0, 0x0F, 2);
    EXPECT_EQ(gateway_.SetDisableState(address_, nullptr), row.ok);
    EXPECT_EQ(device_.Number(0x6040, 0) == 0, row.writes);
  }

  // A drive that stays enabled: 0x1000000B once more than 5000 ms have passed on the clock.
  device_.SetScript({.followControlword = false});
  device_.SetNumber(0x6041, 0, 0x0227, 2);
  const DWORD start = static_cast<DWORD>(clock.Current());
  CErrorInfo error;
  EXPECT_FALSE(gateway_.SetDisableState(address_, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorCommandTimeout);
  EXPECT_GT(static_cast<DWORD>(clock.Current() - start), 5000u);
  EXPECT_LT(static_cast<DWORD>(clock.Current() - start), 5600u);
}

TEST_F(Lirak2Base, StoreAndRestoreRaiseTheTimeoutsAndPutThemBack) {
  DWORD baud = 0;
  DWORD original = 0;
  ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &original, nullptr));
  std::vector<std::pair<WORD, DWORD>> seen;  // object written, protocol time-out then
  onRequest_ = [&](const V2Message& request) {
    if (request.opCode == 0x11)
      seen.emplace_back(static_cast<WORD>(request.data[0] | (request.data[1] << 8)), manager_.current.load());
  };
  const struct {
    const char* what;
    bool (CGatewayVCStoLirak2::*operation)(const DeviceAddress&, CErrorInfo*);
    WORD object;
    BYTE subIndex;
    DWORD signature;
    std::uint64_t interfaceTimeoutAfter;
  } rows[] = {
      {"store", &CGatewayVCStoLirak2::StoreParameters, 0x1010, 1, 0x65766173, 500},
      {"default restore", &CGatewayVCStoLirak2::RestoreDefaultParameters, 0x1011, 1, 0x64616F6C, 500},
      {"factory restore", &CGatewayVCStoLirak2::RestoreFactoryParameters, 0x1011, 4, 0x64616F6C, 5000},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    device_.SetNumber(0x2005, 0, 500, 2);
    seen.clear();
    ASSERT_TRUE((gateway_.*row.operation)(address_, nullptr));
    EXPECT_EQ(device_.Number(row.object, row.subIndex), row.signature);
    EXPECT_EQ(device_.Number(0x2005, 0), row.interfaceTimeoutAfter);
    bool signatureSeen = false;
    for (const auto& [object, timeout] : seen) {
      if (object == row.object) {
        signatureSeen = true;
        EXPECT_EQ(timeout, 5000u) << "the signature is written under the raised time-out";
      }
    }
    EXPECT_TRUE(signatureSeen);
    DWORD now = 0;
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &now, nullptr));
    EXPECT_EQ(now, original);
  }
}

TEST_F(Lirak2Base, ResetWaitsForTheDeviceWhenAsked) {
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{100}};
  gateway_.SetWaitClock(&clock);
  // Away for a few requests after the reset, then back.
  device_.SetScript({.awayAfterReset = 3});
  CErrorInfo error;
  EXPECT_TRUE(gateway_.ResetDevice(address_, true, &error));
  EXPECT_EQ(manager_.timeouts.front(), CGatewayVCStoLirak2::kResetTimeoutMs);

  // Never back: with the wait asked for, the reset fails; without it, the NMT command's success stands.
  device_.SetScript({.awayAfterReset = 1000000});
  EXPECT_FALSE(gateway_.ResetDevice(address_, true, &error));
  EXPECT_NE(error.GetErrorCode(), 0u);
  device_.SetScript({.awayAfterReset = 0});
  EXPECT_TRUE(gateway_.ResetDevice(address_, false, nullptr));
}

TEST(Lirak2Rates, BitrateTablesBothWays) {
  const struct {
    std::uint32_t index;
    std::int32_t extended;
    std::int32_t legacy;
  } indices[] = {{0, 1000000, 1000000}, {3, 250000, 250000},   {5, 0, 50000}, {6, 50000, 20000},
                 {7, 20000, 1000000},   {8, 1000000, 1000000}, {9, -1, -1},   {10, 1000000, 1000000}};
  for (const auto& row : indices) {
    EXPECT_EQ(BitrateIndexToRate(row.index), row.extended) << row.index;
    EXPECT_EQ(LegacyBitrateIndexToRate(row.index), row.legacy) << row.index;
  }
  const struct {
    std::int32_t rate;
    std::uint16_t extended;
    std::uint16_t legacy;
  } rates[] = {{1000000, 0, 0}, {800000, 1, 1}, {125000, 4, 4}, {50000, 6, 5},
               {20000, 7, 6},   {-1, 9, 9},     {10000, 0, 0}};
  for (const auto& row : rates) {
    EXPECT_EQ(RateToBitrateIndex(row.rate), row.extended) << row.rate;
    EXPECT_EQ(LegacyRateToBitrateIndex(row.rate), row.legacy) << row.rate;
  }
  EXPECT_TRUE(IsHighBitrate(125000));
  EXPECT_TRUE(IsHighBitrate(-1));
  EXPECT_FALSE(IsHighBitrate(50000));
  const std::pair<std::int32_t, std::uint16_t> rs232[] = {{9600, 0}, {14400, 1}, {57600, 4}, {115200, 5}, {4800, 0}};
  for (const auto& [rate, index] : rs232) {
    EXPECT_EQ(RS232BaudrateToIndex(rate), index) << rate;
    if (rate != 4800) {
      EXPECT_EQ(RS232IndexToBaudrate(index), rate) << rate;
    }
  }
  EXPECT_EQ(RS232IndexToBaudrate(9), 115200);
}

TEST_F(Lirak2Base, ProbeAndTheSerialRate) {
  for (const bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    device_.SetScript({.refuseIndex7 = refuse});
    device_.SetNumber(0x2001, 0, 5, 2);
    const std::size_t before = device_.BitrateWrites().size();
    EXPECT_EQ(gateway_.SupportsExtendedBitrateTable(address_), !refuse);
    const auto writes = device_.BitrateWrites();
    EXPECT_EQ(std::vector<std::uint16_t>(writes.begin() + static_cast<std::ptrdiff_t>(before), writes.end()),
              (std::vector<std::uint16_t>{7, 5}));
    EXPECT_EQ(device_.Number(0x2001, 0), 5u) << "the index read first is written back";
  }

  // Not on CANopen: the serial rate of object 0x2002.
  std::int32_t rate = 0;
  device_.SetNumber(0x2002, 0, 3, 2);
  ASSERT_TRUE(gateway_.GetBaudrate(address_, &rate, nullptr));
  EXPECT_EQ(rate, 38400);
  ASSERT_TRUE(gateway_.SetBaudrate(address_, 57600, nullptr));
  EXPECT_EQ(device_.Number(0x2002, 0), 4u);

  WORD timeout = 0;
  ASSERT_TRUE(gateway_.ReadInterfaceTimeout(address_, &timeout));
  EXPECT_EQ(timeout, 500);
}

}  // namespace
