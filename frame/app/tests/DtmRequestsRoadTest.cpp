// What the device DTM asks of the frame on the road to the simulated controller, and what the frame's
// options do to the DTM. A start whose controller's firmware package has gone: DtmVantra's adjustment finds
// no package and asks the frame to stop its item's refresh and to close the controls it can no longer
// serve; the frame stops the item's refresh and leaves it out of the status passes, and the DTM closes the
// Controller Monitor window it opened at the load. A request to start the refresh resumes it, and a request
// to make the item anew for a catalog device type replaces the device in the network while the controller
// list stays as it was. With the package in place, the refresh rate changed in the options dialog (or by a
// DTM through the options server) reaches DtmVantra's refresh and the status monitor, DtmVantra's user
// levels reach the options and the status bar (a protected level asking for its password), and a finished
// startup wizard starts the device's regulation tuning when the options ask for it.
#include "testing/frame_app/FrameRoad.h"

#include <functional>

#include "StartupWizardResource.h"
#include "SuiteTestControls.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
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

// Shows a page of the options dialog by choosing it in the page list, as the user does; a driver of the page.
Driver ShowOptionsPage(CPlandekOptionsDlg& options, Driver& dialog, CPlandekOptionsDlg::Page page) {
  CPageBase& shown = *options.GetPage(page);
  for (int index = 0; index < options.GetPageList().GetItemCount(); ++index) {
    if (options.GetPageList().GetItem(index)->value == reinterpret_cast<DWORD_PTR>(shown.GetSafeHwnd()))
      dialog.Select(IDC_PAGE_LIST, index);
  }
  EXPECT_TRUE(shown.IsWindowVisible());
  return Driver(shown);
}

// The answer to the password question of the level labelled `label`: each of `passwords` entered in turn
// with OK, then Cancel when `cancel`.
std::function<void(Driver&)> AnswerPassword(std::u16string label, std::vector<std::u16string> passwords, bool cancel) {
  return [=](Driver& password) {
    EXPECT_EQ(password.Text(IDC_USER_LEVEL), label);
    for (const std::u16string& text : passwords) {
      password.Type(IDC_PASSWORD, text);
      password.Click(IDOK);
    }
    if (cancel) password.Click(IDCANCEL);
  };
}

class DtmRequestsRoad : public FrameRoad {
 protected:
  // The user's settings past the first start with the virtual controllers scanned, the installation's
  // firmware searched in this test's own folder; with `role` the user's role.
  void WriteSettings(const FrameAppDriver& driver, const std::string& firmwareFolder,
                     const std::string& role = "operator", const std::string& level = "USR_Standard") {
    ASSERT_TRUE(driver.WriteSettings({{"ScanVirtualControllers", "false", "true"},
                                      {"ShowStartupWizard", "true", "false"},
                                      {"AutoScanPath", "&lt;app_path&gt;\\..", firmwareFolder},
                                      {"SetUserRole", "operator", role},
                                      {"SetUserLevel", "USR_Standard", level}}));
  }
  std::string FirmwareFolderWithThePackage() {
    const std::string folder = temp_.Path() + "/firmware";
    fs::create_directories(folder);
    fs::copy_file(SIMULATOR_FIRMWARE_PACKAGE, folder + "/VantraSimulator.bin", fs::copy_options::overwrite_existing);
    return folder;
  }
};

