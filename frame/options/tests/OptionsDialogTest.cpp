// The options dialog and its pages, headless and answered by script, over a real options provider that
// follows imported user levels ("operator", "developer", a protected "engineer" level): the page list by
// role, also while the dialog is open; OK applying the listed pages in order and leaving the stored
// "Online" values alone while that page is not listed; Cancel; the refresh rate's limits and the slider;
// the hidden Program Start boxes; the language notice in the chosen language; a protected level; and the
// restoring of the defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QLabel>
#include <QWidget>

#include "Review.h"
#include "ShowPage.h"
#include "common/XmlReader.h"
#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsPages.h"
#include "frame/options/OptionsProvider.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/frame_fakes/FrameFakes.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::FakeFramework;
using korvel::testing::FakeNetworkDtmItem;
using korvel::testing::MakeUserLevelsImage;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using Page = CPlandekOptionsDlg::Page;
using Names = std::vector<std::u16string>;

// Writes its key into a log shared by several recorders, so that the log shows the order in which
// their options changed. The log is held by reference and must outlive the recorder; the recorder
// must be unregistered before it is destroyed, since the provider is given a plain pointer to it.
class Recorder : public CObserver {
 public:
  Recorder(std::vector<std::u16string>& log, std::u16string key) : log_(log), key_(std::move(key)) {}
  void OnOptionChanged() override { log_.push_back(key_); }

 private:
  std::vector<std::u16string>& log_;
  std::u16string key_;
};

class OptionsDialogTest : public ::testing::Test {
 protected:
  // Builds a world of its own for each test: a temporary program folder with language modules, a
  // temporary HOME, and a provider with loaded options and three imported user levels. A failed
  // ASSERT here ends the set-up, and the test body is then not run.
  void SetUp() override {
    korvel::uitest::EnsureApplication();  // the dialog makes its fonts and icon when it is constructed
    ASSERT_FALSE(temp_.Path().empty());
    const std::string root = temp_.Path() + "/Program Files/Korvel";
    program_ = korvel::testing::MakeLanguageTree(root, "VantraPlandek",
                                                 {{"_de", "de"}, {"_ja", "ja"}, {"_zh-CN", "zh-CN"}, {"_xx", "xx"}});
    home_ = temp_.Path() + "/home/ada";
    std::filesystem::create_directories(home_);
    // The value is copied before setenv, because the pointer from getenv may no longer be valid
    // once the variable is changed.
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    setenv("HOME", home_.c_str(), 1);
    provider_.SetProgramFile(Utf8ToUtf16(program_));
    // The provider writes its present options into an empty container and loads them back from it,
    // so every test starts from a complete, loaded set without a file prepared by hand.
    CXmlReader container;
    container.AddElement(u"Container");
    ASSERT_TRUE(provider_.GetOptionsManager().WriteOptions(container));
    ASSERT_TRUE(provider_.LoadOptions(container));
    // Each level has the key that is stored, the name the combo box shows and the role it gives:
    // storing USR_Standard shows "Standard" and makes the user an "operator". The third level also
    // has a password, which the dialog asks for.
    item_.image = MakeUserLevelsImage({{u"USR_Standard", u"Standard", u"operator"},
                                       {u"USR_Internal", u"Internal", u"developer"},
                                       {u"USR_Expert", u"Expert", u"engineer", "expert!", true}});
    ASSERT_TRUE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_));
    framework_.provider = &provider_;
  }
  // HOME belongs to the whole process. Left as it is, it would point later tests to this test's
  // temporary folder.
  void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

  // The ASSERT returns from this helper only. When it fails, the failure is recorded but the
  // calling test goes on with the old level.
  void SetLevel(const char16_t* level) { ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", level)); }
  // Asks the provider as the program would, so the answer depends on the current level: a switch
  // forced for the operator reads true here even when false is stored.
  bool Flag(const char16_t* group, const char16_t* name) {
    bool value = false;
    EXPECT_TRUE(provider_.GetBooleanOption(group, name, value));
    return value;
  }
  std::int64_t Rate() {
    std::int64_t value = 0;
    EXPECT_TRUE(provider_.GetRangeValue(u"Online", u"RefreshRate", value));
    return value;
  }
  // Takes the titles row by row, so comparing the result checks the order of the pages as well as
  // their presence.
  static Names Titles(CPlandekOptionsDlg& dialog) {
    Names titles;
    for (int index = 0; index < dialog.GetPageList().GetItemCount(); ++index) {
      titles.push_back(dialog.GetPageList().GetItem(index)->text);
    }
    return titles;
  }
  // Runs the dialog with `action` inside it; gives DoModal's answer.
  INT_PTR Run(const std::function<void(CPlandekOptionsDlg&, Driver&)>& action) {
    // Every run makes a new dialog, which reads the provider again; values seen in a second run
    // have therefore gone through the options and are not left over in a control. `action` has to
    // close the dialog with IDOK or IDCANCEL, and that button is the answer returned.
    CPlandekOptionsDlg dialog;
    EXPECT_TRUE(dialog.SetFramework(&framework_));
    // The script must be in place before DoModal, which does not return until the dialog has been
    // closed.
    UiScript script;
    script.OnDialog([&](Driver& driver) { action(dialog, driver); });
    const INT_PTR answer = dialog.DoModal();
    // Shows that `action` really ran. Without this check, a dialog that never opened would skip
    // all the expectations inside it unnoticed.
    EXPECT_EQ(script.Pending(), 0u);
    return answer;
  }

  korvel::testing::TempFolder temp_;
  std::string program_;
  std::string home_;
  std::string savedHome_;
  // Must stay declared before provider_, which is given its address. Members are destroyed in
  // reverse order, so the provider goes first and never sees a destroyed pool.
  korvel::testing::FakeApplicationAdjustment pool_;
  COptionsProvider provider_{&pool_};
  FakeNetworkDtmItem item_;
  FakeFramework framework_;
};

