// The regulation tuning wizard with the device DTM bound to the parent channel: its controller a table of
// plain objects (a process state reads as it was last written), the model adjusted to the reference
// description. The wizard runs modally as the wizard manager runs it and is driven by control id; pictures of
// its pages go to build/ui-review/tuning.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/core/DtmFunctions.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/tuning/ui/AutoTuningView.h"
#include "dtm/vantra/tuning/ui/DimensioningParameterDlg.h"
#include "dtm/vantra/tuning/ui/RegulationTuningSheet.h"
#include "dtm/vantra/tuning/ui/TuningResources.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"
#include "testing/pipe_reader/PipeReader.h"
#include "testing/startup_pages/StartupRig.h"
#include "testing/vantra_core_rig/FakeControl.h"

namespace {

using korvel::tuning::CRegulationTuningSheet;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/tuning";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

constexpr std::uint32_t kSaveSignature = 0x65766173;

// The startup rig's controller (its input function mask 0x0155, other than the description's default) with
// the objects of the tuning protocol: the access flag, the command, the status (its process state `status`),
// the error code, the version words (the capability word first), an EC motor with Hall sensors and an encoder, the IxR
// compensation input, and every object the steps of a closed-loop speed control identify and calculate with. The
// recorder's domain is not among them.
std::string TuningController(const std::string& status = "0000") {
  std::string objects = startup_pages::Without(startup_pages::kController, "4122/02=2:03FE\n");
  objects += "4122/02=2:0155\n4020/03=1:00\n4300/00=2:0000\n3300/00=2:" + status +
             "\n3301/00=4:00000000\n5002/01=2:0150\n5002/02=2:0003\n5002/03=2:0001\n5002/04=2:0100\n4000/00=1:00\n4010/"
             "01=1:00\n4010/02=1:01\n3032/01=4:000003E8\n";
  for (const char* gain : {"4200/01", "4200/02", "4201/01", "4201/02", "4202/01", "4202/02", "4203/01", "4203/02",
                           "4301/01", "4301/02", "4302/01", "4302/03", "4011/01", "4011/02", "4011/03", "4011/04"}) {
    objects += std::string(gain) + "=2:0064\n";
  }
  return objects;
}

class TuningSheet : public startup_pages::StartupRig {
 protected:
  // The controller started with `objects`, the DTM bound and its model adjusted; online or not.
  void Open(const std::string& objects, bool online = true) {
    OpenDevice(objects);
    if (!HasFatalFailure() && online) Impl().GoOnline();
  }
  // The wizard as the wizard manager runs it: attached, then shown as a wizard (the script drives it).
  bool Run(CRegulationTuningSheet& sheet) {
    if (!sheet.Attach(&Device())) return false;
    sheet.SetWizardMode();
    sheet.DoModal();
    return true;
  }
  void WriteController(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value, DWORD size) {
    const BYTE data[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                          static_cast<BYTE>(value >> 24)};
    DWORD error = 0;
    EXPECT_TRUE(Device().WriteObjectChecked(index, subIndex, data, size, &error, 0)) << std::hex << index;
  }
  static std::vector<std::u16string> BoxTexts(const UiScript& script) {
    std::vector<std::u16string> texts;
    for (const auto& box : script.Boxes()) texts.emplace_back(box.text.c_str());
    return texts;
  }
  static CWnd& AutoView(CPropertySheet& sheet) {
    CWnd* view = sheet.GetActivePage()->GetDlgItem(IDD_TUNING_AUTO_VIEW);
    EXPECT_NE(view, nullptr);
    return *view;
  }
};

// A controller that cannot be tuned keeps the wizard closed and says why.
TEST_F(TuningSheet, RefusesAControllerItCannotTune) {
  struct Case {
    const char* name;
    std::string objects;
    bool bind;
    std::u16string text;
  };
  const std::string withoutStatus = startup_pages::Without(TuningController(), "2001/00=2:0037\n");
  const Case cases[] = {
      {"enabled", withoutStatus + "2001/00=2:0237\n", true, u"Controller is not in disable state."},
      {"offline", TuningController(), false, u"Controller is not connected.\nPlease connect controller first."},
      {"no status word", withoutStatus, true, u"No communication with controller.\nPlease connect controller first."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.objects, c.bind);
    if (HasFatalFailure()) return;
    {
      UiScript script;
      script.OnMessageBox(korvel::common::IDOK);
      CRegulationTuningSheet sheet(u"Regulation Tuning");
      EXPECT_FALSE(Run(sheet));
      EXPECT_EQ(BoxTexts(script), std::vector<std::u16string>{c.text});
      EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
    }
    TearDown();
  }
}

// A controller that stops answering gets the recovery steps once; the next check fails without a box until
// the connection is given back after a run.
TEST_F(TuningSheet, ShowsTheRecoveryStepsOnlyOnce) {
  Open(startup_pages::Without(TuningController(), "2001/00=2:0037\n"));
  if (HasFatalFailure()) return;
  UiScript script;
  script.OnMessageBox(korvel::common::IDOK).OnMessageBox(korvel::common::IDOK).OnMessageBox(korvel::common::IDOK);
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  EXPECT_FALSE(sheet.Attach(&Device()));
  EXPECT_FALSE(sheet.CheckConnected(true));
  EXPECT_FALSE(sheet.CheckConnected(true));
  EXPECT_FALSE(sheet.SetDeviceAccess(true));
  const std::u16string recovery =
      u"No communication with controller.\n\n1. Unplug USB cable\n2. Power down Vantra\n3. Reconnect Vantra";
  EXPECT_EQ(BoxTexts(script),
            (std::vector<std::u16string>{u"No communication with controller.\nPlease connect controller first.",
                                         recovery, recovery}));
}

// The auto road: the mask held at 0 while the wizard is open, a start the user declines, a run through every
// regulator, and Cancel writing the controller's values back.
TEST_F(TuningSheet, AutoTuningRunsAndCancelWritesTheBackupBack) {
  Open(TuningController());
  if (HasFatalFailure()) return;
  std::int64_t maskWhileOpen = -1;
  int redPixels = 0, bluePixels = 0;
  std::vector<std::u16string> titles;
  bool idleAfterNo = false;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto& sheet = static_cast<CPropertySheet&>(d.Window());
    EXPECT_EQ(d.Window().GetWindowText(), u"Regulation Tuning");
    maskWhileOpen = Controller(0x4122, 2, 2);
    // The small icon is the tuning function's: a blue step and its red answer.
    const QImage icon = korvel::ui::IconImage(d.Window().GetIcon(FALSE));
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        const QColor colour = icon.pixelColor(x, y);
        if (colour.alpha() > 0 && colour.red() > colour.blue() + 40) ++redPixels;
        if (colour.alpha() > 0 && colour.blue() > colour.red() + 40) ++bluePixels;
      }
    }
    EXPECT_EQ(Driver(*sheet.GetActivePage()).Control(IDC_TUNING_AUTO)->SendMessage(BM_GETCHECK), BST_CHECKED);
    GrabForReview(d.Window(), "type_page");
    d.Click(ID_WIZNEXT);
    ASSERT_EQ(sheet.GetActivePage()->GetTemplateId(), static_cast<UINT>(IDD_TUNING_AUTO));
    Driver view(AutoView(sheet));
    view.Click(IDC_TUNING_START);  // declined
    idleAfterNo =
        WaitFor([&] { return view.Text(IDC_TUNING_START) == u"Start"; }) && d.Control(IDCANCEL)->IsWindowEnabled();
    view.Click(IDC_TUNING_START);  // confirmed
    EXPECT_TRUE(WaitFor(
        [&] { return view.Text(IDC_TUNING_START) == u"Start" && d.Control(IDCANCEL)->IsWindowEnabled(); }, 20000));
    for (int id = korvel::tuning::CAutoTuningView::kFirstColumnId; CWnd* column = AutoView(sheet).GetDlgItem(id); ++id)
      titles.push_back(column->GetDlgItem(IDC_TUNING_COLUMN_TITLE)->GetWindowText());
    GrabForReview(d.Window(), "auto_page");
    d.Click(IDCANCEL);
  });
  script.OnMessageBox(korvel::common::IDNO, u"Your system will move!");
  script.OnMessageBox(korvel::common::IDYES, u"Your system will move!");
  // The recorder's domain is not in the controller: the first verification says so, and the run ends.
  script.OnMessageBox(korvel::common::IDOK, u"Failed reading parameters!");
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(maskWhileOpen, 0);
  EXPECT_GT(redPixels, 0);
  EXPECT_GT(bluePixels, 0);
  EXPECT_TRUE(idleAfterNo);
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Current Controller", u"Speed Controller Closed Loop",
                                                 u"Speed Controller Open Loop"}));
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
}

