// The DRIVE 3 gateway on a Lirak3 device reached over "EtherCAT-CoE": device command set manager, the
// Lirak3 EtherCAT device gateway, the EtherCAT protocol stack and its socket gateway, and the scripted
// slave on the loopback device. Identification and version words come from the SII, the device type is
// refused without touching the device, and a reset survives the device dropping off the wire.
#include <gtest/gtest.h>

#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "platform/system/clock.h"
#include "testing/ethercat_slave/EtherCatSlave.h"
#include "testing/gateway_harness/CommandBuilders.h"
#include "testing/gateway_harness/EtherCatChain.h"
#include "testing/lirak3_controller/Lirak3Esc.h"

using namespace korvel::comm;
using namespace korvel::testing;
using Bytes = std::vector<std::uint8_t>;
using korvel::system::ManualClock;
// How long a dropped frame keeps the master waiting: past every time-out of the stack.
constexpr std::uint64_t kSilenceMs = 60000;

namespace {

// True for a frame whose first datagram writes a CoE request for object 0x2F00 into the mailbox.
bool CarriesResetRequest(const Bytes& frame) {
  constexpr std::size_t kData = 2 + 10;  // frame header, datagram header
  if (frame.size() < kData + 11 || frame[2] != 5 /* FPWR */) return false;
  if ((frame[6] | frame[7] << 8) != 0x1000) return false;
  return (frame[kData + 9] | frame[kData + 10] << 8) == 0x2F00;
}

class Drive3EtherCat : public korvel::testing::GatewayOnEtherCatChain<CGatewayDrive3ToLirak3> {
 protected:
  void SetUp() override {
    // The stack's time-outs run on a manual clock, which a slave that drops a frame moves past them.
    ASSERT_TRUE(chain_.Open(u"LIRAK3", &stackClock_));
  }
  void TearDown() override {
    gateway_.SetWaitClock(nullptr);
    GatewayOnEtherCatChain::TearDown();
  }
  void SetEepromLong(std::uint16_t word, std::uint32_t value) {
    slave_.SetEepromWord(word, static_cast<std::uint16_t>(value));
    slave_.SetEepromWord(static_cast<std::uint16_t>(word + 1), static_cast<std::uint16_t>(value >> 16));
  }
};

}  // namespace

// Identity, name and version words are the SII's, read through the EEPROM interface; the object
// dictionary is never asked.
TEST_F(Drive3EtherCat, IdentificationAndVersionWordsComeFromTheSii) {
  const Bytes image = korvel::testing::BuildSii(512, 0x000000FB, 0x22211110, 0x44433330, 0x12345678,
                                                {{10, korvel::testing::SiiStrings({"L3 EC", "other"}), {}}});
  for (std::size_t word = 0; 2 * word + 1 < image.size(); ++word)
    slave_.SetEepromWord(static_cast<std::uint16_t>(word),
                         static_cast<std::uint16_t>(image[2 * word] | image[2 * word + 1] << 8));
  // The version words are the SII's words 10 to 13, where the product code and revision lie.
  const struct {
    std::uint32_t id;
    std::uint32_t type;
    std::uint64_t value;
  } rows[] = {
      {0x30001, kTypeUInt32, 0x000000FB}, {0x30004, kTypeUInt32, 0x22211110}, {0x30005, kTypeUInt32, 0x44433330},
      {0x30006, kTypeUInt32, 0x12345678}, {0x40021, kTypeUInt16, 0x4443},     {0x40022, kTypeUInt16, 0x2221},
      {0x40023, kTypeUInt16, 0x1110},     {0x40024, kTypeUInt16, 0x3330},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.id);
    auto command = MakeSlaveCommand(row.id, {}, {{u"value", row.type}});
    ASSERT_TRUE(Run(*command)) << std::hex << ErrorCode(*command);
    EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), row.value);
  }
  auto name = MakeSlaveCommand(0x30003, {}, {{u"deviceName", kTypeText}});
  ASSERT_TRUE(Run(*name)) << std::hex << ErrorCode(*name);
  Bytes text(name->GetReturnParameterLength(0));
  if (!text.empty()) name->GetParameterInfo()->GetReturnParameterData(0, text.data(), text.size());
  EXPECT_EQ(CStdStr<WCHAR>(reinterpret_cast<const WCHAR*>(text.data()), text.size() / 2), CStdStr<WCHAR>(u"L3 EC"));
  EXPECT_TRUE(slave_.MailboxRequests().empty()) << "no CoE transfer for identification";
}

