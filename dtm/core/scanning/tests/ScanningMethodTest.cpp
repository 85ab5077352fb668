#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingModel.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "platform/system/clock.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace {

std::vector<std::uint8_t> Bytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

std::vector<std::uint8_t> Utf16(const std::u16string& text) {
  std::vector<std::uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c));
    bytes.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  return bytes;
}

// The direct method over the recording model: the model settings of the channel's stack open real
// virtual devices on the recording channel, the scanning commands are answered from the model's table.
class DirectMethod : public testing::Test {
 protected:
  void SetUp() override {
    korvel::comm::InstallDeviceGateways();
    korvel::comm::InstallVirtualDeviceGateways();
    model.SetScanningTarget(&target);
    for (const auto& [kind, device] :
         {std::pair{u"DRIVE 2", u"LIRAK2"}, std::pair{u"SERVO", u"VANTRA"}, std::pair{u"DRIVE 4", u"BRONTAL"}}) {
      ASSERT_TRUE(model.DeclareSetting(u"KORVEL SERIAL V2", kind, device));
    }
    scanner.SetClock(&clock);
    method.SetScanner(&scanner);
    ASSERT_TRUE(method.SetCommunicationModel(&model));
    setting.Set(u"KORVEL SERIAL V2", u"USB", u"USB0", 1000000, 500);
    method.SetCurrentSetting(&setting);
    model.returns = {{u"ReadVendorId", Bytes(0x19C)},      {u"ReadDeviceType", Bytes(0x20192)},
                     {u"ReadProductCode", Bytes(0x77)},    {u"ReadDeviceName", Utf16(u"NAMED")},
                     {u"ReadRevisionNumber", Bytes(0x10)}, {u"ReadSerialNumber", Bytes(0x1234)},
                     {u"ReadTransferRate", Bytes(500000)}, {u"ReadNodeId", Bytes(6)}};
  }
  bool Scan() {
    found = stop = true;
    return method.Scan(running, found, stop);
  }

  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CRecordingTarget target;
  CRecordingModel model;
  CNetworkScanner scanner;
  CDirectAddressScanningMethod method;
  CCommSetting setting;
  std::atomic<BOOL> running{TRUE};
  bool found = false, stop = false;
};

TEST_F(DirectMethod, AControllerThatAnswersBecomesADeviceOfTheFirstAnsweringModelSetting) {
  EXPECT_EQ(method.GetClassTag(), u"-CDirectAddressScanningMethod-CCANopenScanningMethod-CScanningMethod-");
  EXPECT_EQ(method.GetName(), u"Direct Method");
  // The first kind does not answer its vendor id; the second does.
  int vendorReads = 0;
  model.onCommand = [&](const std::u16string& name) {
    if (name != u"ReadVendorId") return;
    if (++vendorReads == 1) {
      model.failing.insert(name);
    } else {
      model.failing.erase(name);
    }
  };
  ASSERT_TRUE(Scan());
  EXPECT_TRUE(found);
  EXPECT_FALSE(stop);
  ASSERT_EQ(scanner.GetDeviceCount(), 1u);
  const CNetworkScanningDevice* device = scanner.GetDevice(1);
  EXPECT_TRUE(HasClassTag(u"CNetworkScanningCANopenDevice", device));
  EXPECT_EQ(device->GetKey(), u"6");
  EXPECT_EQ(device->GetModelSetting(), (CScanningModelSetting{u"SERVO", u"VANTRA", u"KORVEL SERIAL V2"}));
  EXPECT_EQ(device->GetCommSetting(), setting);
  EXPECT_EQ(device->GetScanningMethod(), &method);
  EXPECT_EQ(device->GetText(kTextDeviceName), u"NAMED");
  EXPECT_EQ(device->GetText(kTextTransferRate), u"500000 Bit/s");
  EXPECT_EQ(device->GetText(kTextSerialNumber), u"0x00001234");
  // The virtual device was closed after the scan.
  EXPECT_EQ(model.GetOpenSetting(), CScanningModelSetting());
  EXPECT_EQ(scanner.GetProgress(), 0);
}

