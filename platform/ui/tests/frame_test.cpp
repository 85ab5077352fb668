// Frame pieces: menus from the resource script with command enabling, context menus, status panes,
// docking bars whose layout comes back from the profile, tabbed MDI children.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>

#include "platform/ui/frame.h"
#include "platform/uitest/harness.h"
#include "ui_test_ids.h"

namespace {

// Drives the frame window classes through their Win32-style calls and checks the results there and
// in the Qt widgets beneath: shortcuts, status bar labels, MDI area. A command goes through the
// message map, where its handler does the work and an update handler decides whether it is enabled
// or checked; the public fields below let a test observe and steer both. Each test builds its own
// frame, and content windows are created as the frame's children before they are added as tabs or
// docking bars. Checks that depend on activation or layout let Qt handle its events first.
class MainFrame : public CFrameWnd {
 public:
  int opened = 0;
  bool statusShown = false;
  // Read by OnUpdateExit whenever the command state is asked for; while it is false the exit
  // command is refused although it has a handler.
  bool exitAllowed = false;

 protected:
  void OnOpen() { ++opened; }
  void OnStatus() { statusShown = !statusShown; }
  // Does nothing itself, but its map entry makes the command a handled one, so that OnUpdateExit
  // alone decides whether it runs.
  void OnExit() {}
  // Derives the check mark from the flag at the time of asking, so a menu shows a change after the
  // next update pass.
  void OnUpdateStatus(CCmdUI* ui) { ui->SetCheck(statusShown ? 1 : 0); }
  void OnUpdateExit(CCmdUI* ui) { ui->Enable(exitAllowed); }
  DECLARE_MESSAGE_MAP()
};

// ID_TEST_UNHANDLED has no entry here, which makes it the tests' disabled command. ID_TEST_OPEN
// has no update handler and is enabled by its handler alone.
BEGIN_MESSAGE_MAP(MainFrame, CFrameWnd)
ON_COMMAND(ID_TEST_OPEN, &MainFrame::OnOpen)
ON_COMMAND(ID_TEST_STATUS, &MainFrame::OnStatus)
ON_COMMAND(ID_TEST_EXIT, &MainFrame::OnExit)
ON_UPDATE_COMMAND_UI(ID_TEST_STATUS, &MainFrame::OnUpdateStatus)
ON_UPDATE_COMMAND_UI(ID_TEST_EXIT, &MainFrame::OnUpdateExit)
END_MESSAGE_MAP()

TEST(Frame, MenuCommandsFollowTheirHandlersAndUpdateHandlers) {
  MainFrame frame;
  ASSERT_TRUE(frame.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), IDR_FRAME));
  CMenu* menu = frame.GetMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetMenuItemCount(), 2);
  // Found by position, first popup and first item, while the next check finds its item by command
  // id.
  EXPECT_EQ(menu->GetSubMenu(0)->GetMenuItemID(0), static_cast<UINT>(ID_TEST_OPEN));
  EXPECT_EQ(menu->GetMenuString(ID_TEST_EXIT, MF_BYCOMMAND), u"E&xit");

  EXPECT_TRUE(frame.RunCommand(ID_TEST_OPEN));
  EXPECT_EQ(frame.opened, 1);
  EXPECT_FALSE(frame.RunCommand(ID_TEST_UNHANDLED));  // no handler: disabled
  EXPECT_FALSE(frame.RunCommand(ID_TEST_EXIT));       // the update handler disables it
  // No update pass follows this change, so the next RunCommand has to ask the update handler anew
  // to succeed.
  frame.exitAllowed = true;
  EXPECT_TRUE(frame.RunCommand(ID_TEST_EXIT));
  EXPECT_TRUE(frame.RunCommand(ID_TEST_STATUS));
  // The single status command turned statusShown from false to true; this pass carries it into the
  // menu before the item states are read.
  frame.UpdateCommandUi();
  EXPECT_TRUE(menu->GetMenuState(ID_TEST_STATUS, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_TRUE(menu->GetMenuState(ID_TEST_UNHANDLED, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(Frame, AcceleratorsSendTheirCommands) {
  MainFrame frame;
  ASSERT_TRUE(frame.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), IDR_FRAME));
  ASSERT_TRUE(frame.LoadAccelTable(IDR_FRAME));
  EXPECT_FALSE(frame.LoadAccelTable(4711));
  // Counted after the failed load too, so a load with an unknown id must neither add shortcuts nor
  // remove the two that exist.
  QList<QShortcut*> shortcuts = frame.GetMainWindow()->findChildren<QShortcut*>();
  ASSERT_EQ(shortcuts.size(), 2);
  // Emitting the signal runs whatever is connected to the shortcut without needing key events or
  // keyboard focus. A key other than the two expected ones fails the test and is named.
  for (QShortcut* s : shortcuts) {
    if (s->key() == QKeySequence(QStringLiteral("Ctrl+O")))
      emit s->activated();
    else if (s->key() == QKeySequence(Qt::Key_F5))
      emit s->activated();
    else
      ADD_FAILURE() << s->key().toString().toStdString();
  }
  EXPECT_EQ(frame.opened, 1);
  // True after one toggle; a command sent twice would have turned it back to false.
  EXPECT_TRUE(frame.statusShown);
}

TEST(Frame, ContextMenuReturnsTheChosenCommand) {
  MainFrame frame;
  ASSERT_TRUE(frame.Create(u"Main"));
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, ID_TEST_OPEN, u"Open");
  popup.AppendMenu(MF_SEPARATOR);
  popup.AppendMenu(MF_STRING, ID_TEST_UNHANDLED, u"Unhandled");
  korvel::uitest::UiScript script;
  // The answers are used up in order, one for each popup shown below: the first picks Open, the
  // second the command without a handler.
  script.OnPopupMenu(ID_TEST_OPEN).OnPopupMenu(ID_TEST_UNHANDLED);
  EXPECT_EQ(popup.TrackPopupMenuCommand(TPM_LEFTALIGN, 10, 10, &frame), static_cast<UINT>(ID_TEST_OPEN));
  EXPECT_EQ(popup.TrackPopupMenuCommand(TPM_LEFTALIGN, 10, 10, &frame), 0u);  // disabled: nothing chosen
  EXPECT_EQ(frame.opened, 0);                                                 // returning the command does not run it
}

TEST(Frame, StatusPanesAndDockingLayoutFromTheProfile) {
  // Declared before the frame, so it outlives it, and given its registry key before anything is
  // written to the profile.
  CWinApp app(u"UiTest");
  app.SetRegistryKey(u"Korvel Tests");
  MainFrame frame;
  ASSERT_TRUE(frame.Create(u"Main"));
  // Three panes, so the valid indexes are 0 to 2 and index 3 is the first one refused below.
  ASSERT_TRUE(frame.SetIndicators({0, 80, 40}));
  EXPECT_TRUE(frame.SetPaneText(1, u"Online"));
  EXPECT_EQ(frame.GetPaneText(1), u"Online");
  EXPECT_FALSE(frame.SetPaneText(3, u"no such pane"));
  // A pane's tip covers its text and its icon; the other panes keep none.
  EXPECT_TRUE(frame.SetPaneTipText(2, u"Connection state"));
  EXPECT_FALSE(frame.SetPaneTipText(3, u"no such pane"));
  EXPECT_EQ(frame.GetPaneTipText(2), u"Connection state");
  EXPECT_EQ(frame.GetPaneTipText(1), u"");
  int tipped = 0;
  for (const QLabel* label : frame.GetMainWindow()->statusBar()->findChildren<QLabel*>()) {
    if (label->toolTip() == QStringLiteral("Connection state")) ++tipped;
  }
  // Both labels belong to pane 2; a higher count would mean that the tip had spread to another
  // pane.
  EXPECT_EQ(tipped, 2);

  CWnd content;
  // The content's window id is also the id under which the bar is added, shown and hidden.
  ASSERT_TRUE(content.Create(nullptr, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), &frame, 501));
  ASSERT_TRUE(frame.AddDockingBar(501, u"Output", &content, 3));
  frame.ShowControlBar(501, FALSE);
  frame.SaveBarState(u"Bars");
  // Shown again after saving the hidden state, so that a load which changes nothing would fail the
  // check after it.
  frame.ShowControlBar(501, TRUE);
  EXPECT_TRUE(frame.IsControlBarVisible(501));
  ASSERT_TRUE(frame.LoadBarState(u"Bars"));
  EXPECT_FALSE(frame.IsControlBarVisible(501));

  EXPECT_TRUE(app.WriteProfileInt(u"Settings", u"Count", 5));
  // The default differs from the stored value, so a lost write would come back as 0 and not pass
  // for 5.
  EXPECT_EQ(app.GetProfileInt(u"Settings", u"Count", 0), 5u);
  EXPECT_TRUE(app.WriteProfileString(u"Settings", u"Name", u"Axis"));
  EXPECT_EQ(app.GetProfileString(u"Settings", u"Name"), u"Axis");
  EXPECT_EQ(app.GetProfileString(u"Settings", u"Missing", u"fallback"), u"fallback");
  EXPECT_FALSE(frame.LoadBarState(u"NoSuchSection"));
}

