// Scroll views: their children live in the content and move with the scrolling, sizes in other modes are
// refused, and the view's object goes with its window.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "platform/ui/controls.h"
#include "platform/ui/scrollview.h"
#include "platform/uitest/harness.h"

namespace {

class CountedView : public CScrollView {
 public:
  explicit CountedView(int& gone) : gone_(gone) {}
  ~CountedView() override { ++gone_; }

 private:
  int& gone_;
};

struct ScrollViewTest : ::testing::Test {
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_TRUE(frame.Create(nullptr, u"frame", WS_OVERLAPPED, CRect(0, 0, 400, 300), nullptr, 0));
    frame.ShowWindow(SW_SHOW);
    view = new CountedView(gone);
    ASSERT_TRUE(
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 110), &frame, AFX_IDW_PANE_FIRST));
  }
  void TearDown() override {
    if (frame.m_hWnd != nullptr) frame.DestroyWindow();
  }
  // Where a child of the view shows in the view's client area.
  CPoint InClient(CWnd& child) {
    CRect rect;
    child.GetWindowRect(&rect);
    view->ScreenToClient(&rect);
    return rect.TopLeft();
  }
  CWnd frame;
  int gone = 0;
  CountedView* view = nullptr;
};

TEST_F(ScrollViewTest, ChildrenSitInTheContentAndMoveWithTheScrolling) {
  ASSERT_TRUE(view->SetScrollSizes(MM_TEXT, CSize(600, 400)));
  CStatic label;
  ASSERT_TRUE(label.Create(u"far", WS_CHILD | WS_VISIBLE, CRect(300, 200, 340, 220), view, 77));
  EXPECT_EQ(view->GetDlgItem(77), &label);
  EXPECT_EQ(label.GetParent(), view);
  EXPECT_EQ(InClient(label), CPoint(300, 200));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));

  view->ScrollToPosition(CPoint(250, 150));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(250, 150));
  EXPECT_EQ(InClient(label), CPoint(50, 50));
  // A position beyond the content stops where the content's end meets the client's.
  view->ScrollToPosition(CPoint(5000, 5000));
  const CPoint end = view->GetScrollPosition();
  CRect client;
  view->GetClientRect(&client);
  EXPECT_GE(end.x + client.Width(), 600);
  EXPECT_LT(end.x, 600);
  EXPECT_LT(end.y, 400);
  // Moving a child places it in content coordinates.
  view->ScrollToPosition(CPoint(0, 0));
  label.MoveWindow(20, 30, 40, 20);
  EXPECT_EQ(InClient(label), CPoint(20, 30));
}

TEST_F(ScrollViewTest, OnlyPixelSizesAreTakenAndAContentThatFitsDoesNotScroll) {
  struct Case {
    int mode;
    CSize total;
    BOOL taken;
  } cases[] = {{MM_TEXT, CSize(100, 50), TRUE}, {MM_TEXT, CSize(-1, 50), FALSE}, {2, CSize(900, 900), FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total.cx);
    EXPECT_EQ(view->SetScrollSizes(c.mode, c.total), c.taken);
  }
  EXPECT_EQ(view->GetTotalSize(), CSize(100, 50));
  int mode = 0;
  SIZE total, page, line;
  view->GetDeviceScrollSizes(mode, total, page, line);
  EXPECT_EQ(mode, MM_TEXT);
  view->ScrollToPosition(CPoint(40, 40));
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, 0));
}

TEST_F(ScrollViewTest, TheViewGoesWithItsWindowOrItsParents) {
  view->DestroyWindow();
  EXPECT_EQ(gone, 1);
  auto* second = new CountedView(gone);
  ASSERT_TRUE(second->Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 50, 50), &frame, AFX_IDW_PANE_FIRST));
  EXPECT_EQ(frame.GetDlgItem(AFX_IDW_PANE_FIRST), second);
  frame.DestroyWindow();
  EXPECT_EQ(gone, 2);
}

}  // namespace
