// The diagnostics window over the drive plant, headless and driven by control id: the page list and the
// buttons each page state gives, a failed Hall sequence shown with its cause and chosen action, the resumed
// run after the wiring was corrected, the passed view, and the closing that gives the controller back.
#include "dtm/vantra/diagnostics/ui/DiagnosticsSheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <thread>
#include <tuple>

#include <QColor>
#include <QPalette>
#include <QWidget>

#include "ReviewPictures.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/diagnostics/ui/MovementDialogs.h"
#include "platform/process/per_process.h"
#include "platform/ui/controls.h"
#include "platform/ui/msgbox.h"
#include "platform/uitest/harness.h"
#include "testing/diagnostics_rig/DiagnosticsRig.h"

namespace {

using diagnostics_test::DiagnosticsRig;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;
using Write = drive_plant::DrivePlant::Write;

struct Buttons {
  std::u16string text;
  bool defaultEnabled;
  bool closeEnabled;
  bool operator==(const Buttons&) const = default;
};

Buttons ReadButtons(Driver& d) {
  return {d.Text(IDC_DIAGNOSTICS_DEFAULT), d.Control(IDC_DIAGNOSTICS_DEFAULT)->IsWindowEnabled() != FALSE,
          d.Control(IDC_DIAGNOSTICS_CLOSE)->IsWindowEnabled() != FALSE};
}

bool Visible(CWnd& page, int id) { return page.GetDlgItem(id) != nullptr && page.GetDlgItem(id)->IsWindowVisible(); }

// What the status label shows: its text and colour, whether it blinks and with which period.
struct Status {
  std::u16string text;
  COLORREF colour;
  UINT blinkPeriod;
  bool operator==(const Status&) const = default;
};

void PrintTo(const Status& status, std::ostream* os) {
  *os << std::string(status.text.begin(), status.text.end()) << " colour 0x" << std::hex << status.colour << std::dec
      << " blinking " << status.blinkPeriod << " ms";
}

Status ReadStatus(CDiagnosticsTestExecutionPage& page) {
  const QColor shown = page.GetDlgItem(IDC_DIAGNOSTICS_STATUS)->GetWidget()->palette().color(QPalette::WindowText);
  return {page.GetDlgItemText(IDC_DIAGNOSTICS_STATUS), RGB(shown.red(), shown.green(), shown.blue()),
          page.GetStatusLabel().GetRunningPeriod()};
}

const Status kStandby{u"Standby", RGB(160, 160, 160), 0};
const Status kRunning{u"Running", RGB(255, 150, 0), 500};
const Status kFailed{u"Failed", RGB(247, 47, 47), 0};
const Status kPassed{u"Passed", RGB(105, 217, 68), 0};

// Whether the information mark (a blue disc) is drawn left of a label, as the page paints it now.
bool InformationMarkBeside(CWnd& page, int label) {
  CRect rect;
  page.GetDlgItem(label)->GetWindowRect(&rect);
  page.ScreenToClient(&rect);
  const QColor pixel = korvel::uitest::Grab(page).pixelColor(rect.left - 25 + 3, rect.top + 8);
  return pixel.blue() > 150 && pixel.red() < 100;
}

// The font a control of a page shows its text in.
LOGFONT FontOf(CWnd& page, int id) {
  LOGFONT font;
  if (CFont* shown = page.GetDlgItem(id)->GetFont()) shown->GetLogFont(&font);
  return font;
}

class DiagnosticsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
  // `stop` (which stops the run waiting in its first measurement) while a helper lets the measurement's waits
  // pass once the abort was asked for.
  void StopWhileWaiting(const std::function<void()>& stop) {
    CDiagnosticsExperiment* pattern = sheet.GetManager()->GetUnits().front()->GetExperiments().front().get();
    std::atomic<bool> stopped{false};
    std::thread advancer([&] {
      while (!pattern->IsAbortRequested()) std::this_thread::yield();
      while (!stopped.load()) {
        rig.clock.Advance(1000);
        std::this_thread::yield();
      }
    });
    stop();
    stopped = true;
    advancer.join();
  }
  bool Open(bool scriptedUser = true) {
    if (!sheet.Initialize(rig.connections.get(), &rig.dictionary)) return false;
    sheet.GetDiagnosticsData()->SetClock(&rig.clock);
    if (!scriptedUser) return true;
    // The user in front of the movement dialogs answers what the plant's shaft did (the dialogs themselves
    // are driven in their own tests and in the one below that closes the window while one is open).
    sheet.GetDiagnosticsData()->SetMovementDialogs(&rig.user);
    return true;
  }
  DiagnosticsRig rig;
  CDiagnosticsSheet sheet;
};

