#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "RecordingModel.h"
#include "comm/device_gateways/DeviceGateways.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningCommunication.h"
#include "testing/scanning_fakes/RecordingTarget.h"

namespace {

const CScanningModelSetting kSettings[] = {
    {u"DRIVE 2", u"LIRAK2", u"KORVEL SERIAL V2"}, {u"DRIVE 3", u"LIRAK3", u"KORVEL SERIAL V2"},
    {u"SERVO", u"VANTRA", u"KORVEL SERIAL V2"},   {u"DRIVE 4", u"BRONTAL", u"KORVEL SERIAL V2"},
    {u"DRIVE 2", u"LIRAK2", u"CANopen"},
};

class ScanningModel : public testing::Test {
 protected:
  void SetUp() override {
    korvel::comm::InstallDeviceGateways();
    korvel::comm::InstallVirtualDeviceGateways();
    model.SetScanningTarget(&target);
    for (const CScanningModelSetting& s : kSettings) {
      ASSERT_TRUE(model.DeclareSetting(s.m_sProtocolStackName, s.m_sVirtualDeviceName, s.m_sDeviceName));
    }
    target.calls.clear();
  }

  CRecordingTarget target;
  CNetworkScanningCommunicationModel model;
};

TEST_F(ScanningModel, TheRangeIsTheSettingsOfTheChannelsStack) {
  ASSERT_TRUE(model.SelectFirstSetting());
  EXPECT_EQ(model.GetRangeSize(), 4u);
  EXPECT_EQ(model.GetCurrentSetting(), kSettings[0]);
  EXPECT_EQ(target.calls, (std::vector<std::string>{"GetChannelHandle()", "PS_GetProtocolStackName(7)"}));

  target.channelStack = u"canopen";
  ASSERT_TRUE(model.SelectFirstSetting());
  EXPECT_EQ(model.GetRangeSize(), 0u);
  EXPECT_EQ(model.GetCurrentSetting(), CScanningModelSetting());
  // Without settings nothing is stepped to.
  model.MarkStartSetting();
  EXPECT_FALSE(model.SelectNextSetting());

  target.failing.insert("PS_GetProtocolStackName");
  EXPECT_FALSE(model.SelectFirstSetting());
  CNetworkScanningCommunicationModel without;
  EXPECT_FALSE(without.SelectFirstSetting());
}

TEST_F(ScanningModel, SteppingWrapsOnceAndStopsAtTheStartSetting) {
  ASSERT_TRUE(model.SelectFirstSetting());
  // Start in the middle: stepping goes to the end, wraps and stops before the start.
  model.MarkStartSetting();
  ASSERT_TRUE(model.SelectNextSetting());
  model.MarkStartSetting();
  ASSERT_TRUE(model.OpenSetting(model.GetCurrentSetting()));
  std::vector<CScanningModelSetting> opened = {model.GetOpenSetting()};
  while (model.SelectNextSetting()) opened.push_back(model.GetOpenSetting());
  EXPECT_EQ(opened, (std::vector<CScanningModelSetting>{kSettings[1], kSettings[2], kSettings[3], kSettings[0]}));
  // Stepping again needs a new start.
  EXPECT_FALSE(model.SelectNextSetting());
  EXPECT_TRUE(model.CloseSetting());
  EXPECT_EQ(model.GetOpenSetting(), CScanningModelSetting());
  EXPECT_FALSE(model.CloseSetting());
}

TEST_F(ScanningModel, OpeningTheOpenSettingDoesNothingAndClosingLeavesTheChannelsStackOpen) {
  ASSERT_TRUE(model.SelectFirstSetting());
  ASSERT_TRUE(model.OpenSetting(kSettings[2]));
  EXPECT_FALSE(model.IsOtherThanOpenSetting(kSettings[2]));
  EXPECT_TRUE(model.IsOtherThanOpenSetting({u"SERVO", u"VANTRA", u"korvel serial v2"}));
  const std::size_t calls = target.calls.size();
  ASSERT_TRUE(model.OpenSetting(kSettings[2]));
  EXPECT_EQ(target.calls.size(), calls);
  // The virtual device ran on the channel's own handle, borrowed: nothing closed the channel's stack.
  ASSERT_TRUE(model.OpenSetting(kSettings[0]));
  ASSERT_TRUE(model.CloseSetting());
  for (const std::string& call : target.calls) EXPECT_EQ(call.find("PS_Close"), std::string::npos) << call;
  // A setting whose stack the channel does not have open cannot be opened.
  EXPECT_FALSE(model.OpenSetting(kSettings[4]));
}

TEST_F(ScanningModel, ProtocolCommandsGoStraightToTheChannelsHandle) {
  CCommand_PS_CANopen nmt;
  ASSERT_TRUE(nmt.DefineCommand(korvel::comm::kCmdCoSendNmtService));
  EXPECT_TRUE(model.ExecuteCommand(&nmt));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"GetChannelHandle()", "PS_ExecuteCommand(7,0)"}));
  ASSERT_EQ(target.commands.size(), 1u);
  EXPECT_EQ(target.commands[0], &nmt);
  // An application command needs an open virtual device.
  CCommand_VCS scan;
  scan.SetCommand(u"ReadVendorId", 4, korvel::comm::kVcsScanReadVendorId);
  EXPECT_FALSE(model.ExecuteCommand(&scan));
  EXPECT_FALSE(model.ExecuteCommand(nullptr));
  target.channelHandle = 0;
  EXPECT_FALSE(model.ExecuteCommand(&nmt));
}