// The auto tuning view's columns: side by side from x = 4, touching; "Verification" only in the first; a
// regulator without verification shows no step text; each column's picture follows its regulator's state
// within a timer tick of the state message.
TEST_F(TuningSheet, TheAutoViewsColumnsFollowTheirRegulators) {
  Open(TuningController());
  if (HasFatalFailure()) return;
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  std::vector<int> lefts, rights;
  std::vector<bool> verificationShown, stepShown;
  std::vector<int> shown;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto& propertySheet = static_cast<CPropertySheet&>(d.Window());
    d.Click(ID_WIZNEXT);
    CWnd& view = AutoView(propertySheet);
    std::vector<korvel::tuning::CAutoTuningColumn*> columns;
    for (int id = korvel::tuning::CAutoTuningView::kFirstColumnId; CWnd* column = view.GetDlgItem(id); ++id) {
      columns.push_back(dynamic_cast<korvel::tuning::CAutoTuningColumn*>(column));
      ASSERT_NE(columns.back(), nullptr);
      CRect place;
      column->GetWindowRect(&place);
      view.ScreenToClient(&place);
      lefts.push_back(place.left);
      rights.push_back(place.right);
      verificationShown.push_back(column->GetDlgItem(IDC_TUNING_COLUMN_VERIFICATION)->IsWindowVisible() != FALSE);
      stepShown.push_back(column->GetDlgItem(IDC_TUNING_COLUMN_STEP)->IsWindowVisible() != FALSE);
    }
    ASSERT_EQ(columns.size(), 3u);
    // The states 0 to 4 in turn, each announced as a regulator announces it.
    korvel::tuning::CRegulator& first = *sheet.GetManager()->GetSteps()[0];
    for (int state = 0; state <= 4; ++state) {
      first.SetState(state);
      ::PostMessage(propertySheet.GetActivePage()->GetSafeHwnd(), korvel::tuning::WM_TUNING_STEP_STARTED, 0, 0);
      WaitFor([&] { return columns[0]->GetShownState() == state; }, 2000);
      shown.push_back(columns[0]->GetShownState());
    }
    first.SetState(0);
    GrabForReview(d.Window(), "auto_view_columns");
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(Run(sheet));
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_EQ(lefts[0], 4);
  EXPECT_EQ(lefts[1], rights[0]);
  EXPECT_EQ(lefts[2], rights[1]);
  EXPECT_EQ(verificationShown, (std::vector<bool>{true, false, false}));
  // The open loop has no verification.
  EXPECT_EQ(stepShown, (std::vector<bool>{true, true, false}));
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4}));
}

