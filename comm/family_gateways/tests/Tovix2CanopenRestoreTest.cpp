// The Tovix2 base's restore on the CANopen road: device command set manager, the Tovix2 CANopen device
// gateway, a CANopen stack on the fake NI board and its node. The restore raises the device's CANopen
// interface time-out (0x2007) around the load and, for the default restore, puts the old one back; the
// downloads show on the bus in that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoTovix2.h"
#include "comm/framework/core/ParameterInfo.h"
#include "testing/fake_can/FakeCanControl.h"

using namespace korvel::comm;

namespace {

using Bytes = std::vector<std::uint8_t>;
// Index, sub-index and the data bytes of an expedited download.
using Download = std::tuple<std::uint16_t, std::uint8_t, Bytes>;

constexpr std::uint32_t kRequestCobId = 0x600 + korvel::testing::kFakeNodeId;
const Bytes kLoad{'l', 'o', 'a', 'd'};
const Bytes kOld{0xF4, 0x01};  // 500 ms
// As the downloads carry them: four data bytes without a size.
const Bytes kRaisedData{0x88, 0x13, 0, 0};  // 5000 ms
const Bytes kOldData{0xF4, 0x01, 0, 0};
constexpr long kRefusal = 0x06010002;  // attempt to write a read only object

class Tovix2CanopenRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    ASSERT_TRUE(fake_.IsValid()) << fake_.GetErrorText();
    // A fresh node (objects added by earlier tests gone); the bus is reset only before the device opens.
    fake_.Reset();
    ASSERT_TRUE(manager_.DCS_InitDevice(u"LIRAK2 P", u"CANopen", nullptr));
    NameList boards;
    ASSERT_TRUE(manager_.DCS_GetInterfaceNameSelection(u"LIRAK2 P", u"CANopen", &boards, nullptr));
    const auto board =
        std::find_if(boards.begin(), boards.end(), [](const auto& name) { return name.rfind(u"NI_", 0) == 0; });
    ASSERT_NE(board, boards.end());
    NameList ports;
    ASSERT_TRUE(manager_.DCS_GetPortNameSelection(u"LIRAK2 P", u"CANopen", *board, &ports, nullptr));
    ASSERT_FALSE(ports.empty());
    CErrorInfo error;
    address_.manager = &manager_;
    address_.deviceHandle = manager_.DCS_OpenDevice(u"LIRAK2 P", u"CANopen", *board, ports.front(), &error);
    ASSERT_NE(address_.deviceHandle, 0u) << std::hex << error.GetErrorCode();
    // The controller itself, on its own network.
    const BYTE node = korvel::testing::kFakeNodeId;
    ASSERT_TRUE(manager_.SetParameterData(3, address_.deviceHandle, u"NodeId", &node, 1, &error))
        << std::hex << error.GetErrorCode();
    address_.nodeId = node;
    address_.networkId = 0;
    DWORD baud = 0;
    ASSERT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &stackTimeout_, nullptr));
    ASSERT_NE(stackTimeout_, CGatewayVCStoTovix2::kStoreTimeoutMs);
  }
  void TearDown() override { manager_.DCS_CloseAllDevices(nullptr); }

  // The expedited downloads sent to the node since the last call.
  std::vector<Download> Downloads() {
    const auto sent = fake_.Sent();
    std::vector<Download> downloads;
    for (std::size_t i = seen_; i < sent.size(); ++i) {
      const auto& frame = sent[i];
      if (frame.id != kRequestCobId || frame.dlc != 8 || (frame.data[0] & 0xE2) != 0x22) continue;
      // Without the size bit the frame's four data bytes are the value.
      const std::size_t length = (frame.data[0] & 0x01) != 0 ? 4 - ((frame.data[0] >> 2) & 0x03) : 4;
      downloads.emplace_back(static_cast<std::uint16_t>(frame.data[1] | (frame.data[2] << 8)), frame.data[3],
                             Bytes(frame.data + 4, frame.data + 4 + length));
    }
    seen_ = sent.size();
    return downloads;
  }
  Bytes Object(std::uint16_t index, std::uint8_t subIndex) {
    Bytes value;
    fake_.GetObject(index, subIndex, value);
    return value;
  }
  DWORD StackTimeout() {
    DWORD baud = 0;
    DWORD timeout = 0;
    EXPECT_TRUE(manager_.DCS_GetProtocolStackSettings(address_.deviceHandle, &baud, &timeout, nullptr));
    return timeout;
  }

  korvel::testing::CFakeCanControl fake_{"NiCan.dll"};
  CDeviceCommandSetManager manager_{0x7237};
  CGatewayVCStoTovix2::Address address_;
  CGatewayVCStoTovix2 gateway_;
  DWORD stackTimeout_ = 0;
  std::size_t seen_ = 0;
};

TEST_F(Tovix2CanopenRestore, TheInterfaceTimeoutIsRaisedAroundTheLoad) {
  const struct {
    const char* what;
    bool defaults;  // the default restore (sub-index 1), else sub-index 4
    bool refused;   // the node refuses every download
    std::vector<Download> downloads;
    Bytes timeoutAfter;
  } rows[] = {
      {"default restore puts the old time-out back",
       true,
       false,
       {{0x2007, 0, kRaisedData}, {0x1011, 1, kLoad}, {0x2007, 0, kOldData}},
       kOld},
      {"restore of sub-index 4 leaves it raised",
       false,
       false,
       {{0x2007, 0, kRaisedData}, {0x1011, 4, kLoad}},
       {0x88, 0x13}},
      {"a refused load fails with the node's code and the old time-out is still put back",
       true,
       true,
       {{0x2007, 0, kRaisedData}, {0x1011, 1, kLoad}, {0x2007, 0, kOldData}},
       kOld},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fake_.SetObject(0x2007, 0, kOld);
    fake_.SetObject(0x1011, 1, Bytes(4, 0));
    fake_.SetObject(0x1011, 4, Bytes(4, 0));
    fake_.SetOption("refuseDownloads", row.refused ? kRefusal : 0);
    Downloads();
    CErrorInfo error;
    const bool ok = row.defaults ? gateway_.RestoreDefaultParameters(address_, &error)
                                 : gateway_.RestoreParametersSub4(address_, &error);
    EXPECT_EQ(ok, !row.refused) << std::hex << error.GetErrorCode();
    EXPECT_EQ(error.GetErrorCode(), row.refused ? static_cast<std::uint32_t>(kRefusal) : 0u);
    EXPECT_EQ(Downloads(), row.downloads);
    Bytes timeout = Object(0x2007, 0);
    timeout.resize(2);
    EXPECT_EQ(timeout, row.timeoutAfter);
    EXPECT_EQ(Object(0x1011, row.defaults ? 1 : 4), row.refused ? Bytes(4, 0) : kLoad);
    EXPECT_EQ(StackTimeout(), stackTimeout_) << "the protocol time-out is set back";
  }
  fake_.SetOption("refuseDownloads", 0);
}

TEST_F(Tovix2CanopenRestore, AnUnreadableTimeoutIsNeverWrittenBack) {
  fake_.SetObject(0x1011, 1, Bytes(4, 0));
  Downloads();
  ASSERT_TRUE(gateway_.RestoreDefaultParameters(address_, nullptr));
  // The raise is tried (and refused by the node); no guessed value follows the load.
  EXPECT_EQ(Downloads(), (std::vector<Download>{{0x2007, 0, kRaisedData}, {0x1011, 1, kLoad}}));
  EXPECT_EQ(Object(0x1011, 1), kLoad);
}

}  // namespace