std::vector<std::uint8_t> Number(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

TEST(ScanningCommunication, EachRequestIsOneScanningCommandForTheAddressedNode) {
  CRecordingModel model;
  CCANopenStdScanningCommunication communication;
  std::uint32_t value = 1;
  EXPECT_FALSE(communication.ReadVendorId(&value));
  EXPECT_EQ(value, 1u);
  communication.SetModel(&model);
  EXPECT_EQ(communication.GetClassTag(),
            u"-CCANopenStdScanningCommunication-CCANopenScanningCommunication-CScanningCommunication-");

  model.returns = {{u"ReadVendorId", Number(0x19C)},
                   {u"ReadDeviceType", Number(0x20192)},
                   {u"ReadProductCode", Number(0xABCD)},
                   {u"ReadRevisionNumber", Number(3)},
                   {u"ReadSerialNumber", Number(0x12345678)},
                   {u"ReadTransferRate", Number(1000000)},
                   {u"ReadNodeId", Number(0x1205)}};
  std::uint32_t vendor = 0, type = 0, product = 0, revision = 0, serial = 0, rate = 0;
  std::uint8_t node = 0;
  EXPECT_TRUE(communication.ReadVendorId(&vendor));
  EXPECT_TRUE(communication.ReadDeviceType(&type));
  EXPECT_TRUE(communication.ReadProductCode(&product));
  EXPECT_TRUE(communication.ReadRevisionNumber(&revision));
  EXPECT_TRUE(communication.ReadSerialNumber(&serial));
  EXPECT_TRUE(communication.ReadTransferRate(&rate));
  EXPECT_TRUE(communication.ReadNodeId(9, &node));
  EXPECT_TRUE(communication.WriteNodeId(12));
  EXPECT_TRUE(communication.WriteTransferRate(250000));
  EXPECT_TRUE(communication.Store());
  EXPECT_TRUE(communication.ResetDevice(true, 4));
  EXPECT_TRUE(communication.WaitForReboot());
  EXPECT_EQ(vendor, 0x19Cu);
  EXPECT_EQ(type, 0x20192u);
  EXPECT_EQ(product, 0xABCDu);
  EXPECT_EQ(revision, 3u);
  EXPECT_EQ(serial, 0x12345678u);
  EXPECT_EQ(rate, 1000000u);
  EXPECT_EQ(node, 5u);  // the low byte only

  struct Expected {
    const char16_t* name;
    std::uint32_t id;
    int nodeId;
    std::vector<std::vector<std::uint8_t>> parameters;
  };
  using namespace korvel::comm;
  const Expected expected[] = {
      {u"ReadVendorId", kVcsScanReadVendorId, 0, {}},
      {u"ReadDeviceType", kVcsScanReadDeviceType, 0, {}},
      {u"ReadProductCode", kVcsScanReadProductCode, 0, {}},
      {u"ReadRevisionNumber", kVcsScanReadRevisionNumber, 0, {}},
      {u"ReadSerialNumber", kVcsScanReadSerialNumber, 0, {}},
      {u"ReadTransferRate", kVcsScanReadTransferRate, 0, {}},
      {u"ReadNodeId", kVcsScanReadNodeId, 9, {}},
      {u"WriteNodeId", kVcsScanWriteNodeId, 0, {Number(12)}},
      {u"WriteTransferRate", kVcsScanWriteTransferRate, 0, {Number(250000)}},
      {u"Store", kVcsScanStore, 0, {}},
      {u"ResetDevice", kVcsScanResetDevice, 4, {Number(1), Number(0)}},
      {u"WaitForReboot", kVcsScanWaitForReboot, 0, {}},
  };
  ASSERT_EQ(model.calls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(expected[i].name));
    EXPECT_EQ(model.calls[i].name, expected[i].name);
    EXPECT_EQ(model.calls[i].id, expected[i].id);
    EXPECT_EQ(model.calls[i].layer, 4u);
    EXPECT_EQ(model.calls[i].nodeId, expected[i].nodeId);
    EXPECT_EQ(model.calls[i].parameters, expected[i].parameters);
  }

  // A failed read still hands out what the command returned, and reports the failure.
  model.failing.insert(u"ReadVendorId");
  model.returns.erase(u"ReadVendorId");
  vendor = 7;
  EXPECT_FALSE(communication.ReadVendorId(&vendor));
  EXPECT_EQ(vendor, 0u);
  EXPECT_FALSE(communication.ReadVendorId(nullptr));
}

