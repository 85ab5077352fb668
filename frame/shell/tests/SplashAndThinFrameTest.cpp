/*
 * Checks the splash window with its status line and Skip button, and the thin frame that puts a
 * border around a control. The splash is used mostly through static functions, and its text, skip
 * request and clock outlast a single window, so the fixture resets them between tests. A status
 * text is taken at once, but events are processed only when the pump interval is over or the text
 * is empty; that is also when a waiting click on Skip gets through. The thin frame's tests attach
 * a list box, send size messages and compare the place the list box ends up in.
 */
#include <gtest/gtest.h>

#include <chrono>

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include "Review.h"
#include "frame/shell/SplashWnd.h"
#include "frame/shell/ThinFrame.h"
#include "platform/ui/controls.h"
#include "platform/ui/frame.h"
#include "platform/uitest/harness.h"
#include "resource.h"

namespace {

// Whether the status line of the splash shows any dark pixel (text drawn in black on the light band).
bool StatusLineHasText(CWnd& splash) {
  // Works on the painted result and not on the stored text, so it also fails if the text was set
  // but never drawn. The rectangle's right and bottom edges are exclusive, as the loops assume,
  // and 80 on the grey scale of 0 to 255 lies well on the dark side.
  const QImage image = korvel::uitest::Grab(splash);
  const CRect rect = CPlandekSplashWnd::GetStatusRect();
  for (int y = rect.top; y < rect.bottom; ++y) {
    for (int x = rect.left; x < rect.right; ++x) {
      if (qGray(image.pixel(x, y)) < 80) return true;
    }
  }
  return false;
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame_.Create(reinterpret_cast<LPCWSTR>(u"Main")));
    // A skip request left from an earlier test would make the splash ignore the texts set here.
    CPlandekSplashWnd::ResetSkipRequest();
  }
  void TearDown() override {
    CPlandekSplashWnd::CloseSplash();
    CPlandekSplashWnd::ResetSkipRequest();
    CPlandekSplashWnd::SetClock(nullptr);
  }
  CFrameWnd frame_;
};

TEST_F(SplashTest, ShowsThePictureTheStatusLineAndSkip) {
  // A splash that was created is not deleted by the test: CloseSplash in TearDown disposes of it.
  auto* splash = new CPlandekSplashWnd(&frame_, IDB_SPLASH);
  ASSERT_TRUE(splash->IsCreated());
  EXPECT_EQ(CPlandekSplashWnd::Current(), splash);
  CRect window;
  splash->GetClientRect(&window);
  EXPECT_EQ(window.Size(), CSize(756, 567));
  EXPECT_FALSE(splash->SkipButton().IsWindowVisible());
  EXPECT_EQ(CPlandekSplashWnd::GetStatusRect(), CRect(10, 524, 752, 546));
  // The picture fills the window: above the status band the window shows its pixels unchanged.
  const QImage shown = korvel::uitest::Grab(*splash).convertToFormat(QImage::Format_RGB32);
  const QImage& picture = splash->Picture().Image();
  ASSERT_EQ(shown.size(), picture.size());
  int differing = 0;
  // Row 524 is where the status band begins, so only the rows above it must match the picture.
  for (int y = 0; y < 524; ++y) {
    for (int x = 0; x < shown.width(); ++x) differing += shown.pixel(x, y) != picture.pixel(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);

  CPlandekSplashWnd::SetStatusText(u"Initializing ...");
  EXPECT_TRUE(StatusLineHasText(*splash));
  CPlandekSplashWnd::ShowSkipButton();
  EXPECT_TRUE(splash->SkipButton().IsWindowVisible());
  // The line gives way to the button: its right edge moves from 752 to 614, which leaves 4 pixels
  // before the button at 618.
  EXPECT_EQ(CPlandekSplashWnd::GetStatusRect(), CRect(10, 524, 614, 546));
  CRect skip;
  splash->SkipButton().GetWindowRect(&skip);
  splash->ScreenToClient(&skip);
  EXPECT_EQ(skip, CRect(618, 524, 708, 546));
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/korvel/firmware");
  GrabForReview(*splash, "splash");
  CPlandekSplashWnd::HideSkipButton();
  EXPECT_EQ(CPlandekSplashWnd::GetStatusRect(), CRect(10, 524, 752, 546));
}

TEST_F(SplashTest, AnEmptyTextRepaintsTheLastAndReopensAClosedSplash) {
  new CPlandekSplashWnd(&frame_, IDB_SPLASH);
  CPlandekSplashWnd::SetStatusText(u"Closing ...");
  CPlandekSplashWnd::CloseSplash();
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr);
  CPlandekSplashWnd::CloseSplash();  // nothing left to close

  // The text outlives its window: with no splash open, the empty text creates one and draws
  // "Closing ..." on it again.
  CPlandekSplashWnd::SetStatusText(u"");
  ASSERT_NE(CPlandekSplashWnd::Current(), nullptr);
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"Closing ...");
  EXPECT_TRUE(StatusLineHasText(*CPlandekSplashWnd::Current()));
}