TEST_F(DtmRequestsRoad, AnAdjustmentWithoutItsPackageStopsTheRefreshAndClosesTheControlsThenResumesAndIsMadeAnew) {
  korvel::uitest::UiScript script;
  // Without the package at the next start the DTM asks the user for it, and so does the DTM made anew:
  // both times the user closes the question. Nothing else may ask the user.
  const auto closeBrowse = [](korvel::uitest::Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Browse Firmware File - VANTRA");
    d.Key(Qt::Key_Escape);
  };
  script.OnDialog(closeBrowse).OnDialog(closeBrowse);
  ASSERT_TRUE(RegisterSuiteControls());
  // The control registers with DtmVantra as the suite's controls do, for the function it shows. Its
  // script is set through an object of the controls' module, which stays loaded while the test holds it.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  korvel::com::CComPtr<IUnknown> controls;
  ASSERT_EQ(CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&controls)),
            S_OK);
  fdt_test::RaiseEvent(controls, u"Reset", u"");
  fdt_test::SetAnswer(controls, u"Control.DtmControl", 1);
  fdt_test::SetAnswer(controls, u"Control.FunctionId", kControllerMonitor);
  const std::string firmware = FirmwareFolderWithThePackage();
  // A first start with the package: online, adjusted, the Controller Monitor opened; saved at the end.
  FrameAppDriver first;
  WriteSettings(first, firmware);
  ASSERT_TRUE(first.Start());
  ASSERT_TRUE(NetworkOf(*first.MainFrame()).refreshing);
  ASSERT_TRUE(WaitForAdjustment(*first.MainFrame()));
  ASSERT_TRUE(RunToolOfFunction(*first.MainFrame(), kControllerMonitor));
  ASSERT_EQ(ControlWindowsOf(*first.MainFrame()).size(), 1u);
  first.CloseWith(57665);
  ASSERT_EQ(first.Exit(), 0);
  ASSERT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));

  // The package is gone at the next start: the window opens with the saved network, the controller goes
  // online, and the device DTM's adjustment finds nothing to adjust to.
  fs::remove(firmware + "/VantraSimulator.bin");
  FrameAppDriver again;
  fs::create_directories(fs::path(again.SettingsFile()).parent_path());
  fs::copy_file(first.SettingsFile(), again.SettingsFile());
  ASSERT_TRUE(again.Start());
  CMainFrame& frame = *again.MainFrame();
  const Network network = NetworkOf(frame);
  ASSERT_TRUE(network.connected);
  CNetworkDtmItem* device = DeviceItem(frame);
  ASSERT_NE(device, nullptr);
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  // Its request to stop the refresh: the item's refresh and the DTM's stop, the passes leave it out.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return project->IsItemRefreshStopped(network.deviceTag); }, 10000));
  EXPECT_FALSE(device->IsRefreshing());
  EXPECT_TRUE(device->GetDtmWrapper()->IsRefreshStopped());
  EXPECT_FALSE(frame.IsRefreshing());
  // Its request to close what it can no longer serve: the Controller Monitor reopened at the load closes.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return ControlWindowsOf(frame).empty(); }, 10000))
      << ControlWindowsOf(frame).size() << " control windows";
  EXPECT_TRUE(FrameAppDriver::Grab(frame, "dtm_requests_stopped"));

  // The DTM asks for its refresh again: the item refreshes and is in the passes again.
  auto events = ProjectContainer<IPrivateDtmEvents2>(frame);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->RequestStartRefresh(korvel::com::CComBSTR(network.deviceTag)), S_OK);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return device->IsRefreshing(); }, 10000));
  EXPECT_FALSE(project->IsItemRefreshStopped(network.deviceTag));
  EXPECT_FALSE(device->GetDtmWrapper()->IsRefreshStopped());
  EXPECT_TRUE(frame.GetFramework().GetStatusMonitor()->IsRunning());

  // The DTM names the catalog device type its item is to be made anew with: a new DtmVantra below the same
  // channel, connected, in the controller list's place; the list and the online controller stay.
  const std::vector<CStdStr<WCHAR>> controllers = ControllerNames(frame);
  const CStdStr<WCHAR> online = frame.GetFramework().GetControllers()->GetOnlineController()->GetName();
  CNetworkItem* channel = device->GetParent();
  const CStdStr<WCHAR> nodeId = device->GetNodeIdText();
  // The document names the device type the way the DTM's own information does.
  korvel::com::CComBSTR deviceType;
  ASSERT_TRUE(device->GetDtmWrapper()->GetDeviceType()->GetInitXml(&deviceType));
  ASSERT_EQ(events->SetItemCatalogDtm(korvel::com::CComBSTR(network.deviceTag), deviceType), S_OK);
  ASSERT_TRUE(korvel::uitest::WaitFor(
      [&] {
        CNetworkDtmItem* made = DeviceItem(frame);
        return made != nullptr && made->GetDtmWrapper() && made->GetDtmWrapper()->GetSystemTag() != network.deviceTag;
      },
      10000));
  CNetworkDtmItem* made = DeviceItem(frame);
  EXPECT_FALSE(project->ContainsItem(device) && device->GetDtmWrapper()->GetSystemTag() == network.deviceTag);
  EXPECT_EQ(made->GetParent(), channel);
  EXPECT_EQ(channel->GetChildren().size(), 1u);
  EXPECT_TRUE(IsEqualGUID(made->GetDtmWrapper()->GetClsid(), CLSID_DtmVantraDtm));
  EXPECT_EQ(made->GetNodeIdText(), nodeId);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return made->IsConnected(); }, 10000));
  EXPECT_EQ(ControllerNames(frame), controllers);
  ASSERT_NE(frame.GetFramework().GetControllers()->GetOnlineController(), nullptr);
  EXPECT_EQ(frame.GetFramework().GetControllers()->GetOnlineController()->GetName(), online);
  EXPECT_TRUE(frame.HasOnlineController());
  // The new DTM finds no package either, and asks as the first did.
  const std::u16string madeTag = made->GetDtmWrapper()->GetSystemTag();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return project->IsItemRefreshStopped(madeTag); }, 10000));

  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  fdt_test::RaiseEvent(controls, u"Reset", u"");
  controls.Release();
  CoUninitialize();
}

