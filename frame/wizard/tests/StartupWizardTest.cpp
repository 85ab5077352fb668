// The first-start wizard driven as the user drives it, over a scripted controller manager and a device DTM
// that records the hand-over: the safety page, the search on a cable and for virtual controllers, the choice
// among several, the connection and the wait for the adjustment, the hand-over and its results, and Cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCursor>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "StartupWizardResource.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/ui/grid.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"
#include "testing/help_sink/RecordingHelpSink.h"
#include "testing/support/TempFolder.h"
#include "testing/wizard_fakes/WizardFakes.h"

using korvel::testing::FakeWizardControllers;
using korvel::testing::RecordingWizardDtm;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

namespace {

using Names = std::vector<std::u16string>;

CStartupWizardSheet& SheetOf(Driver& d) { return static_cast<CStartupWizardSheet&>(d.Window()); }
bool Enabled(Driver& d, UINT id) { return d.Control(static_cast<int>(id))->IsWindowEnabled() != FALSE; }
int Active(Driver& d) { return SheetOf(d).GetActiveIndex(); }

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == '\0') return;
  const std::filesystem::path folder = std::filesystem::path(dir) / "frame";
  std::filesystem::create_directories(folder);
  EXPECT_TRUE(korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string()));
}

// Confirms the safety instructions and leaves their page.
void PassSafetyPage(Driver& d) {
  ASSERT_EQ(Active(d), 0);
  Driver safety(SheetOf(d).SafetyPage());
  safety.Check(IDC_CONFIRM_READ, true);
  d.Click(ID_WIZNEXT);
}

// Waits until the cable page reports "Controller found.".
bool WaitForFound(CStartupWizardSheet& sheet) {
  Driver cable(sheet.CablePage());
  return WaitFor([&] { return cable.Text(IDC_SCAN_FOUND) == u"Controller found."; });
}

class StartupWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    controllers.SetDeviceDtm(&dtm);
  }
  bool Run(bool atStart = true) { return CWizardManager(&controllers).RunStartupWizard(u"Startup Wizard", atStart); }

  FakeWizardControllers controllers;
  RecordingWizardDtm dtm;
  UiScript script;
};

TEST(StartupWizardTexts, RunIdentifierAndFunctionCall) {
  const struct {
    GUID guid;
    const char16_t* text;
  } cases[] = {
      {{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}}, u""},
      {{0x0123ABCD, 0x4567, 0x89EF, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}},
       u"0123ABCD-4567-89ef-ABCD-EF0123456789"},
      {{0xFFFFFFFF, 0xA, 0xB, {1, 2, 3, 4, 5, 6, 7, 8}}, u"FFFFFFFF-000A-000b-0102-030405060708"},
  };
  for (const auto& c : cases) EXPECT_EQ(WizardRunIdText(c.guid), c.text);
  EXPECT_EQ(StartupWizardFunctionCall(),
            u"<FDT xmlns:func=\"x-schema:DTMFunctionsSchema.xml\" xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">"
            u"<FDTFunctionCall fdt:nodeId=\"1\" func:functionId=\"201\"/></FDT>");
}

TEST_F(StartupWizard, ThePagesDeliverTheirHelpToTheApplicationsSink) {
  korvel::testing::RecordingHelpSink sink;
  controllers.SetOnline(0);
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    EXPECT_EQ(sheet.GetHelpSink(), &sink);
    sheet.SafetyPage().SendCommandHelp();
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(CWizardManager(&controllers, nullptr, &sink).RunStartupWizard(u"Startup Wizard", true));
  EXPECT_EQ(sink.shown, (std::vector<DWORD>{0x30010400}));
}

