// The road a new user takes: a fresh home (the default settings), the suite's DTMs registered and the
// simulation file where Saldrow's port finds it. The frame starts and shows the first-start wizard; the
// safety instructions are confirmed, the search on the cable finds nothing, "Use Virtual Controller" finds
// the simulated controller through Saldrow, Next connects it (Saldrow with its channel and DtmVantra below)
// and waits for the firmware pool's adjustment of the controller: DtmVantra reports the controller's
// versions, the pool hands it the installed package of that firmware and DtmVantra adjusts to it, handing
// its user levels to the options (the default standard level is among them and asks for no password). The
// controller is chosen and the wizard hands over to DtmVantra's startup wizard (function 201), which runs
// remote-controlled over the hidden first-start wizard from its introduction to its summary; its Finish
// (the startup wizard switched off for the next starts) ends the first-start wizard too and leaves the
// adjusted controller online in the main window. File > Exit saves, ends with 0 and leaves no simulator
// behind. The next start in the same home finds and connects the same controller, without a wizard.
#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <vector>

#include "StartupWizardResource.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/ui/propsheet.h"
#include "testing/frame_app/FrameRoad.h"

// The frame's own ids after the headers whose constants share their names.
#include "resource.h"

namespace {

using namespace korvel::testing::road;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

class FirstStartRoad : public FrameRoad {};

// The simulator's start and the device's first reading take seconds on a loaded machine.
constexpr int kSlowStepMs = 60000;

// The device DTM's startup wizard that the first-start wizard hands over to: remote-controlled (no safety
// instructions of its own), with the first-start wizard hidden meanwhile. `finish`: its pages are gone
// through and Finish pressed (the regulation tuning not asked for at program start); else it is cancelled.
void RunDeviceWizard(korvel::uitest::UiScript& script, CWnd** firstStart, const std::string& picture, bool finish) {
  script.OnDialog([firstStart, picture, finish](Driver& device) {
    EXPECT_EQ(dynamic_cast<CStartupWizardSheet*>(&device.Window()), nullptr) << "the device DTM's own wizard";
    EXPECT_TRUE(device.Window().IsWindowVisible());
    if (*firstStart != nullptr) {
      EXPECT_FALSE((*firstStart)->IsWindowVisible()) << "the first-start wizard hidden";
    }
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(device.Window(), picture + "_introduction"));
    if (!finish) {
      device.Click(IDCANCEL);
      return;
    }
    const auto press = [&](int id) {
      ASSERT_TRUE(WaitFor([&] {
        CWnd* button = device.Window().GetDlgItem(id);
        return button != nullptr && button->IsWindowEnabled() && button->IsWindowVisible();
      }));
      device.Click(id);
    };
    // The introduction, the motor type, the motor and system data, the sensors and the mode of operation as
    // the controller has them, and the function lists of the digital pins, the analog inputs and the analog
    // outputs, up to the summary (its option 460; the lists' grids are controls 461 too).
    auto& sheet = static_cast<CPropertySheet&>(device.Window());
    std::vector<UINT> seen;
    for (int page = 0;
         page < 24 && (sheet.GetActivePage() == nullptr || sheet.GetActivePage()->GetDlgItem(460) == nullptr); ++page) {
      if (sheet.GetActivePage() != nullptr) seen.push_back(sheet.GetActivePage()->GetTemplateId());
      press(ID_WIZNEXT);
    }
    CPropertyPage* summary = sheet.GetActivePage();
    ASSERT_NE(summary, nullptr);
    seen.push_back(summary->GetTemplateId());
    // Every page that applies to the fresh controller once, in the wizard's order, without a safety page of
    // its own: from the introduction over the value pages and the three function lists to the summary (no
    // pin works as an output, so no comparator or output polarity page applies).
    EXPECT_EQ(seen.front(), 504u) << "the introduction";
    EXPECT_EQ(seen.back(), 549u) << "the summary";
    EXPECT_EQ(std::set<UINT>(seen.begin(), seen.end()).size(), seen.size()) << "no page twice";
    for (UINT dialog : {511u, 514u, 515u, 523u, 534u, 541u, 547u, 543u, 550u, 551u, 552u})
      EXPECT_NE(std::find(seen.begin(), seen.end(), dialog), seen.end()) << "page " << dialog;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), 503u), seen.end()) << "the first-start wizard showed the safety";
    Driver(*summary).Check(461, false);  // "Show Startup Wizard after program start"
    Driver(*summary).Check(460, false);  // "Open Regulation Tuning"
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(device.Window(), picture + "_summary"));
    press(ID_WIZFINISH);
  });
}