// An abort on the expert page while the controller stays busy: the button reads "Start" at once, but the page
// stays busy (Cancel refused) until the run has ended.
TEST_F(TuningSheet, AnAbortedRunKeepsThePageBusyUntilItEnds) {
  Open(TuningController("0001"));
  if (HasFatalFailure()) return;
  std::u16string afterAbort;
  bool busyAfterAbort = false;
  bool openAfterCancel = false;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto& sheet = static_cast<CPropertySheet&>(d.Window());
    Driver(*sheet.GetActivePage()).Click(IDC_TUNING_EXPERT);
    d.Click(ID_WIZNEXT);
    d.Click(ID_WIZNEXT);
    Driver page(*sheet.GetActivePage());
    page.Click(IDC_TUNING_START);
    EXPECT_EQ(page.Text(IDC_TUNING_START), u"Abort");
    EXPECT_FALSE(d.Control(IDCANCEL)->IsWindowEnabled());
    page.Click(IDC_TUNING_START);
    afterAbort = page.Text(IDC_TUNING_START);
    busyAfterAbort = !d.Control(IDCANCEL)->IsWindowEnabled();
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    openAfterCancel = !sheet.IsEnding();
    // The controller leaves its busy state: the run ends.
    WriteController(0x3300, 0, 0, 2);
    EXPECT_TRUE(WaitFor([&] { return d.Control(IDCANCEL)->IsWindowEnabled(); }, 20000));
    d.Click(IDCANCEL);
  });
  script.OnMessageBox(korvel::common::IDYES, u"Your system will move!");
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(afterAbort, u"Start");
  EXPECT_TRUE(busyAfterAbort);
  EXPECT_TRUE(openAfterCancel);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
}