// Differs from the developer's list only by the missing "Online". Since that page stands second,
// every page after it moves by one row: "Controller" is row 2 here and row 3 for a developer,
// "Advanced" 5 and 6.
const Names kOperatorPages{
    u"Program Start", u"Firmware Registration", u"Controller", u"Virtual Controller", u"Language", u"Advanced"};
const Names kDeveloperPages{
    u"Program Start", u"Online",  u"Firmware Registration", u"Controller", u"Virtual Controller",
    u"Language",      u"Advanced"};

TEST_F(OptionsDialogTest, ThePageListFollowsTheRoleAlsoWhileOpen) {
  SetLevel(u"USR_Standard");
  EXPECT_EQ(Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
              EXPECT_EQ(driver.Window().GetWindowText(), u"Vantra Plandek Options");
              EXPECT_FALSE(driver.Control(IDC_OPTIONS_HELP)->IsWindowVisible());
              EXPECT_EQ(Titles(dialog), kOperatorPages);
              EXPECT_EQ(dialog.GetUserRole(), u"operator");
              // Selecting "Controller" shows its page alone; selecting it again changes nothing.
              driver.Select(IDC_PAGE_LIST, 2);
              EXPECT_EQ(dialog.GetCurrentPage(), 2);
              EXPECT_TRUE(dialog.GetPage(Page::kController)->IsWindowVisible());
              EXPECT_FALSE(dialog.GetPage(Page::kProgramStart)->IsWindowVisible());
              driver.Select(IDC_PAGE_LIST, 2);
              EXPECT_TRUE(dialog.GetPage(Page::kController)->IsWindowVisible());
              GrabForReview(driver.Window(), "options-operator-controller");

              // The developer level on the page Advanced lists "Online" at 1 and keeps "Advanced" marked.
              Driver advanced = ShowPage(dialog, driver, Page::kAdvanced);
              // The current page is a row of the list, not a value of Page. That is why it goes
              // from 5 to 6 below, when "Online" is inserted above, although the same page stays
              // open.
              EXPECT_EQ(dialog.GetCurrentPage(), 5);
              advanced.Select(IDC_LEVEL_COMBO, u"Internal");
              EXPECT_EQ(Titles(dialog), kDeveloperPages);
              EXPECT_EQ(dialog.GetCurrentPage(), 6);
              EXPECT_EQ(dialog.GetPageList().GetCurSel(), 6);
              // The list is rebuilt in answer to a control on the page being shown. The page must
              // come through that with its own selection and still be visible.
              EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Internal");
              EXPECT_TRUE(dialog.GetPage(Page::kAdvanced)->IsWindowVisible());
              // And back.
              advanced.Select(IDC_LEVEL_COMBO, u"Standard");
              EXPECT_EQ(Titles(dialog), kOperatorPages);
              EXPECT_EQ(dialog.GetCurrentPage(), 5);
              EXPECT_EQ(dialog.GetPageList().GetCurSel(), 5);
              driver.Click(IDCANCEL);
            }),
            IDCANCEL);
  // The level chosen on the page took effect at once; Cancel does not undo it.
  std::u16string level;
  EXPECT_TRUE(provider_.GetStringOption(u"Advanced", u"SetUserLevel", level));
  EXPECT_EQ(level, u"USR_Standard");

  // Opening the dialog with the level already set must give the same list as changing the level
  // while it is open.
  SetLevel(u"USR_Internal");
  Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
    EXPECT_EQ(Titles(dialog), kDeveloperPages);
    driver.Click(IDCANCEL);
  });
}

