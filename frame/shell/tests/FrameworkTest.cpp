#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "Review.h"
#include "TemporaryHome.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/HelpWindow.h"
#include "frame/shell/PlandekFramework.h"
#include "frame/shell/SplashWnd.h"
#include "frame/shell/StatusBarPanes.h"
#include "frame/shell/StatusMonitor.h"
#include "frame/shell/Toolbars.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;
namespace keys = OptionKeyTable;

namespace {

using M = FrameworkMember;

TEST(FrameworkMembers, AreBuiltAndDeletedInTheirFixedOrders) {
  const std::vector<M> built = {M::kHelpManager,
                                M::kProjectManager,
                                M::kStatusManager,
                                M::kWizardManager,
                                M::kApplicationAdjustment,
                                M::kFdtContainerManager,
                                M::kPersistenceManager,
                                M::kOptionsProvider,
                                M::kControllerManager,
                                M::kMenuBar,
                                M::kToolbars,
                                M::kDynamicHelpBar,
                                M::kToolsBar,
                                M::kStatusBar,
                                M::kStatusWindowBar};
  const std::vector<M> deleted = {M::kHelpManager,     M::kProjectManager,      M::kStatusManager,
                                  M::kWizardManager,   M::kFdtContainerManager, M::kPersistenceManager,
                                  M::kOptionsProvider, M::kControllerManager,   M::kApplicationAdjustment,
                                  M::kMenuBar,         M::kStatusBar,           M::kToolsBar,
                                  M::kDynamicHelpBar,  M::kStatusWindowBar,     M::kToolbars};
  std::vector<M> buildOrder;
  std::vector<FrameworkMemberRow> rows(std::begin(kFrameworkMembers), std::end(kFrameworkMembers));
  for (const FrameworkMemberRow& row : rows) buildOrder.push_back(row.member);
  EXPECT_EQ(buildOrder, built);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.deletePosition < b.deletePosition; });
  std::vector<M> deleteOrder;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].deletePosition, static_cast<int>(i) + 1) << "delete positions are 1..n without gaps";
    deleteOrder.push_back(rows[i].member);
  }
  EXPECT_EQ(deleteOrder, deleted);
  // The bars' steps when the main window's user interface is created: menu bar, toolbars, status bar, then
  // the docking bars; the managers have none.
  const std::vector<M> created = {M::kMenuBar,         M::kToolbars, M::kStatusBar,
                                  M::kStatusWindowBar, M::kToolsBar, M::kDynamicHelpBar};
  std::erase_if(rows, [](const auto& row) { return row.userInterfacePosition == 0; });
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.userInterfacePosition < b.userInterfacePosition; });
  std::vector<M> createOrder;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].userInterfacePosition, static_cast<int>(i) + 1) << "positions are 1..n without gaps";
    createOrder.push_back(rows[i].member);
  }
  EXPECT_EQ(createOrder, created);
}