TEST_F(StartupWizard, WithoutControllerManagerItDoesNotRun) {
  EXPECT_FALSE(CWizardManager(nullptr).RunStartupWizard(u"Startup Wizard", true));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(StartupWizard, TheConfirmationCannotBeWithdrawnAndTheInstructionsLiveInAPrivateFolderUntilThePageGoes) {
  controllers.SetOnline(0);
  std::u16string folder;
  // A link planted inside the folder is removed, never followed.
  korvel::testing::TempFolder outside;
  const std::string kept = outside.Write("kept/data.txt", "kept");
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    EXPECT_EQ(d.Window().GetWindowText(), u"Startup Wizard");
    Driver safety(sheet.SafetyPage());
    EXPECT_EQ(safety.Text(IDC_WIZARD_TITLE), u"Safety Instructions");
    // The title line stands at the title origin in the sheet's bold title font.
    CRect title;
    safety.Control(IDC_WIZARD_TITLE)->GetWindowRect(&title);
    sheet.SafetyPage().ScreenToClient(&title);
    EXPECT_EQ(title.TopLeft(), CPoint(90, 10));
    EXPECT_EQ(safety.Control(IDC_WIZARD_TITLE)->GetFont(), &sheet.TitleFont());
    EXPECT_TRUE(sheet.TitleFont().GetQFont().bold());
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));
    EXPECT_FALSE(Enabled(d, ID_WIZBACK));

    folder = sheet.SafetyPage().GetTemporaryFolder();
    const std::string path = korvel::text::Utf16ToUtf8(folder);
    EXPECT_EQ(path.rfind(korvel::system::TemporaryFolder() + "/VantraSafetyInstructions", 0), 0u) << path;
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::filesystem::exists(path + "/SafetyInstructions.css"));
    EXPECT_TRUE(std::filesystem::exists(path + "/Warning.png"));
    EXPECT_EQ(sheet.SafetyPage().Browser().GetUrl(), folder + u"/SafetyInstructions.htm");
    EXPECT_NE(sheet.SafetyPage().Browser().GetHtml().find(u"not the safety text"), std::u16string::npos);
    std::filesystem::create_directory_symlink(outside.Path() + "/kept", path + "/planted");
    GrabForReview(d.Window(), "wizard_safety_instructions");

    safety.Check(IDC_CONFIRM_READ, true);
    EXPECT_TRUE(Enabled(d, ID_WIZNEXT));
    EXPECT_FALSE(Enabled(d, ID_WIZBACK));
    EXPECT_FALSE(safety.Control(IDC_CONFIRM_READ)->IsWindowEnabled());  // it cannot be unchecked
    EXPECT_EQ(sheet.SafetyPage().IsDlgButtonChecked(IDC_CONFIRM_READ), static_cast<UINT>(BST_CHECKED));
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(Run());
  ASSERT_FALSE(folder.empty());
  EXPECT_FALSE(std::filesystem::exists(korvel::text::Utf16ToUtf8(folder)));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_TRUE(dtm.Calls().empty());
}