TEST_F(OptionsDialogTest, WithoutAFrameworkEveryPageIsListedAndNothingIsRead) {
  // Run() is no use here, as it always hands the dialog a framework. Without one there is no role
  // to go by, and the full list of seven pages is expected.
  CPlandekOptionsDlg dialog;
  EXPECT_FALSE(dialog.SetFramework(nullptr));
  UiScript script;
  script.OnDialog([&](Driver& driver) {
    EXPECT_EQ(Titles(dialog), kDeveloperPages);
    // The pages keep their templates' state.
    EXPECT_EQ(ShowPage(dialog, driver, Page::kLanguage).Text(IDC_LANGUAGE_COMBO), u"");
    // OK must still close the dialog when there is no provider to write to.
    driver.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(OptionsDialogTest, ALevelWithoutARoleCannotBeChangedOnThePage) {
  // A second import replaces the levels of the set-up, and the first of the new ones comes with an
  // empty role.
  item_.image = MakeUserLevelsImage({{u"USR_Guest", u"Guest", u""}, {u"USR_Standard", u"Standard", u"operator"}});
  ASSERT_TRUE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_));
  SetLevel(u"USR_Guest");
  // Nor a role stored from an earlier level.
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserRole", u""));
  // Starts as the opposite of the expected answer, so that false can only have come from the
  // provider.
  bool valid = true;
  ASSERT_TRUE(provider_.GetBooleanOption(u"Advanced", u"SetUserLevelValid", valid));
  ASSERT_FALSE(valid);
  Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
    CPageBase& advanced = *dialog.GetPage(Page::kAdvanced);
    ShowPage(dialog, driver, Page::kAdvanced);
    // The combo box is locked but not blank: the user still sees which level is in force.
    EXPECT_FALSE(advanced.GetDlgItem(IDC_LEVEL_COMBO)->IsWindowEnabled());
    EXPECT_EQ(Driver(advanced).Text(IDC_LEVEL_COMBO), u"Guest");
    driver.Click(IDCANCEL);
  });
}

TEST_F(OptionsDialogTest, EveryListedPageShowsItsOwnTitleForBothRoles) {
  struct Case {
    const char16_t* level;
    const char* role;
    const Names& pages;
  };
  for (const Case& c :
       {Case{u"USR_Standard", "operator", kOperatorPages}, Case{u"USR_Internal", "developer", kDeveloperPages}}) {
    SetLevel(c.level);
    Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
      // Fatal on purpose, because the loop below uses the rows of the list as indexes into
      // c.pages.
      ASSERT_EQ(Titles(dialog), c.pages);
      for (int index = 0; index < dialog.GetPageList().GetItemCount(); ++index) {
        driver.Select(IDC_PAGE_LIST, index);
        // A row carries the window handle of its page as its value. Comparing it with the visible
        // window proves that the row opens its own page, and not merely one with a fitting title.
        const HWND shown = reinterpret_cast<HWND>(dialog.GetPageList().GetItem(index)->value);
        int visible = 0;
        // Goes through all the pages, not just the listed ones, so an "Online" page left visible
        // for the operator would be counted too and make the sum 2.
        for (int page = 0; page < CPlandekOptionsDlg::kPageCount; ++page) {
          CPageBase* window = dialog.GetPage(static_cast<Page>(page));
          if (window->IsWindowVisible()) {
            ++visible;
            EXPECT_EQ(window->GetSafeHwnd(), shown);
            EXPECT_EQ(window->GetPageTitle(), c.pages[static_cast<std::size_t>(index)]);
          }
        }
        EXPECT_EQ(visible, 1);
        std::string name = Utf16ToUtf8(c.pages[static_cast<std::size_t>(index)]);
        std::replace(name.begin(), name.end(), ' ', '-');
        GrabForReview(driver.Window(), std::string("options-") + c.role + "-" + std::to_string(index) + "-" + name);
      }
      driver.Click(IDCANCEL);
    });
  }
}