// Remembers that WM_DESTROY came through its message map, which tells a child really destroyed
// from one whose tab merely went away.
class ChildView : public CWnd {
 public:
  bool destroyed = false;

 protected:
  void OnDestroy() { destroyed = true; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ChildView, CWnd)
ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(Frame, MdiChildrenLiveInTabs) {
  CMDIFrameWnd frame;
  ASSERT_TRUE(frame.Create(u"Main"));
  ChildView first, second;
  ASSERT_TRUE(first.Create(nullptr, u"one", WS_CHILD, CRect(0, 0, 50, 50), &frame, 1));
  ASSERT_TRUE(second.Create(nullptr, u"two", WS_CHILD, CRect(0, 0, 50, 50), &frame, 2));
  ASSERT_TRUE(frame.AddChild(&first, u"One"));
  ASSERT_TRUE(frame.AddChild(&second, u"Two"));
  EXPECT_EQ(frame.GetChildCount(), 2);
  // The second child was added last, so the first is activated explicitly before the active one is
  // asked for.
  frame.MDIActivate(&first);
  EXPECT_EQ(frame.MDIGetActive(), &first);
  EXPECT_TRUE(frame.SetChildTitle(&first, u"First"));
  EXPECT_EQ(frame.GetChildTitle(&first), u"First");
  first.DestroyWindow();
  // Its tab leaves at once: a window destroyed outside the event loop is not counted.
  EXPECT_EQ(frame.GetChildCount(), 1);
  // The C++ object still exists after its window is destroyed, but it is no longer one of the
  // frame's children, so the title is refused.
  EXPECT_FALSE(frame.SetChildTitle(&first, u"Gone"));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return frame.GetChildCount() == 1; }));
  // The user closes the other tab: the child hears WM_CLOSE and goes the usual way (WM_DESTROY).
  auto* area = qobject_cast<QMdiArea*>(frame.GetMainWindow()->centralWidget());
  ASSERT_NE(area, nullptr);
  // Only the second child's subwindow is left, so the front of the list is that one.
  area->subWindowList().front()->close();
  EXPECT_TRUE(second.destroyed);
  EXPECT_EQ(second.m_hWnd, nullptr);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return frame.GetChildCount() == 0; }));
}

