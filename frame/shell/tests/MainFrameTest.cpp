/*
 * Runs the real main window through its commands and window messages and checks bars, command
 * states, full-screen mode, help, web links and the closing sequence. The fixture creates the
 * window, and StartFrame then loads the default settings and starts it, in that order, for the
 * tests that need it running. Modal boxes and dialogs are answered by a UiScript that must exist
 * before the command that opens them, since the command returns only after they close. The save at
 * exit is replaced by a scripted one, so a test can make a close fail and count the attempts.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QToolBar>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "Review.h"
#include "TemporaryHome.h"
#include "common/about/StaticLink.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/FirmwareRegistrationPage.h"
#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsProvider.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/MainFrame.h"
#include "frame/shell/SplashWnd.h"
#include "frame/shell/Toolbars.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;
namespace keys = OptionKeyTable;

namespace {

// A main window whose settings save at exit answers as the test says (2: failed, the user stays).
class ScriptedMainFrame : public CMainFrame {
 public:
  // Answers are used up from the front, one for each save; once the list is empty, a save
  // succeeds.
  std::vector<int> answers;
  int saves = 0;

 protected:
  // Returning false stops the close. With answers {2} the first close returns false and the window
  // stays; the second finds the list empty, returns true and leaves *answer untouched.
  bool SaveSettingsOnExit(int* answer) override {
    ++saves;
    if (answers.empty()) return true;
    *answer = answers.front();
    answers.erase(answers.begin());
    return *answer != 2;
  }
};

// Takes the place of the opener for links during its lifetime, so that targets are recorded and no
// browser starts. The installed function captures this object's address, so the object must not be
// copied or moved while installed, and the destructor must put the previous opener back.
struct RecordingDesktop {
  RecordingDesktop() {
    previous = CStaticLink::SetOpener([this](const std::u16string& target) {
      opened.push_back(target);
      return true;
    });
  }
  ~RecordingDesktop() { CStaticLink::SetOpener(std::move(previous)); }
  std::vector<std::u16string> opened;
  CStaticLink::Opener previous;
};

class MainFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    // The test owns the frame and deletes it in TearDown. The object therefore outlives its
    // window, and ClosedCount can still be read after a close, when GetSafeHwnd is already null.
    frame_ = new ScriptedMainFrame;
    ASSERT_TRUE(frame_->LoadFrame(IDR_MAINFRAME));
  }
  void TearDown() override {
    // The splash is reached through static functions, so one left over from a test that stopped
    // early would otherwise carry over into the next test.
    CPlandekSplashWnd::CloseSplash();
    delete frame_;
  }
  // Starts with the default options.
  void StartFrame() {
    korvel::uitest::UiScript script;  // no message: English needs no language pack
    ASSERT_TRUE(frame_->LoadSettings(false));
    ASSERT_TRUE(frame_->Start());
  }
  // Asks for a command's state the way a menu or toolbar does: the update code is routed to the
  // handlers, which fill in ui. The expectation fails, naming the command, if no handler takes it.
  CCmdUI Update(UINT command) {
    CCmdUI ui;
    ui.m_nID = command;
    EXPECT_TRUE(frame_->OnCmdMsg(command, static_cast<int>(korvel::ui::kUpdateCommandUi), &ui)) << command;
    return ui;
  }
  // The steps depend on each other: the role is stored only if the provider was obtained and
  // applied only if storing worked. False means that some step failed, not that the role is an
  // ordinary one.
  bool SetRole(const std::u16string& role) {
    COptionsProvider* options = nullptr;
    return frame_->GetFramework().GetOptionsProvider(options) &&
           options->SetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, role) &&
           frame_->ApplyUserRoleFromOptions();
  }

  TemporaryHome home_;
  ScriptedMainFrame* frame_ = nullptr;
};

TEST_F(MainFrameTest, ComesUpTitledWithTheProfileNameAndStartsWithItsBars) {
  EXPECT_EQ(frame_->GetWindowText(), frame_->GetFramework().GetProductName());
  EXPECT_NE(frame_->GetMenu(), nullptr);
  EXPECT_TRUE(frame_->IsCloseGuardSet());
  StartFrame();
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr) << "the splash is closed after the start";
  EXPECT_FALSE(frame_->IsDeveloperRole());
  EXPECT_TRUE(frame_->IsControlBarVisible(kToolsBarId));
  EXPECT_FALSE(frame_->IsControlBarVisible(ID_ONLINE_TOOLBAR));
  frame_->ShowWindow(SW_SHOW);
  GrabForReview(*frame_, "main_window");
}

TEST_F(MainFrameTest, CommandsAreEnabledAndCheckedByTheirRulesWithoutControllers) {
  StartFrame();
  // The states hold right after a start with default options and no controller. 32921 and 32850
  // are checked because their bars are visible then; the next test hides those bars with the same
  // commands.
  const struct {
    UINT command;
    bool enabled;
    int checked;
  } rows[] = {
      {40000, true, 1},  {40002, true, 0},  {32914, true, 0},  {32937, false, 0}, {32973, false, 0}, {32924, true, 0},
      {57665, true, 0},  {32921, true, 1},  {32850, true, 1},  {32887, true, 1},  {32852, true, 1},  {32960, true, 0},
      {32953, false, 0}, {32955, false, 0}, {32860, false, 0}, {32893, false, 0}, {32874, false, 0}, {32880, true, 0},
      {32855, false, 0}, {32856, false, 0}, {32858, false, 0}, {32859, false, 0}, {57664, true, 0},  {32975, false, 0},
  };
  for (const auto& row : rows) {
    const CCmdUI ui = Update(row.command);
    EXPECT_EQ(ui.m_enabled, row.enabled) << row.command;
    EXPECT_EQ(ui.m_checked, row.checked) << row.command;
  }
}

TEST_F(MainFrameTest, BarCommandsToggleTheirBarsAndTheOnlineToolbarOnlyForDevelopers) {
  StartFrame();
  EXPECT_TRUE(frame_->RunCommand(32921));
  EXPECT_FALSE(frame_->IsControlBarVisible(kToolsBarId));
  EXPECT_TRUE(frame_->RunCommand(32850));
  EXPECT_FALSE(frame_->IsControlBarVisible(kStatusWindowBarId));
  // This command shows bars and does not toggle them: the two hidden above come back, and the help
  // bar, which was not hidden here, is visible as well.
  EXPECT_TRUE(frame_->RunCommand(32849));  // Show All Windows
  EXPECT_TRUE(frame_->IsControlBarVisible(kToolsBarId));
  EXPECT_TRUE(frame_->IsControlBarVisible(kStatusWindowBarId));
  EXPECT_TRUE(frame_->IsControlBarVisible(kDynamicHelpBarId));

  // The command's result is left open; what counts is that the bar stays hidden without the role.
  frame_->RunCommand(ID_ONLINE_TOOLBAR);
  EXPECT_FALSE(frame_->IsControlBarVisible(ID_ONLINE_TOOLBAR)) << "not in the developer role";
  ASSERT_TRUE(SetRole(u"developer"));
  EXPECT_TRUE(frame_->IsDeveloperRole());
  // Taking on the role shows the bar at once, so the command that follows hides it.
  EXPECT_TRUE(frame_->IsControlBarVisible(ID_ONLINE_TOOLBAR));
  frame_->RunCommand(ID_ONLINE_TOOLBAR);
  EXPECT_FALSE(frame_->IsControlBarVisible(ID_ONLINE_TOOLBAR));
  // SetRole still succeeds with the capital D: the text is stored and applied, but it does not
  // give the developer role.
  ASSERT_TRUE(SetRole(u"Developer"));  // exact text only
  EXPECT_FALSE(frame_->IsDeveloperRole());
}

TEST_F(MainFrameTest, TheFullScreenCommandSwitchesTheModeAndShowsItsCheckMark) {
  StartFrame();
  frame_->ShowWindow(SW_SHOW);
  EXPECT_EQ(Update(ID_FULL_SCREEN).m_checked, 0);
  EXPECT_TRUE(frame_->RunCommand(ID_FULL_SCREEN));
  EXPECT_TRUE(korvel::frame::IsFullScreenMode());
  EXPECT_EQ(Update(ID_FULL_SCREEN).m_checked, 1);
  EXPECT_TRUE(frame_->RunCommand(ID_FULL_SCREEN));
  EXPECT_FALSE(korvel::frame::IsFullScreenMode());
  EXPECT_EQ(Update(ID_FULL_SCREEN).m_checked, 0);
  // WM_HELP reaching the main window is answered and does nothing (its F1 is the command).
  EXPECT_EQ(frame_->SendMessage(WM_HELP, 0, 0), TRUE);
}

TEST_F(MainFrameTest, FullScreenRefusesSizingMovingAndMaximisingNamingTheCommand) {
  StartFrame();
  frame_->ShowWindow(SW_SHOW);
  QWidget* widget = frame_->GetWidget();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(frame_->RunCommand(ID_FULL_SCREEN));
  // Read after the switch, so that whatever full-screen mode itself does to the window state is
  // not taken for an effect of the refused command.
  const bool maximisedBefore = widget->isMaximized();
  {
    korvel::uitest::UiScript script;
    const struct {
      UINT id;
      std::u16string item;
    } rows[] = {{kSysSize, u"Size"}, {kSysMove | 2, u"Move"}, {kSysMaximize, u"Maximize"}};
    for (const auto& row : rows) {
      script.OnMessageBox(IDOK, u"The \"" + row.item + u"\" system command is not available in the Full-Screen mode.");
      frame_->SendMessage(WM_SYSCOMMAND, row.id, 0);
    }
    EXPECT_EQ(script.Boxes().size(), 3u);
    EXPECT_EQ(widget->isMaximized(), maximisedBefore) << "a refused maximise changes nothing";
    frame_->SendMessage(WM_SYSCOMMAND, kSysMinimize, 0);  // carried out, without a message
    EXPECT_EQ(script.Boxes().size(), 3u);
    EXPECT_TRUE(widget->isMinimized());
  }
  // Leaving full-screen mode first makes the same maximise command take effect, which shows that
  // the refusal hangs on the mode alone.
  ASSERT_TRUE(frame_->RunCommand(ID_FULL_SCREEN));
  korvel::uitest::UiScript script;  // no message outside full-screen mode
  frame_->SendMessage(WM_SYSCOMMAND, kSysMaximize, 0);
  EXPECT_TRUE(widget->isMaximized());
  EXPECT_TRUE(script.Boxes().empty());
}

TEST_F(MainFrameTest, ShiftF1OnAToolbarButtonAsksForItsCommandsHelp) {
  // Records the help ids it is asked for. Only ShowHelp records, so a request that went to
  // ShowHelpTopic would leave the list empty and fail the comparison below.
  struct Sink : CHelpSinkProvider {
    int ShowHelp(DWORD id, std::u16string, std::u16string, int, int, int, int, int, int) override {
      shown.push_back(id);
      return 1;
    }
    int ShowHelpTopic(DWORD, std::u16string, std::u16string, int, int, int, int, int) override { return 0; }
    std::vector<DWORD> shown;
  } sink;
  StartFrame();
  frame_->ShowWindow(SW_SHOW);
  frame_->ShowControlBar(ID_TOOLS_TOOLBAR, TRUE);
  frame_->SetHelpSink(&sink);
  QToolBar* tools = frame_->GetMainWindow()->findChild<QToolBar*>(QStringLiteral("toolbar-%1").arg(ID_TOOLS_TOOLBAR));
  ASSERT_NE(tools, nullptr);
  QWidget* button = nullptr;
  for (QAction* action : tools->actions()) {
    // The action carries its command id as data, which identifies the button independently of its
    // position or label.
    if (action->data().toUInt() == ID_PARAMETERS) button = tools->widgetForAction(action);
  }
  ASSERT_NE(button, nullptr);
  // The click is given in the main window's coordinates, so the middle of the button has to be
  // mapped up from the button's own.
  const QPoint at = button->mapTo(frame_->GetMainWindow(), button->rect().center());
  // Help mode must be entered first; the click that follows is then taken as a question about the
  // button and does not run its command.
  frame_->SendMessage(WM_COMMAND, ID_CONTEXT_HELP, 0);
  korvel::ui::UserHelpModeClick(frame_, CPoint(at.x(), at.y()));
  EXPECT_EQ(sink.shown, (std::vector<DWORD>{0x20010000}));
  // The sink is a local object, while the frame lives until TearDown, so it has to be detached
  // before it goes out of scope.
  frame_->SetHelpSink(nullptr);
}

TEST_F(MainFrameTest, TheOptionsCommandOpensTheOptionsDialogOverTheFrameworksPool) {
  StartFrame();
  // The options reach the framework's firmware pool: the firmware page's registrations are the pool's.
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(frame_->GetFramework().GetOptionsProvider(options));
  FirmwareRegistrationMap pool;
  // Read before the dialog opens, to have a count that does not come from the page under test.
  ASSERT_TRUE(options->GetFirmwareRegistrations(pool));
  korvel::uitest::UiScript script;
  // This runs inside RunCommand, while the dialog is modal, so the locals captured by reference
  // are still alive. Cancel ends the dialog and lets RunCommand return.
  script.OnDialog([&](korvel::uitest::Driver& driver) {
    EXPECT_EQ(driver.Window().GetWindowText(), u"Vantra Plandek Options");
    auto& dialog = static_cast<CPlandekOptionsDlg&>(driver.Window());
    EXPECT_EQ(dialog.GetPageList().GetItemCount(), 6);  // the default level is no developer's
    auto* page =
        static_cast<CPageOptionsFirmwareRegistration*>(dialog.GetPage(CPlandekOptionsDlg::kFirmwareRegistration));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetRegistrations().size(), pool.size());
    driver.Click(IDCANCEL);
  });
  EXPECT_TRUE(frame_->RunCommand(ID_OPTIONS));
  // Zero pending proves that the dialog really opened; otherwise the expectations in the callback
  // would never have run.
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(MainFrameTest, TheWebCommandsOpenTheProductAndSupportPages) {
  StartFrame();
  RecordingDesktop desktop;
  frame_->RunCommand(32880);
  frame_->RunCommand(32879);
  frame_->RunCommand(32878);
  // The list is compared in order: 32880 opens the product page, while 32879 and 32878 both open
  // the support page.
  EXPECT_EQ(desktop.opened, (std::vector<std::u16string>{frame_->GetFramework().GetProductPageUrl(),
                                                         PlandekSupportPageUrl(), PlandekSupportPageUrl()}));
}

TEST_F(MainFrameTest, AFailedSaveAnsweredNoKeepsRunningAndTheNextCloseRunsTheSequenceAgain) {
  StartFrame();
  // One failing answer: the first exit uses it up and keeps the window, the second finds the list
  // empty and closes.
  frame_->answers = {2};
  frame_->RunCommand(57665);
  EXPECT_EQ(frame_->saves, 1);
  EXPECT_EQ(frame_->ClosedCount(), 0);
  ASSERT_NE(frame_->GetSafeHwnd(), nullptr);
  // The guard must still be set after the abandoned close, or the next close would not go through
  // the saving sequence again.
  EXPECT_TRUE(frame_->IsCloseGuardSet());
  frame_->RunCommand(57665);
  EXPECT_EQ(frame_->saves, 2);
  EXPECT_EQ(frame_->ClosedCount(), 1);
  EXPECT_EQ(frame_->GetSafeHwnd(), nullptr);
  CFdtContainerManager* container = nullptr;
  EXPECT_FALSE(frame_->GetFramework().GetFdtContainerManager(container)) << "the framework was shut down";
}

// A close that arrives inside a modal window's loop (an exit posted while the adjustment's progress runs
// within a DTM's report, say) waits until no modal window runs: closing under the loop would wait for the
// DTM's thread, which waits for this one.
TEST_F(MainFrameTest, ACloseArrivingWhileAModalWindowRunsIsCarriedOutOnceItHasEnded) {
  StartFrame();
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& dialog) {
    frame_->RunCommand(57665);  // File > Exit, taken up inside the dialog's loop
    // Nothing may have happened yet, not even the save: the whole sequence waits, not just the
    // destruction of the window.
    EXPECT_EQ(frame_->saves, 0);
    EXPECT_EQ(frame_->ClosedCount(), 0);
    EXPECT_NE(frame_->GetSafeHwnd(), nullptr);
    dialog.Click(IDOK);
  });
  CAboutDlg about(frame_);
  about.DoModal();
  EXPECT_EQ(script.Pending(), 0u);
  // The postponed close is not part of DoModal; it comes later from the event loop, so the test
  // has to keep events running until it has happened.
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return frame_->ClosedCount() == 1; }));
  EXPECT_EQ(frame_->saves, 1);
  EXPECT_EQ(frame_->GetSafeHwnd(), nullptr);
}

TEST_F(MainFrameTest, PrivateMessagesForItemsOutsideTheProjectAreIgnored) {
  StartFrame();
  int stale = 0;  // stands for an item that is gone: it must never be dereferenced
  for (const PrivateMessageRow& row : kPrivateMessages) {
    // An address that belongs to no item of the project is answered with -1, just like null in the
    // next line. The handler may compare the pointer, but must not read or write through it.
    EXPECT_EQ(frame_->SendMessage(row.key, reinterpret_cast<WPARAM>(&stale), 7), static_cast<LRESULT>(-1)) << row.key;
    EXPECT_EQ(frame_->SendMessage(row.key, 0, 0), static_cast<LRESULT>(-1)) << row.key;
  }
  EXPECT_EQ(stale, 0);
}

TEST_F(MainFrameTest, TheCommandLineEndsTheProgramUnlessItAsksForTheUserInterface) {
  const struct {
    std::u16string line;
    // An empty line keeps the program running, while any of the other lines ends it unless it
    // contains `-showGui`: "-cleanup" ends it, "-cleanup all -showGui" does not.
    bool end;
  } rows[] = {{u"", false}, {u"-cleanup", true}, {u"-cleanup all -showGui", false}, {u"file.xml", true}};
  for (const auto& row : rows) {
    frame_->SetCommandLine(row.line);
    // Starts as false for each row, so a row that expects true proves that ProcessCommandLine set
    // it.
    bool end = false;
    frame_->ProcessCommandLine(&end);
    EXPECT_EQ(end, row.end) << std::string(row.line.begin(), row.line.end());
  }
}

}  // namespace