TEST_F(DiagnosticsSheetTest, FailedSequenceChosenActionResumedRunAndClosing) {
  rig.plant.SetHallWiring({1, 0, 2});
  ASSERT_TRUE(Open());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* list = dynamic_cast<CListBox*>(d.Control(IDC_DIAGNOSTICS_PAGE_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    std::u16string names[3];
    for (int i = 0; i < 3; ++i) list->GetText(i, names[i]);
    EXPECT_EQ(names[0], u"Introduction");
    EXPECT_EQ(names[1], u"System Configuration");
    EXPECT_EQ(names[2], u"Test Execution");
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Next >>", true, true}));
    GrabForReview(d.Window(), "introduction");
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Next >>", true, true}));
    GrabForReview(d.Window(), "system_configuration");
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    EXPECT_EQ(list->GetCurSel(), 2);
    CDiagnosticsTestExecutionPage& page = sheet.GetExecutionPage();
    Driver p(page);
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Start Tests", true, true}));
    EXPECT_EQ(ReadStatus(page), kStandby);
    EXPECT_TRUE(Visible(page, IDC_DIAGNOSTICS_INFO_1));
    EXPECT_TRUE(InformationMarkBeside(page, IDC_DIAGNOSTICS_INFO_1));
    GrabForReview(d.Window(), "standby");

    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(WaitFor([&] { return page.GetState() == CDiagnosticsTestExecutionPage::kWaitingForUser; }, 20000));
    EXPECT_EQ(ReadStatus(page), kFailed);
    EXPECT_TRUE(Visible(page, IDC_DIAGNOSTICS_STATUS));
    EXPECT_FALSE(InformationMarkBeside(page, IDC_DIAGNOSTICS_INFO_1));
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_TITLE), u"Hall Sensors - Sequence");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_0), u"- Hall sensor wires 1 and 2 interchanged");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_PROMPT), u"Choose your course of action.");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_CHOICE_0), u"Swap Hall sensor 1 with Hall sensor 2 wire");
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_DIAGNOSTICS_CHOICE_0), BST_CHECKED);
    // A case of one failure leaves the other rows hidden.
    EXPECT_FALSE(Visible(page, IDC_DIAGNOSTICS_LINE_1));
    EXPECT_FALSE(Visible(page, IDC_DIAGNOSTICS_CHOICE_1));
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Resume Tests", true, true}));
    GrabForReview(d.Window(), "failure");

    // The introduction's button still serves as "Next >>"; back on the page the run waits for the user.
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 0);
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Next >>", true, true}));
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Resume Tests", true, true}));

    rig.plant.SetHallWiring({0, 1, 2});
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(WaitFor([&] { return page.GetState() == CDiagnosticsTestExecutionPage::kPassed; }, 20000));
    EXPECT_EQ(ReadStatus(page), kPassed);
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_0), u"All test have completed successfully.");
    EXPECT_FALSE(ReadButtons(d).defaultEnabled);
    EXPECT_TRUE(ReadButtons(d).closeEnabled);
    GrabForReview(d.Window(), "passed");
    rig.plant.ClearWrites();
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
  // The closing left diagnostics mode and gave the held objects back before the parameters were written.
  const std::vector<Write> writes = rig.plant.Writes();
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + 3),
            (std::vector<Write>{{{0x4020, 1}, 0}, {{0x4122, 2}, 0x0F}, {{0x4131, 0}, 0x30}}));
}

