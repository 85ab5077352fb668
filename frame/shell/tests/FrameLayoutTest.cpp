/*
 * Checks how the control bars, menu bar and window placement are arranged for a given screen size,
 * in normal and full-screen mode, and how both layouts survive a restart. A test fixes the screen
 * first, then builds a main window with its framework, starts it and reads the result back from
 * the window. Saved values carry over between runs within one test, so consecutive runs act as
 * consecutive program starts. Full-screen mode is shared by the whole process, so a test has to
 * leave it before it ends.
 */
#include "frame/shell/FrameLayout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <memory>

#include "Review.h"
#include "TemporaryHome.h"
#include "frame/shell/PlandekFramework.h"
#include "frame/shell/SplashWnd.h"
#include "platform/uitest/harness.h"
#include "resource.h"

namespace {

using korvel::frame::IsFullScreenMode;
using korvel::frame::ScreenGeometry;

// The screen the layouts see, set by the test.
class ScreenSeam {
 public:
  // The rectangle starts at the origin and covers the whole screen: 1280 by 768 gives {0, 0, 1280,
  // 768}. Declare the seam before a `FrameRun`, so that the run is destroyed while its screen is
  // still in place.
  ScreenSeam(int width, int height) {
    previous_ = korvel::frame::SetScreenQuery([width, height] {
      return ScreenGeometry{width, height, RECT{0, 0, width, height}};
    });
  }
  ~ScreenSeam() { korvel::frame::SetScreenQuery(std::move(previous_)); }

 private:
  korvel::frame::ScreenQuery previous_;
};

// One run of the frame: main window, framework and its bars; `Exit` ends it as the program does.
class FrameRun {
 public:
  FrameRun() {
    // A constructor cannot use ASSERT_TRUE, which returns from the function on failure.
    EXPECT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Vantra Plandek"), WS_OVERLAPPEDWINDOW,
                              CRect(10, 20, 1010, 720), IDR_MAINFRAME));
    framework_.SetMainFrame(&frame_);
  }
  ~FrameRun() {
    CPlandekSplashWnd::CloseSplash();
    // After `Exit` the window is already gone, so the handle decides whether anything is left to
    // destroy.
    if (frame_.GetSafeHwnd() != nullptr) frame_.DestroyWindow();
  }
  bool Start() { return framework_.CreateUserInterface(); }
  void Exit() {
    framework_.Shutdown();
    frame_.DestroyWindow();
  }
  bool Shown(UINT bar) const { return frame_.IsControlBarVisible(bar) != FALSE; }
  CMDIFrameWnd& Frame() { return frame_; }
  korvel::frame::CFrameLayout& Layout() { return framework_.GetFrameLayout(); }

 private:
  CMDIFrameWnd frame_;
  // Declared after `frame_` and so destroyed before it, while the frame it was given still exists.
  CPlandekFramework framework_;
};

class FrameLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    app_.SetRegistryKey(reinterpret_cast<LPCWSTR>(u"Korvel"));
  }
  void TearDown() override { ASSERT_FALSE(IsFullScreenMode()); }

  TemporaryHome home_;
  CWinApp app_{reinterpret_cast<LPCWSTR>(u"LayoutTest")};
};

TEST_F(FrameLayoutTest, DefaultLayoutsFollowTheScreenSize) {
  struct Case {
    int width, height;
    bool fullScreen;
    LONG statusHeight;  // 0: left as it was
    bool status, tools, help, menu;
  };
  // The second and the last row share a screen and differ only in mode: the status window is 140
  // high in both, but in full screen it is hidden with the other bars.
  const Case cases[] = {
      {1024, 600, false, 114, false, false, false, true}, {1280, 768, false, 140, true, true, true, true},
      {1920, 1080, false, 0, true, true, true, true},     {800, 720, false, 114, true, false, false, true},
      {1280, 768, true, 140, false, false, false, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height) + (row.fullScreen ? " full" : ""));
    const ScreenSeam screen(row.width, row.height);
    FrameRun run;
    ASSERT_TRUE(run.Start());  // nothing saved yet: the normal default
    ASSERT_TRUE(run.Layout().ApplyDefaultLayout(row.fullScreen));
    EXPECT_EQ(run.Layout().GetStatusWindowDockedSize().cy, row.statusHeight);
    // A height of 114 or 140 goes with a width of 280; the 0 of 1920 x 1080 means that both sides
    // stay 0.
    EXPECT_EQ(run.Layout().GetStatusWindowDockedSize().cx, row.statusHeight != 0 ? 280 : 0);
    EXPECT_EQ(run.Shown(kStatusWindowBarId), row.status);
    EXPECT_EQ(run.Shown(kToolsBarId), row.tools);
    EXPECT_EQ(run.Shown(kDynamicHelpBarId), row.help);
    // `isHidden` reads the menu bar's own state, so the check holds even while the main window is
    // not on screen.
    EXPECT_EQ(!run.Frame().GetMainWindow()->menuBar()->isHidden(), row.menu);
    EXPECT_EQ(run.Shown(ID_FULLSCREEN_TOOLBAR), row.fullScreen);
  }
  // Without the bars there is no default layout.
  CMDIFrameWnd bare;
  ASSERT_TRUE(bare.Create(reinterpret_cast<LPCWSTR>(u"Bare")));
  korvel::frame::CFrameLayout layout;
  layout.SetFrame(&bare, nullptr, {kStatusWindowBarId, kToolsBarId, kDynamicHelpBarId});
  EXPECT_FALSE(layout.ApplyDefaultLayout(false));
  bare.DestroyWindow();
}