TEST_F(OptionsDialogTest, OkWritesTheListedPagesInOrderAndLeavesOnlineAloneWhileItIsNotListed) {
  // A developer stored online switches and a refresh rate above what the page accepts.
  SetLevel(u"USR_Internal");
  ASSERT_TRUE(provider_.SetBooleanOption(u"Online", u"ConnectControllerAtStart", false));
  ASSERT_TRUE(provider_.SetBooleanOption(u"Online", u"StartRefreshOnConnect", false));
  // 2500 is a probe: the page limits what it writes to 2000. If OK wrote "Online" although it is
  // not listed, the rate would come back as 2000, and the two switches could come back as the true
  // forced for the operator.
  ASSERT_TRUE(provider_.SetRangeValue(u"Online", u"RefreshRate", 2500));
  SetLevel(u"USR_Standard");
  EXPECT_TRUE(Flag(u"Online", u"ConnectControllerAtStart"));  // forced for the operator

  EXPECT_EQ(Run([&](CPlandekOptionsDlg&, Driver& driver) { driver.Click(IDOK); }), IDOK);
  // The operator sees forced values, so the stored ones can be checked only after going back to
  // the developer level.
  SetLevel(u"USR_Internal");
  EXPECT_FALSE(Flag(u"Online", u"ConnectControllerAtStart"));
  EXPECT_FALSE(Flag(u"Online", u"StartRefreshOnConnect"));
  EXPECT_EQ(Rate(), 2500);

  // With every page listed and one value changed on each, OK writes them in list order.
  std::vector<std::u16string> log;
  struct Key {
    const char16_t* group;
    const char16_t* name;
  };
  // One option per page, in list order. The last key's group is not named after its page: the
  // black background switch is on "Advanced" but is stored under "DataRecorder".
  const std::vector<Key> keys{{u"ProgramStart", u"ShowStartupWizard"},
                              {u"Online", u"ConnectControllerAtStart"},
                              {u"FirmwareRegistration", u"AutoScanPath"},
                              {u"Controller", u"ScanControllers"},
                              {u"VirtualController", u"ScanVirtualControllers"},
                              {u"Language", u"ActiveLanguage"},
                              {u"DataRecorder", u"BlackBackground"}};
  // Held by pointer so that a recorder keeps its address when the vector grows; the provider has
  // been given that address.
  std::vector<std::unique_ptr<Recorder>> recorders;
  for (const Key& key : keys) {
    recorders.push_back(std::make_unique<Recorder>(log, key.group));
    ASSERT_TRUE(provider_.RegisterObserver(key.group, key.name, recorders.back().get()));
  }
  // An option notifies an observer once on registration, so the log already has entries that are
  // not changes.
  log.clear();
  EXPECT_EQ(Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
              // Shown page: the last one; the order does not depend on it.
              driver.Select(IDC_PAGE_LIST, 6);
              // The pages are visited from the last to the first, the reverse of the expected log.
              // An order taken from visiting or editing would therefore fail the check below.
              ShowPage(dialog, driver, Page::kAdvanced).Click(IDC_BLACK_BACKGROUND);
              ShowPage(dialog, driver, Page::kLanguage).Select(IDC_LANGUAGE_COMBO, u"Deutsch");
              ShowPage(dialog, driver, Page::kVirtualController).Click(IDC_SCAN_VIRTUAL);
              ShowPage(dialog, driver, Page::kController).Click(IDC_SCAN_CONTROLLERS);
              ShowPage(dialog, driver, Page::kFirmwareRegistration).Type(IDC_ROOT_FOLDER, u"/opt/firmware");
              ShowPage(dialog, driver, Page::kOnline).Click(IDC_CONNECT_AT_START);
              ShowPage(dialog, driver, Page::kProgramStart).Click(IDC_SHOW_STARTUP_WIZARD);
              EXPECT_TRUE(log.empty());  // nothing is written before OK
              driver.Click(IDOK);
            }),
            IDOK);
  // Seven entries for seven options also means that OK changes each of them just once, with no
  // intermediate value reaching an observer.
  EXPECT_EQ(log, (Names{u"ProgramStart", u"Online", u"FirmwareRegistration", u"Controller", u"VirtualController",
                        u"Language", u"DataRecorder"}));
  EXPECT_TRUE(Flag(u"Online", u"ConnectControllerAtStart"));
  // provider_ belongs to the fixture and outlives these local recorders, so they have to be taken
  // out before the vector destroys them.
  for (std::size_t index = 0; index < keys.size(); ++index) {
    provider_.UnregisterObserver(keys[index].group, keys[index].name, recorders[index].get());
  }
}