TEST_F(DiagnosticsSheetTest, ChosenActionEndsTheRunForGood) {
  rig.plant.SetHallStuck(0, 1);
  ASSERT_TRUE(Open());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    CDiagnosticsTestExecutionPage& page = sheet.GetExecutionPage();
    Driver p(page);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(WaitFor([&] { return page.GetState() == CDiagnosticsTestExecutionPage::kWaitingForUser; }, 20000));
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_TITLE), u"Hall Sensors - Connection");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_2), u"- VANTRA power stage damaged");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_CHOICE_2), u"Replace VANTRA");
    p.Check(IDC_DIAGNOSTICS_CHOICE_2, true);
    p.Check(IDC_DIAGNOSTICS_CHOICE_0, false);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(WaitFor([&] { return page.GetState() == CDiagnosticsTestExecutionPage::kFinished; }, 20000));
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_0), u"Your chosen course of action was:");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_1), u"\tReplace VANTRA");
    EXPECT_EQ(p.Text(IDC_DIAGNOSTICS_LINE_2), u"Close Diagnostics and set up your system.");
    EXPECT_FALSE(ReadButtons(d).defaultEnabled);
    GrabForReview(d.Window(), "chosen_action");
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(DiagnosticsSheetTest, ClosingWhileRunningStopsTheRunFirst) {
  rig.clock.SetStepping(false);
  ASSERT_TRUE(Open());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(rig.clock.AwaitWaiters(1));
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Abort Tests", true, false}));
    // The window's close command takes the closing road while the worker waits in its measurement.
    StopWhileWaiting([&] { sheet.SendMessage(WM_CLOSE); });
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(sheet.GetManager()->GetState(), CDiagnosticsManager::kStopped);
  EXPECT_EQ(rig.WritesTo(0x2000, 0).back().value, 0);
  EXPECT_EQ(rig.WritesTo(0x4020, 1).back().value, 0);
}

// The controller stops answering while the worker waits in a measurement: closing the window stops the run,
// and the worker's box about the lost communication is shown and answered while the window waits for it.
TEST_F(DiagnosticsSheetTest, ClosingWhileTheWorkersBoxIsPendingShowsItAndCloses) {
  rig.clock.SetStepping(false);
  ASSERT_TRUE(Open());
  // The boxes are the layer's, as in the program: the worker's is shown by the window's thread.
  const korvel::process::MessagePresenterSlot rigs = korvel::process::SetMessagePresenter({});
  korvel::ui::InstallProcessMessagePresenter();
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(rig.clock.AwaitWaiters(1));
    rig.plant.LoseCommunicationAfter(0);
    StopWhileWaiting([&] { sheet.SendMessage(WM_CLOSE); });
  });
  script.OnMessageBox(IDOK, u"No communication with controller.");
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(sheet.GetManager()->GetState(), CDiagnosticsManager::kStopped);
  EXPECT_TRUE(sheet.GetDiagnosticsData()->IsCommunicationLost());
  korvel::process::SetMessagePresenter(rigs);
}

TEST_F(DiagnosticsSheetTest, AbortTestsStopsTheRunAndResumeContinuesAtTheSameTest) {
  rig.clock.SetStepping(false);
  ASSERT_TRUE(Open());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    CDiagnosticsTestExecutionPage& page = sheet.GetExecutionPage();
    Driver p(page);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);
    ASSERT_TRUE(rig.clock.AwaitWaiters(1));
    ASSERT_TRUE(WaitFor([&] { return p.Text(IDC_DIAGNOSTICS_LINE_0) == u"Motor - Connection"; }, 20000));
    EXPECT_EQ(ReadStatus(page), kRunning);
    GrabForReview(d.Window(), "running");
    StopWhileWaiting([&] { d.Click(IDC_DIAGNOSTICS_DEFAULT); });  // "Abort Tests"
    EXPECT_EQ(page.GetState(), CDiagnosticsTestExecutionPage::kStandby);
    // The blinking ended with the label shown steady.
    EXPECT_EQ(ReadStatus(page), kStandby);
    EXPECT_TRUE(Visible(page, IDC_DIAGNOSTICS_STATUS));
    EXPECT_EQ(ReadButtons(d), (Buttons{u"Resume Tests", true, true}));
    // A late abort request from the run changes nothing once the run stands.
    sheet.SendMessage(kDiagnosticsNotifyMessage, kNotifyAbortTests, 0);
    EXPECT_EQ(page.GetState(), CDiagnosticsTestExecutionPage::kStandby);
    rig.clock.SetStepping(true);
    d.Click(IDC_DIAGNOSTICS_DEFAULT);  // "Resume Tests"
    ASSERT_TRUE(WaitFor([&] { return page.GetState() == CDiagnosticsTestExecutionPage::kPassed; }, 20000));
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
}