// What the expert page shows: its header, the titles of its three columns ("-" for a hidden one), its width
// and the width it was designed with.
struct ExpertPageShown {
  std::u16string header, first, second, third;
  int pageWidth = 0, designedWidth = 0;
};
ExpertPageShown ReadExpertPage(CPropertyPage& expert) {
  Driver page(expert);
  const auto title = [&](int id) { return page.Control(id)->IsWindowVisible() ? page.Text(id) : u"-"; };
  ExpertPageShown shown{page.Text(IDC_TUNING_HEADER), title(115), title(112), title(116)};
  CRect client;
  expert.GetClientRect(&client);
  shown.pageWidth = client.Width();
  shown.designedWidth = static_cast<korvel::tuning::CTuningExpertPage&>(expert).GetDesignedSize().cx;
  return shown;
}

// The expert road: the mode page lists the operation modes of 0x4020/2 (the current one chosen) and hides the
// current loop variants, which 0x4020/3 of the reference controller does not name; unchecked, they choose the
// current limiter, whose list has the speed regulator in the first and the current limiter in the second
// column of a page two thirds of its designed width; Finish writes the mask back and stores.
TEST_F(TuningSheet, ExpertTuningFollowsTheModeAndFinishStores) {
  Open(TuningController());
  if (HasFatalFailure()) return;
  std::vector<std::u16string> modes;
  std::u16string selected;
  bool radiosShown = true;
  ExpertPageShown shown;
  int sheetMargin = 0;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto& sheet = static_cast<CPropertySheet&>(d.Window());
    Driver(*sheet.GetActivePage()).Click(IDC_TUNING_EXPERT);
    d.Click(ID_WIZNEXT);
    ASSERT_EQ(sheet.GetActivePage()->GetTemplateId(), static_cast<UINT>(IDD_TUNING_MODE));
    Driver mode(*sheet.GetActivePage());
    auto* list = dynamic_cast<CComboBox*>(mode.Control(IDC_TUNING_MODE_LIST));
    ASSERT_NE(list, nullptr);
    for (int n = 0; n < list->GetCount(); ++n) modes.push_back(list->GetLBText(n));
    selected = list->GetLBText(list->GetCurSel());
    radiosShown =
        mode.Control(IDC_TUNING_INNER_LOOP)->IsWindowVisible() || mode.Control(IDC_TUNING_LIMITER)->IsWindowVisible();
    GrabForReview(d.Window(), "mode_page");
    d.Click(ID_WIZNEXT);
    CPropertyPage* expert = sheet.GetActivePage();
    ASSERT_EQ(expert->GetTemplateId(), static_cast<UINT>(IDD_TUNING_EXPERT));
    shown = ReadExpertPage(*expert);
    CRect sheetClient;
    d.Window().GetClientRect(&sheetClient);
    sheetMargin = sheetClient.Width() - shown.pageWidth;
    GrabForReview(d.Window(), "expert_page_two_columns");
    EXPECT_TRUE(WaitFor([&] { return d.Control(ID_WIZFINISH)->IsWindowVisible() != FALSE; }));
    d.Click(ID_WIZFINISH);
  });
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(modes, (std::vector<std::u16string>{u"Current control", u"Closed-loop speed control",
                                                u"Open-loop speed control"}));
  EXPECT_EQ(selected, u"Closed-loop speed control");
  EXPECT_FALSE(radiosShown);
  EXPECT_EQ(shown.header, u"Expert Tuning - Closed-loop speed control");
  EXPECT_EQ(shown.first, u"Main Closed Loop");
  EXPECT_EQ(shown.second, u"Limiter Closed Loop");
  EXPECT_EQ(shown.third, u"-");
  EXPECT_EQ(shown.pageWidth, shown.designedWidth / 3 * 2);
  // The sheet shrank with the page: only its margins are beside it.
  EXPECT_LT(sheetMargin, 40);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
  EXPECT_EQ(static_cast<std::uint32_t>(Controller(0x2005, 1, 4)), kSaveSignature);
}

// The wizard's road to a page with Finish, the auto tuning page or the expert page (with the mode page as it
// opens); Finish is shown once the page has set its wizard buttons.
void ToAFinishPage(Driver& d, bool expert = true) {
  auto& sheet = static_cast<CPropertySheet&>(d.Window());
  if (expert) {
    Driver(*sheet.GetActivePage()).Click(IDC_TUNING_EXPERT);
    d.Click(ID_WIZNEXT);
  }
  d.Click(ID_WIZNEXT);
  ASSERT_EQ(sheet.GetActivePage()->GetTemplateId(), static_cast<UINT>(expert ? IDD_TUNING_EXPERT : IDD_TUNING_AUTO));
  ASSERT_TRUE(WaitFor([&] { return d.Control(ID_WIZFINISH)->IsWindowVisible() != FALSE; }));
}