// The packages the frame's firmware pool holds, for every hardware version it knows.
std::vector<std::u16string> PoolPackages(CMainFrame& frame) {
  std::vector<std::u16string> paths;
  IApplicationAdjustment* pool = nullptr;
  std::vector<std::uint16_t> hardware;
  if (!frame.GetFramework().GetApplicationAdjustment(pool) || pool == nullptr || !pool->GetHardwareVersions(hardware)) {
    return paths;
  }
  for (std::uint16_t version : hardware) {
    int count = 0;
    if (!pool->CountFirmwareFiles(version, count)) continue;
    for (int index = 0; index < count; ++index) {
      std::u16string path;
      if (pool->GetFirmwareFile(version, index, path)) paths.push_back(path);
    }
  }
  return paths;
}

// A package the scan does not find: the user picks it in the browse dialog the DTM shows during its
// adjustment; the adjustment completes on it (the item keeps its refresh), the DTM hands the package to the
// frame's pool, and the pool, saved with the settings, serves the next start, which adjusts without asking.
TEST_F(DtmRequestsRoad, APackageChosenInTheBrowseDialogAdjustsTheDeviceAndStaysInTheFramesPool) {
  const std::string scanned = temp_.Path() + "/firmware";
  fs::create_directories(scanned);
  const std::string elsewhere = temp_.Path() + "/elsewhere";
  fs::create_directories(elsewhere);
  const std::string chosen = elsewhere + "/VantraSimulator.bin";
  fs::copy_file(SIMULATOR_FIRMWARE_PACKAGE, chosen);
  const std::u16string chosenPath = korvel::text::Utf8ToUtf16(chosen);

  korvel::uitest::UiScript script;
  script
      .OnDialog([](Driver& d) {
        EXPECT_EQ(d.Window().GetWindowText(), u"Browse Firmware File - VANTRA");
        d.Click(IDC_BROWSE_PICK);  // a matching pick closes the dialog with OK
      })
      .OnFileDialog({chosenPath});
  FrameAppDriver first;
  WriteSettings(first, scanned);
  ASSERT_TRUE(first.Start());
  CMainFrame& frame = *first.MainFrame();
  const Network network = NetworkOf(frame);
  ASSERT_TRUE(network.connected);
  ASSERT_TRUE(WaitForAdjustment(frame));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return script.Pending() == 0u; }, 20000));
  EXPECT_TRUE(script.Boxes().empty());
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  EXPECT_FALSE(project->IsItemRefreshStopped(network.deviceTag)) << "the adjustment completed";
  EXPECT_TRUE(DeviceItem(frame)->IsRefreshing());
  EXPECT_EQ(PoolPackages(frame), std::vector<std::u16string>{chosenPath});
  first.CloseWith(57665);
  ASSERT_EQ(first.Exit(), 0);
  ASSERT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));

  // The next start: the pool has the package again and nobody is asked.
  korvel::uitest::UiScript nobodyAsked;
  FrameAppDriver again;
  fs::create_directories(fs::path(again.SettingsFile()).parent_path());
  fs::copy_file(first.SettingsFile(), again.SettingsFile());
  ASSERT_TRUE(again.Start());
  CMainFrame& next = *again.MainFrame();
  const Network online = NetworkOf(next);
  ASSERT_TRUE(online.connected);
  ASSERT_TRUE(WaitForAdjustment(next));
  EXPECT_FALSE(next.GetFramework().GetProjects()->GetProject()->IsItemRefreshStopped(online.deviceTag));
  EXPECT_EQ(PoolPackages(next), std::vector<std::u16string>{chosenPath});
  EXPECT_TRUE(nobodyAsked.Boxes().empty());
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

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
    ShowOptionsPage(options, dialog, CPlandekOptionsDlg::kOnline).Type(IDC_REFRESH_EDIT, u"500");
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