// The worker waits in a movement dialog, whose modal loop runs on the window's thread: closing the window,
// or the dialog's "Abort Tests", stops the run without waiting for ever, and the closing then gives the
// controller back.
TEST_F(DiagnosticsSheetTest, ClosingOrAbortingWhileAMovementDialogIsOpen) {
  for (const bool closing : {true, false}) {
    DiagnosticsRig rig;
    CDiagnosticsSheet sheet;
    ASSERT_TRUE(sheet.Initialize(rig.connections.get(), &rig.dictionary));
    sheet.GetDiagnosticsData()->SetClock(&rig.clock);
    // The abort reaches the run once the window has taken it: the worker, free again, may meanwhile open the
    // next test's dialog, which the abort then closes.
    korvel::uitest::LetDialogsRun next(u"Motor - Number of Pole Pairs");
    UiScript script;
    script.OnDialog([&](Driver& d) {
      d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
      d.Click(IDC_DIAGNOSTICS_DEFAULT);
      if (closing) {
        ASSERT_TRUE(WaitFor([&] { return sheet.IsEnding(); }, 20000));
        return;
      }
      ASSERT_TRUE(WaitFor(
          [&] {
            return sheet.GetExecutionPage().GetState() == CDiagnosticsTestExecutionPage::kStandby &&
                   !sheet.GetManager()->IsWorking();
          },
          20000));
      EXPECT_EQ(sheet.GetManager()->GetState(), CDiagnosticsManager::kStopped);
      EXPECT_EQ(ReadButtons(d), (Buttons{u"Resume Tests", true, true}));
      d.Click(IDC_DIAGNOSTICS_CLOSE);
    });
    script.OnDialog([&](Driver& d) {
      // The direction dialog of the EC motor's second test.
      EXPECT_EQ(dynamic_cast<CDialog&>(d.Window()).GetTemplateId(), static_cast<UINT>(IDD_EC_DIRECTION_OF_ROTATION));
      if (closing) {
        sheet.PostMessage(WM_CLOSE);
      } else {
        d.Click(IDC_MOVEMENT_ABORT_TESTS);
      }
      ASSERT_TRUE(WaitFor([&] { return dynamic_cast<CDialog&>(d.Window()).IsEnding(); }, 20000));
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL) << closing;
    EXPECT_EQ(script.Pending(), 0u) << closing;
    EXPECT_EQ(sheet.GetManager()->GetState(), CDiagnosticsManager::kStopped) << closing;
    EXPECT_EQ(rig.WritesTo(0x2000, 0).back().value, 0) << closing;
    EXPECT_EQ(rig.WritesTo(0x4122, 2).back().value, 0x0F) << closing;
    EXPECT_EQ(rig.WritesTo(0x4020, 1).back().value, 0) << closing;
  }
}

TEST_F(DiagnosticsSheetTest, SystemConfigurationAnswersGoIntoTheDataWhenThePageIsLeft) {
  ASSERT_TRUE(Open());
  struct Answers {
    bool gearhead;
    bool same;
    double ratio;
    std::int16_t second;
  };
  std::vector<Answers> stored;
  const auto store = [&] {
    CDiagnosticsData& data = *sheet.GetDiagnosticsData();
    stored.push_back({data.GetGearheadMounted(), data.GetSameSenseOfRotation(), data.GetGearRatioValue(),
                      data.GetGearRatioSecondValue()});
  };
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 1);
    CWnd* page = &sheet.GetConfigurationPage();
    Driver p(*page);
    // An EC motor: the rotor position sensor is told of; without a gearhead its questions are hidden.
    EXPECT_TRUE(Visible(*page, IDC_DIAGNOSTICS_ROTOR_SENSOR));
    EXPECT_FALSE(Visible(*page, IDC_DIAGNOSTICS_SENSE_EQUAL));
    p.Click(IDC_DIAGNOSTICS_GEARHEAD_YES);
    EXPECT_TRUE(Visible(*page, IDC_DIAGNOSTICS_SENSE_EQUAL));
    p.Click(IDC_DIAGNOSTICS_TRANSMISSION);
    p.Type(IDC_DIAGNOSTICS_RATIO_SECOND, u"3");
    p.Click(IDC_DIAGNOSTICS_SENSE_INVERSE);
    GrabForReview(d.Window(), "system_configuration_gearhead");
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 2);
    store();
    // "Inverse", then no gearhead: the sense stays as chosen though hidden.
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 1);
    p.Click(IDC_DIAGNOSTICS_GEARHEAD_NO);
    EXPECT_FALSE(Visible(*page, IDC_DIAGNOSTICS_SENSE_EQUAL));
    d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 0);
    store();
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_TRUE(stored[0].gearhead);
  EXPECT_FALSE(stored[0].same);
  EXPECT_EQ(stored[0].ratio, 1.0);
  EXPECT_EQ(stored[0].second, 3);
  EXPECT_FALSE(stored[1].gearhead);
  EXPECT_FALSE(stored[1].same);
  EXPECT_EQ(stored[1].second, 3);
}