TEST_F(StartupWizard, OneControllerOnTheCableIsConnectedAndAdjustedAndTheDeviceWizardFinishes) {
  dtm.answer = 2;
  dtm.move = true;
  HWND sheetWindow = nullptr;
  RECT before{};
  WINDOWPLACEMENT after{};
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    sheetWindow = sheet.GetSafeHwnd();
    PassSafetyPage(d);
    ASSERT_EQ(Active(d), 1);
    Driver cable(sheet.CablePage());
    EXPECT_EQ(cable.Text(IDC_WIZARD_TITLE), u"Vantra Controller Scanning");
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning controllers...");
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));
    EXPECT_EQ(sheet.CablePage().GetScanKind(), kCableControllers);
    GrabForReview(d.Window(), "wizard_cable_connection");

    // The controller is plugged in.
    controllers.SetScanResult(kCableControllers, {u"Axis A"});
    ASSERT_TRUE(WaitForFound(sheet));
    EXPECT_TRUE(Enabled(d, ID_WIZNEXT));
    GrabForReview(d.Window(), "wizard_cable_connection_found");

    // Next connects it and waits for the adjustment, with Cancel as the only button meanwhile.
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(controllers.Log(), (Names{u"Select Axis A", u"Connect"}));
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning finished.");
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));
    EXPECT_TRUE(Enabled(d, IDCANCEL));
    EXPECT_EQ(Active(d), 1);
    const int queries = controllers.AdjustmentQueries();
    ASSERT_TRUE(WaitFor([&] { return controllers.AdjustmentQueries() > queries; }));
    EXPECT_TRUE(dtm.Calls().empty());
    // The wait shows the wait cursor.
    EXPECT_TRUE(sheet.CablePage().IsBusy());
    ASSERT_TRUE(WaitFor([] { return QApplication::overrideCursor() != nullptr; }));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    WINDOWPLACEMENT placement{};
    sheet.GetWindowPlacement(&placement);
    before = placement.rcNormalPosition;
    // The DTM's wizard moves the window by (30, 20).
    const LONG moved[4] = {before.left + 30, before.top + 20, before.right + 30, before.bottom + 20};
    std::copy(std::begin(moved), std::end(moved), dtm.moveTo);
    controllers.SetAdjusted(true);
    ASSERT_TRUE(WaitFor([&] { return sheet.IsEnding(); }));
    sheet.GetWindowPlacement(&after);
  });
  EXPECT_TRUE(Run());

  ASSERT_EQ(dtm.Calls().size(), 1u);
  const RecordingWizardDtm::Call& call = dtm.Calls()[0];
  EXPECT_TRUE(std::regex_match(korvel::text::Utf16ToUtf8(call.runId),
                               std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9a-f]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
      << korvel::text::Utf16ToUtf8(call.runId);
  EXPECT_EQ(call.functionCall, StartupWizardFunctionCall());
  EXPECT_EQ(call.title, u"Startup Wizard");
  EXPECT_EQ(call.text, u"");
  EXPECT_EQ(call.currentPage, 2);  // the cable page
  EXPECT_EQ(call.nextPage, 3);
  EXPECT_EQ(call.resultOnEntry, -1);
  EXPECT_EQ((std::vector<LONG>{call.left, call.top, call.right, call.bottom}),
            (std::vector<LONG>{before.left, before.top, before.right, before.bottom}));
  EXPECT_EQ((std::vector<LONG>(std::begin(call.rectangleOnEntry), std::end(call.rectangleOnEntry))),
            (std::vector<LONG>{before.left, before.top, before.right, before.bottom}));
  EXPECT_EQ(call.window, reinterpret_cast<ULONG_PTR>(sheetWindow));
  // The sheet stands where the DTM's wizard left it.
  EXPECT_EQ((std::vector<LONG>{after.rcNormalPosition.left, after.rcNormalPosition.top, after.rcNormalPosition.right,
                               after.rcNormalPosition.bottom}),
            (std::vector<LONG>(std::begin(dtm.moveTo), std::end(dtm.moveTo))));
  EXPECT_EQ(controllers.OnlineIndex(), 0);
}

