// The Lirak2 base's transfer rate on the CANopen road: device command set manager, the Lirak2 CANopen
// device gateway, a CANopen stack on the fake NI board and its node. Which bit-rate table decodes and
// encodes object 0x2001 depends on the probe, whose writes show on the bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak2.h"
#include "testing/fake_can/FakeCanControl.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t kRequestCobId = 0x600 + korvel::testing::kFakeNodeId;

class Lirak2CanopenRates : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(fake_.IsValid()) << fake_.GetErrorText();
    ASSERT_TRUE(manager_.DCS_InitDevice(u"LIRAK2", u"CANopen", nullptr));
    NameList boards;
    ASSERT_TRUE(manager_.DCS_GetInterfaceNameSelection(u"LIRAK2", u"CANopen", &boards, nullptr));
    const auto board =
        std::find_if(boards.begin(), boards.end(), [](const auto& name) { return name.rfind(u"NI_", 0) == 0; });
    ASSERT_NE(board, boards.end());
    NameList ports;
    ASSERT_TRUE(manager_.DCS_GetPortNameSelection(u"LIRAK2", u"CANopen", *board, &ports, nullptr));
    ASSERT_FALSE(ports.empty());
    CErrorInfo error;
    address_.manager = &manager_;
    address_.deviceHandle = manager_.DCS_OpenDevice(u"LIRAK2", u"CANopen", *board, ports.front(), &error);
    ASSERT_NE(address_.deviceHandle, 0u) << std::hex << error.GetErrorCode();
    address_.nodeId = korvel::testing::kFakeNodeId;
  }
  void TearDown() override { manager_.DCS_CloseAllDevices(nullptr); }

  void SetIndex(std::uint16_t index) {
    fake_.SetObject(0x2001, 0, {static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8)});
  }
  std::uint16_t Index() {
    std::vector<std::uint8_t> value;
    EXPECT_TRUE(fake_.GetObject(0x2001, 0, value));
    return value.size() >= 2 ? static_cast<std::uint16_t>(value[0] | (value[1] << 8)) : 0xFFFF;
  }
  // The values of the expedited downloads of 0x2001/0 sent since the last call, accepted or not.
  std::vector<std::uint16_t> IndexDownloads() {
    const auto sent = fake_.Sent();
    std::vector<std::uint16_t> values;
    for (std::size_t i = seen_; i < sent.size(); ++i) {
      const auto& frame = sent[i];
      if (frame.id == kRequestCobId && frame.dlc == 8 && (frame.data[0] & 0xE0) == 0x20 && frame.data[1] == 0x01 &&
          frame.data[2] == 0x20 && frame.data[3] == 0)
        values.push_back(static_cast<std::uint16_t>(frame.data[4] | (frame.data[5] << 8)));
    }
    seen_ = sent.size();
    return values;
  }

  korvel::testing::CFakeCanControl fake_{"NiCan.dll"};
  CDeviceCommandSetManager manager_{0x7236};
  DeviceAddress address_;
  CGatewayVCStoLirak2 gateway_;
  std::size_t seen_ = 0;
};

TEST_F(Lirak2CanopenRates, ReadIndexDecodesByTheProbedTable) {
  // Indices up to 4 mean the same in both tables: no probe. Above, a device taking index 7 has the
  // extended table, one refusing it the older one; the probe always puts the index read first back.
  const struct {
    std::uint16_t index;
    bool refuse;
    std::int32_t rate;
    std::vector<std::uint16_t> downloads;
  } rows[] = {
      {0, false, 1000000, {}},   {3, false, 250000, {}},     {5, false, 0, {7, 5}},     {5, true, 50000, {7, 5}},
      {7, false, 20000, {7, 7}}, {7, true, 1000000, {7, 7}}, {6, false, 50000, {7, 6}}, {6, true, 20000, {7, 6}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.index << (row.refuse ? " refused" : " taken"));
    fake_.SetOption("refuseDownloads", row.refuse ? 0x06090030 : 0);
    SetIndex(row.index);
    IndexDownloads();
    std::int32_t rate = 12345;
    CErrorInfo error;
    ASSERT_TRUE(gateway_.GetBaudrate(address_, &rate, &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(rate, row.rate);
    EXPECT_EQ(IndexDownloads(), row.downloads);
    EXPECT_EQ(Index(), row.index);
  }
  fake_.SetOption("refuseDownloads", 0);
}

TEST_F(Lirak2CanopenRates, WriteRateEncodesByTheProbedTable) {
  // Rates of 125000 and more (and automatic detection) are the same index in both tables: no probe.
  const struct {
    std::int32_t rate;
    std::vector<std::uint16_t> downloads;
    std::uint16_t stored;
  } rows[] = {
      {1000000, {0}, 0}, {125000, {4}, 4}, {-1, {9}, 9}, {20000, {7, 3, 7}, 7}, {50000, {7, 3, 6}, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.rate);
    SetIndex(3);
    IndexDownloads();
    CErrorInfo error;
    ASSERT_TRUE(gateway_.SetBaudrate(address_, row.rate, &error)) << std::hex << error.GetErrorCode();
    EXPECT_EQ(IndexDownloads(), row.downloads);
    EXPECT_EQ(Index(), row.stored);
  }
}

}  // namespace
