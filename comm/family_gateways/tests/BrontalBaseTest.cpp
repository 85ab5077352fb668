// The Brontal family base on the real road: device command set manager, Brontal device gateway, serial V2
// stack, a pseudo-terminal, and a three-axis Brontal controller on the other side. Per-axis objects and
// state machines, reads that stop early or meet hostile counts, typed operations, store and restore with
// their acknowledgement polls, and reset.
#include <gtest/gtest.h>

#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoBrontal.h"
#include "comm/framework/core/ErrorCodes.h"
#include "platform/system/clock.h"
#include "testing/brontal_controller/BrontalController.h"
#include "testing/gateway_harness/ControllerOnV2Terminal.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/support/ManualTime.h"

using namespace korvel::comm;
using namespace korvel::testing;
using Access = BrontalController::Access;
using korvel::system::ManualClock;

namespace {

constexpr WORD kLong = 0x2EF1;

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 7, 3); }

class BrontalBase : public korvel::testing::ControllerOnV2Terminal<CGatewayVCStoBrontal, BrontalController> {
 protected:
  BrontalBase() : ControllerOnV2Terminal(3) {}
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(OpenRoad(u"BRONTAL"));
    controller_.Set(kLong, 0, Pattern(150));
  }
  std::vector<Access> Reads(WORD index, BYTE subIndex) const {
    std::vector<Access> found;
    for (const Access& access : controller_.Accesses())
      if (!access.write && access.index == index && access.subIndex == subIndex) found.push_back(access);
    return found;
  }
};

TEST_F(BrontalBase, StateMachineStepsReachOnlyTheAddressedAxis) {
  const struct {
    WORD axis;
    WORD statusword;  // of the axis's own statusword object
    WORD controlword;
  } axes[] = {{1, 0x6041, 0x6040}, {2, 0x6841, 0x6840}, {3, 0x7041, 0x7040}};
  for (const auto& row : axes) {
    SCOPED_TRACE(row.axis);
    for (const auto& each : axes) controller_.Set(each.statusword, 0, {0x27, 0x00});
    controller_.ClearAccesses();
    CErrorInfo error;
    ASSERT_TRUE(gateway_.SetDisableState(address_, row.axis, &error)) << std::hex << error.GetErrorCode();
    for (const auto& each : axes) {
      EXPECT_EQ((*controller_.Get(each.statusword, 0))[0], each.axis == row.axis ? 0x40 : 0x27);
    }
    const std::vector<Access> accesses = controller_.Accesses();
    ASSERT_FALSE(accesses.empty());
    for (const Access& access : accesses) {
      EXPECT_TRUE(access.index == row.statusword || access.index == row.controlword) << std::hex << access.index;
    }
  }

  // A drive that does not follow gives up after the state wait.
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{500}};
  gateway_.SetWaitClock(&clock);
  controller_.SetStuck(true);
  controller_.Set(0x6841, 0, {0x27, 0x00});
  CErrorInfo error;
  EXPECT_FALSE(gateway_.SetDisableState(address_, 2, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorCommandTimeout);
}

TEST_F(BrontalBase, ReadsStopAtTheCallersCountAndKeepWithinTheBuffer) {
  const struct {
    const char* what;
    BrontalController::Script script;
    DWORD count;
    bool ok;
    DWORD read;
    std::uint32_t code;
  } rows[] = {
      {"whole object", {}, 150, true, 150, 0},
      {"more asked than the object holds", {}, 300, true, 150, 0},
      // The controller fills its segments as it likes: what fits is kept, the open transfer is ended.
      {"segment larger than what is left", {}, 10, true, 10, 0},
      {"stops part-way", {}, 100, true, 100, 0},
      {"more announced after the whole object",
       {.readSegment = 62, .moreForever = true, .reportedLength = {}},
       150,
       true,
       150,
       0},
      {"empty segments with more to come",
       {.readSegment = 0, .moreForever = true, .reportedLength = {}},
       150,
       false,
       0,
       kErrorBadDataSizeReceived},
      // A complete size of 0 ends the read after its first step.
      {"no size reported", {.readSegment = 62, .moreForever = false, .reportedLength = 0}, 150, true, 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.SetScript(row.script);
    Bytes buffer(row.count + 8, 0xEE);
    DWORD read = 0xFFFF;
    CErrorInfo error;
    EXPECT_EQ(gateway_.ReadObject(false, row.count, address_, kLong, 0, buffer.data(), &read, &error), row.ok);
    EXPECT_EQ(read, row.read);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    const Bytes object = Pattern(150);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + row.read), Bytes(object.begin(), object.begin() + row.read));
    EXPECT_EQ(Bytes(buffer.begin() + std::max(row.read, row.count), buffer.end()),
              Bytes(buffer.size() - std::max(row.read, row.count), 0xEE))
        << "nothing lands past the count";
    controller_.SetScript({});
    EXPECT_TRUE(UsableFromAnotherThread());
  }

  // An expedited read reports what it took of the value that came, and leaves the rest alone.
  controller_.Set(0x2062, 0, {0x11, 0x22, 0x33, 0x44});
  Bytes small(4, 0xEE);
  DWORD read = 0;
  ASSERT_TRUE(gateway_.ReadObject(false, 2, address_, 0x2062, 0, small.data(), &read, nullptr));
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(small, (Bytes{0x11, 0x22, 0xEE, 0xEE}));
}