// Run from the Tools menu with a controller online: the safety page leads straight to the device DTM.
TEST_F(StartupWizard, TheDeviceWizardsResultDecidesHowTheWizardEnds) {
  const struct {
    const char* name;
    LONG answer;
    bool fail;
    bool finished;
    bool staysOnPage;
  } cases[] = {
      {"result 2 finishes", 2, false, true, false},
      {"result 1 cancels", 1, false, false, false},
      {"another result stays", 7, false, false, true},
      {"a failed call stays", 2, true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWizardControllers online;
    RecordingWizardDtm device;
    device.answer = c.answer;
    device.fail = c.fail;
    online.SetDeviceDtm(&device);
    online.SetKnown(kCableControllers, {u"Axis A"});
    online.SetOnline(0);
    UiScript steps;
    steps.OnDialog([&](Driver& d) {
      PassSafetyPage(d);
      EXPECT_EQ(device.Calls().size(), 1u);
      if (c.staysOnPage) {
        EXPECT_FALSE(SheetOf(d).IsEnding());
        EXPECT_EQ(Active(d), 0);
        EXPECT_TRUE(d.Window().IsWindowVisible());
        d.Click(IDCANCEL);
      } else {
        EXPECT_TRUE(SheetOf(d).IsEnding());
      }
    });
    // A hand-over that could not be made is not silent: the user learns how to go on.
    if (c.fail) steps.OnMessageBox(IDOK, u"startup wizard is not available");
    EXPECT_EQ(CWizardManager(&online).RunStartupWizard(u"Startup Wizard", false), c.finished);
    EXPECT_EQ(steps.Pending(), 0u);
    ASSERT_EQ(device.Calls().size(), 1u);
    EXPECT_EQ(device.Calls()[0].currentPage, 1);
    EXPECT_EQ(device.Calls()[0].nextPage, 2);
    // A cancelled wizard leaves the controller that was online before it.
    EXPECT_EQ(online.OnlineIndex(), 0);
  }
}

// A later start with the wizard still switched on: the start-up search found and connected the controller, so
// neither the search nor the choice is shown, but its DTM is still adjusting. The hand-over waits on the cable
// page until the adjustment is done, as after the page's own search.
TEST_F(StartupWizard, AtStartAControllerFoundBeforeTheWizardIsHandedOverOnlyOnceAdjusted) {
  dtm.answer = 2;
  controllers.SetKnown(kVirtualControllers, {u"VANTRA - IPC0"});
  controllers.SetOnline(0);
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    PassSafetyPage(d);
    ASSERT_EQ(Active(d), 1) << "the cable page waits";
    EXPECT_FALSE(sheet.CablePage().IsScanPhase());
    EXPECT_EQ(Driver(sheet.CablePage()).Text(IDC_SCAN_STATUS), u"Scanning finished.");
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));
    EXPECT_TRUE(Enabled(d, IDCANCEL));
    const int queries = controllers.AdjustmentQueries();
    ASSERT_TRUE(WaitFor([&] { return controllers.AdjustmentQueries() > queries + 1; }));
    EXPECT_TRUE(dtm.Calls().empty()) << "no hand-over before the adjustment";
    EXPECT_EQ(controllers.ScanCount(kCableControllers) + controllers.ScanCount(kVirtualControllers), 0);
    controllers.SetAdjusted(true);
    ASSERT_TRUE(WaitFor([&] { return sheet.IsEnding(); }));
    EXPECT_TRUE(sheet.IsControllerChosen());
  });
  EXPECT_TRUE(Run(true));
  EXPECT_EQ(script.Pending(), 0u);
  ASSERT_EQ(dtm.Calls().size(), 1u);
  EXPECT_EQ(dtm.Calls()[0].currentPage, 2);
  EXPECT_EQ(controllers.Log(), (Names{u"Select VANTRA - IPC0", u"Connect", u"RunDeviceWizard"}));

  // Already adjusted when the safety page is left: the hand-over follows at once, from the safety page.
  FakeWizardControllers adjusted;
  RecordingWizardDtm device;
  device.answer = 2;
  adjusted.SetDeviceDtm(&device);
  adjusted.SetKnown(kVirtualControllers, {u"VANTRA - IPC0"});
  adjusted.SetOnline(0);
  adjusted.SetAdjusted(true);
  UiScript steps;
  steps.OnDialog([&](Driver& d) {
    PassSafetyPage(d);
    EXPECT_TRUE(SheetOf(d).IsEnding());
  });
  EXPECT_TRUE(CWizardManager(&adjusted).RunStartupWizard(u"Startup Wizard", true));
  ASSERT_EQ(device.Calls().size(), 1u);
  EXPECT_EQ(device.Calls()[0].currentPage, 1);
}