// The user levels of the controller's description: the standard level without password (the default
// settings' level), then expert and internal levels with one. DtmVantra's adjustment hands them to the
// frame's options. The level this user stored is none of them (one of another controller's description),
// so the options take the list's last (internal) and ask for its password; cancelled, they fall back to
// the first. The status bar's user level pane shows the level. On the options' Advanced page a protected
// level asks for its password: a wrong one (another level's included) is refused and the level stays, the
// right one takes it.
TEST_F(DtmRequestsRoad, TheDevicesUserLevelsReachTheOptionsAndAProtectedLevelAsksForItsPassword) {
  korvel::uitest::UiScript script;
  script.OnDialog(AnswerPassword(u"Internal", {}, true));
  FrameAppDriver driver;
  WriteSettings(driver, FirmwareFolderWithThePackage(), "operator", "USR_Service");
  ASSERT_TRUE(driver.Start());
  CMainFrame& frame = *driver.MainFrame();
  ASSERT_TRUE(DeviceItem(frame) != nullptr && NetworkOf(frame).refreshing);
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(frame.GetFramework().GetOptionsProvider(options));
  const auto level = [&] {
    std::u16string value;
    EXPECT_TRUE(
        options->GetStringOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserLevel, value));
    return value;
  };
  const auto pane = [&] { return frame.GetPaneText(CWndStatusControlBar::kUserLevelPane); };
  std::vector<std::u16string> entries;
  ASSERT_TRUE(korvel::uitest::WaitFor(
      [&] {
        entries.clear();
        return options->GetOptionEntries(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserLevel,
                                         entries) &&
               !entries.empty() && script.Pending() == 0;
      },
      10000));
  EXPECT_EQ(entries, (std::vector<std::u16string>{u"USR_Standard", u"USR_Expert", u"USR_Internal"}));
  EXPECT_EQ(level(), u"USR_Standard");
  EXPECT_EQ(pane(), u"Standard");

  // The user chooses the levels on the Advanced page of the options dialog.
  script
      .OnDialog([&](Driver& dialog) {
        auto& shown = static_cast<CPlandekOptionsDlg&>(dialog.Window());
        Driver advanced = ShowOptionsPage(shown, dialog, CPlandekOptionsDlg::kAdvanced);
        EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Standard");
        // Expert: two wrong passwords (the second the internal level's), then Cancel. The level stays.
        advanced.Select(IDC_LEVEL_COMBO, u"Expert");
        EXPECT_EQ(level(), u"USR_Standard");
        EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Standard");
        EXPECT_EQ(pane(), u"Standard");
        // Internal: a wrong password, then the right one. The level is taken at once.
        advanced.Select(IDC_LEVEL_COMBO, u"Internal");
        EXPECT_EQ(level(), u"USR_Internal");
        EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Internal");
        EXPECT_EQ(pane(), u"Internal");
        dialog.Click(IDOK);
      })
      .OnDialog(AnswerPassword(u"Expert", {u"wrong", u"internal-test"}, true))
      .OnMessageBox(IDOK, u"The password is incorrect.")
      .OnMessageBox(IDOK, u"The password is incorrect.")
      .OnDialog(AnswerPassword(u"Internal", {u"wrong", u"internal-test"}, false))
      .OnMessageBox(IDOK, u"The password is incorrect.");
  ASSERT_TRUE(frame.RunCommand(ID_OPTIONS));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(level(), u"USR_Internal");
  EXPECT_EQ(pane(), u"Internal");
  EXPECT_TRUE(FrameAppDriver::GrabStatusBar(frame, "user_level_internal"));

  // The level and its role are the user's settings from now on.
  driver.CloseWith(57665);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
  const std::string saved = ReadText(driver.SettingsFile());
  EXPECT_EQ(Count(saved, "<Value>USR_Internal</Value>"), 1u);
  EXPECT_EQ(Count(saved, "<Value>developer</Value>"), 1u) << "the role the description gives the level";
}