TEST_F(OptionsDialogTest, CancelWritesNothingThePagesHold) {
  SetLevel(u"USR_Internal");
  // Read beforehand instead of assumed, so the test holds whatever the default is.
  const bool wizard = Flag(u"ProgramStart", u"ShowStartupWizard");
  Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
    ShowPage(dialog, driver, Page::kProgramStart).Click(IDC_SHOW_STARTUP_WIZARD);
    // 700 lies within the limits of 100 and 2000. Had it been written, it would be stored
    // unaltered, and the check for 700 below would catch it.
    ShowPage(dialog, driver, Page::kOnline).Type(IDC_REFRESH_EDIT, u"700");
    driver.Click(IDCANCEL);
  });
  EXPECT_EQ(Flag(u"ProgramStart", u"ShowStartupWizard"), wizard);
  EXPECT_NE(Rate(), 700);
}

TEST_F(OptionsDialogTest, TheRefreshRateIsLimitedAndTheSliderFollowsTheEdit) {
  SetLevel(u"USR_Internal");
  struct Case {
    const char16_t* typed;
    int slider;
    std::int64_t written;
  };
  // Too high, too low and within the limits: 5000 becomes 2000, 20 becomes 100 and 1500 stays. The
  // slider takes the limited value while the user types, the option gets it with OK.
  for (const Case& c : {Case{u"5000", 2000, 2000}, Case{u"20", 100, 100}, Case{u"1500", 1500, 1500}}) {
    SCOPED_TRACE(Utf16ToUtf8(c.typed));
    Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
      CPageBase& page = *dialog.GetPage(Page::kOnline);
      Driver online = ShowPage(dialog, driver, Page::kOnline);
      EXPECT_EQ(online.Text(IDC_REFRESH_MIN), u"100");
      EXPECT_EQ(online.Text(IDC_REFRESH_MAX), u"2000");
      online.Type(IDC_REFRESH_EDIT, c.typed);
      EXPECT_EQ(static_cast<CSliderCtrl*>(page.GetDlgItem(IDC_REFRESH_SLIDER))->GetPos(), c.slider);
      driver.Click(IDOK);
    });
    EXPECT_EQ(Rate(), c.written);
  }
  // The edit takes the slider's place when the user lets it go.
  Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
    CPageBase& page = *dialog.GetPage(Page::kOnline);
    ShowPage(dialog, driver, Page::kOnline);
    korvel::ui::UserMoveSlider(page.GetDlgItem(IDC_REFRESH_SLIDER), 800);
    // Only the first three characters are compared, which leaves open what follows the number. The
    // exact value is checked through Rate() after OK.
    EXPECT_EQ(Driver(page).Text(IDC_REFRESH_EDIT).substr(0, 3), u"800");
    GrabForReview(driver.Window(), "options-developer-online");
    driver.Click(IDOK);
  });
  EXPECT_EQ(Rate(), 800);
}