bool PackageRegistered(CMainFrame& frame) {
  const auto& records = frame.GetFramework().GetFirmwarePool()->GetRecords();
  return std::any_of(records.begin(), records.end(), [](const auto& record) {
    return record->GetPackagePath().find(u"VANTRA Firmware") != std::u16string::npos;
  });
}

TEST_F(FirstStartRoad, TheWizardFindsAndConnectsTheSimulatedControllerAndTheMainWindowTakesItOnline) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  ASSERT_FALSE(fs::exists(driver.SettingsFile())) << "a fresh user";
  std::atomic<int> scans[3] = {};
  bool wizardShown = false;
  CWnd* firstStart = nullptr;

  script.OnDialog([&](Driver& d) {
    auto* sheet = dynamic_cast<CStartupWizardSheet*>(&d.Window());
    ASSERT_NE(sheet, nullptr) << "the first start shows the first-start wizard";
    wizardShown = true;
    CMainFrame* frame = driver.MainFrame();
    ASSERT_NE(frame, nullptr);
    CControllerManager* controllers = frame->GetFramework().GetControllers();
    ASSERT_NE(controllers, nullptr);
    EXPECT_EQ(controllers->GetOnlineController(), nullptr) << "nothing is known before the wizard";
    // The scans the wizard runs, counted once they are done.
    const CControllerManager::ScanFunction scan = controllers->GetScan();
    ASSERT_TRUE(scan);
    controllers->SetScan([&scans, scan](int kind, CControllerManager::Controllers& found) {
      const bool scanned = scan(kind, found);
      if (kind == 1 || kind == 2) ++scans[kind];
      return scanned;
    });
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*sheet, "road_1_safety_instructions"));
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "road_1_main_window"));

    // The safety instructions, confirmed.
    ASSERT_EQ(sheet->GetActiveIndex(), 0);
    EXPECT_FALSE(d.Control(ID_WIZNEXT)->IsWindowEnabled());
    Driver(sheet->SafetyPage()).Check(IDC_CONFIRM_READ, true);
    d.Click(ID_WIZNEXT);
    ASSERT_EQ(sheet->GetActiveIndex(), 1);

    // The cable: nothing there, and the page says so while the search goes on.
    Driver cable(sheet->CablePage());
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning controllers...");
    ASSERT_TRUE(WaitFor([&] { return scans[1].load() > 0; }, kSlowStepMs));
    EXPECT_EQ(cable.Text(IDC_SCAN_FOUND), u"");
    EXPECT_TRUE(WaitFor([&] { return cable.Text(IDC_SCAN_STATUS).starts_with(u"No controller found on a cable"); },
                        kSlowStepMs))
        << korvel::text::Utf16ToUtf8(cable.Text(IDC_SCAN_STATUS));
    std::vector<CStdStr<WCHAR>> names;
    controllers->GetControllerNames(names, 1);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(d.Control(ID_WIZNEXT)->IsWindowEnabled());
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*sheet, "road_2_cable_nothing_found"));

    // The simulator, through Saldrow.
    cable.Check(IDC_USE_VIRTUAL_CONTROLLER, true);
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning Virtual Controllers...");
    ASSERT_TRUE(WaitFor([&] { return cable.Text(IDC_SCAN_FOUND) == u"Controller found."; }, kSlowStepMs));
    ASSERT_TRUE(WaitFor([&] { return !sheet->CablePage().IsThreadWorking(); }, kSlowStepMs));
    EXPECT_GE(scans[2].load(), 1);
    controllers->GetControllerNames(names, 2);
    ASSERT_EQ(names.size(), 1u) << "the simulated controller";
    const CStdStr<WCHAR> simulated = names[0];
    EXPECT_TRUE(d.Control(ID_WIZNEXT)->IsWindowEnabled());
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*sheet, "road_3_virtual_controller_found"));

    // Next: the controller is selected and connected, the network built below the frame; then the page
    // waits for the firmware pool's adjustment of the connected controller.
    d.Click(ID_WIZNEXT);
    ASSERT_TRUE(WaitFor([&] { return controllers->IsOnlineControllerConnected(); }, kSlowStepMs));
    ASSERT_NE(controllers->GetOnlineController(), nullptr);
    EXPECT_EQ(controllers->GetOnlineController()->GetName(), simulated);
    const Network network = NetworkOf(*frame);
    EXPECT_TRUE(IsEqualGUID(network.driverClass, CLSID_SaldrowDtm));
    EXPECT_TRUE(IsEqualGUID(network.deviceClass, CLSID_DtmVantraDtm));
    EXPECT_TRUE(network.channelBetween);
    EXPECT_TRUE(network.connected);
    EXPECT_EQ(ChildProcesses().size(), 1u) << "the named-pipe driver started the simulator";
    EXPECT_TRUE(PackageRegistered(*frame)) << "the installation scan registered the simulator's package";
    EXPECT_FALSE(sheet->CablePage().IsScanPhase());
    EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "road_4_main_window_connected"));

    // DtmVantra reports the controller's versions; the pool gives it the package of that firmware and the
    // DTM adjusts to it, which ends the wait. The controller is chosen and the wizard hands over to the
    // device DTM's startup wizard (function 201), which runs over the hidden first-start wizard (the next
    // step of the script); finished there, the first-start wizard ends by itself.
    firstStart = sheet;
    ASSERT_TRUE(WaitFor([&] { return controllers->IsFirmwareAdjusted(); }, kSlowStepMs));
    ASSERT_TRUE(WaitFor([&] { return sheet->IsControllerChosen(); }, kSlowStepMs));
    EXPECT_FALSE(sheet->GetRunId().empty()) << "the hand-over to the device DTM's startup wizard";
    ASSERT_TRUE(WaitFor([&] { return sheet->IsEnding(); }, kSlowStepMs)) << "the device's Finish ends it";
    EXPECT_FALSE(sheet->CablePage().IsThreadWorking());

    // The adjusted controller stays online, the one of the list; its name now comes from the adjusted
    // firmware's product name.
    ASSERT_NE(controllers->GetOnlineController(), nullptr);
    controllers->GetControllerNames(names, 2);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(controllers->GetOnlineController()->GetName(), names[0]);
    EXPECT_EQ(names[0], u"Vantra - IPC0");
    EXPECT_EQ(simulated, u"VANTRA - IPC0");
  });
  RunDeviceWizard(script, &firstStart, "road_4_device_wizard", true);

  ASSERT_TRUE(driver.Start());
  EXPECT_TRUE(wizardShown);
  EXPECT_EQ(script.Pending(), 0u);
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);

  // The main window: the adjusted controller is the online one of the controller list, connected.
  EXPECT_TRUE(frame->HasOnlineController());
  IControllerList* list = frame->GetFramework().GetControllerManager();
  ASSERT_NE(list, nullptr);
  const std::vector<std::u16string> names = list->GetControllerNames(IControllerList::kAll);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "road_5_main_window_after_wizard"));
  ASSERT_TRUE(WaitFor([&] { return frame->IsConnected(); }, kSlowStepMs));
  EXPECT_EQ(list->GetOnlineControllerName(), names[0]);
  EXPECT_TRUE(IsEqualGUID(NetworkOf(*frame).deviceClass, CLSID_DtmVantraDtm));
  ExpectStatusAndToolsWindowsFed(*frame);
  EXPECT_EQ(frame->GetPaneText(CWndStatusControlBar::kUserLevelPane), u"Standard");
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "road_6_main_window_online"));

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000)) << "the simulator ended and was reaped";
  const std::string saved = ReadText(driver.SettingsFile());
  EXPECT_EQ(Count(saved, "<Dtm>"), 2u) << "Saldrow and DtmVantra saved";

  const std::size_t option = saved.find("<Name>ShowStartupWizard</Name>");
  ASSERT_NE(option, std::string::npos);
  EXPECT_EQ(saved.substr(saved.find("<Value>", option), 20), "<Value>false</Value>") << "switched off by Finish";

  // The next start in the same home: the wizard's choice of a virtual controller was kept as the search for
  // virtual controllers, so the start-up search finds the same controller and takes it online. The device's
  // finished wizard switched the first-start wizard off: nothing asks the user.
  korvel::testing::FrameAppDriver again(driver.Home());
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(script.Pending(), 0u);
  CMainFrame* second = again.MainFrame();
  ASSERT_TRUE(WaitFor([&] { return second->IsConnected(); }, kSlowStepMs));
  EXPECT_TRUE(second->GetFramework().GetControllerManager()->GetOnlineControllerName().ends_with(u" - IPC0"));
  // Online and adjusted again, at the level the first start left (the standard level).
  ExpectStatusBarPanes(*second, u"Controller Online");
  ASSERT_TRUE(WaitForAdjustment(*second));
  EXPECT_TRUE(WaitFor([&] { return second->GetPaneText(CWndStatusControlBar::kUserLevelPane) == u"Standard"; }, 10000));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*second, "road_8_main_window_second_start"));
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// The first-start wizard of a fresh home taken to the simulated controller: the safety instructions
// confirmed, "Use Virtual Controller" and Next; it waits for the adjustment and hands over (the next step of
// the script).
void ConnectSimulatorThroughWizard(Driver& d) {
  auto& sheet = dynamic_cast<CStartupWizardSheet&>(d.Window());
  Driver(sheet.SafetyPage()).Check(IDC_CONFIRM_READ, true);
  d.Click(ID_WIZNEXT);
  ASSERT_EQ(sheet.GetActiveIndex(), 1);
  Driver cable(sheet.CablePage());
  cable.Check(IDC_USE_VIRTUAL_CONTROLLER, true);
  ASSERT_TRUE(WaitFor([&] { return cable.Text(IDC_SCAN_FOUND) == u"Controller found."; }, kSlowStepMs));
  ASSERT_TRUE(WaitFor([&] { return !sheet.CablePage().IsThreadWorking(); }, kSlowStepMs));
  d.Click(ID_WIZNEXT);
  ASSERT_TRUE(WaitFor([&] { return sheet.IsEnding(); }, kSlowStepMs));
}

