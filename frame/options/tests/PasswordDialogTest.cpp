// The user-level password dialog, headless and answered by script: the level's label shown, a wrong
// password reported and the edit emptied for the next attempt, the right one accepted; Cancel; and OK
// without a level list doing nothing.
#include <gtest/gtest.h>

#include <QWidget>

#include "Review.h"
#include "frame/options/PasswordUserLevelDlg.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/frame_fakes/FrameFakes.h"

namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

const CUserLevels kLevels = korvel::testing::MakeUserLevels(
    {{u"USR_Standard", u"Standard", u"operator", "", false}, {u"USR_Expert", u"Expert", u"engineer", "expert!", true}});

TEST(PasswordDialog, WrongThenRightPassword) {
  CPasswordUserLevelDlg dialog;
  EXPECT_TRUE(dialog.SetUp(&kLevels, u"USR_Expert", u"Expert"));
  UiScript script;
  script
      .OnDialog([](Driver& driver) {
        EXPECT_EQ(driver.Window().GetWindowText(), u"User Level Selection");
        EXPECT_EQ(driver.Text(IDC_USER_LEVEL), u"Expert");
        EXPECT_FALSE(driver.Window().GetWidget()->windowIcon().isNull());  // icon 398
        EXPECT_EQ(korvel::uitest::FocusedId(), IDC_PASSWORD);  // the level's edit is read-only and no tab stop
        GrabForReview(driver.Window(), "user_level_password");
        driver.Type(IDC_PASSWORD, u"wrong");
        driver.Click(IDOK);
        // The message was answered; the dialog is still open, the edit empty and focused for the next try.
        EXPECT_FALSE(static_cast<CDialog&>(driver.Window()).IsEnding());
        EXPECT_EQ(driver.Text(IDC_PASSWORD), u"");
        EXPECT_TRUE(korvel::uitest::WaitFor([] { return korvel::uitest::FocusedId() == IDC_PASSWORD; }));
        driver.Type(IDC_PASSWORD, u"expert!");
        driver.Click(IDOK);
      })
      .OnDialog([](Driver& box) {
        GrabForReview(box.Window(), "user_level_wrong_password");
        box.Click(IDOK);
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_EQ(script.Boxes()[0].text, u"The password is incorrect.");
  EXPECT_EQ(script.Boxes()[0].caption, u"Error");
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(PasswordDialog, CancelAndClosingRefuse) {
  CPasswordUserLevelDlg dialog;
  dialog.SetUp(&kLevels, u"USR_Expert", u"Expert");
  UiScript script;
  script.OnDialog([](Driver& driver) {
    driver.Type(IDC_PASSWORD, u"expert!");
    driver.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Boxes().empty());
}

TEST(PasswordDialog, WithoutLevelsOkDoesNothing) {
  CPasswordUserLevelDlg dialog;
  UiScript script;
  script.OnDialog([](Driver& driver) {
    driver.Type(IDC_PASSWORD, u"anything");
    driver.Click(IDOK);
    EXPECT_FALSE(static_cast<CDialog&>(driver.Window()).IsEnding());
    driver.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(script.Boxes().empty());
}

}  // namespace