TEST(FrameworkMembers, PresentMembersAnswerAndAbsentOnesRefuse) {
  korvel::uitest::EnsureApplication();
  TemporaryHome home;
  CPlandekFramework framework;
  for (const FrameworkMemberRow& row : kFrameworkMembers) {
    EXPECT_EQ(framework.Has(row.member), row.present) << static_cast<int>(row.member);
  }
  CFdtContainerManager* container = nullptr;
  COptionsProvider* options = nullptr;
  IProjectManager* project = nullptr;
  IApplicationAdjustment* adjustment = nullptr;
  IControllerList* controllers = nullptr;
  EXPECT_TRUE(framework.GetFdtContainerManager(container));
  EXPECT_NE(container, nullptr);
  EXPECT_TRUE(framework.GetOptionsProvider(options));
  EXPECT_NE(options, nullptr);
  EXPECT_TRUE(framework.GetProjectManager(project));
  EXPECT_NE(project, nullptr);
  EXPECT_FALSE(project->HasProject());
  EXPECT_TRUE(framework.GetApplicationAdjustment(adjustment));
  EXPECT_EQ(adjustment, framework.GetFirmwarePool());
  EXPECT_TRUE(framework.GetControllerManager(controllers));
  EXPECT_EQ(controllers, framework.GetControllerManager());
  EXPECT_TRUE(controllers->GetControllerNames(IControllerList::kAll).empty());
  EXPECT_TRUE(controllers->GetOnlineControllerName().empty());
  EXPECT_NE(framework.GetStatusManager(), nullptr);
  ASSERT_NE(framework.GetDocumentManager(), nullptr);
  EXPECT_NE(framework.GetDocumentManager()->GetTemplate(), nullptr);
  EXPECT_NE(framework.GetStatusMonitor(), nullptr);
  EXPECT_FALSE(framework.GetStatusMonitor()->IsRunning());
  // No project: no item belongs to it, and a private message naming one is ignored.
  int item = 0;
  EXPECT_FALSE(framework.ContainsItem(&item));
  EXPECT_FALSE(framework.HandlePrivateMessage(PrivateMessageAction::DeviceIdentified, &item, 0));
  EXPECT_TRUE(framework.HasToolsBar());
  // The first-start wizard runs over the framework's own controller manager; cancelled, it answers false.
  {
    korvel::uitest::UiScript script;
    bool shown = false;
    script.OnDialog([&](korvel::uitest::Driver& d) {
      shown = dynamic_cast<CStartupWizardSheet*>(&d.Window()) != nullptr;
      d.Click(IDCANCEL);
    });
    EXPECT_FALSE(framework.RunStartupWizard(false));
    EXPECT_TRUE(shown);
  }
  // Operations needing an absent member answer false or 0.
  EXPECT_EQ(framework.ForwardHelp(1), 0);
  EXPECT_EQ(framework.ForwardHelpTopic(1), 0);
  // Without a main window: no bars, no splash.
  EXPECT_FALSE(framework.CreateUserInterface());
  EXPECT_FALSE(framework.ShowSplash());
  EXPECT_FALSE(framework.CloseSplash());
  EXPECT_FALSE(framework.Start());
  framework.BeginWaitCursor();  // nothing to do without main window, nothing left to undo
  framework.EndWaitCursor();
  EXPECT_EQ(framework.GetCompanyName(), u"Korvel");
}

TEST(FrameworkBusySection, IsReentrantAndOnlyTheHolderLeaves) {
  korvel::uitest::EnsureApplication();
  TemporaryHome home;
  CPlandekFramework framework;
  EXPECT_TRUE(framework.EnterBusySection());
  EXPECT_TRUE(framework.EnterBusySection());  // the holder enters again without waiting
  bool otherLeft = true;
  std::thread([&] { otherLeft = framework.LeaveBusySection(); }).join();
  EXPECT_FALSE(otherLeft);
  EXPECT_TRUE(framework.LeaveBusySection());
  EXPECT_FALSE(framework.LeaveBusySection());
  bool otherEntered = false;
  std::thread([&] { otherEntered = framework.EnterBusySection() && framework.LeaveBusySection(); }).join();
  EXPECT_TRUE(otherEntered);
}

TEST(FrameworkProductPage, HasAVariantForSixLanguagesOnly) {
  const std::u16string main = PlandekProductPageUrl();
  const struct {
    std::u16string language, url;
  } rows[] = {
      {u"de", main + u"de/"}, {u"fr", main + u"fr/"},
      {u"it", main + u"it/"}, {u"es", main + u"es/"},
      {u"ja", main + u"ja/"}, {u"zh-CN", main + u"zh-CN/"},
      {u"en", main},          {u"", main},
      {u"DE", main},          {u"zh-cn", main},
      {u"zh", main},          {u"de-AT", main},
  };
  for (const auto& row : rows) EXPECT_EQ(ProductPageUrlFor(row.language), row.url);
}

TEST(FrameworkSettings, ASettingsFileIsMadeFromTheDefaultsAndTheLanguageApplied) {
  korvel::uitest::EnsureApplication();
  TemporaryHome home;
  CPlandekFramework framework;
  EXPECT_FALSE(framework.SettingsFileExists());
  korvel::uitest::UiScript script;  // English needs no pack: nothing is reported
  EXPECT_TRUE(framework.LoadSettings(false));
  EXPECT_TRUE(framework.SettingsFileExists());
  EXPECT_TRUE(fs::exists(home.SettingsFile()));
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(framework.GetOptionsProvider(options));
  std::u16string language;
  ASSERT_TRUE(options->GetStringOption(keys::Language::kGroup, keys::Language::kActiveLanguage, language));
  EXPECT_EQ(language, u"en");
  EXPECT_EQ(framework.GetActiveLanguage(), language);
  EXPECT_EQ(framework.GetProductPageUrl(), ProductPageUrlFor(language));
  EXPECT_FALSE(framework.GetLanguageFolderFormat().empty());
  EXPECT_FALSE(framework.GetLanguageResourceExtension().empty());
  // Another language without its pack beside the program is reported with the file it looked for.
  script.OnMessageBox(IDOK, u"The desired language could not be loaded.");
  EXPECT_FALSE(framework.LoadLanguageLibrary(u"fr"));
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_NE(script.Boxes()[0].text.find(u"_fr"), std::u16string::npos);
}

class FrameworkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Vantra Plandek"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 1100, 700),
                              IDR_MAINFRAME));
    framework_.SetMainFrame(&frame_);
  }
  void TearDown() override {
    CPlandekSplashWnd::CloseSplash();
    frame_.DestroyWindow();
  }

  TemporaryHome home_;
  CMDIFrameWnd frame_;
  CPlandekFramework framework_;
};

TEST_F(FrameworkWindowTest, TheUserInterfaceHasItsBarsPanesAndCommandProfile) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  QMainWindow* window = frame_.GetMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->findChildren<QToolBar*>().size(), 5);
  const auto visibleToolbars = [&] {
    int visible = 0;
    for (QToolBar* bar : window->findChildren<QToolBar*>()) visible += bar->isVisibleTo(window) ? 1 : 0;
    return visible;
  };
  framework_.ApplyUserRole(false);  // no Online menu to remove yet
  EXPECT_EQ(visibleToolbars(), 3);  // standard, tools, help: no Online nor full-screen toolbar
  for (UINT bar : {kStatusWindowBarId, kToolsBarId, kDynamicHelpBarId}) {
    EXPECT_TRUE(frame_.ShowControlBar(bar, TRUE)) << bar;
  }
  EXPECT_TRUE(frame_.SetPaneText(2, u"pane"));
  EXPECT_FALSE(frame_.SetPaneText(3, u"pane"));
  // The command profile: the menus' commands with their icons.
  const auto& profile = framework_.GetCommandProfile();
  EXPECT_EQ(profile.at(32855), 249);
  EXPECT_EQ(profile.at(57664), 128);
  EXPECT_EQ(profile.at(57665), 0);
  EXPECT_EQ(profile.size(), 41u);
  EXPECT_TRUE(framework_.RegisterCommandIcon(40000, IDI_CONTROLLER));
  EXPECT_TRUE(framework_.UnregisterCommand(40000));
  EXPECT_FALSE(framework_.UnregisterCommand(40000));
  // The developer role adds the Online menu once; the others do not see it.
  const auto menus = [&] { return window->menuBar()->actions().size(); };
  const auto before = menus();
  EXPECT_TRUE(framework_.ApplyUserRole(true));
  EXPECT_TRUE(framework_.ApplyUserRole(true));
  EXPECT_EQ(menus(), before + 1);
  EXPECT_EQ(visibleToolbars(), 4);
  EXPECT_TRUE(framework_.ApplyUserRole(false));
  EXPECT_EQ(menus(), before);
  EXPECT_TRUE(framework_.RefreshMenuBar());
  frame_.ShowWindow(SW_SHOW);
  GrabForReview(frame_, "framework_main_window");
}

TEST_F(FrameworkWindowTest, TheStatusBarPanesFollowTheControllerManagerOnTheWindowsThreadOnly) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  CWndStatusControlBar* bar = framework_.GetStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(frame_.GetPaneText(CWndStatusControlBar::kUserLevelPane), u"No User Level");
  EXPECT_EQ(frame_.GetPaneText(CWndStatusControlBar::kControllerPane), u"No Controller");
  // The bar observes the framework's controller manager: a change on this thread shows at once.
  ASSERT_TRUE(frame_.SetPaneText(CWndStatusControlBar::kControllerPane, u"stale"));
  framework_.GetControllers()->NotifyObservers();
  EXPECT_EQ(frame_.GetPaneText(CWndStatusControlBar::kControllerPane), u"No Controller");
  // A change on another thread (the first-start wizard's scan) leaves the panes alone there and reaches
  // them through the bar's window.
  ASSERT_TRUE(frame_.SetPaneText(CWndStatusControlBar::kControllerPane, u"stale"));
  std::thread wizard([&] { framework_.GetControllers()->NotifyObservers(); });
  wizard.join();
  EXPECT_EQ(frame_.GetPaneText(CWndStatusControlBar::kControllerPane), u"stale");
  EXPECT_TRUE(korvel::ui::ProcessEventsUntil(
      [&] { return frame_.GetPaneText(CWndStatusControlBar::kControllerPane) == u"No Controller"; }, 10000));
}