TEST_F(FrameLayoutTest, FullScreenIsLeftWithThePlacementItWasEnteredFrom) {
  const ScreenSeam screen(1280, 768);
  FrameRun run;
  ASSERT_TRUE(run.Start());
  run.Frame().ShowWindow(SW_SHOWNORMAL);
  WINDOWPLACEMENT before{};
  ASSERT_TRUE(run.Frame().GetWindowPlacement(&before));

  // The argument is not the wanted state: the same call with true enters the mode here and leaves
  // it further down.
  ASSERT_TRUE(run.Layout().ToggleFullScreen(true));
  EXPECT_TRUE(IsFullScreenMode());
  EXPECT_TRUE(run.Frame().GetWidget()->isFullScreen());
  EXPECT_TRUE(run.Frame().GetMainWindow()->menuBar()->isHidden());
  EXPECT_TRUE(run.Shown(ID_FULLSCREEN_TOOLBAR));
  QCoreApplication::processEvents();  // the pending layout of the bars
  GrabForReview(run.Frame(), "layout-full-screen");

  ASSERT_TRUE(run.Layout().ToggleFullScreen(true));
  EXPECT_FALSE(IsFullScreenMode());
  EXPECT_FALSE(run.Frame().GetWidget()->isFullScreen());
  WINDOWPLACEMENT after{};
  ASSERT_TRUE(run.Frame().GetWindowPlacement(&after));
  EXPECT_EQ(after.showCmd, before.showCmd);
  EXPECT_EQ(CRect(after.rcNormalPosition), CRect(before.rcNormalPosition));
  EXPECT_FALSE(run.Frame().GetMainWindow()->menuBar()->isHidden());
  EXPECT_FALSE(run.Shown(ID_FULLSCREEN_TOOLBAR));
  QCoreApplication::processEvents();
  GrabForReview(run.Frame(), "layout-normal");
}

TEST_F(FrameLayoutTest, EachModesLayoutComesBackAtTheNextStart) {
  const ScreenSeam screen(1280, 768);
  {
    FrameRun first;
    ASSERT_TRUE(first.Start());
    EXPECT_TRUE(first.Shown(kToolsBarId));
    // Each mode is changed away from its default, so that a restored layout cannot be mistaken for
    // the default one.
    first.Frame().ShowControlBar(kToolsBarId, FALSE);  // the user's normal layout
    ASSERT_TRUE(first.Layout().ToggleFullScreen(true));
    EXPECT_FALSE(first.Shown(kStatusWindowBarId));           // the full-screen default
    first.Frame().ShowControlBar(kStatusWindowBarId, TRUE);  // the user's full-screen layout
    // Ending in full-screen mode leaves it with its layout saved; the mode kept is the normal one.
    first.Exit();
    EXPECT_FALSE(IsFullScreenMode());
    // The fallback 7 tells a stored 0 from a missing value.
    EXPECT_EQ(app_.GetProfileInt(reinterpret_cast<LPCWSTR>(u"Full-Screen-Settings"),
                                 reinterpret_cast<LPCWSTR>(u"Full-Screen-Mode"), 7),
              0u);
  }
  {
    FrameRun second;
    ASSERT_TRUE(second.Start());
    EXPECT_FALSE(second.Shown(kToolsBarId));
    EXPECT_TRUE(second.Shown(kStatusWindowBarId));
    ASSERT_TRUE(second.Layout().ToggleFullScreen(true));
    EXPECT_TRUE(second.Shown(kStatusWindowBarId));
    ASSERT_TRUE(second.Layout().ToggleFullScreen(true));
    second.Exit();
  }
  // A saved layout that cannot be read gives the default.
  const std::u16string profile = CPlandekFramework().GetProductName();
  const std::u16string section = profile + u"\\BarPos-Normal";
  const BYTE garbage[] = {1, 2, 3, 4, 5};
  // Written after the second run has ended, so that its exit cannot replace the five bytes with a
  // valid layout.
  ASSERT_TRUE(app_.WriteProfileBinary(reinterpret_cast<LPCWSTR>(section.c_str()),
                                      reinterpret_cast<LPCWSTR>(u"BarState"), garbage, sizeof(garbage)));
  FrameRun third;
  ASSERT_TRUE(third.Start());
  EXPECT_TRUE(third.Shown(kToolsBarId));
  // A kept mode of full screen is entered at the start.
  third.Exit();
  // Has to follow the exit of the third run, because an exit stores 0 for the mode, as the first
  // run showed.
  app_.WriteProfileInt(reinterpret_cast<LPCWSTR>(u"Full-Screen-Settings"),
                       reinterpret_cast<LPCWSTR>(u"Full-Screen-Mode"), 1);
  FrameRun fourth;
  ASSERT_TRUE(fourth.Start());
  EXPECT_TRUE(IsFullScreenMode());
  fourth.Exit();
}

}  // namespace