TEST_F(BrontalBase, TypedOperationsAndWrites) {
  std::uint64_t serial = 0;
  ASSERT_TRUE(gateway_.ReadObject2100(address_, &serial, nullptr));
  EXPECT_EQ(serial, 0x0807060504030201ull);
  ASSERT_TRUE(gateway_.WriteObject2EF0Sub6(address_, 0x1122334455667788ull, nullptr));
  EXPECT_EQ(*controller_.Get(0x2EF0, 6), (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));

  controller_.SetDiagnosisHistory(10, 8, 0, {});
  BYTE value = 0;
  ASSERT_TRUE(gateway_.ReadObject10F3(address_, 1, &value, nullptr));
  EXPECT_EQ(value, 10);
  ASSERT_TRUE(gateway_.AcknowledgeDiagnosisMessages(address_, 8, nullptr));
  EXPECT_EQ(*controller_.Get(0x10F3, 3), (Bytes{8}));

  CStdStr<WCHAR> name;
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &name, nullptr));
  EXPECT_EQ(name, CStdStr<WCHAR>(u"BRONTAL"));

  const Bytes data = Pattern(100);
  DWORD written = 0;
  ASSERT_TRUE(gateway_.WriteObject(data.data(), address_, kLong, 0, 100, &written, nullptr));
  EXPECT_EQ(written, 100u);
  EXPECT_EQ(*controller_.Get(kLong, 0), data);

  CErrorInfo error;
  // An object shorter than the 8 bytes the operation stands for.
  controller_.Set(0x2100, 0, {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(gateway_.ReadObject2100(address_, &serial, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadDataSizeReceived);
  EXPECT_FALSE(gateway_.ReadObject16(address_, 0x6041, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
}

TEST_F(BrontalBase, StoreAndRestorePollUntilTheControllerAcknowledges) {
  using Operation = bool (CGatewayVCStoBrontal::*)(const DeviceAddress&, BYTE, CErrorInfo*);
  const struct {
    const char* what;
    Operation operation;
    WORD index;
    BYTE subIndex;
    std::size_t busyPolls;  // a poll every 10 ms
    bool failing;
    bool ok;
    std::uint32_t code;
    std::size_t polls;
  } rows[] = {
      {"store at once", &CGatewayVCStoBrontal::StoreParameters, 0x2110, 2, 0, false, true, 0, 1},
      {"store after 2 s", &CGatewayVCStoBrontal::StoreParameters, 0x2110, 6, 200, false, true, 0, 201},
      {"store busy for 6 s", &CGatewayVCStoBrontal::StoreParameters, 0x2110, 1, 600, false, false, kErrorCommandTimeout,
       502},
      {"store fails", &CGatewayVCStoBrontal::StoreParameters, 0x2110, 2, 0, true, false, kErrorParameterStore, 1},
      {"restore fails", &CGatewayVCStoBrontal::RestoreParameters, 0x2111, 7, 3, true, false, kErrorParameterRestore, 4},
      {"restore busy for ever", &CGatewayVCStoBrontal::RestoreParameters, 0x2111, 1, SIZE_MAX, false, false,
       kErrorCommandTimeout, 502},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{0}};
    gateway_.SetWaitClock(&clock);
    controller_.SetStoreBehaviour(row.busyPolls, row.failing);
    controller_.ClearAccesses();
    CErrorInfo error;
    EXPECT_EQ((gateway_.*row.operation)(address_, row.subIndex, &error), row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    const std::vector<Access> accesses = controller_.Accesses();
    ASSERT_FALSE(accesses.empty());
    const DWORD signature = row.index == 0x2110 ? 0x65766173u : 0x64616F6Cu;
    EXPECT_EQ(accesses.front(), (Access{true, row.index, row.subIndex, signature}));
    EXPECT_EQ(Reads(row.index, row.subIndex).size(), row.polls);
  }
}

TEST_F(BrontalBase, ResetCountsADroppedControllerAsRestartedButNotOneThatNeverReturns) {
  const struct {
    const char* what;
    std::size_t silence;
    bool wait;
    bool ok;
  } rows[] = {
      {"drops off, no wait", 1, false, true},
      {"drops off and comes back", 3, true, true},
      {"never comes back, waited for", SIZE_MAX, true, false},
  };
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{1000}};
  gateway_.SetWaitClock(&clock);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.SetSilenceAfterReset(row.silence);
    CErrorInfo error;
    EXPECT_EQ(gateway_.ResetDevice(address_, row.wait, &error), row.ok) << std::hex << error.GetErrorCode();
    EXPECT_EQ(row.ok, error.GetErrorCode() == 0u);
    EXPECT_EQ(*controller_.Get(0x2F00, 0), (Bytes{'r', 's', 'e', 't'}));
    controller_.SetSilenceAfterReset(0);
    EXPECT_TRUE(UsableFromAnotherThread());
  }
}

}  // namespace