// Finish asks the controller's digital inputs first. DI1 active with an enabling function (1) keeps the
// wizard open, nothing stored, for as long as the user answers the warning with the input still active or
// cancels it; OK once the user has set the input off finishes and stores.
TEST_F(TuningSheet, FinishWaitsForDigitalInputsThatKeepTheControllerDisabled) {
  struct Case {
    const char* name;
    std::vector<int> answers;  // to the warning, in turn
    bool offBeforeLast;        // the user sets DI1 off before the last answer
    bool finishes;
    bool expert = true;  // Finish on the expert page, else on the auto tuning page
  };
  const Case cases[] = {
      {"cancelled", {korvel::common::IDCANCEL}, false, false},
      {"OK with the input still on, then cancelled", {korvel::common::IDOK, korvel::common::IDCANCEL}, false, false},
      {"OK once the input is off", {korvel::common::IDOK}, true, true},
      {"OK with the input still on, then OK once it is off", {korvel::common::IDOK, korvel::common::IDOK}, true, true},
      {"on the auto tuning page, cancelled", {korvel::common::IDCANCEL}, false, false, false},
      {"on the auto tuning page, OK once the input is off", {korvel::common::IDOK}, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(startup_pages::Without(TuningController(), "3012/00=1:00\n") + "3012/00=1:01\n3103/00=1:01\n");
    if (HasFatalFailure()) return;
    {
      bool openAfterFinish = false, storedAfterFinish = true;
      UiScript script;
      script.OnDialog([&](Driver& d) {
        ToAFinishPage(d, c.expert);
        if (HasFatalFailure()) return;
        d.Click(ID_WIZFINISH);
        openAfterFinish = !static_cast<CPropertySheet&>(d.Window()).IsEnding();
        storedAfterFinish = static_cast<std::uint32_t>(Controller(0x2005, 1, 4)) == kSaveSignature;
        if (!openAfterFinish) return;
        // The user gives in: the input off, Cancel closes without a word.
        WriteController(0x3012, 0, 0, 1);
        d.Click(IDCANCEL);
      });
      for (std::size_t n = 0; n < c.answers.size(); ++n) {
        if (n + 1 == c.answers.size() && c.offBeforeLast) {
          script.OnDialog([&, answer = c.answers[n]](Driver& box) {
            WriteController(0x3012, 0, 0, 1);
            box.Click(answer);
          });
        } else {
          script.OnMessageBox(c.answers[n]);
        }
      }
      CRegulationTuningSheet sheet(u"Regulation Tuning");
      EXPECT_TRUE(Run(sheet));
      EXPECT_EQ(script.Pending(), 0u);
      EXPECT_EQ(script.Boxes().size(), c.answers.size());
      for (const std::u16string& text : BoxTexts(script)) {
        for (const std::u16string part : {u"Actual digital inputs states will cause the controller to enable.",
                                          u"- DI1 function", u"Set digital inputs to ensure disable state."}) {
          EXPECT_NE(text.find(part), std::u16string::npos) << korvel::text::Utf16ToUtf8(text);
        }
      }
      EXPECT_EQ(openAfterFinish, !c.finishes);
      EXPECT_EQ(storedAfterFinish, c.finishes);
      EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
    }
    TearDown();
  }
}

// Finish shows the tuned controller in the frame: once the parameters are stored, the controller monitor gets
// the configuration summary; a monitor that does not take it keeps the wizard open, the parameters stored.
TEST_F(TuningSheet, FinishShowsTheControlInTheFrame) {
  struct Case {
    const char* name;
    bool takesSummary;
  };
  for (const Case& c : {Case{"a monitor taking the summary", true}, Case{"a monitor refusing it", false}}) {
    SCOPED_TRACE(c.name);
    Open(TuningController());
    if (HasFatalFailure()) return;
    auto* monitor = new vantra_core_tests::FakeControl(korvel::dtm_vantra::kFunctionControllerMonitor, u"Monitor-1");
    monitor->monitors = c.takesSummary;
    ASSERT_TRUE(Impl().RegisterActiveXControl(monitor));
    std::size_t beforeFinish = 1;
    bool openAfterFinish = false, storedAfterFinish = false;
    {
      UiScript script;
      script.OnDialog([&](Driver& d) {
        ToAFinishPage(d);
        if (HasFatalFailure()) return;
        beforeFinish = monitor->summaries.size();
        d.Click(ID_WIZFINISH);
        openAfterFinish = !static_cast<CPropertySheet&>(d.Window()).IsEnding();
        storedAfterFinish = static_cast<std::uint32_t>(Controller(0x2005, 1, 4)) == kSaveSignature;
        if (openAfterFinish) d.Click(IDCANCEL);
      });
      CRegulationTuningSheet sheet(u"Regulation Tuning");
      EXPECT_TRUE(Run(sheet));
      EXPECT_EQ(script.Pending(), 0u);
    }
    EXPECT_EQ(beforeFinish, 0u);
    EXPECT_TRUE(storedAfterFinish);
    EXPECT_EQ(openAfterFinish, !c.takesSummary);
    if (c.takesSummary) {
      EXPECT_EQ(monitor->summaries.size(), 1u);
      if (!monitor->summaries.empty())
        EXPECT_EQ(monitor->summaries.back(), Device().GetConfigurationSummary()->GetText());
    }
    Impl().UnregisterActiveXControl(monitor, u"Monitor-1");
    monitor->Release();
    TearDown();
  }
}

// The current control chosen on the mode page of the reference controller, whose speed comes from no sensor
// (0x4010/2 at 3, a value beyond the description's sensors): the expert page has the current regulator alone,
// in one column a third of its designed width; Cancel leaves the mode as it was.
TEST_F(TuningSheet, CurrentControlWithoutSpeedSensorHasAOneColumnExpertPage) {
  Open(startup_pages::Without(TuningController(), "4010/02=1:01\n") + "4010/02=1:03\n");
  if (HasFatalFailure()) return;
  const std::int64_t modeBefore = Controller(0x4020, 2, 1);
  ExpertPageShown shown;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto& sheet = static_cast<CPropertySheet&>(d.Window());
    Driver(*sheet.GetActivePage()).Click(IDC_TUNING_EXPERT);
    d.Click(ID_WIZNEXT);
    Driver(*sheet.GetActivePage()).Select(IDC_TUNING_MODE_LIST, u"Current control");
    d.Click(ID_WIZNEXT);
    CPropertyPage* expert = sheet.GetActivePage();
    ASSERT_EQ(expert->GetTemplateId(), static_cast<UINT>(IDD_TUNING_EXPERT));
    shown = ReadExpertPage(*expert);
    GrabForReview(d.Window(), "expert_page_one_column");
    d.Click(IDCANCEL);
  });
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(shown.header, u"Expert Tuning - Current control");
  EXPECT_EQ(shown.first, u"Main Closed Loop");
  EXPECT_EQ(shown.second, u"-");
  EXPECT_EQ(shown.third, u"-");
  EXPECT_EQ(shown.pageWidth, shown.designedWidth / 3);
  EXPECT_EQ(Controller(0x4020, 2, 1), modeBefore);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x0155);
}

}  // namespace