TEST(ScanningCommunication, TheDeviceNameIsReadUpToTheFirstZeroWithinTheData) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::u16string name;
  } const cases[] = {
      {"terminated", {'L', 0, 'I', 0, 0, 0, 'X', 0}, u"LI"},
      {"without terminator", {'L', 0, 'I', 0, 'R', 0}, u"LIR"},
      {"odd byte count", {'L', 0, 'I', 0, 'R'}, u"LI"},
      {"one byte", {'L'}, u""},
      {"no data", {}, u""},
      {"beyond ASCII", {0xE4, 0x00, 0x3A, 0x26}, u"\u00E4\u263A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(TextFromUtf16Bytes(c.bytes), c.name);
    CRecordingModel model;
    model.returns[u"ReadDeviceName"] = c.bytes;
    CCANopenStdScanningCommunication communication;
    communication.SetModel(&model);
    CStdStr<WCHAR> name = u"old";
    EXPECT_TRUE(communication.ReadDeviceName(&name));
    EXPECT_EQ(name, c.name);
  }
}

TEST(ScanningCommunication, TheNmtPreparationRunsOnlyOnACANopenStack) {
  for (const char16_t* stack : {u"KORVEL SERIAL V2", u"canopen", u"CANopen"}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(stack));
    CRecordingModel model;
    model.stack = stack;
    CCANopenStdScanningCommunication communication;
    EXPECT_FALSE(communication.PrepareNetwork());
    EXPECT_FALSE(communication.SendEnterPreOperational());
    communication.SetModel(&model);
    const bool canopen = std::u16string(stack) == u"CANopen";
    EXPECT_EQ(communication.SendEnterPreOperational(), true);
    EXPECT_EQ(communication.PrepareNetwork(), !canopen);
    ASSERT_EQ(model.calls.size(), canopen ? 25u : 0u);
    for (const auto& call : model.calls) {
      EXPECT_EQ(call.name, u"Send NMT Service");
      EXPECT_EQ(call.layer, 2u);
      EXPECT_EQ(call.parameters, (std::vector<std::vector<std::uint8_t>>{{0x80}, {0}}));
    }
  }
}

}  // namespace
