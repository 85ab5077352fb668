// The controller scan with the suite's own USB communication DTM and device DTM, registered from the build
// into the test's registry: the DTM's channel scans the simulated controller behind a fake FTDI device
// through its own network scanning interface, and the controller comes back with the channel's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "HostingTestSupport.h"
#include "frame/hosting/ControllerScan.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"

using namespace hosting_test;

namespace {

// The fake FTDI provider comes first for the communication DTM's interface layer.
[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

class RealScanEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    for (const char* module : {DTM_TRENNICK, DTM_VANTRA_MODULE})
      ASSERT_TRUE(fdt_test::RegisterServer(KORVEL_REGSVR, module)) << module;
  }
  void TearDown() override { CoUninitialize(); }
};
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new RealScanEnvironment);

TEST(RealModuleScan, TheUsbChannelFindsTheSimulatedControllerAndIsLeftDisconnected) {
  trennick_test::FakeFtdi ftdi;
  trennick_test::SimulatedController controller;
  ASSERT_TRUE(ftdi.Ready());
  ASSERT_TRUE(controller.Opened());
  ftdi.Reset();
  ftdi.AddDevice(trennick_test::kControllerFtdiId, "KV1");
  ftdi.SetPeer(&controller);

  HostingFrame frame;
  frame.Wire();
  ASSERT_TRUE(frame.manager->Start());
  korvel::testing::FakeNetworkFramework framework;
  CNetworkView view;
  view.SetCatalog(frame.manager->GetCatalog());
  view.SetFramework(&framework);
  CNetworkTopology topology;
  topology.SetContext({frame.manager->GetEventManager(), frame.manager->GetInstanceManager(),
                       frame.manager->GetContextManager(), nullptr, frame.manager->GetContainerWrapper()});
  topology.SetView(&view);
  std::vector<CDtmDeviceType*> hardware;
  ASSERT_TRUE(frame.manager->GetHardwareCommDeviceTypes(&hardware));
  ASSERT_FALSE(hardware.empty());

  // The real scan runs in the DTM's own thread: the wait is on the real clock.
  CControllerScan scan(topology, *frame.manager->GetCatalog(), CreateChannelScanner);
  std::vector<std::unique_ptr<COnlineController>> controllers;
  EXPECT_TRUE(scan.ScanCommDeviceType(*hardware.front(), controllers));
  ftdi.SetPeer(nullptr);
  ASSERT_EQ(controllers.size(), 1u);
  const COnlineController& found = *controllers[0];
  EXPECT_EQ(korvel::text::Utf16ToUtf8(found.GetName()), "VANTRA - USB0");
  EXPECT_EQ(found.GetProtocolStack(), kBusCategoryNameSerialV2);
  EXPECT_EQ(found.GetInterface(), u"USB");
  EXPECT_EQ(found.GetPort(), u"USB0");
  EXPECT_EQ(found.GetBaudrate(), 1000000u);
  EXPECT_NE(found.GetHardwareIdentity(), 0u);
  EXPECT_NE(found.GetSoftwareIdentity(), 0u);
  EXPECT_GT(controller.Requests(), 0u);
  // The scratch network and the communication DTM are gone.
  EXPECT_TRUE(topology.GetItems().empty());
  EXPECT_TRUE(frame.manager->GetInstanceManager()->GetInstances().empty());
}

}  // namespace