// After a finished startup wizard the device's regulation tuning follows when the options ask for it: the
// wizard's answer is then the tuning's start. DtmVantra refuses the tuning until its adjustment is done, and
// says so itself: here the controller's package is not installed, so the adjustment never gets there.
TEST_F(DtmRequestsRoad, AFinishedStartupWizardStartsTheDevicesRegulationTuningWhenTheOptionsAskForIt) {
  korvel::uitest::UiScript script;
  // No package in the firmware folder: the device DTM asks the user for it, who closes the question.
  script.OnDialog([](Driver& browse) { browse.Key(Qt::Key_Escape); });
  FrameAppDriver driver;
  const std::string firmware = temp_.Path() + "/firmware";
  fs::create_directories(firmware);
  WriteSettings(driver, firmware);
  ASSERT_TRUE(driver.Start());
  CMainFrame& frame = *driver.MainFrame();
  ASSERT_NE(DeviceItem(frame), nullptr);
  ASSERT_TRUE(DeviceItem(frame)->HasFunction(202));
  // The adjustment has given up on the package: it asked for the item's refresh to stop.
  CProject* project = frame.GetFramework().GetProjects()->GetProject();
  const std::u16string deviceTag = DeviceItem(frame)->GetDtmWrapper()->GetSystemTag();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return project->IsItemRefreshStopped(deviceTag); }, 10000));
  // The wizard over controllers whose device DTM finishes it.
  korvel::testing::FakeWizardControllers controllers;
  korvel::testing::RecordingWizardDtm dtm;
  dtm.answer = 2;
  controllers.SetDeviceDtm(&dtm);
  controllers.SetKnown(1, {u"Axis A"});
  controllers.SetOnline(0);
  frame.GetFramework().SetWizardControllers(&controllers);
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(frame.GetFramework().GetOptionsProvider(options));
  // The wizard finished; then, when `refusal` is given, the message it is reported with.
  const auto finish = [&](const char16_t* refusal) {
    script.OnDialog([](Driver& wizard) {
      Driver(static_cast<CStartupWizardSheet&>(wizard.Window()).SafetyPage()).Check(IDC_CONFIRM_READ, true);
      wizard.Click(ID_WIZNEXT);
    });
    if (refusal != nullptr) script.OnMessageBox(IDOK, refusal);
    const bool answer = frame.GetFramework().RunStartupWizard(false);
    EXPECT_EQ(script.Pending(), 0u);
    return answer;
  };
  // Not asked for: the finished wizard is the answer.
  ASSERT_TRUE(options->SetBooleanOption(OptionKeyTable::ProgramStart::kGroup,
                                        OptionKeyTable::ProgramStart::kShowRegulationTuning, false));
  EXPECT_TRUE(finish(nullptr));
  EXPECT_TRUE(script.Boxes().empty());
  // Asked for: the device's tuning starts, which DtmVantra refuses with its message; its refusal is the answer.
  ASSERT_TRUE(options->SetBooleanOption(OptionKeyTable::ProgramStart::kGroup,
                                        OptionKeyTable::ProgramStart::kShowRegulationTuning, true));
  EXPECT_FALSE(finish(u"'Regulation Tuning' can not be used."));
  EXPECT_EQ(script.Boxes().size(), 1u);
  frame.GetFramework().SetWizardControllers(nullptr);
  driver.CloseWith(57665);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
