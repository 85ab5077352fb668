// A Lirak2 controller on serial V2 over USB (the fake FTDI provider): the transfer rate is a CAN or RS232
// setting only, so asking for it or setting it fails before anything reaches the wire.
#include <gtest/gtest.h>

#include <cstdlib>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak2.h"
#include "platform/drivers/driver_library.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"
#include "testing/v2_peer/V2Peer.h"

using namespace korvel::comm;

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

TEST(Lirak2OverUsb, TransferRateFailsWithoutTraffic) {
  korvel::drivers::CDriverLibrary library;
  ASSERT_TRUE(library.Load("ftd2xx.dll")) << library.GetErrorText();
  auto* reset = library.Resolve<FakeFtdi_Reset_Fn>("FakeFtdi_Reset");
  auto* addDevice = library.Resolve<FakeFtdi_AddDevice_Fn>("FakeFtdi_AddDevice");
  auto* addAnswer = library.Resolve<FakeFtdi_AddAnswer_Fn>("FakeFtdi_AddAnswer");
  auto* takeTx = library.Resolve<FakeFtdi_TakeTx_Fn>("FakeFtdi_TakeTx");
  ASSERT_TRUE(reset != nullptr && addDevice != nullptr && addAnswer != nullptr && takeTx != nullptr);
  reset();
  addDevice(0x04036001, 0x21, "L2", "controller");
  const auto sentCount = [&] {
    unsigned char buffer[4096];
    return takeTx(buffer, sizeof buffer);
  };

  InstallDeviceGateways();
  CDeviceCommandSetManager manager;
  ASSERT_TRUE(manager.DCS_InitDevice(u"LIRAK2", u"KORVEL SERIAL V2", u"USB", nullptr));
  CErrorInfo error;
  const DWORD handle = manager.DCS_OpenDevice(u"LIRAK2", u"KORVEL SERIAL V2", u"USB", u"USB0", &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  const DeviceAddress address{&manager, handle, 0, 1};
  sentCount();

  CGatewayVCStoLirak2 gateway;
  std::int32_t rate = 12345;
  EXPECT_FALSE(gateway.GetBaudrate(address, &rate, &error));
  EXPECT_EQ(rate, 12345);
  EXPECT_FALSE(gateway.SetBaudrate(address, 115200, &error));
  EXPECT_EQ(sentCount(), 0u);

  // The same road carries an object read, so the silence above is the gateway's.
  using korvel::testing::EncodeV2;
  const auto request = EncodeV2(0x10, {0x02, 0x20, 0, 1});
  const auto answer = EncodeV2(0x00, {0, 0, 0, 0, 3, 0, 0, 0});
  addAnswer(request.data(), static_cast<DWORD>(request.size()), answer.data(), static_cast<DWORD>(answer.size()));
  WORD index = 0;
  EXPECT_TRUE(gateway.ReadObject16(address, 0x2002, 0, &index, &error)) << std::hex << error.GetErrorCode();
  EXPECT_EQ(index, 3);
  EXPECT_GT(sentCount(), 0u);
  manager.DCS_CloseAllDevices(nullptr);
}

}  // namespace