TEST_F(OptionsDialogTest, TheHiddenProgramStartBoxesAreReadAndWritten) {
  // The two options start out opposite to each other, and each box is clicked once. The expected
  // end is therefore both values reversed, which neither skipped reading nor skipped writing could
  // give.
  ASSERT_TRUE(provider_.SetBooleanOption(u"ProgramStart", u"ShowStartPage", false));
  ASSERT_TRUE(provider_.SetBooleanOption(u"ProgramStart", u"CheckNews", true));
  Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
    CPageBase& page = *dialog.GetPage(Page::kProgramStart);
    Driver start = ShowPage(dialog, driver, Page::kProgramStart);
    EXPECT_FALSE(start.Control(IDC_SHOW_START_PAGE)->IsWindowVisible());
    EXPECT_FALSE(start.Control(IDC_CHECK_NEWS)->IsWindowVisible());
    // The box shows the stored value although it is hidden and disabled.
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_CHECK_NEWS), 1u);
    EXPECT_FALSE(start.Control(IDC_CHECK_NEWS)->IsWindowEnabled());  // 1099 is not checked
    // This click has to come first, since checking the start page box is what enables the news box
    // clicked next.
    static_cast<CButton*>(start.Control(IDC_SHOW_START_PAGE))->Click();
    EXPECT_TRUE(start.Control(IDC_CHECK_NEWS)->IsWindowEnabled());
    static_cast<CButton*>(start.Control(IDC_CHECK_NEWS))->Click();
    GrabForReview(driver.Window(), "options-program-start");
    driver.Click(IDOK);
  });
  EXPECT_TRUE(Flag(u"ProgramStart", u"ShowStartPage"));
  EXPECT_FALSE(Flag(u"ProgramStart", u"CheckNews"));
}

TEST_F(OptionsDialogTest, TheRestartNoticeSpeaksTheChosenLanguage) {
  ASSERT_TRUE(provider_.SetStringOption(u"Language", u"ActiveLanguage", u"en"));
  // The page stands on row 4 for the operator and on row 5 for the developer, and has to behave
  // the same in both lists.
  for (const char* role : {"operator", "developer"}) {
    SetLevel(std::string(role) == "operator" ? u"USR_Standard" : u"USR_Internal");
    Run([&](CPlandekOptionsDlg& dialog, Driver& driver) {
      auto& page = static_cast<CPageOptionsLanguage&>(*dialog.GetPage(Page::kLanguage));
      Driver language = ShowPage(dialog, driver, Page::kLanguage);
      CWnd* notice = language.Control(IDC_LANGUAGE_NOTICE);
      EXPECT_FALSE(notice->IsWindowVisible());
      EXPECT_EQ(language.Text(IDC_LANGUAGE_COMBO), u"English");
      auto* combo = static_cast<CComboBox*>(language.Control(IDC_LANGUAGE_COMBO));
      Names shown;
      for (int row = 0; row < combo->GetCount(); ++row) shown.push_back(combo->GetLBText(row));
      // Both lists are sorted because the order of the languages in the combo box is not part of
      // what is tested.
      std::sort(shown.begin(), shown.end());
      // "xx" has no language name, so its code is shown instead. Its restart notice below falls
      // back to the English text.
      Names expected{u"English", u"Deutsch", u"日本語", u"中文", u"xx"};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(shown, expected);
      struct Case {
        const char16_t* name;
        const char16_t* notice;
        const char* picture;
      };
      for (const Case& c :
           {Case{u"Deutsch", u"Die Änderungen werden erst nach Neustart des Vantra Plandek übernommen.", nullptr},
            Case{u"xx", u"Changes will only come into effect after restart of the Vantra Plandek.", nullptr},
            Case{u"中文", u"更改才会生效 Vantra Plandek的重新启动后。", "options-language-chinese"},
            Case{u"日本語", u"変更は有効に Vantra Plandek の再起動後来る。", "options-language-japanese"}}) {
        language.Select(IDC_LANGUAGE_COMBO, c.name);
        EXPECT_TRUE(notice->IsWindowVisible());
        EXPECT_EQ(notice->GetWindowText(), c.notice);
        if (c.picture != nullptr) GrabForReview(driver.Window(), std::string(c.picture) + "-" + role);
      }
      // The notice depends on the stored language, not on the previous selection: going back from
      // Japanese to the active English hides it again.
      language.Select(IDC_LANGUAGE_COMBO, u"English");
      EXPECT_FALSE(notice->IsWindowVisible());
      language.Select(IDC_LANGUAGE_COMBO, u"日本語");
      EXPECT_EQ(page.GetSelectedCode(), u"ja");
      driver.Click(IDOK);
    });
    std::u16string active;
    EXPECT_TRUE(provider_.GetStringOption(u"Language", u"ActiveLanguage", active));
    EXPECT_EQ(active, u"ja");
    // Puts English back for the second role, whose run again expects a hidden notice and "English"
    // selected at the start.
    ASSERT_TRUE(provider_.SetStringOption(u"Language", u"ActiveLanguage", u"en"));
  }
}