TEST_F(SplashTest, AfterSkipTextsAreIgnoredUntilTheFlagIsReset) {
  new CPlandekSplashWnd(&frame_, IDB_SPLASH);
  CPlandekSplashWnd::ShowSkipButton();
  CPlandekSplashWnd::SetStatusText(u"Loading Help Directories: /opt/help");
  korvel::uitest::Driver driver(*CPlandekSplashWnd::Current());
  driver.Click(IDC_SPLASH_SKIP);
  EXPECT_TRUE(CPlandekSplashWnd::IsSkipRequested());
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"The Search was canceled by the user ...");
  EXPECT_FALSE(CPlandekSplashWnd::Current()->SkipButton().IsWindowVisible());

  CPlandekSplashWnd::SetStatusText(u"Loading Help Directories: /opt/other");
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"The Search was canceled by the user ...");
  // A new window clears the flag.
  CPlandekSplashWnd::CloseSplash();
  // Closing the window does not clear the skip request, so this text must not bring the splash
  // back; only the reset below makes texts count again.
  CPlandekSplashWnd::SetStatusText(u"ignored while skipping");
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr);
  CPlandekSplashWnd::ResetSkipRequest();
  CPlandekSplashWnd::SetStatusText(u"Initializing ...");
  ASSERT_NE(CPlandekSplashWnd::Current(), nullptr);
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"Initializing ...");
}

// The regions a widget is asked to paint.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
  // Adds up the regions of all paint events and returns false, so the widget still receives each
  // event and paints as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(event)->region();
    return false;
  }
  QRegion region;
};

TEST_F(SplashTest, ShowingAndHidingSkipRepaintsTheStatusBandOnly) {
  auto* splash = new CPlandekSplashWnd(&frame_, IDB_SPLASH);  // painted whole once
  ASSERT_NE(splash->GetWidget(), nullptr);
  // Installed after the splash has painted itself whole, so that first full paint is not recorded.
  PaintRecorder painted(splash->GetWidget());
  CPlandekSplashWnd::ShowSkipButton();
  CPlandekSplashWnd::SetStatusText(u"");  // processes the events at once
  EXPECT_TRUE(splash->SkipButton().IsWindowVisible());
  CPlandekSplashWnd::HideSkipButton();
  CPlandekSplashWnd::SetStatusText(u"");
  ASSERT_FALSE(painted.region.isEmpty());
  // A QRect made from two points includes both, so 755 and 545 are the last column and row of a
  // band that ends before 756 and 546.
  const QRect band(QPoint(0, 524), QPoint(755, 545));
  EXPECT_TRUE(band.contains(painted.region.boundingRect()))
      << "painted " << painted.region.boundingRect().y() << " to " << painted.region.boundingRect().bottom();
}

// The manual clock of the pump interval.
korvel::system::ManualClock g_clock;