namespace {

// The expert road with the current limiter (the mode page's variants hidden and unchecked): the speed regulator
// without inner loop calculates four parameters besides its stiffness, which its dimensioning dialog lists.
class DimensioningDialog : public TuningSheet {
 protected:
  // Goes to the expert page with the current limiter chosen and runs `drive` on it.
  void OnExpertPage(UiScript& script, const std::function<void(Driver& sheet, Driver& page)>& drive) {
    script.OnDialog([&, drive](Driver& d) {
      auto& sheet = static_cast<CPropertySheet&>(d.Window());
      Driver(*sheet.GetActivePage()).Click(IDC_TUNING_EXPERT);
      d.Click(ID_WIZNEXT);
      d.Click(ID_WIZNEXT);
      Driver page(*sheet.GetActivePage());
      drive(d, page);
      d.Click(IDCANCEL);
    });
  }
  static korvel::tuning::CRegulator* First(CRegulationTuningSheet& sheet) {
    for (const auto& step : sheet.GetManager()->GetSteps()) {
      if (step->GetColumn() == 1) return step.get();
    }
    return nullptr;
  }
};

// A sensorless EC motor with a startup loop (firmware 0x0150): the current limiter's list fills all three
// columns, speed, startup and current, on a page of its full designed width.
TEST_F(DimensioningDialog, TheExpertPageHasAColumnPerRegulator) {
  Open(startup_pages::Without(TuningController(), "4010/01=1:00\n") + "4010/01=1:01\n");
  if (HasFatalFailure()) return;
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  std::vector<std::u16string> titles;
  int pageWidth = 0, designedWidth = 0;
  UiScript script;
  OnExpertPage(script, [&](Driver&, Driver& page) {
    for (const int id : {115, 112, 116}) titles.push_back(page.Text(id));
    CRect client;
    page.Window().GetClientRect(&client);
    pageWidth = client.Width();
    designedWidth = sheet.GetExpertPage().GetDesignedSize().cx;
    GrabForReview(page.Window(), "expert_page_three_columns");
  });
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"Main Closed Loop", u"Startup Loop", u"Limiter Closed Loop"}));
  EXPECT_EQ(pageWidth, designedWidth / 3 * 3);
}