// The SII holds no device type: over EtherCAT-CoE the request fails before a frame goes out.
TEST_F(Drive3EtherCat, DeviceTypeIsRefusedWithoutDeviceAccess) {
  slave_.SetObject(0x1000, 0, {0x92, 0x01, 0x02, 0x00});
  const std::size_t before = slave_.Frames().size();
  auto command = MakeSlaveCommand(0x30002, {}, {{u"deviceType", kTypeUInt32}});
  EXPECT_FALSE(Run(*command));
  EXPECT_EQ(command->GetStatus(), 2);
  EXPECT_EQ(FromBytes<std::uint64_t>(GetReturnBytes(*command, 0)), 0u);
  EXPECT_EQ(slave_.Frames().size(), before);
}

// The device takes the reset request and drops off the wire before it answers: the reset succeeds and
// leaves the device alone unless asked to wait; a wait polls the SII until the device answers again and
// fails when it never does.
TEST_F(Drive3EtherCat, ResetSurvivesTheDeviceDroppingOff) {
  // Looks of 2 s: a reboot wait polls three times before its 8 s are out.
  ManualClock clock{0, ManualClock::Stepping{2000}};
  gateway_.SetWaitClock(&clock);
  SetEepromLong(8, 0x000000FB);
  constexpr int kForever = 1000;
  const struct {
    const char* what;
    bool wait;
    int silentFrames;  // from the frame carrying the reset request
    bool ok;
    int silentLeft;
  } rows[] = {
      {"no wait", false, 3, true, 2},
      {"comes back", true, 3, true, 0},
      {"never comes back", true, kForever, false, -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::atomic<int> silent{-1};
    slave_.SetProgram([this, &silent, &row](const Bytes& frame, int) -> std::vector<Bytes> {
      // A dropped frame is never answered: the master's wait for it runs out at once.
      if (silent > 0) {
        --silent;
        stackClock_.Advance(kSilenceMs);
        return {};
      }
      Bytes answer = slave_.Process(frame);
      if (silent < 0 && CarriesResetRequest(frame)) {
        silent = row.silentFrames - 1;  // the slave takes this one and stays silent
        stackClock_.Advance(kSilenceMs);
        return {};
      }
      return {answer};
    });
    auto reset = MakeSlaveCommand(0x10, {{u"waitForReboot", kTypeBool}}, {});
    const DWORD flag = row.wait ? 1 : 0;
    reset->SetParameterData(0, &flag, sizeof(flag));
    EXPECT_EQ(Run(*reset), row.ok) << std::hex << ErrorCode(*reset);
    EXPECT_EQ(reset->GetStatus(), row.ok ? 1 : 2);
    slave_.SetProgram({});
    if (row.silentLeft >= 0) {
      EXPECT_EQ(silent.load(), row.silentLeft);
    }
    const std::vector<Bytes> requests = slave_.MailboxRequests();
    ASSERT_FALSE(requests.empty());
    const Bytes& last = requests.back();
    // The last CoE request is the download of 0x2F00:00 carrying the reset signature.
    ASSERT_GE(last.size(), 16u);
    EXPECT_EQ(last[9] | last[10] << 8, 0x2F00);
    EXPECT_EQ(last[12] | last[13] << 8 | last[14] << 16 | static_cast<std::uint32_t>(last[15]) << 24, kResetSignature);
  }
}