// The DTM's result 1 after the selection page ends the wizard as cancelled: Cancel, disabled during the
// wait, is back before the hand-over.
TEST_F(StartupWizard, TwoControllersAreChosenOnTheSelectionPage) {
  for (const LONG answer : {2, 1}) {
    SCOPED_TRACE(answer);
    FakeWizardControllers manager;
    RecordingWizardDtm device;
    device.answer = answer;
    manager.SetDeviceDtm(&device);
    UiScript steps;
    steps.OnDialog([&](Driver& d) {
      CStartupWizardSheet& sheet = SheetOf(d);
      PassSafetyPage(d);
      manager.SetScanResult(kCableControllers, {u"Axis A", u"Axis B"});
      ASSERT_TRUE(WaitForFound(sheet));
      d.Click(ID_WIZNEXT);
      ASSERT_EQ(Active(d), 2);
      EXPECT_TRUE(manager.Log().empty());  // nothing is connected before the choice
      Driver selection(sheet.CableSelectionPage());
      EXPECT_EQ(selection.Text(IDC_WIZARD_TITLE), u"Controller Selection");
      EXPECT_TRUE(Enabled(d, ID_WIZNEXT));
      CControllerGridWnd* grid = sheet.CableSelectionPage().Grid();
      ASSERT_NE(grid, nullptr);
      ASSERT_EQ(grid->GetRowCount(), 2);
      EXPECT_EQ(grid->GetCellText(grid->GetRow(0), 0), u"Axis A");
      EXPECT_EQ(grid->GetCellText(grid->GetRow(1), 0), u"Axis B");
      EXPECT_EQ(sheet.CableSelectionPage().GetSelection(), u"Axis A");  // the first row has the focus
      GrabForReview(d.Window(), "wizard_controller_selection");

      korvel::ui::UserSelectGridRow(grid, grid->GetRow(1));
      EXPECT_EQ(sheet.CableSelectionPage().GetSelection(), u"Axis B");
      d.Click(ID_WIZNEXT);
      EXPECT_EQ(manager.Log(), (Names{u"Select Axis B", u"Connect"}));
      EXPECT_TRUE(Enabled(d, IDCANCEL));
      EXPECT_EQ(Active(d), 2);
      manager.SetAdjusted(true);
      ASSERT_TRUE(WaitFor([&] { return sheet.IsEnding(); }));
    });
    EXPECT_EQ(CWizardManager(&manager).RunStartupWizard(u"Startup Wizard", true), answer == 2);
    ASSERT_EQ(device.Calls().size(), 1u);
    EXPECT_EQ(device.Calls()[0].currentPage, 3);
    EXPECT_EQ(device.Calls()[0].nextPage, 4);
    EXPECT_EQ(manager.OnlineIndex(), 1);
  }
}

TEST_F(StartupWizard, UseVirtualControllerSearchesTheSimulatorAndStopsAtTheFirstFound) {
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    PassSafetyPage(d);
    Driver cable(sheet.CablePage());
    ASSERT_TRUE(WaitFor([&] { return controllers.ScanCount(kCableControllers) > 0; }));
    // Checked and unchecked again: back to the cable.
    cable.Check(IDC_USE_VIRTUAL_CONTROLLER, true);
    cable.Check(IDC_USE_VIRTUAL_CONTROLLER, false);
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning controllers...");
    EXPECT_EQ(sheet.CablePage().GetScanKind(), kCableControllers);
    cable.Check(IDC_USE_VIRTUAL_CONTROLLER, true);
    EXPECT_EQ(cable.Text(IDC_SCAN_STATUS), u"Scanning Virtual Controllers...");
    EXPECT_EQ(sheet.CablePage().GetScanKind(), kVirtualControllers);
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));
    GrabForReview(d.Window(), "wizard_virtual_controller_scanning");
    const int cableScans = controllers.ScanCount(kCableControllers);

    controllers.SetScanResult(kVirtualControllers, {u"Simulator 1", u"Simulator 2"});
    ASSERT_TRUE(WaitForFound(sheet));
    // The search ended at the first virtual controllers it found.
    ASSERT_TRUE(WaitFor([&] { return !sheet.CablePage().IsThreadWorking(); }));
    EXPECT_EQ(controllers.ScanCount(kCableControllers), cableScans);
    const int virtualScans = controllers.ScanCount(kVirtualControllers);
    EXPECT_GE(virtualScans, 1);
    GrabForReview(d.Window(), "wizard_virtual_controller_found");

    // Two of them: the virtual selection page with its own header.
    d.Click(ID_WIZNEXT);
    ASSERT_EQ(Active(d), 3);
    CControllerGridWnd* grid = sheet.VirtualSelectionPage().Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRowCount(), 2);
    GrabForReview(d.Window(), "wizard_virtual_controller_selection");
    d.Click(IDCANCEL);
    EXPECT_EQ(controllers.ScanCount(kVirtualControllers), virtualScans);
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(controllers.Log(), (Names{u"ClearOnline", u"Notify"}));
}