TEST_F(DirectMethod, ReadsThatFailFallBackAndAMissingNodeIdMakesADirectDevice) {
  model.failing = {u"ReadDeviceName", u"ReadRevisionNumber", u"ReadSerialNumber", u"ReadTransferRate", u"ReadNodeId"};
  ASSERT_TRUE(Scan());
  ASSERT_EQ(scanner.GetDeviceCount(), 1u);
  const CNetworkScanningDevice* device = scanner.GetDevice(1);
  EXPECT_TRUE(HasClassTag(u"CNetworkScanningDirectDevice", device));
  EXPECT_EQ(device->GetKey(), u"0");
  EXPECT_EQ(device->GetText(kTextDeviceName), u"LIRAK2");
  EXPECT_EQ(device->GetText(kTextRevisionNumber), u"0x00000000");
  EXPECT_EQ(device->GetText(kTextSerialNumber), u"0x00000000");
  EXPECT_EQ(device->GetText(kTextTransferRate), u"1000000 Bit/s");
}

TEST_F(DirectMethod, EveryModelSettingIsTriedOnceAndAFailedIdentityGivesNoDevice) {
  model.failing = {u"ReadProductCode"};
  ASSERT_TRUE(Scan());
  EXPECT_FALSE(found);
  EXPECT_EQ(scanner.GetDeviceCount(), 0u);
  EXPECT_EQ(model.Count(u"ReadVendorId"), 3u);
  EXPECT_EQ(model.Count(u"ReadProductCode"), 3u);
  EXPECT_EQ(model.Count(u"ReadDeviceName"), 0u);
  // A stack without declared settings yields nothing.
  target.channelStack = u"CANopen";
  model.calls.clear();
  ASSERT_TRUE(Scan());
  EXPECT_TRUE(model.calls.empty());
}

TEST_F(DirectMethod, StoppingBetweenTheReadsLeavesNoDevice) {
  model.onCommand = [&](const std::u16string& name) {
    if (name == u"ReadProductCode") running = FALSE;
  };
  EXPECT_FALSE(Scan());
  EXPECT_EQ(scanner.GetDeviceCount(), 0u);
  EXPECT_EQ(model.Count(u"ReadDeviceName"), 0u);
  // Once stopped, a scan reads nothing at all.
  model.calls.clear();
  EXPECT_FALSE(Scan());
  EXPECT_EQ(model.Count(u"ReadVendorId"), 0u);
}

TEST_F(DirectMethod, NodeIdAndTransferRateChangesOnTheDevicesOwnModelSetting) {
  CNetworkScanningCANopenDevice device;
  device.SetScanResult({}, u"Direct Method", 4);
  device.SetModelSetting({u"DRIVE 2", u"LIRAK2", u"KORVEL SERIAL V2"});
  ASSERT_TRUE(model.SelectFirstSetting());
  EXPECT_TRUE(method.ChangeNodeId(&device, 9, false));
  std::vector<std::u16string> names;
  for (const auto& call : model.calls) names.push_back(call.name);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"WriteNodeId", u"Store"}));
  model.calls.clear();
  EXPECT_TRUE(method.ChangeNodeId(&device, 9, true));
  names.clear();
  for (const auto& call : model.calls) names.push_back(call.name + u":" + std::u16string(1, u'0' + call.nodeId));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"WriteNodeId:0", u"Store:0", u"ResetDevice:4", u"WaitForReboot:0",
                                                u"ReadNodeId:9"}));
  bool reset = false;
  EXPECT_TRUE(method.ChangeTransferRate(&device, 250000, reset));
  EXPECT_TRUE(reset);
  model.failing = {u"Store"};
  reset = false;
  EXPECT_FALSE(method.ChangeTransferRate(&device, 250000, reset));
  EXPECT_FALSE(reset);
  // A direct device has no node id to change.
  CNetworkScanningDirectDevice direct;
  EXPECT_FALSE(method.ChangeNodeId(&direct, 9, false));
  EXPECT_TRUE(method.ResetAllDevices());
  EXPECT_EQ(model.calls.back().name, u"ResetDevice");
  EXPECT_EQ(model.calls.back().nodeId, 0);
}

}  // namespace