TEST_F(FrameworkWindowTest, TheSplashComesAndGoesWithTheFrameworksTexts) {
  ASSERT_TRUE(framework_.ShowSplash());
  ASSERT_NE(CPlandekSplashWnd::Current(), nullptr);
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"Initializing ...");
  ASSERT_TRUE(framework_.ShowClosingSplash());
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"Closing ...");
  EXPECT_TRUE(framework_.CloseSplash());
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr);
  EXPECT_FALSE(framework_.CloseSplash());
}

TEST_F(FrameworkWindowTest, StartBuildsTheCatalogAndLoadsTheSettingsAndShutdownLetsTheContainerGo) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  // The last step, the controllers: the default options leave the scan of virtual controllers off, which
  // the start-up step reports as a failure.
  EXPECT_FALSE(framework_.Start());
  CFdtContainerManager* container = nullptr;
  ASSERT_TRUE(framework_.GetFdtContainerManager(container));
  EXPECT_NE(container->GetCatalog(), nullptr);
  EXPECT_TRUE(fs::exists(home_.SettingsFile()));
  EXPECT_TRUE(frame_.IsWindowEnabled());
  // The whole document was loaded: the project (its DTMs are not installed here, so its items were
  // dropped), and the pool works on it.
  IProjectManager* project = nullptr;
  ASSERT_TRUE(framework_.GetProjectManager(project));
  EXPECT_TRUE(project->HasProject());
  ASSERT_NE(framework_.GetProjects(), nullptr);
  EXPECT_EQ(framework_.GetFirmwarePool()->GetProject(), framework_.GetProjects()->GetProject());
  // The installation scan ran on the default folder beside the program's: the build's simulator package.
  const auto& records = framework_.GetFirmwarePool()->GetRecords();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
    return record->GetPackagePath().find(u"VANTRA Firmware") != std::u16string::npos;
  })) << records.size();
  // The first-start wizard rescans from its own thread.
  bool rescanned = false;
  std::vector<std::u16string> names{u"stale"};
  std::thread wizard([&] {
    rescanned = framework_.GetControllers()->RescanControllers(false, 0, true, false);
    names = framework_.GetControllerManager()->GetControllerNames(IControllerList::kAll);
  });
  wizard.join();
  EXPECT_TRUE(rescanned);  // forced: both kinds scanned, no communication DTM in the catalog
  EXPECT_TRUE(names.empty());
  framework_.Shutdown();
  EXPECT_FALSE(framework_.GetFdtContainerManager(container));
  EXPECT_FALSE(project->HasProject());
  EXPECT_EQ(framework_.GetFirmwarePool(), nullptr);
  EXPECT_TRUE(framework_.Has(M::kPersistenceManager));
}

// The help folders are searched with the splash window's Skip button and the folder searched after
// "Loading Help Directories"; Skip stops the search (the folders found until then are kept), and the
// button and the request are gone afterwards.
TEST_F(FrameworkWindowTest, TheHelpFolderStepShowsSkipAndItsTextAndSkipStopsIt) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  ASSERT_TRUE(framework_.ShowSplash());
  korvel::system::ManualClock clock(0, korvel::system::ManualClock::Stepping{});
  CPlandekSplashWnd::SetClock(&clock);  // the next text processes the pending events
  std::u16string shown;
  bool skipVisible = false;
  // The user presses Skip while the first folder is shown.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        shown = CPlandekSplashWnd::GetStatusText();
        skipVisible = CPlandekSplashWnd::Current()->SkipButton().IsWindowVisible() != FALSE;
        korvel::uitest::Driver(*CPlandekSplashWnd::Current()).Click(IDC_SPLASH_SKIP);
      },
      Qt::QueuedConnection);
  EXPECT_TRUE(framework_.LoadHelpDirectories());
  CPlandekSplashWnd::SetClock(nullptr);
  const std::u16string folder = framework_.GetHelpManager()->GetProgramFolder();
  EXPECT_EQ(shown, u"Loading Help Directories: " + folder);
  EXPECT_TRUE(skipVisible);
  EXPECT_TRUE(framework_.GetHelpManager()->GetHelpDirectories().empty()) << "stopped at the first folder";
  EXPECT_FALSE(CPlandekSplashWnd::IsSkipRequested());
  EXPECT_FALSE(CPlandekSplashWnd::Current()->SkipButton().IsWindowVisible());
}

