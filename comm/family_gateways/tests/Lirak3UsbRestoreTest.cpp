// Restores of a Lirak3 controller on serial V2 over USB (the fake FTDI provider answers each request
// frame with the frame scripted for it): the USB timing object 0x2006 is held at 5000 around the restore
// and put back afterwards, except after the factory restore.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "testing/fake_ftdi/FakeFtdi.h"
#include "testing/v2_peer/V2Peer.h"

using namespace korvel::comm;
using namespace korvel::testing;

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

Bytes Read(WORD index, BYTE subIndex) { return EncodeV2(0x10, {BYTE(index), BYTE(index >> 8), subIndex, 0}); }
Bytes Write(WORD index, BYTE subIndex, Bytes value) {
  Bytes data{BYTE(index), BYTE(index >> 8), subIndex, 0};
  value.resize(4, 0);
  data.insert(data.end(), value.begin(), value.end());
  return EncodeV2(0x11, data);
}
const Bytes kDone = EncodeV2(0x00, {0, 0, 0, 0});

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// Where `frame` starts in `sent` at or after `from`; kNowhere when it is not there.
std::size_t Find(const Bytes& sent, const Bytes& frame, std::size_t from) {
  const auto at = std::search(sent.begin() + static_cast<std::ptrdiff_t>(from), sent.end(), frame.begin(), frame.end());
  return at == sent.end() ? kNowhere : static_cast<std::size_t>(at - sent.begin());
}

TEST(Lirak3OverUsb, RestoresHoldTheUsbTimingAndPutItBack) {
  FakeFtdi ftdi;
  ftdi.AddDevice(0x04036001, 0x21, "L3", "controller");
  const Bytes timingNow{0xE8, 0x03};   // 1000
  const Bytes timingHeld{0x88, 0x13};  // 5000
  const Bytes load{'l', 'o', 'a', 'd'};
  ftdi.Answer(Read(0x2006, 0), EncodeV2(0x00, {0, 0, 0, 0, 0xE8, 0x03, 0, 0}));
  ftdi.Answer(Write(0x2006, 0, timingHeld), kDone);
  ftdi.Answer(Write(0x2006, 0, timingNow), kDone);
  ftdi.Answer(Write(0x2F11, 1, load), kDone);
  ftdi.Answer(Write(0x2F11, 4, load), kDone);

  InstallDeviceGateways();
  CDeviceCommandSetManager manager;
  ASSERT_TRUE(manager.DCS_InitDevice(u"LIRAK3", u"KORVEL SERIAL V2", u"USB", nullptr));
  CErrorInfo error;
  const DWORD handle = manager.DCS_OpenDevice(u"LIRAK3", u"KORVEL SERIAL V2", u"USB", u"USB0", &error);
  ASSERT_NE(handle, 0u) << std::hex << error.GetErrorCode();
  CGatewayVCStoLirak3 gateway;
  const DeviceAddress address{&manager, handle, 0, 0};
  ftdi.Sent();

  const struct {
    bool factory;
    std::vector<Bytes> frames;  // in this order
    bool putBack;
  } rows[] = {
      {false,
       {Read(0x2006, 0), Write(0x2006, 0, timingHeld), Write(0x2F11, 1, load), Write(0x2006, 0, timingNow)},
       true},
      {true, {Read(0x2006, 0), Write(0x2006, 0, timingHeld), Write(0x2F11, 4, load)}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.factory);
    ASSERT_TRUE(row.factory ? gateway.RestoreFactoryDefaultParameters(address, &error)
                            : gateway.RestoreDefaultParameters(address, &error))
        << std::hex << error.GetErrorCode();
    const Bytes sent = ftdi.Sent();
    std::size_t at = 0;
    for (const Bytes& frame : row.frames) {
      at = Find(sent, frame, at);
      ASSERT_NE(at, kNowhere);
      at += frame.size();
    }
    EXPECT_EQ(Find(sent, Write(0x2006, 0, timingNow), 0) != kNowhere, row.putBack);
  }
  manager.DCS_CloseAllDevices(nullptr);
}

}  // namespace