// The user cancels the device's wizard at the first start, so the first-start wizard stays switched on. At the
// next start the start-up search has connected the controller before the wizard shows, while DtmVantra is
// still adjusting to it: the wizard waits for the adjustment on its cable page and then hands over to the
// device's wizard, which comes up (and is cancelled again).
TEST_F(FirstStartRoad, AtTheNextStartTheStillSwitchedOnWizardWaitsForTheAdjustmentBeforeItHandsOver) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CWnd* firstStart = nullptr;
  script.OnDialog([&](Driver& d) {
    firstStart = &d.Window();
    ConnectSimulatorThroughWizard(d);
  });
  RunDeviceWizard(script, &firstStart, "road_next_start_1_device_wizard", false);
  ASSERT_TRUE(driver.Start());
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_NE(driver.MainFrame(), nullptr);
  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
  const std::string saved = ReadText(driver.SettingsFile());
  const std::size_t option = saved.find("<Name>ShowStartupWizard</Name>");
  ASSERT_NE(option, std::string::npos);
  EXPECT_EQ(saved.substr(saved.find("<Value>", option), 19), "<Value>true</Value>") << "still switched on";

  korvel::testing::FrameAppDriver again(driver.Home());
  bool waited = false;
  script.OnDialog([&](Driver& d) {
    auto* sheet = dynamic_cast<CStartupWizardSheet*>(&d.Window());
    ASSERT_NE(sheet, nullptr) << "the first-start wizard again";
    firstStart = sheet;
    Driver(sheet->SafetyPage()).Check(IDC_CONFIRM_READ, true);
    d.Click(ID_WIZNEXT);
    // The controller came from the start-up search: no search, but the wait for its adjustment, unless the
    // adjustment was already over when the safety page was left.
    waited = sheet->GetActiveIndex() == 1;
    if (waited) {
      EXPECT_FALSE(sheet->CablePage().IsScanPhase());
    }
    ASSERT_TRUE(WaitFor([&] { return sheet->IsEnding(); }, kSlowStepMs)) << "handed over and cancelled there";
    EXPECT_FALSE(sheet->GetRunId().empty()) << "the hand-over to the device DTM's startup wizard";
  });
  RunDeviceWizard(script, &firstStart, "road_next_start_2_device_wizard", false);
  ASSERT_TRUE(again.Start());
  EXPECT_EQ(script.Pending(), 0u) << "the device's wizard came up at the next start";
  CMainFrame* second = again.MainFrame();
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(WaitFor([&] { return second->IsConnected(); }, kSlowStepMs)) << "the controller stays online";
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