TEST_F(SplashTest, TextsComingFasterThanThePumpIntervalAreShownTogetherAndSkipStillArrives) {
  using namespace std::chrono_literals;
  CPlandekSplashWnd::SetClock(&g_clock);
  new CPlandekSplashWnd(&frame_, IDB_SPLASH);  // processes the events once
  CPlandekSplashWnd::ShowSkipButton();
  int processed = 0;
  // Queues a call that runs only when events are processed, so the counter shows whether a status
  // text did that.
  const auto post = [&] {
    QMetaObject::invokeMethod(
        qApp, [&] { ++processed; }, Qt::QueuedConnection);
  };

  post();
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/a");
  EXPECT_EQ(processed, 0) << "within the interval of the creation";
  // One millisecond short of the interval nothing may run yet; the further step of 1 reaches it
  // exactly, and that is already enough.
  g_clock.Advance((CPlandekSplashWnd::kPumpInterval - 1ms).count());
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/b");
  EXPECT_EQ(processed, 0);
  // The text is stored even while the events wait, so the newest one is shown once the interval is
  // over.
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"Loading Firmware Files: /opt/b");
  g_clock.Advance(1);
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/c");
  EXPECT_EQ(processed, 1) << "the interval is over";
  EXPECT_TRUE(StatusLineHasText(*CPlandekSplashWnd::Current()));

  post();
  CPlandekSplashWnd::SetStatusText(u"");
  EXPECT_EQ(processed, 2) << "an empty text processes the events at once";

  // A click on Skip waiting among the events is seen by the first text after the interval.
  korvel::uitest::Driver driver(*CPlandekSplashWnd::Current());
  // The click sits in the queue. The text for `/opt/d` comes within the interval and leaves it
  // there; the text for `/opt/e` processes it, and is then dropped in favour of the cancel
  // message.
  QMetaObject::invokeMethod(
      qApp, [&] { driver.Click(IDC_SPLASH_SKIP); }, Qt::QueuedConnection);
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/d");
  EXPECT_FALSE(CPlandekSplashWnd::IsSkipRequested());
  g_clock.Advance(CPlandekSplashWnd::kPumpInterval.count());
  CPlandekSplashWnd::SetStatusText(u"Loading Firmware Files: /opt/e");
  EXPECT_TRUE(CPlandekSplashWnd::IsSkipRequested());
  EXPECT_EQ(CPlandekSplashWnd::GetStatusText(), u"The Search was canceled by the user ...");
}

TEST_F(SplashTest, APicturePreparedAheadIsShownOnlyByAWindowOfThatPicture) {
  auto* plain = new CPlandekSplashWnd(&frame_, IDB_SPLASH);
  ASSERT_TRUE(plain->IsCreated());
  // A QImage copy shares its pixels by reference count, so it stays valid after the splash it came
  // from is closed.
  const QImage expected = plain->Picture().Image();
  CPlandekSplashWnd::CloseSplash();

  // Prepared for one picture id, then asked for with another: the window for 9999 must fail and
  // not show the prepared picture in its place.
  CPlandekSplashWnd::PreparePicture(IDB_SPLASH);
  auto* other = new CPlandekSplashWnd(&frame_, 9999);  // another picture, which does not exist
  EXPECT_FALSE(other->IsCreated());
  delete other;

  CPlandekSplashWnd::PreparePicture(IDB_SPLASH);
  CPlandekSplashWnd::PreparePicture(9999);  // nothing to prepare: the picture above stays prepared
  auto* prepared = new CPlandekSplashWnd(&frame_, IDB_SPLASH);
  ASSERT_TRUE(prepared->IsCreated());
  EXPECT_EQ(prepared->Picture().Image(), expected);
  CPlandekSplashWnd::CloseSplash();

  auto* again = new CPlandekSplashWnd(&frame_, IDB_SPLASH);  // the prepared picture was taken: decoded anew
  ASSERT_TRUE(again->IsCreated());
  EXPECT_EQ(again->Picture().Image(), expected);
}

TEST_F(SplashTest, AMissingPictureLeavesNoWindowAndUpdatesGiveUpSilently) {
  auto* splash = new CPlandekSplashWnd(&frame_, 9999);
  EXPECT_FALSE(splash->IsCreated());
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr);
  // A splash that could not be created never became the current one, so CloseSplash would not find
  // it and the test has to delete it itself.
  delete splash;
  CPlandekSplashWnd::SetStatusText(u"Initializing ...");  // tries again with the same picture
  EXPECT_EQ(CPlandekSplashWnd::Current(), nullptr);
  CPlandekSplashWnd::ShowSkipButton();  // nothing to show it on
  CPlandekSplashWnd::HideSkipButton();
}

class ThinFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(
        parent_.Create(nullptr, reinterpret_cast<LPCWSTR>(u"Bar"), WS_OVERLAPPED, CRect(0, 0, 300, 200), nullptr, 0));
    parent_.ShowWindow(SW_SHOW);
    ASSERT_TRUE(list_.Create(WS_CHILD | WS_VISIBLE, CRect(5, 5, 50, 50), &parent_, 77));
  }
  CWnd parent_;
  CListBox list_;
};

TEST_F(ThinFrameTest, KeepsItsControlFillingTheInsideOfTheBorder) {
  // Allocated with new because a successful Attach turns on self-deletion; a frame on the stack
  // would then be deleted wrongly.
  auto* frame = new CPlandekThinFrame;
  ASSERT_TRUE(frame->Attach(&list_));
  EXPECT_TRUE(frame->IsAutoDelete());
  // The frame takes over the control's id and its place under the parent, and the list box becomes
  // the frame's child.
  EXPECT_EQ(frame->GetDlgCtrlID(), 77);
  EXPECT_EQ(list_.GetParent(), frame);
  EXPECT_EQ(frame->GetWrapped(), &list_);

  struct Row {
    UINT type;
    int cx, cy;
    CRect expected;
  };
  // The border is 2 wide on each side, so 200 by 100 leaves 2, 2, 198, 98. At 3 by 3 the right
  // edge would be 1, left of the left edge, and is held at 2. The order matters: the minimised row
  // expects the size that the maximised row before it set.
  const Row rows[] = {
      {0, 200, 100, {2, 2, 198, 98}},
      {2, 260, 40, {2, 2, 258, 38}},  // maximised
      {1, 20, 10, {2, 2, 258, 38}},   // minimised: the child keeps its size
      {0, 3, 3, {2, 2, 2, 2}},        // smaller than the border: an empty child, never a negative one
  };
  for (const Row& row : rows) {
    frame->SendMessage(WM_SIZE, row.type, MAKELPARAM(static_cast<WORD>(row.cx), static_cast<WORD>(row.cy)));
    CRect child;
    list_.GetWindowRect(&child);
    frame->ScreenToClient(&child);
    EXPECT_EQ(child, row.expected) << row.cx;
  }
  // A real move has to lead to the same layout as the messages sent by hand: 120 by 80 gives 118
  // and 78.
  frame->MoveWindow(0, 0, 120, 80);
  CRect child;
  list_.GetWindowRect(&child);
  frame->ScreenToClient(&child);
  EXPECT_EQ(child, CRect(2, 2, 118, 78));

  // The handler changes the rectangle in place, moving each side in by the border of 2: left 10
  // becomes 12 and right 110 becomes 108.
  RECT proposed{10, 20, 110, 220};
  frame->SendMessage(0x0083, TRUE, reinterpret_cast<LPARAM>(&proposed));  // WM_NCCALCSIZE
  EXPECT_EQ(CRect(proposed), CRect(12, 22, 108, 218));
  // TRUE tells Windows that the background is dealt with, so no default erasing follows.
  EXPECT_EQ(frame->SendMessage(WM_ERASEBKGND), TRUE);

  // The frame goes with its bar and deletes itself (the sanitizer build reports a leak otherwise).
  parent_.DestroyWindow();
}

TEST_F(ThinFrameTest, AControlWithoutParentIsNotMoved) {
  // A frame on the stack is possible here only because a refused Attach leaves self-deletion off,
  // as the last expectation checks.
  CPlandekThinFrame frame;
  CListBox orphan;
  EXPECT_FALSE(frame.Attach(&orphan));
  EXPECT_FALSE(frame.Attach(nullptr));
  EXPECT_FALSE(frame.IsAutoDelete());
}

}  // namespace