// A child fills its tab also when it comes while the main window is disabled (a command that opens it runs
// under the wait cursor with the main window disabled).
TEST(Frame, AnMdiChildFillsItsTabWhenItComesWhileTheMainWindowIsDisabled) {
  CMDIFrameWnd frame;
  ASSERT_TRUE(frame.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  frame.ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(frame.GetWidget());
  // Activation arrives through events, so the test waits for it; the frame must be active before
  // it is disabled.
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return frame.GetMainWindow()->isActiveWindow(); }));
  ChildView child;
  ASSERT_TRUE(child.Create(nullptr, u"one", WS_CHILD, CRect(0, 0, 50, 50), &frame, 1));
  // The child has to be added between this call and the enabling one, as that is the state under
  // test.
  frame.EnableWindow(FALSE);
  ASSERT_TRUE(frame.AddChild(&child, u"One"));
  frame.EnableWindow(TRUE);
  auto* area = qobject_cast<QMdiArea*>(frame.GetMainWindow()->centralWidget());
  ASSERT_NE(area, nullptr);
  QMdiSubWindow* sub = area->subWindowList().front();
  EXPECT_TRUE(sub->isMaximized());
  // The child was made 50 by 50 in an 800 by 600 frame, so passing half the frame's size shows
  // that it was stretched, with room left for borders and the tab bar.
  EXPECT_GT(sub->width(), 400);
  EXPECT_GT(sub->height(), 300);
}

}  // namespace