TEST_F(OptionsDialogTest, AProtectedLevelAsksForItsPassword) {
  SetLevel(u"USR_Standard");
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  // The steps stand in the order in which their windows open: the options dialog, the first
  // password dialog, the message box raised from within it, and the second password dialog. The
  // first step is still running while the others are answered, because selecting the protected
  // level opens them.
  script
      .OnDialog([&](Driver& driver) {
        Driver advanced = ShowPage(dialog, driver, Page::kAdvanced);
        // Wrong, then right: the level is taken.
        advanced.Select(IDC_LEVEL_COMBO, u"Expert");
        EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Expert");
        EXPECT_EQ(dialog.GetUserRole(), u"engineer");
        // The role "engineer" is neither of the two usual ones. It gets the list without "Online",
        // so that page is not opened up by just any role above the operator.
        EXPECT_EQ(Titles(dialog), kOperatorPages);
        // Cancelled from another level: the first level.
        advanced.Select(IDC_LEVEL_COMBO, u"Internal");
        // The selection passes through "Internal" so that the previous level and the first level
        // differ. Cancelling the password then gives "Standard", which shows that the dialog falls
        // back to the first level and not to the previous one.
        advanced.Select(IDC_LEVEL_COMBO, u"Expert");
        EXPECT_EQ(advanced.Text(IDC_LEVEL_COMBO), u"Standard");
        EXPECT_EQ(Titles(dialog), kOperatorPages);
        driver.Click(IDCANCEL);
      })
      .OnDialog([](Driver& password) {
        // A wrong password leaves this dialog open after the message box, so the second attempt
        // belongs to the same step.
        password.Type(IDC_PASSWORD, u"wrong");
        password.Click(IDOK);
        password.Type(IDC_PASSWORD, u"expert!");
        password.Click(IDOK);
      })
      .OnMessageBox(IDOK, u"password is incorrect")
      .OnDialog([](Driver& password) { password.Click(IDCANCEL); });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(OptionsDialogTest, RestoringTheDefaultsAnsweredNoThenYes) {
  SetLevel(u"USR_Internal");
  // Both values are set away from their defaults first; otherwise restoring would change nothing
  // that could be seen.
  ASSERT_TRUE(provider_.SetBooleanOption(u"Controller", u"ScanControllers", false));
  ASSERT_TRUE(provider_.SetRangeValue(u"Online", u"RefreshRate", 700));
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        Driver advanced = ShowPage(dialog, driver, Page::kAdvanced);
        CPageBase& controller = *dialog.GetPage(Page::kController);
        // The click returns only when the message box has been answered, so the lines after it
        // already see the outcome.
        advanced.Click(IDC_RESTORE_DEFAULTS);  // answered No
        EXPECT_EQ(controller.IsDlgButtonChecked(IDC_SCAN_CONTROLLERS), 0u);
        EXPECT_FALSE(Flag(u"Controller", u"ScanControllers"));
        advanced.Click(IDC_RESTORE_DEFAULTS);  // answered Yes: every page shows the defaults at once
        // The page "Controller" is not the one being shown. Restoring must refresh hidden pages
        // too, or a later OK would write their old values back over the defaults.
        EXPECT_EQ(controller.IsDlgButtonChecked(IDC_SCAN_CONTROLLERS), 1u);
        EXPECT_EQ(Driver(*dialog.GetPage(Page::kOnline)).Text(IDC_REFRESH_EDIT).substr(0, 3), u"100");
        GrabForReview(driver.Window(), "options-developer-advanced");
        driver.Click(IDCANCEL);
      })
      .OnMessageBox(IDNO, u"restored to default values")
      .OnMessageBox(IDYES, u"restored to default values");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // Fatal because the lines below access the first box by index.
  ASSERT_EQ(script.Boxes().size(), 2u);
  EXPECT_EQ(script.Boxes()[0].caption, u"Warning");
  EXPECT_NE(script.Boxes()[0].text.find(u"Do you want to continue?"), std::u16string::npos);
  // Cancel does not undo the restoring.
  EXPECT_TRUE(Flag(u"Controller", u"ScanControllers"));
}

}  // namespace
