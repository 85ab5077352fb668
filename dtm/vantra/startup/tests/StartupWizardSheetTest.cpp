// The sheet's protocol with scripted pages: which page follows which, the Back history, the step numbers of
// both runs, the outcome cell, and what a close without Finish does with the controller's masks.
#include <gtest/gtest.h>

#include "WizardTestRig.h"
#include "common/MessageDialog.h"

namespace startup_tests {
namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;
using startup_pages::Without;

TEST_F(WizardTest, NextAsksTheFollowingPageAndBackReturnsToTheLastPageLeftWithNext) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3, 4, 5});
  // A single motor type: page 3 does not apply and hands the navigation on.
  Page(3)->script.applies = false;
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    EXPECT_EQ(ActiveNumber(), 2);
    EXPECT_EQ(sheet.GetStepNumber(), 1);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(wizard, ID_WIZNEXT) && !Enabled(wizard, ID_WIZBACK); }))
        << "the first step has no Back";
    Grab(wizard.Window(), "sheet_first_step");
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(ActiveNumber(), 4) << "page 3 skipped";
    EXPECT_EQ(sheet.HistorySize(), 1U);
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(ActiveNumber(), 5);
    EXPECT_EQ(sheet.GetStepNumber(), 4) << "the skipped page counts";
    Press(wizard, ID_WIZBACK);
    EXPECT_EQ(ActiveNumber(), 4);
    Press(wizard, ID_WIZBACK);
    EXPECT_EQ(ActiveNumber(), 2) << "Back passes the skipped page";
    EXPECT_EQ(sheet.HistorySize(), 0U);
    Press(wizard, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  const std::vector<std::string> expected = {"P2:Applies(2)", "P2:SetActive",  "P2:Next",      "P2:Validate",
                                             "P3:Applies(3)", "P4:Applies(4)", "P4:SetActive", "P4:Next",
                                             "P4:Validate",   "P5:Applies(5)", "P5:SetActive", "P5:Back",
                                             "P4:SetActive",  "P4:Back",       "P2:SetActive"};
  EXPECT_EQ(log_, expected);
}

TEST_F(WizardTest, AnInvalidPageStaysAndAPageThatDoesNotPassOnStaysTheLastOne) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3, 4});
  Page(2)->script.valid = false;
  Page(3)->script.applies = false;
  Page(3)->script.passOnWhenSkipped = false;
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(ActiveNumber(), 2) << "invalid input";
    Page(2)->script.valid = true;
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(ActiveNumber(), 2) << "nothing applies after it";
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
}

// The frame's first-start wizard hands over: no safety page, steps counted from the caller's offset, the
// caller's rectangle taken and written back, the masks restored on a close without Finish.
TEST_F(WizardTest, ARemoteRunSkipsTheSafetyPageCountsFromTheOffsetAndRestoresTheMasksOnCancel) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({1, 2, 3});
  LONG result = 5;
  LONG rectangle[4] = {};
  korvel::dtm_vantra::StartupRemoteRun run;
  run.stepOffset = 4;
  run.secondStep = 9;
  run.result = &result;
  run.rectangle = RECT{40, 30, 640, 470};
  run.rectangleBack = rectangle;
  sheet.SetRemoteControlData(run);
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  EXPECT_EQ(sheet.AddedPages().size(), 2U) << "the safety page is not added";
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    EXPECT_EQ(ActiveNumber(), 2);
    EXPECT_EQ(sheet.GetStepNumber(), 4);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(wizard, ID_WIZBACK); }))
        << "step 4 has Back (to the caller)";
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(sheet.GetStepNumber(), 5);
    WINDOWPLACEMENT placement{};
    EXPECT_TRUE(korvel::uitest::WaitFor([&] {
      return sheet.GetWindowPlacement(&placement) && placement.rcNormalPosition.left == 40;
    })) << "the caller's rectangle taken";
    sheet.DisableInputsOutputs();
    EXPECT_EQ(Controller(0x4122, 2, 2), 0);
    Grab(wizard.Window(), "sheet_remote_run");
    Press(wizard, IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(result, 1) << "cancelled";
  // The sheet keeps its own size at the caller's place.
  EXPECT_EQ(rectangle[0], 40);
  EXPECT_EQ(rectangle[1], 30);
  EXPECT_GT(rectangle[2], 40);
  EXPECT_GT(rectangle[3], 30);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
}

TEST_F(WizardTest, AnOutcomeOfZeroIsNeverReplaced) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2});
  LONG result = 1;
  korvel::dtm_vantra::StartupRemoteRun run;
  run.result = &result;
  sheet.SetRemoteControlData(run);
  sheet.SetResultCode(2);
  EXPECT_EQ(result, 2);
  sheet.SetResultCode(0);
  sheet.SetResultCode(1);
  EXPECT_EQ(result, 0);
  // Without a cell nothing is written anywhere.
  CStartupWizardSheet& local = MakeSheet({2});
  local.SetResultCode(2);
  CRect title;
  EXPECT_FALSE(local.GetTitleRect(u"Title", nullptr));
  EXPECT_TRUE(local.GetTitleRect(u"Title", &title));
  EXPECT_EQ(title.left, 85);
  EXPECT_EQ(title.top, 10);
}

// DI1 enables the controller and is active: with the masks zeroed, neither Cancel nor the close box ends the
// wizard while the user gives up on the warning. Once the input is off, Cancel closes and the controller
// gets its masks back, in a run of its own as in a remote one.
TEST_F(WizardTest, CancelAndTheCloseBoxWaitForSafeInputsAndRestoreTheMasks) {
  OpenDevice(Without(kController, "3012/00=1:00\n") + "3012/00=1:01\n3103/00=1:01\n");
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3});
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, IDCANCEL);
    EXPECT_EQ(script.Boxes().size(), 0U) << "the masks are not zeroed yet: no check";
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);

  CStartupWizardSheet& second = MakeSheet({2, 3});
  ASSERT_TRUE(second.AttachDeviceType(&Device()));
  UiScript unsafe;
  unsafe
      .OnDialog([&](Driver& wizard) {
        Press(wizard, ID_WIZNEXT);
        second.DisableInputsOutputs();
        Press(wizard, IDCANCEL);
        wizard.Window().SendMessage(WM_CLOSE);
        EXPECT_TRUE(second.GetSafeHwnd() != nullptr) << "still open";
        BYTE off = 0;
        DWORD error = 0;
        ASSERT_TRUE(Device().WriteObjectChecked(0x3012, 0, &off, 1, &error, 0));
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDCANCEL, u"Actual digital inputs states will cause the controller to enable.")
      .OnMessageBox(IDCANCEL, u"- DI1 function");
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  EXPECT_EQ(unsafe.Pending(), 0U);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
  EXPECT_EQ(Controller(0x4131, 0, 1), 0x3E);
}

TEST_F(WizardTest, WithoutCommunicationTheWizardEndsBeforeAnyPage) {
  OpenDevice(kController, false);
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2});
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script.OnMessageBox(IDOK, u"Controller is not connected.");
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(WizardTest, AttachingNeedsTheDeviceModel) {
  Start(kController);
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2});
  EXPECT_FALSE(sheet.AttachDeviceType(nullptr));
  EXPECT_FALSE(sheet.AttachDeviceType(&Device())) << "nothing adjusted yet";
}

}  // namespace
}  // namespace startup_tests
