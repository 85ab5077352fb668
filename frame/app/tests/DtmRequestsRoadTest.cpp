// What the frame's options do to the device DTM on the road to the simulated controller: the refresh rate
// changed in the options dialog (or by a DTM through the options server) reaches DtmVantra's refresh and the
// status monitor.
#include "OnlineRoadFixture.h"

#include "StartupWizardResource.h"
#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsPages.h"
#include "frame/wizard/StartupWizard.h"
#include "resource.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/wizard_fakes/WizardFakes.h"

namespace {

using namespace korvel::testing::road;
using korvel::testing::FrameAppDriver;
using korvel::uitest::Driver;

constexpr LONG kControllerMonitor = 102;

template <class I>
korvel::com::CComPtr<I> ProjectContainer(CMainFrame& frame) {
  korvel::com::CComPtr<I> container;
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  IFdtContainer* fdt = project ? project->GetContainerManager()->GetContainerWrapper()->GetFdtContainer() : nullptr;
  if (fdt != nullptr) fdt->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&container));
  return container;
}

CNetworkDtmItem* DeviceItem(CMainFrame& frame) {
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  return project ? dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem()) : nullptr;
}

std::vector<CStdStr<WCHAR>> ControllerNames(CMainFrame& frame) {
  std::vector<CStdStr<WCHAR>> names;
  frame.GetFramework().GetControllers()->GetControllerNames(names);
  return names;
}

class DtmRequestsRoad : public FrameRoad {
 protected:
  // The user's settings past the first start with the virtual controllers scanned, the installation's
  // firmware searched in this test's own folder; with `role` the user's role.
  void WriteSettings(const FrameAppDriver& driver, const std::string& firmwareFolder,
                     const std::string& role = "operator") {
    ASSERT_TRUE(driver.WriteSettings({{"ScanVirtualControllers", "false", "true"},
                                      {"ShowStartupWizard", "true", "false"},
                                      {"AutoScanPath", "&lt;app_path&gt;\\..", firmwareFolder},
                                      {"SetUserRole", "operator", role}}));
  }
  std::string FirmwareFolderWithThePackage() {
    const std::string folder = temp_.Path() + "/firmware";
    fs::create_directories(folder);
    fs::copy_file(SIMULATOR_FIRMWARE_PACKAGE, folder + "/VantraSimulator.bin", fs::copy_options::overwrite_existing);
    return folder;
  }
};

// DtmVantra's refresh period as the DTM reports it.
ULONG DeviceRefreshRate(CNetworkDtmItem& device) {
  korvel::com::CComPtr<IPrivateDtmRefreshParameter> refresh;
  ULONG rate = 0;
  if (SUCCEEDED(device.GetDtmWrapper()->GetDtm()->QueryInterface(IID_IPrivateDtmRefreshParameter,
                                                                 reinterpret_cast<void**>(&refresh))) &&
      refresh) {
    refresh->GetRefreshRate(&rate);
  }
  return rate;
}

TEST_F(DtmRequestsRoad, TheRefreshRateOfTheOptionsReachesTheDevicesRefreshAndTheStatusMonitor) {
  korvel::uitest::UiScript script;
  FrameAppDriver driver;
  WriteSettings(driver, FirmwareFolderWithThePackage(), "developer");  // the role the Online page is listed for
  ASSERT_TRUE(driver.Start());
  CMainFrame& frame = *driver.MainFrame();
  CNetworkDtmItem* device = DeviceItem(frame);
  ASSERT_TRUE(device != nullptr && NetworkOf(frame).refreshing);
  CStatusMonitor* monitor = frame.GetFramework().GetStatusMonitor();
  EXPECT_EQ(DeviceRefreshRate(*device), 100u);
  EXPECT_EQ(monitor->GetPeriod(), 100u);

  // The Online page of the options dialog, chosen in the page list: 500 ms, OK.
  script.OnDialog([&](Driver& dialog) {
    auto& options = static_cast<CPlandekOptionsDlg&>(dialog.Window());
    CPageBase& online = *options.GetPage(CPlandekOptionsDlg::kOnline);
    for (int index = 0; index < options.GetPageList().GetItemCount(); ++index) {
      if (options.GetPageList().GetItem(index)->value == reinterpret_cast<DWORD_PTR>(online.GetSafeHwnd()))
        dialog.Select(IDC_PAGE_LIST, index);
    }
    ASSERT_TRUE(online.IsWindowVisible());
    Driver(online).Type(IDC_REFRESH_EDIT, u"500");
    dialog.Click(IDOK);
  });
  ASSERT_TRUE(frame.RunCommand(ID_OPTIONS));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(DeviceRefreshRate(*device), 500u);
  EXPECT_EQ(monitor->GetPeriod(), 500u);
  EXPECT_TRUE(device->IsRefreshing());

  // A DTM or control changes it through the options server: the same.
  auto server = ProjectContainer<IOptionsServer>(frame);
  ASSERT_TRUE(server);
  ASSERT_EQ(server->SetDoubleOption(korvel::com::CComBSTR(u"Online"), korvel::com::CComBSTR(u"RefreshRate"), 750),
            S_OK);
  EXPECT_EQ(DeviceRefreshRate(*device), 750u);
  EXPECT_EQ(monitor->GetPeriod(), 750u);

  driver.CloseWith(57665);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