namespace {

// Builds the rectangle from its corner and size, because a CRect's right edge lies one past the
// last pixel and a QRect's right() is the last pixel: 0 to 400 becomes width 400 with right() 399.
// A failed query is recorded, but the test goes on.
QRect FrameOf(CMDIFrameWnd& frame, CWnd& child) {
  CRect rect;
  EXPECT_TRUE(frame.GetChildRect(&child, &rect));
  return QRect(rect.left, rect.top, rect.Width(), rect.Height());
}

// The window commands' arrangements: cascaded and tiled as windows of their own (no tabs then), and tabs
// again with the active child filling the area.
TEST(Frame, MdiChildrenCascadeTileAndComeBackAsTabs) {
  CMDIFrameWnd frame;
  ASSERT_TRUE(frame.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600)));
  frame.ShowWindow(SW_SHOW);
  ChildView first, second;
  ASSERT_TRUE(first.Create(nullptr, u"one", WS_CHILD, CRect(0, 0, 50, 50), &frame, 1));
  ASSERT_TRUE(second.Create(nullptr, u"two", WS_CHILD, CRect(0, 0, 50, 50), &frame, 2));
  ASSERT_TRUE(frame.AddChild(&first, u"One"));
  ASSERT_TRUE(frame.AddChild(&second, u"Two"));
  auto* area = qobject_cast<QMdiArea*>(frame.GetMainWindow()->centralWidget());
  ASSERT_NE(area, nullptr);
  QApplication::processEvents();
  EXPECT_TRUE(frame.IsMDITabbed());

  frame.MDICascade();
  // Measured after cascading, when the tabs are gone, and reused as the full area for both
  // tilings.
  const QRect space = area->viewport()->rect();  // without the tab bar
  EXPECT_FALSE(frame.IsMDITabbed());
  EXPECT_EQ(area->findChild<QTabBar*>(), nullptr) << "no tabs while the windows are arranged";
  const QRect a = FrameOf(frame, first), b = FrameOf(frame, second);
  EXPECT_GT(b.left(), a.left()) << "each window a step further right and down";
  EXPECT_GT(b.top(), a.top());
  EXPECT_LT(a.width(), space.width());

  frame.MDITile(MDITILE_HORIZONTAL);  // stacked
  // The second window takes what the integer division leaves over: a height of 501 gives 250 and
  // 251, so the two cover the area without gap or overlap.
  EXPECT_EQ(FrameOf(frame, first), QRect(0, 0, space.width(), space.height() / 2));
  EXPECT_EQ(FrameOf(frame, second), QRect(0, space.height() / 2, space.width(), space.height() - space.height() / 2));
  frame.MDITile(MDITILE_VERTICAL);  // side by side
  EXPECT_EQ(FrameOf(frame, first), QRect(0, 0, space.width() / 2, space.height()));
  EXPECT_EQ(FrameOf(frame, second), QRect(space.width() / 2, 0, space.width() - space.width() / 2, space.height()));

  // Activated before the tabs return, so the checks can tell that the active child is kept across
  // the change.
  frame.MDIActivate(&first);
  frame.MDIShowTabbed();
  EXPECT_TRUE(frame.IsMDITabbed());
  EXPECT_NE(area->findChild<QTabBar*>(), nullptr);
  EXPECT_EQ(frame.MDIGetActive(), &first);
  // The null test sits in the same expression, so a missing active subwindow fails the check and
  // is not dereferenced.
  EXPECT_TRUE(area->activeSubWindow() != nullptr && area->activeSubWindow()->isMaximized());
  EXPECT_EQ(frame.GetChildCount(), 2);

  // The active child destroyed while the main window is disabled (a control window closes under the wait
  // cursor): the other one is the active child now.
  frame.MDIActivate(&second);
  frame.EnableWindow(FALSE);
  second.DestroyWindow();
  frame.EnableWindow(TRUE);
  EXPECT_EQ(frame.GetChildCount(), 1);
  EXPECT_EQ(frame.MDIGetActive(), &first);
}

// A docking bar starts as large across its area as its content was made.
TEST(Frame, ADockingBarStartsAtItsContentsSize) {
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(u"Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1024, 768)));
  CWnd content;
  ASSERT_TRUE(content.Create(nullptr, u"bar", WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 180), &frame, 502));
  ASSERT_TRUE(frame.AddDockingBar(502, u"Status", &content, 3));
  frame.ShowWindow(SW_SHOW);
  QApplication::processEvents();
  // The content was made 180 high, so the bound allows a loss of ten pixels in the layout.
  EXPECT_GE(content.GetWidget()->height(), 170) << "not only the bar's title";
}

}  // namespace
