// The Lirak3 family base on the real road: device command set manager, Lirak3 device gateway, serial V2
// stack, a pseudo-terminal, and a Lirak3 controller on the other side. Transfers of every shape and the
// hostile counts, the CiA 402 steps, reset with and without the wait, store and restore.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/system/clock.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/ControllerOnV2Terminal.h"
#include "testing/gateway_harness/DeviceDouble.h"
#include "testing/gateway_harness/SerialV2Terminal.h"
#include "testing/gateway_harness/TimeoutRecordingManager.h"
#include "testing/gateway_harness/VisibleEtherCatFamily.h"
#include "testing/lirak3_controller/Lirak3Controller.h"
#include "testing/lirak3_controller/Lirak3Esc.h"
#include "testing/support/ManualTime.h"

using namespace korvel::comm;
using korvel::system::ManualClock;
using namespace korvel::testing;

namespace {

constexpr WORD kLong = 0x3000;

using VisibleLirak3 = korvel::testing::VisibleEtherCatFamily<CGatewayVCStoLirak3>;

Bytes Pattern(std::size_t size) { return korvel::testing::Pattern(size, 7, 3); }

class Lirak3Base : public korvel::testing::ControllerOnV2Terminal<CGatewayVCStoLirak3, Lirak3Controller,
                                                                  korvel::testing::TimeoutRecordingManager> {
 protected:
  void SetUp() override {
    esc_.Install();
    ASSERT_TRUE(OpenRoad(u"LIRAK3"));
  }
  std::vector<V2Message> RequestsSince(std::size_t before) const {
    const std::vector<V2Message> all = peer_.Requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
  }

  korvel::testing::Lirak3Esc esc_;
};

TEST_F(Lirak3Base, TransfersRoundTripAndWritesOfferEverythingLeft) {
  const struct {
    DWORD size;
    std::size_t acceptAtMost;
    std::vector<std::size_t> offered;  // length bits of each segment write request
  } rows[] = {
      {2, 63, {}},
      {4, 63, {}},
      {5, 63, {5}},
      {150, 63, {63, 63, 24}},
      // A controller taking 20 at a time is offered all that is left (as much as a segment holds).
      {100, 20, {63, 63, 60}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    controller_.Set(kLong, 0, Bytes(row.size, 0));
    controller_.SetScript({.acceptAtMost = row.acceptAtMost});
    const std::size_t before = peer_.Requests().size();
    const Bytes data = Pattern(row.size);
    DWORD written = 0;
    CErrorInfo error;
    ASSERT_TRUE(gateway_.WriteObject(data.data(), address_, kLong, 0, row.size, &written, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(written, row.size);
    std::vector<std::size_t> offered;
    for (const V2Message& request : RequestsSince(before)) {
      if (request.opCode == 0x15) offered.push_back(request.data[0] & 0x3F);
    }
    EXPECT_EQ(offered, row.offered);
    Bytes stored = *controller_.Get(kLong, 0);
    stored.resize(row.size);
    EXPECT_EQ(stored, data);

    controller_.SetScript({});
    Bytes back(row.size + 4, 0xEE);
    DWORD read = 0;
    ASSERT_TRUE(gateway_.ReadObject(row.size, address_, kLong, 0, back.data(), &read, &error))
        << std::hex << error.GetErrorCode();
    EXPECT_EQ(read, row.size);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + row.size), data);
    EXPECT_EQ(Bytes(back.begin() + row.size, back.end()), Bytes(4, 0xEE)) << "nothing lands past the count";
  }
}

TEST_F(Lirak3Base, ReadsEndAtTheObjectOrAtTheCallersCount) {
  controller_.Set(kLong, 0, Pattern(200));
  // More asked for than the object holds: the object's end is the read's end.
  Bytes buffer(300, 0xEE);
  DWORD read = 0;
  ASSERT_TRUE(gateway_.ReadObject(300, address_, kLong, 0, buffer.data(), &read, nullptr));
  EXPECT_EQ(read, 200u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 200), Pattern(200));
  EXPECT_EQ(buffer[200], 0xEE);

  // Less asked for: the transfer still open below is ended, so another thread gets through.
  ASSERT_TRUE(gateway_.ReadObject(100, address_, kLong, 0, buffer.data(), &read, nullptr));
  EXPECT_EQ(read, 100u);
  EXPECT_TRUE(UsableFromAnotherThread());

  // An expedited read counts what it asked for of the value that came, and leaves the rest alone.
  controller_.Set(0x2010, 0, {0x11, 0x22, 0x33, 0x44});
  Bytes small(4, 0xEE);
  ASSERT_TRUE(gateway_.ReadObject(3, address_, 0x2010, 0, small.data(), &read, nullptr));
  EXPECT_EQ(read, 3u);
  EXPECT_EQ(small, (Bytes{0x11, 0x22, 0x33, 0xEE}));
}

TEST_F(Lirak3Base, HostileCountsEndWithinTheBuffer) {
  const struct {
    const char* what;
    Lirak3Controller::Script script;
    bool write;
    DWORD count;
    bool ok;
    DWORD moved;
    std::uint32_t code;
  } rows[] = {
      // A full segment announced where 10 bytes were asked for.
      {"more read than asked", {.announcedLength = 63}, false, 10, false, 0, kErrorBadDataSizeReceived},
      {"empty segments with more to come",
       {.readSegment = 0, .moreForever = true},
       false,
       150,
       false,
       0,
       kErrorBadDataSizeReceived},
      {"more announced after the whole object", {.moreForever = true}, false, 150, true, 150, 0},
      {"more written than sent", {.claimedWritten = 63}, true, 10, false, 0, kErrorBadDataSizeReceived},
      {"nothing taken", {.acceptAtMost = 0}, true, 150, false, 0, kErrorBadDataSizeReceived},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.Set(kLong, 0, Pattern(150));
    controller_.SetScript(row.script);
    Bytes buffer(row.count + 8, 0xEE);
    const Bytes data = Pattern(row.count);
    DWORD moved = 0xFFFF;
    CErrorInfo error;
    const bool ok = row.write ? gateway_.WriteObject(data.data(), address_, kLong, 0, row.count, &moved, &error)
                              : gateway_.ReadObject(row.count, address_, kLong, 0, buffer.data(), &moved, &error);
    EXPECT_EQ(ok, row.ok);
    EXPECT_EQ(moved, row.moved);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_EQ(Bytes(buffer.begin() + row.count, buffer.end()), Bytes(8, 0xEE));
    controller_.SetScript({});
    EXPECT_TRUE(UsableFromAnotherThread());
  }
}

TEST_F(Lirak3Base, TypedOperations) {
  controller_.Set(0x2004, 0, Bytes(8, 0));
  controller_.Set(0x20C1, 0, Bytes(8, 0));
  ASSERT_TRUE(gateway_.WriteObject20C1(address_, 0x0102030405060708ull, nullptr));
  EXPECT_EQ(*controller_.Get(0x20C1, 0), (Bytes{8, 7, 6, 5, 4, 3, 2, 1}));
  controller_.Set(0x2004, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  std::uint64_t wide = 0;
  ASSERT_TRUE(gateway_.ReadObject2004(address_, &wide, nullptr));
  EXPECT_EQ(wide, 0x0807060504030201ull);

  CErrorInfo error;
  // An object shorter than the 8 bytes the operation stands for.
  controller_.Set(0x2004, 0, {1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(gateway_.ReadObject2004(address_, &wide, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorBadDataSizeReceived);
  EXPECT_FALSE(gateway_.ReadObject16(address_, 0x6041, 0, nullptr, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);

  controller_.Set(0x1008, 0, {'L', 'I', 'R', 'A', 'K', '3', 0, 'x'});
  CStdStr<WCHAR> name;
  ASSERT_TRUE(gateway_.ReadObject1008Text(address_, &name, nullptr));
  EXPECT_EQ(name, CStdStr<WCHAR>(u"LIRAK3"));
}

TEST_F(Lirak3Base, DisableStepsFromEachState) {
  const struct {
    WORD statusword;
    bool stuck;
    bool ok;
    bool written;
    WORD after;
    std::uint32_t code;
  } rows[] = {
      {0x0027, false, true, true, 0x40, 0},                     // operation enabled
      {0x0023, false, true, true, 0x40, 0},                     // switched on
      {0x0021, false, true, true, 0x40, 0},                     // ready to switch on
      {0x0007, false, true, true, 0x40, 0},                     // quick stop active
      {0x0040, false, true, false, 0x40, 0},                    // already disabled
      {0x0028, false, true, false, 0x28, 0},                    // fault (bit 5 set is ignored)
      {0x0000, false, false, false, 0x00, 0},                   // not ready: refused, no code
      {0x0027, true, false, true, 0x27, kErrorCommandTimeout},  // a drive that does not follow
  };
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{500}};
  gateway_.SetWaitClock(&clock);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.statusword);
    controller_.SetStuck(row.stuck);
    controller_.Set(0x6041, 0, {static_cast<BYTE>(row.statusword), 0});
    controller_.Set(0x6040, 0, {0xAA, 0xAA});
    CErrorInfo error;
    EXPECT_EQ(gateway_.SetDisableState(address_, &error), row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_EQ(*controller_.Get(0x6040, 0) == (Bytes{0, 0}), row.written);
    EXPECT_EQ((*controller_.Get(0x6041, 0))[0], row.after);
  }
}

TEST_F(Lirak3Base, StoreAndRestoreWriteTheirSignaturesWithALongTimeout) {
  const struct {
    bool (CGatewayVCStoLirak3::*operation)(const DeviceAddress&, CErrorInfo*);
    WORD index;
    BYTE subIndex;
    Bytes signature;
  } rows[] = {
      {&CGatewayVCStoLirak3::StoreParameters, 0x2F10, 1, {'s', 'a', 'v', 'e'}},
      {&CGatewayVCStoLirak3::RestoreDefaultParameters, 0x2F11, 1, {'l', 'o', 'a', 'd'}},
      {&CGatewayVCStoLirak3::RestoreFactoryDefaultParameters, 0x2F11, 4, {'l', 'o', 'a', 'd'}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index * 16 + row.subIndex);
    {
      std::lock_guard<std::mutex> guard(manager_.lock);
      manager_.timeouts.clear();
    }
    ASSERT_TRUE((gateway_.*row.operation)(address_, nullptr));
    EXPECT_EQ(*controller_.Get(row.index, row.subIndex), row.signature);
    std::lock_guard<std::mutex> guard(manager_.lock);
    ASSERT_EQ(manager_.timeouts.size(), 2u);
    EXPECT_EQ(manager_.timeouts[0], CGatewayVCStoLirak3::kStoreTimeoutMs);
    EXPECT_NE(manager_.timeouts[1], CGatewayVCStoLirak3::kStoreTimeoutMs) << "put back";
  }
  // Over RS232 the USB timing object is left alone.
  EXPECT_TRUE(controller_.Writes2006().empty());
}

TEST_F(Lirak3Base, ResetCountsADroppedControllerAsRestartedButNotOneThatNeverReturns) {
  const struct {
    const char* what;
    std::size_t silence;
    bool wait;
    bool ok;
  } rows[] = {
      {"drops off, no wait", 1, false, true},
      {"drops off and comes back", 3, true, true},
      {"never comes back, no wait", SIZE_MAX, false, true},
      {"never comes back, waited for", SIZE_MAX, true, false},
  };
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{1000}};
  gateway_.SetWaitClock(&clock);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    controller_.SetSilenceAfterReset(row.silence);
    CErrorInfo error;
    EXPECT_EQ(gateway_.ResetDevice(address_, row.wait, &error), row.ok) << std::hex << error.GetErrorCode();
    if (!row.ok) {
      EXPECT_NE(error.GetErrorCode(), 0u);
    }
    EXPECT_EQ(*controller_.Get(0x2F00, 0), (Bytes{'r', 's', 'e', 't'}));
    controller_.SetSilenceAfterReset(0);
    EXPECT_TRUE(UsableFromAnotherThread());
  }
  // A caller that asks for no error still has the dropped answer counted as a restart.
  controller_.SetSilenceAfterReset(1);
  EXPECT_TRUE(gateway_.ResetDevice(address_, false, nullptr));
  controller_.SetSilenceAfterReset(0);
}

TEST_F(Lirak3Base, SiiFirstStringIsBoundedByItsCategoryAndTheEeprom) {
  using korvel::testing::BuildSii;
  using korvel::testing::SiiStrings;
  const auto strings = SiiStrings({"LIRAK3 50/5", "second"});
  const struct {
    const char* what;
    std::vector<korvel::testing::SiiCategory> categories;
    bool ok;
    std::uint32_t code;
    const char16_t* text;
  } rows[] = {
      {"strings after another category", {{30, Bytes(8, 1), {}}, {10, strings, {}}}, true, 0, u"LIRAK3 50/5"},
      {"no strings category", {{30, Bytes(8, 1), {}}}, false, kErrorBadSiiCategoryType, u""},
      {"string past its category", {{10, {1, 40, 'A', 'B'}, {}}}, false, kErrorBadSiiStringTable, u""},
      {"no strings in the category", {{10, {0, 0}, {}}}, false, 0, u""},
      // The header claims far more than the EEPROM holds: only the EEPROM is read.
      {"category larger than the EEPROM", {{10, strings, 0x7000}}, true, 0, u"LIRAK3 50/5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    esc_.SetEeprom(BuildSii(512, 0xFB, 0x5003, 0x00020001, 77, row.categories));
    CStdStr<WCHAR> text;
    CErrorInfo error;
    EXPECT_EQ(gateway_.ReadSiiFirstString(address_, &text, &error), row.ok);
    EXPECT_EQ(error.GetErrorCode(), row.code);
    EXPECT_EQ(text, CStdStr<WCHAR>(row.text));
    EXPECT_LT(esc_.HighestWordAsked(), 256u);
  }

  // The identity words, and an interface that stays busy.
  esc_.SetEeprom(BuildSii(512, 0xFB, 0x5003, 0x00020001, 77, {}));
  Bytes vendor(4);
  ASSERT_TRUE(gateway_.ReadSii(address_, 8, vendor.data(), 4, nullptr));
  EXPECT_EQ(vendor, (Bytes{0xFB, 0, 0, 0}));
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{50}};
  gateway_.SetWaitClock(&clock);
  esc_.StayBusy(true);
  CErrorInfo error;
  EXPECT_FALSE(gateway_.ReadSii(address_, 8, vendor.data(), 4, &error));
  EXPECT_EQ(error.GetErrorCode(), kErrorInternal);
}

TEST_F(Lirak3Base, HookFeedsAllElevenAndTheRebootWaitGivesTheStacksBack) {
  VisibleLirak3 gateway;
  CCommandRoot command;
  command.SetLayerParameterStack(korvel::testing::ModeAndDevice(0x1001));
  ASSERT_TRUE(gateway.CopyLayerParameters(&command));
  const auto hasStation = [](const CCommandRoot* owned) {
    WORD value = 0;
    return owned->GetLayerParameterData(3, u"StationId", &value, 2, nullptr) && value == 0x1001;
  };
  for (const CCommandRoot* owned : gateway.Owned()) {
    EXPECT_TRUE(hasStation(owned)) << std::hex << owned->GetCommandId();
    BYTE value = 0;
    EXPECT_FALSE(owned->GetLayerParameterData(4, u"Mode", &value, 1, nullptr));
  }

  // A wait that ends in failure, and one that ends in success, both leave the stacks as they were.
  ManualClock clock{0xFFFFFF00u, ManualClock::Stepping{1000}};
  gateway.SetWaitClock(&clock);
  controller_.SetSilenceAfterReset(SIZE_MAX);
  EXPECT_FALSE(gateway.ResetDevice(address_, true, nullptr));
  controller_.SetSilenceAfterReset(0);
  EXPECT_TRUE(gateway.WaitForReboot(address_, nullptr));
  for (const CCommandRoot* owned : gateway.Owned()) EXPECT_TRUE(hasStation(owned)) << std::hex << owned->GetCommandId();
}

}  // namespace
