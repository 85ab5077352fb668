// The FTDI driver library of the tree, over libftdi1. No device is attached here, so this only shows that
// the library loads by its system name with every function the handle needs, lists no device and fails to
// open one cleanly.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "comm/drivers/core/ZubFtd2xxHndl.h"

namespace {

TEST(Ftd2xxProvider, LoadsListsNothingAndOpensNothing) {
  ::setenv("KORVEL_DRIVER_PATH", FTD2XX_PROVIDER_DIR, 1);
  CZubFtd2xxHndl handle;
  ASSERT_TRUE(handle.IsLibraryAvailable());
  std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> list;
  // Listing may fail where the system offers no USB access at all, but it never invents a device.
  handle.EnumerateDevices(list, 0x0403, 0x6001);
  EXPECT_TRUE(list.empty());
  CFtd2xxDeviceInfo absent;
  absent.SetFtdiIdentity(0x01100000, u"NOSUCHDEVICE", 0);
  EXPECT_FALSE(handle.OpenDevice(&absent));
  EXPECT_FALSE(handle.IsDeviceOpen());
  EXPECT_FALSE(handle.SetBaudRate(115200));
  EXPECT_EQ(handle.GetErrorState(), CZubErrorHndl::eErrorNotOpen);
}

}  // namespace