// The pages' titles in the bold title font, the test execution page's headings in the bold heading font,
// and the window's own icon.
TEST_F(DiagnosticsSheetTest, TitlesAndHeadingsTakeTheirFonts) {
  ASSERT_TRUE(Open());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_NE(d.Window().GetIcon(FALSE), nullptr);
    CDiagnosticsTestExecutionPage& execution = sheet.GetExecutionPage();
    const std::tuple<CWnd*, int, LONG> cases[] = {{&execution, IDC_DIAGNOSTICS_TITLE, 25},
                                                  {&execution, IDC_DIAGNOSTICS_STATUS, 25},
                                                  {&execution, IDC_DIAGNOSTICS_HEADING, 14},
                                                  {&execution, IDC_DIAGNOSTICS_HEADING_2, 14},
                                                  {&sheet.GetConfigurationPage(), IDC_DIAGNOSTICS_TITLE, 25}};
    for (const auto& [page, id, height] : cases) {
      const LOGFONT font = FontOf(*page, id);
      EXPECT_EQ(font.lfHeight, height) << id;
      EXPECT_EQ(font.lfWeight, FW_BOLD) << id;
      EXPECT_EQ(font.lfPitchAndFamily, 0x20) << id;  // Swiss
      EXPECT_EQ(std::u16string(font.lfFaceName), u"MS Shell Dlg 2") << id;
    }
    // Text lines keep the dialog's font.
    EXPECT_NE(FontOf(execution, IDC_DIAGNOSTICS_LINE_0).lfWeight, FW_BOLD);
    d.Click(IDC_DIAGNOSTICS_CLOSE);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

// The drive's picture follows the gearhead answer and whether the speed sensor is an encoder (1) or a DC
// tacho (2); any other sensor counts as none.
TEST_F(DiagnosticsSheetTest, TheSystemConfigurationPictureShowsTheDescribedDrive) {
  struct Case {
    std::int64_t speedSensor;
    WORD withoutGearhead;
    WORD withGearhead;
  };
  for (const Case& c : {Case{1, IDB_DIAGNOSTICS_SENSOR, IDB_DIAGNOSTICS_GEARHEAD_SENSOR},
                        Case{2, IDB_DIAGNOSTICS_SENSOR, IDB_DIAGNOSTICS_GEARHEAD_SENSOR},
                        Case{4, IDB_DIAGNOSTICS_MOTOR, IDB_DIAGNOSTICS_GEARHEAD},
                        Case{0, IDB_DIAGNOSTICS_MOTOR, IDB_DIAGNOSTICS_GEARHEAD}}) {
    diagnostics_test::Configuration configuration;
    configuration.motorType = 1;
    configuration.speedSensor = c.speedSensor;
    DiagnosticsRig rig(configuration);
    CDiagnosticsSheet sheet;
    ASSERT_TRUE(sheet.Initialize(rig.connections.get(), &rig.dictionary)) << c.speedSensor;
    UiScript script;
    script.OnDialog([&](Driver& d) {
      d.Select(IDC_DIAGNOSTICS_PAGE_LIST, 1);
      CDiagnosticsSystemConfigurationPage& page = sheet.GetConfigurationPage();
      Driver p(page);
      EXPECT_EQ(page.GetPicture(), c.withoutGearhead) << c.speedSensor;
      p.Click(IDC_DIAGNOSTICS_GEARHEAD_YES);
      EXPECT_EQ(page.GetPicture(), c.withGearhead) << c.speedSensor;
      const auto* picture = dynamic_cast<CStatic*>(page.GetDlgItem(IDC_DIAGNOSTICS_PICTURE));
      ASSERT_NE(picture, nullptr);
      EXPECT_TRUE(picture->IsWindowVisible());
      if (c.speedSensor == 1) GrabForReview(d.Window(), "system_configuration_sensor_gearhead");
      p.Click(IDC_DIAGNOSTICS_GEARHEAD_NO);
      EXPECT_EQ(page.GetPicture(), c.withoutGearhead) << c.speedSensor;
      d.Click(IDC_DIAGNOSTICS_CLOSE);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
}

}  // namespace