TEST_F(StartupWizard, AControllerThatGoesAwayOrCannotBeConnectedKeepsThePage) {
  controllers.SetConnectFails(true);
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    PassSafetyPage(d);
    Driver cable(sheet.CablePage());
    controllers.SetScanResult(kCableControllers, {u"Axis A"});
    ASSERT_TRUE(WaitForFound(sheet));
    controllers.SetScanResult(kCableControllers, {});
    ASSERT_TRUE(WaitFor([&] { return cable.Text(IDC_SCAN_FOUND).empty(); }));
    EXPECT_FALSE(Enabled(d, ID_WIZNEXT));

    controllers.SetScanResult(kCableControllers, {u"Axis A"});
    ASSERT_TRUE(WaitForFound(sheet));
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(controllers.Log(), (Names{u"Select Axis A", u"Connect"}));
    EXPECT_EQ(Active(d), 1);
    EXPECT_TRUE(Enabled(d, ID_WIZNEXT));
    EXPECT_TRUE(Enabled(d, IDCANCEL));
    EXPECT_FALSE(sheet.CablePage().IsThreadWorking());
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(controllers.Log(), (Names{u"Select Axis A", u"Connect", u"ClearOnline", u"Notify"}));
  EXPECT_TRUE(dtm.Calls().empty());
}

TEST_F(StartupWizard, AControllerWithoutVersionsIsSearchedAgain) {
  controllers.SetVersionReported(false);
  script.OnDialog([&](Driver& d) {
    CStartupWizardSheet& sheet = SheetOf(d);
    PassSafetyPage(d);
    controllers.SetScanResult(kCableControllers, {u"Axis A"});
    ASSERT_TRUE(WaitForFound(sheet));
    controllers.SetAdjusted(true);
    d.Click(ID_WIZNEXT);
    // The wait ends, Next is pressed by the page, the versions are missing: the search begins again.
    ASSERT_TRUE(WaitFor([&] { return sheet.CablePage().IsScanPhase(); }));
    EXPECT_EQ(Active(d), 1);
    EXPECT_TRUE(Enabled(d, IDCANCEL));
    EXPECT_TRUE(Enabled(d, ID_WIZNEXT));
    EXPECT_FALSE(sheet.IsControllerChosen());
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(Run());
  EXPECT_TRUE(dtm.Calls().empty());
}

TEST_F(StartupWizard, CancelStopsTheSearchAndTheWait) {
  const struct {
    const char* name;
    bool waiting;  // in the wait for the adjustment rather than the search
  } cases[] = {{"search", false}, {"wait", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWizardControllers manager;
    UiScript steps;
    CStartupWizardCableConnection* page = nullptr;
    steps.OnDialog([&](Driver& d) {
      CStartupWizardSheet& sheet = SheetOf(d);
      page = &sheet.CablePage();
      PassSafetyPage(d);
      manager.SetScanResult(kCableControllers, {u"Axis A"});
      ASSERT_TRUE(WaitForFound(sheet));
      if (c.waiting) {
        d.Click(ID_WIZNEXT);
        const int queries = manager.AdjustmentQueries();
        ASSERT_TRUE(WaitFor([&] { return manager.AdjustmentQueries() > queries; }));
        // A wait that never ends (no adjustment reported) is left with Cancel.
        EXPECT_TRUE(Enabled(d, IDCANCEL));
      }
      EXPECT_TRUE(page->IsThreadWorking());
      d.Click(IDCANCEL);
      EXPECT_FALSE(page->IsThreadWorking());
      EXPECT_FALSE(page->IsBusy());
      EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // no wait cursor is left behind
      EXPECT_EQ(Driver(*page).Text(IDC_SCAN_STATUS), u"Scanning finished.");
    });
    EXPECT_FALSE(CWizardManager(&manager).RunStartupWizard(u"Startup Wizard", true));
    EXPECT_EQ(manager.Log().back(), u"Notify");
    EXPECT_EQ(manager.OnlineIndex(), -1);
  }
}

}  // namespace