// A settings file that does not load is reported; the start goes on with the firmware scan and the help
// folders all the same.
TEST_F(FrameworkWindowTest, AStartWhoseSettingsDoNotLoadGoesOnWithItsLaterSteps) {
  fs::create_directories(fs::path(home_.SettingsFile()).parent_path());
  std::ofstream(home_.SettingsFile()) << "<VantraPlandek file=\"x\" version=\"1.0\"><Options/></VantraPlandek>";
  ASSERT_TRUE(framework_.CreateUserInterface());
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Failed loading Vantra ini file.");
  EXPECT_FALSE(framework_.Start());
  EXPECT_EQ(script.Pending(), 0u);
  const auto& records = framework_.GetFirmwarePool()->GetRecords();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
    return record->GetPackagePath().find(u"VANTRA Firmware") != std::u16string::npos;
  })) << "the firmware scan ran";
  EXPECT_FALSE(framework_.GetHelpManager()->GetProgramFolder().empty());
  framework_.Shutdown();
}

TEST(FrameworkFirmwareScan, TheDefaultFolderSearchesTheProgramFolderAndOnlyTheVantraFoldersAboveIt) {
  korvel::uitest::EnsureApplication();
  TemporaryHome home;
  korvel::testing::TempFolder install;
  // Each package has versions of its own, so the pool keeps every one it reads.
  std::uint16_t software = 0x0150;
  for (const char* name : {"app/bin/a.bin", "app/bin/sub/b.bin", "app/top.bin", "app/VANTRA Firmware/x/f.bin",
                           "app/Other/o.bin", "app/Other/VANTRA/n.bin"}) {
    korvel::testing::FirmwarePackageEntry entry;
    entry.softwareVersion = software++;
    fs::create_directories(fs::path(install.File(name)).parent_path());
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(install.File(name), {entry})) << name;
  }
  CPlandekFramework framework;
  ASSERT_TRUE(framework.LoadSettings(false));
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(framework.GetOptionsProvider(options));
  options->SetProgramFile(korvel::text::Utf8ToUtf16(install.File("app/bin/VantraPlandek")));
  const auto found = [&] {
    std::vector<std::string> names;
    for (const auto& record : framework.GetFirmwarePool()->GetRecords())
      names.push_back(fs::path(korvel::text::Utf16ToUtf8(record->GetPackagePath())).filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  // The default setting: the program folder with its subfolders, the folder above only directly and in its
  // "VANTRA*" folders.
  ASSERT_TRUE(framework.ScanFirmwareInstallation());
  EXPECT_EQ(found(), (std::vector<std::string>{"a.bin", "b.bin", "f.bin", "top.bin"}));
  // A folder set without relative steps is searched with all its subfolders.
  ASSERT_TRUE(options->SetStringOption(keys::FirmwareRegistration::kGroup,
                                       keys::FirmwareRegistration::kAutoScanPathAbsolute,
                                       korvel::text::Utf8ToUtf16(install.File("app"))));
  ASSERT_TRUE(framework.ScanFirmwareInstallation());
  EXPECT_EQ(found(), (std::vector<std::string>{"a.bin", "b.bin", "f.bin", "n.bin", "o.bin", "top.bin"}));
}

TEST_F(FrameworkWindowTest, TheDocumentTabsFollowTheMainWindowsDocumentArea) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  CMdiTabSwitcherWnd* tabs = framework_.GetTabSwitcher();
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(tabs->GetTabBar(), nullptr);
  EXPECT_TRUE(framework_.TabsEnabled());
}

TEST_F(FrameworkWindowTest, HelpRequestsReachTheHelpWindowUntilShutdownClosesIt) {
  ASSERT_TRUE(framework_.CreateUserInterface());
  EXPECT_FALSE(framework_.Start());
  korvel::frame::CHelpManager* help = framework_.GetHelpManager();
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->GetLanguage(), framework_.GetActiveLanguage());
  help->SetHelpDirectories({Utf8ToWide(CStdStr<char>(FRAME_SHELL_HELP_TREE "/VantraPlandek/Help/"))});
  EXPECT_EQ(framework_.ForwardHelp(0x40010000), 1);
  ASSERT_NE(korvel::frame::CHelpWindow::Current(), nullptr);
  EXPECT_EQ(framework_.ForwardHelp(0x30000000), 0);  // no topic: the request fails
  framework_.Shutdown();
  EXPECT_EQ(korvel::frame::CHelpWindow::Current(), nullptr);
  EXPECT_EQ(framework_.ForwardHelp(0x40010000), 0);
  EXPECT_EQ(korvel::frame::CHelpWindow::Current(), nullptr);
}

}  // namespace