// Four calculated parameters: four rows, the dialog three row pitches lower; "Dimension Manually" sets state
// 4 and, cleared, the state it was opened in; OK writes the edited values to the controller.
TEST_F(DimensioningDialog, ListsTheParametersAndOkWritesThem) {
  Open(TuningController());
  if (HasFatalFailure()) return;
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  std::vector<bool> rowsShown;
  std::vector<int> states;
  double checkBoxBelowLastRow = 0, okBelowLastRow = 0, marginBelowOk = 0, pitch = 0;
  bool disabledAtFirst = false, enabledWhenManual = false;
  std::int64_t written = -1;
  UiScript script;
  OnExpertPage(script, [&](Driver&, Driver& page) {
    EXPECT_EQ(page.Text(115), u"Main Closed Loop");
    page.Click(164);
    written = Controller(0x4201, 1, 2);
  });
  script.OnDialog([&](Driver& dialog) {
    for (const auto& row : korvel::tuning::CDimensioningParameterDlg::kRows)
      rowsShown.push_back(dialog.Control(row.second)->IsWindowVisible() != FALSE);
    const auto top = [&](int id) {
      CRect rect;
      dialog.Control(id)->GetWindowRect(&rect);
      dialog.Window().ScreenToClient(&rect);
      return static_cast<double>(rect.top);
    };
    pitch = top(431) - top(430);
    // Measured from the seventh row, which stays where the template has it (the check box 17 and the
    // buttons 40 dialog units below it there).
    checkBoxBelowLastRow = top(IDC_TUNING_DIMENSION_MANUALLY) + 3 * pitch - top(432);
    okBelowLastRow = top(IDOK) + 3 * pitch - top(432);
    CRect client;
    dialog.Window().GetClientRect(&client);
    CRect ok;
    dialog.Control(IDOK)->GetWindowRect(&ok);
    dialog.Window().ScreenToClient(&ok);
    marginBelowOk = client.Height() - ok.bottom;
    GrabForReview(dialog.Window(), "dimensioning_dialog");
    disabledAtFirst = !dialog.Control(438)->IsWindowEnabled();
    dialog.Click(IDC_TUNING_DIMENSION_MANUALLY);
    states.push_back(First(sheet)->GetState());
    enabledWhenManual = dialog.Control(438)->IsWindowEnabled() != FALSE;
    dialog.Click(IDC_TUNING_DIMENSION_MANUALLY);
    states.push_back(First(sheet)->GetState());
    dialog.Click(IDC_TUNING_DIMENSION_MANUALLY);
    states.push_back(First(sheet)->GetState());
    dialog.Type(438, u"777");
    dialog.Click(IDOK);
  });
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(rowsShown, (std::vector<bool>{true, true, true, true, false, false, false}));
  EXPECT_NEAR(checkBoxBelowLastRow, 17 * pitch / 15, 2);
  EXPECT_NEAR(okBelowLastRow, 40 * pitch / 15, 2);
  // The dialog lost the three rows' height: its bottom is as far below the buttons as in the template.
  EXPECT_NEAR(marginBelowOk, 7 * pitch / 15, 2);
  EXPECT_TRUE(disabledAtFirst);
  EXPECT_TRUE(enabledWhenManual);
  EXPECT_EQ(states, (std::vector<int>{4, 0, 4}));
  // The first listed parameter is the speed controller's gain; the sheet's Cancel puts the value it read
  // when it opened back.
  EXPECT_EQ(written, 777);
  EXPECT_EQ(Controller(0x4201, 1, 2), 100);
}

// "Dimension Manually" over the state the dialog was opened in: ticked it is 4; cleared, the state from before
// (a manual dimensioning from before gives 0). A dialog opened in state 4 shows it ticked, the edits open.
TEST_F(DimensioningDialog, DimensionManuallyFollowsTheStateItWasOpenedIn) {
  struct Case {
    int opened;
    bool tickedAtOpen;
    std::vector<int> states;  // after each click of the check box
  };
  const Case cases[] = {{3, false, {4, 3}}, {4, true, {0, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opened);
    Open(TuningController());
    if (HasFatalFailure()) return;
    {
      CRegulationTuningSheet sheet(u"Regulation Tuning");
      bool ticked = !c.tickedAtOpen, editable = !c.tickedAtOpen;
      std::vector<int> states;
      UiScript script;
      OnExpertPage(script, [&](Driver&, Driver& page) {
        First(sheet)->SetState(c.opened);
        sheet.GetExpertPage().GetColumn(0).Exchange(1);
        page.Click(164);
      });
      script.OnDialog([&](Driver& dialog) {
        ticked = dialog.Control(IDC_TUNING_DIMENSION_MANUALLY)->SendMessage(BM_GETCHECK) == BST_CHECKED;
        editable = dialog.Control(438)->IsWindowEnabled() != FALSE;
        for (int click = 0; click < 2; ++click) {
          dialog.Click(IDC_TUNING_DIMENSION_MANUALLY);
          states.push_back(First(sheet)->GetState());
        }
        dialog.Click(IDCANCEL);
      });
      EXPECT_TRUE(Run(sheet));
      EXPECT_EQ(ticked, c.tickedAtOpen);
      EXPECT_EQ(editable, c.tickedAtOpen);
      EXPECT_EQ(states, c.states);
    }
    TearDown();
  }
}

// A write the controller refuses keeps the dialog open; Cancel then gives the values and the state back and
// writes nothing more.
TEST_F(DimensioningDialog, AFailedWriteKeepsTheDialogAndCancelRestores) {
  Open(TuningController());
  if (HasFatalFailure()) return;
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  bool openAfterFailure = false;
  UiScript script;
  int state = -1;
  std::int64_t value = -1;
  OnExpertPage(script, [&](Driver&, Driver& page) {
    page.Click(164);
    // The column's regulator and entry as the dialog left them.
    korvel::tuning::CRegulator* first = First(sheet);
    ASSERT_NE(first, nullptr);
    state = first->GetState();
    first->GetCalculation()->GetEntries().at(2)->GetValue(value);
  });
  script.OnDialog([&](Driver& dialog) {
    dialog.Click(IDC_TUNING_DIMENSION_MANUALLY);
    dialog.Type(438, u"555");
    Channel().FailCommandAfter(1, korvel::testing::CParentChannel::Answer::kFailedStatus);
    dialog.Click(IDOK);
    openAfterFailure = dialog.Window().IsWindowVisible() != FALSE;
    dialog.Click(IDCANCEL);
  });
  script.OnMessageBox(korvel::common::IDOK, u"Failed writing parameters!");
  EXPECT_TRUE(Run(sheet));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(value, 100);
  EXPECT_EQ(Controller(0x4201, 1, 2), 100);
}

// An analog input with the function "IxR compensation" (8): its name stands under the IxR slider, which the
// user cannot move, and the slider follows the controller's 0x3032/1 while the update loop runs.
TEST_F(DimensioningDialog, TheIxrSliderFollowsTheAnalogInputOfFunction8) {
  Open(TuningController() + "3040/00=1:08\n");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Device().SetRefreshRate(100));
  ASSERT_TRUE(Device().StartRefresh());
  CRegulationTuningSheet sheet(u"Regulation Tuning");
  int first = -1, later = -1;
  bool enabled = true;
  std::u16string name;
  UiScript script;
  OnExpertPage(script, [&](Driver&, Driver& page) {
    auto* slider = dynamic_cast<CSliderCtrl*>(page.Control(IDC_TUNING_IXR_SLIDER));
    ASSERT_NE(slider, nullptr);
    WaitFor([&] { return slider->GetPos() == 1000; });
    first = slider->GetPos();
    enabled = slider->IsWindowEnabled() != FALSE;
    name = page.Text(IDC_TUNING_INPUT_B);
    // Another client of the controller changes the value, behind the DTM's back.
    EXPECT_EQ(korvel::testing::PipeReader({"write", "0x3032/1=1500:4"}), std::vector<std::string>{"0x3032 0x01 ok"});
    WaitFor([&] { return slider->GetPos() == 1500; }, 10000);
    later = slider->GetPos();
    GrabForReview(page.Window(), "expert_page_ixr_input");
  });
  EXPECT_TRUE(Run(sheet));
  Device().StopRefresh();
  EXPECT_EQ(first, 1000);
  EXPECT_EQ(later, 1500);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(name, u"P4");
}

}  // namespace
