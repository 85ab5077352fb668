// Window handles, posted and sent messages across threads, timers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <thread>

#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/screens.h"
#include "platform/ui/wnd.h"
#include "platform/uitest/harness.h"

extern "C" HWND korvel_ui_test_module_window(HWND parent);
extern "C" int korvel_ui_test_module_pings();
extern "C" UINT korvel_ui_test_module_message(const char16_t* name);

namespace {

constexpr UINT WM_TEST_POSTED = WM_APP + 1;
constexpr UINT WM_TEST_SENT = WM_APP + 2;

class Receiver : public CWnd {
 public:
  std::vector<std::pair<WPARAM, QThread*>> posted;
  int ticks = 0;

  BOOL CreateTop() { return Create(nullptr, u"receiver", WS_POPUP, CRect(0, 0, 50, 40), nullptr, 0); }
  LRESULT OnPosted(WPARAM wp, LPARAM) {
    posted.emplace_back(wp, QThread::currentThread());
    return 0;
  }
  LRESULT OnSent(WPARAM wp, LPARAM lp) { return static_cast<LRESULT>(wp) + lp; }
  void OnTimer(UINT_PTR id) {
    if (id == 7) ++ticks;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(WM_TEST_POSTED, &Receiver::OnPosted)
ON_MESSAGE(WM_TEST_SENT, &Receiver::OnSent)
ON_WM_TIMER()
END_MESSAGE_MAP()

TEST(WindowMessages, PostFromWorkerArrivesOnUiThreadAndPostToDestroyedWindowFails) {
  Receiver r;
  ASSERT_TRUE(r.CreateTop());
  HWND h = r.m_hWnd;
  ASSERT_TRUE(IsWindow(h));

  std::atomic<int> accepted{0};
  std::atomic<LRESULT> sentResult{0};
  std::thread worker([&] {
    for (WPARAM i = 1; i <= 3; ++i) accepted += ::PostMessage(h, WM_TEST_POSTED, i, 0);
    // A sent message from another thread waits for the UI thread's answer.
    sentResult = ::SendMessage(h, WM_TEST_SENT, 40, 2);
  });
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return r.posted.size() == 3 && sentResult == 42; }));
  worker.join();
  EXPECT_EQ(accepted, 3);
  ASSERT_EQ(r.posted.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.posted[i].first, i + 1);  // in the order posted
    EXPECT_EQ(r.posted[i].second, QThread::currentThread());
  }

  r.DestroyWindow();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(r.m_hWnd, nullptr);
  BOOL afterDestroy = TRUE;
  std::thread late([&] { afterDestroy = ::PostMessage(h, WM_TEST_POSTED, 9, 0); });
  late.join();
  EXPECT_FALSE(afterDestroy);
  EXPECT_FALSE(::PostMessage(nullptr, WM_TEST_POSTED, 0, 0));
}

// A message sent from a worker that the worker may withdraw: handled with its answer on the UI thread;
// withdrawn while still queued, it is never handled; to a window that is gone, or on the UI thread itself.
TEST(WindowMessages, AWithdrawableSendIsHandledOrWithdrawnButNeverBoth) {
  Receiver r;
  ASSERT_TRUE(r.CreateTop());
  HWND h = r.m_hWnd;

  std::atomic<bool> handled{false};
  LRESULT answer = 0;
  std::thread worker([&] {
    CWithdrawableSend send(h, WM_TEST_SENT, 40, 2);
    handled = send.Wait(&answer);
    send.Withdraw();  // too late: nothing changes
  });
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return handled.load(); }));
  worker.join();
  EXPECT_EQ(answer, 42);

  // Withdrawn before the UI thread processes anything: Wait ends at once, and the message stays unhandled.
  bool withdrawnHandled = true;
  std::thread withdrawing([&] {
    CWithdrawableSend send(h, WM_TEST_POSTED, 5, 0);
    send.Withdraw();
    withdrawnHandled = send.Wait();
  });
  withdrawing.join();
  EXPECT_FALSE(withdrawnHandled);
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  EXPECT_TRUE(r.posted.empty());

  // Made on the UI thread the message is handled at once.
  CWithdrawableSend here(h, WM_TEST_SENT, 1, 2);
  LRESULT direct = 0;
  EXPECT_TRUE(here.Wait(&direct));
  EXPECT_EQ(direct, 3);

  r.DestroyWindow();
  bool goneHandled = true;
  std::thread late([&] { goneHandled = CWithdrawableSend(h, WM_TEST_SENT, 1, 2).Wait(); });
  late.join();
  EXPECT_FALSE(goneHandled);
}

TEST(WindowMessages, ProcessingWithoutTimeOutRunsWhatIsPendingOnce) {
  Receiver r;
  ASSERT_TRUE(r.CreateTop());
  for (WPARAM i = 1; i <= 3; ++i) ASSERT_TRUE(r.PostMessage(WM_TEST_POSTED, i, 0));
  int looks = 0;
  // One pass: the three posted messages run, nothing waits for more, and the answer is done's.
  EXPECT_FALSE(korvel::ui::ProcessEventsUntil([&] { return ++looks > 1; }, 0));
  EXPECT_EQ(r.posted.size(), 3u);
  EXPECT_EQ(looks, 1);
  EXPECT_TRUE(korvel::ui::ProcessEventsUntil([] { return true; }, 0));
  r.DestroyWindow();
}

TEST(WindowMessages, MessageQueuedBeforeDestructionIsDropped) {
  auto r = std::make_unique<Receiver>();
  ASSERT_TRUE(r->CreateTop());
  HWND h = r->m_hWnd;
  EXPECT_TRUE(::PostMessage(h, WM_TEST_POSTED, 1, 0));
  r.reset();  // destroys the window with the message still queued
  EXPECT_FALSE(IsWindow(h));
  Receiver other;
  ASSERT_TRUE(other.CreateTop());
  EXPECT_NE(other.m_hWnd, h);  // handles are not reused
  EXPECT_TRUE(::PostMessage(other.m_hWnd, WM_TEST_POSTED, 2, 0));
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return !other.posted.empty(); }));
  EXPECT_EQ(other.posted.size(), 1u);
}

TEST(WindowTimers, TimerTicksUntilKilled) {
  Receiver r;
  ASSERT_TRUE(r.CreateTop());
  EXPECT_EQ(r.SetTimer(7, 1), 7u);  // below the minimum: runs at 10 ms
  EXPECT_EQ(r.GetTimerInterval(7), USER_TIMER_MINIMUM);
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return r.ticks >= 3; }));
  EXPECT_EQ(r.SetTimer(7, 0), 7u);  // never a timer that runs whenever the loop is idle
  EXPECT_EQ(r.GetTimerInterval(7), USER_TIMER_MINIMUM);
  EXPECT_EQ(r.SetTimer(7, 250), 7u);
  EXPECT_EQ(r.GetTimerInterval(7), 250u);
  EXPECT_TRUE(r.KillTimer(7));
  EXPECT_EQ(r.GetTimerInterval(7), 0u);
  EXPECT_FALSE(r.KillTimer(7));
  EXPECT_FALSE(r.KillTimer(8));
}

TEST(WindowTree, LogicalParentIsSeparateFromTheWidgetParent) {
  Receiver top, other;
  ASSERT_TRUE(top.CreateTop());
  ASSERT_TRUE(other.CreateTop());
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, u"child", WS_CHILD | WS_VISIBLE, CRect(1, 2, 11, 22), &top, 55));
  EXPECT_EQ(child.GetParent(), &top);
  EXPECT_EQ(top.GetDlgItem(55), &child);
  EXPECT_EQ(child.GetDlgCtrlID(), 55);
  CRect rc;
  child.GetClientRect(&rc);
  EXPECT_EQ(rc, CRect(0, 0, 10, 20));
  child.SetParent(&other);  // notifications now go to `other`, and the widget moves with it
  EXPECT_EQ(child.GetParent(), &other);
  EXPECT_EQ(child.GetWidget()->parentWidget(), other.GetWidget());
  child.SetWindowText(u"named");
  EXPECT_EQ(child.GetWindowText(), u"named");
}

TEST(WindowTree, ADescendantIsFoundByItsIdAtAnyDepth) {
  Receiver top;
  ASSERT_TRUE(top.CreateTop());
  CWnd middle, deep, sibling;
  ASSERT_TRUE(middle.Create(nullptr, u"middle", WS_CHILD, CRect(0, 0, 30, 30), &top, 1));
  ASSERT_TRUE(sibling.Create(nullptr, u"sibling", WS_CHILD, CRect(0, 0, 5, 5), &top, 2));
  ASSERT_TRUE(deep.Create(nullptr, u"deep", WS_CHILD, CRect(0, 0, 10, 10), &middle, 77));
  EXPECT_EQ(top.GetDlgItem(77), nullptr);  // no child of its own
  EXPECT_EQ(top.GetDescendantWindow(77), &deep);
  EXPECT_EQ(top.GetDescendantWindow(2), &sibling);
  EXPECT_EQ(top.GetDescendantWindow(78), nullptr);
  EXPECT_EQ(deep.GetDescendantWindow(77), nullptr);  // never the window itself
}

// A combo box that answers its own selection change; its parent records the notifications it still gets.
class SelfNotedCombo : public CComboBox {
 public:
  int changes = 0;
  void OnSelChange() { ++changes; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SelfNotedCombo, CComboBox)
ON_CONTROL_REFLECT(CBN_SELCHANGE, &SelfNotedCombo::OnSelChange)
END_MESSAGE_MAP()

class ComboParent : public Receiver {
 public:
  std::vector<UINT> codes;
  void OnChange() { codes.push_back(CBN_SELCHANGE); }
  void OnOk() { codes.push_back(CBN_SELENDOK); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ComboParent, Receiver)
ON_CBN_SELCHANGE(5, &ComboParent::OnChange)
ON_CBN_SELENDOK(5, &ComboParent::OnOk)
ON_CBN_SELCHANGE(6, &ComboParent::OnChange)
END_MESSAGE_MAP()

// The control's own map answers a notification first; what it does not take still reaches the parent.
TEST(WindowMessages, AControlAnswersItsOwnNotificationBeforeItsParent) {
  ComboParent parent;
  ASSERT_TRUE(parent.CreateTop());
  SelfNotedCombo own;
  CComboBox plain;
  ASSERT_TRUE(own.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 0, 40, 20), &parent, 5));
  ASSERT_TRUE(plain.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(0, 20, 40, 40), &parent, 6));
  for (CComboBox* combo : {static_cast<CComboBox*>(&own), &plain}) {
    combo->AddString(u"a");
    combo->AddString(u"b");
  }
  korvel::ui::UserSelectComboItem(&own, 1);
  EXPECT_EQ(own.changes, 1);
  EXPECT_EQ(parent.codes, (std::vector<UINT>{CBN_SELENDOK}));
  korvel::ui::UserSelectComboItem(&plain, 1);
  EXPECT_EQ(parent.codes, (std::vector<UINT>{CBN_SELENDOK, CBN_SELCHANGE}));
  EXPECT_EQ(own.changes, 1);
}

// A push button that follows the mouse in its own map; its parent records the clicks it is told of.
class MouseButton : public CButton {
 public:
  std::vector<UINT> messages;
  void OnLButtonDown(UINT, CPoint) { messages.push_back(WM_LBUTTONDOWN); }
  void OnLButtonUp(UINT, CPoint point) {
    messages.push_back(WM_LBUTTONUP);
    at = point;
  }
  void OnMouseMove(UINT, CPoint) { messages.push_back(WM_MOUSEMOVE); }
  CPoint at;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MouseButton, CButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class ClickParent : public Receiver {
 public:
  int clicks = 0;
  void OnClicked() { ++clicks; }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ClickParent, Receiver)
ON_BN_CLICKED(9, &ClickParent::OnClicked)
END_MESSAGE_MAP()

// The mouse as it reaches a button: its own map hears the press, the release and the pointer's moves
// (without a button held too), and the button still does what a click does.
TEST(WindowMessages, AButtonsOwnMapHearsTheMouseBeforeTheButtonActs) {
  ClickParent parent;
  ASSERT_TRUE(parent.CreateTop());
  parent.ShowWindow(SW_SHOW);
  MouseButton button;
  ASSERT_TRUE(button.Create(u"push", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 40, 20), &parent, 9));
  QWidget* widget = button.GetWidget();
  ASSERT_NE(widget, nullptr);
  const QPointF at(5, 6);
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  EXPECT_TRUE(widget->hasMouseTracking());
  for (QMouseEvent* e : {&move, &press, &release}) QCoreApplication::sendEvent(widget, e);
  EXPECT_EQ(button.messages, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_EQ(button.at, CPoint(5, 6));
  EXPECT_EQ(parent.clicks, 1);
  EXPECT_FALSE(qobject_cast<QAbstractButton*>(widget)->isDown());

  // A button without such a map is left as it was.
  CButton plain;
  ASSERT_TRUE(plain.Create(u"plain", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 20, 40, 40), &parent, 10));
  EXPECT_FALSE(plain.GetWidget()->hasMouseTracking());
}

TEST(WindowHandles, WindowsOfAnotherModuleAreReachable) {
  Receiver top;
  ASSERT_TRUE(top.CreateTop());
  HWND other = korvel_ui_test_module_window(top.m_hWnd);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(IsWindow(other));
  CWnd* wrapper = CWnd::FromHandle(other);
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetParent(), &top);  // its parent is this module's window
  EXPECT_EQ(top.GetDlgItem(9), wrapper);
  EXPECT_EQ(::SendMessage(other, WM_APP + 7, 2, 0), 2);  // handled by the other module's map
  EXPECT_TRUE(::PostMessage(other, WM_APP + 7, 3, 0));
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return korvel_ui_test_module_pings() == 5; }));
  EXPECT_EQ(korvel_ui_test_module_message(u"korvel.test.shared"), RegisterWindowMessage(u"KORVEL.TEST.SHARED"));
  top.DestroyWindow();  // takes the other module's child with it
  EXPECT_FALSE(IsWindow(other));
}

TEST(WindowTree, PlacementRegionAndRedrawSwitch) {
  Receiver r;
  ASSERT_TRUE(r.CreateTop());
  WINDOWPLACEMENT wp{};
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = RECT{30, 40, 230, 190};
  ASSERT_TRUE(r.SetWindowPlacement(&wp));
  WINDOWPLACEMENT back{};
  ASSERT_TRUE(r.GetWindowPlacement(&back));
  EXPECT_EQ(CRect(back.rcNormalPosition), CRect(30, 40, 230, 190));
  EXPECT_EQ(back.showCmd, static_cast<UINT>(SW_SHOWNORMAL));

  CRgn round;
  round.CreateEllipticRgn(0, 0, 200, 150);
  r.SetWindowRgn(&round, TRUE);
  EXPECT_FALSE(r.GetWidget()->mask().isEmpty());
  EXPECT_FALSE(r.GetWidget()->mask().contains(QPoint(1, 1)));  // outside the ellipse
  r.SetWindowRgn(nullptr, TRUE);
  EXPECT_TRUE(r.GetWidget()->mask().isEmpty());

  r.SetRedraw(FALSE);
  EXPECT_FALSE(r.GetWidget()->updatesEnabled());
  r.SetRedraw(TRUE);
  EXPECT_TRUE(r.GetWidget()->updatesEnabled());
}

}  // namespace

namespace {

// Notes the capture changes it hears of, paints itself red, hears left presses.
class CaptureWindow : public CWnd {
 public:
  std::vector<LPARAM> lost;
  std::vector<CPoint> presses;
  int paints = 0;

 protected:
  LRESULT OnCaptureChanged(WPARAM, LPARAM next) {
    lost.push_back(next);
    return 0;
  }
  void OnPaint() {
    CPaintDC dc(this);
    ++paints;
    dc.FillSolidRect(0, 0, 200, 200, RGB(255, 0, 0));
  }
  void OnLButtonDown(UINT, CPoint point) { presses.push_back(point); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CaptureWindow, CWnd)
ON_MESSAGE(WM_CAPTURECHANGED, &CaptureWindow::OnCaptureChanged)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST(MouseCapture, OneWindowHasItUntilReleasedOrDestroyed) {
  CaptureWindow first, second;
  ASSERT_TRUE(first.Create(nullptr, u"first", WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 40), nullptr, 0));
  ASSERT_TRUE(second.Create(nullptr, u"second", WS_POPUP, CRect(50, 0, 90, 40), nullptr, 0));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_FALSE(ReleaseCapture());
  EXPECT_EQ(first.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &first);
  EXPECT_EQ(second.SetCapture(), &first);  // a hidden window takes it too
  ASSERT_EQ(first.lost.size(), 1u);
  EXPECT_EQ(first.lost[0], reinterpret_cast<LPARAM>(second.m_hWnd));
  EXPECT_TRUE(ReleaseCapture());
  EXPECT_EQ(second.lost, std::vector<LPARAM>{0});
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  first.SetCapture();
  first.DestroyWindow();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_FALSE(ReleaseCapture());
}

TEST(WindowClasses, AChildOfARegisteredClassIsDrivenByItsObject) {
  WNDCLASS wc{};
  wc.style = CS_DBLCLKS;
  wc.lpszClassName = u"KorvelTestPanel";
  ASSERT_TRUE(AfxRegisterClass(&wc));
  EXPECT_TRUE(AfxRegisterClass(&wc));  // again: kept as it was
  WNDCLASS found{};
  ASSERT_TRUE(GetClassInfo(nullptr, u"korveltestpanel", &found));
  EXPECT_EQ(found.style, CS_DBLCLKS);
  EXPECT_EQ(std::u16string(found.lpszClassName), u"KORVELTESTPANEL");
  EXPECT_FALSE(GetClassInfo(nullptr, u"KorvelNoSuchPanel", &found));
  wc.lpszClassName = u"";
  EXPECT_FALSE(AfxRegisterClass(&wc));

  CWnd top;
  ASSERT_TRUE(top.Create(nullptr, u"top", WS_POPUP, CRect(0, 0, 120, 80), nullptr, 0));
  CaptureWindow panel;
  ASSERT_TRUE(panel.Create(u"KorvelTestPanel", u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 60, 50), &top, 31));
  EXPECT_EQ(panel.GetParent(), &top);
  EXPECT_EQ(top.GetDlgItem(31), &panel);
  const QImage shot = korvel::uitest::Grab(panel);
  EXPECT_GT(panel.paints, 0);
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
  panel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 9));
  EXPECT_EQ(panel.presses, std::vector<CPoint>{CPoint(7, 9)});
  CaptureWindow unknown;
  EXPECT_FALSE(unknown.Create(u"KorvelNoSuchPanel", u"", WS_CHILD, CRect(0, 0, 5, 5), &top, 32));
}

TEST(ScrollBars, RangePageAndPositionFollowTheWindowsRules) {
  CWnd top;
  ASSERT_TRUE(top.Create(nullptr, u"top", WS_POPUP, CRect(0, 0, 120, 80), nullptr, 0));
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | SBS_HORZ, CRect(0, 60, 120, 77), &top, 100));
  top.ShowWindow(SW_SHOW);
  EXPECT_FALSE(bar.IsWindowVisible());  // without WS_VISIBLE it stays hidden with its parent shown
  top.ShowWindow(SW_HIDE);
  struct Case {
    int min, max;
    UINT page;
    int pos;
    int expectedPos;
    UINT expectedPage;
    bool enabled;
  } cases[] = {
      {0, 99, 10, 95, 90, 10, true},                              // the last position leaves a page
      {0, 99, 10, -5, 0, 10, true},  {0, 5, 10, 3, 0, 6, false},  // nothing to scroll: disabled
      {1, 1, 1, 1, 1, 1, false},     {0, 19, 0, 19, 19, 0, true},
  };
  for (const Case& c : cases) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL | SIF_DISABLENOSCROLL, c.min, c.max, c.page, c.pos, 0};
    ASSERT_TRUE(bar.SetScrollInfo(&info));
    SCROLLINFO back{};
    ASSERT_TRUE(bar.GetScrollInfo(&back));
    EXPECT_EQ(back.nMin, c.min);
    EXPECT_EQ(back.nMax, c.max);
    EXPECT_EQ(back.nPage, c.expectedPage) << c.max;
    EXPECT_EQ(back.nPos, c.expectedPos) << c.max;
    EXPECT_EQ(bar.IsWindowEnabled() != FALSE, c.enabled) << c.max;
  }
  SCROLLINFO range{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 29, 10, 0, 0};
  bar.SetScrollInfo(&range);
  EXPECT_EQ(bar.SetScrollPos(25), 0);
  EXPECT_EQ(bar.GetScrollPos(), 20);
  int lo = -1, hi = -1;
  bar.GetScrollRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 29);
  SCROLLINFO reversed{sizeof(SCROLLINFO), SIF_RANGE, 5, 1, 0, 0, 0};
  EXPECT_FALSE(bar.SetScrollInfo(&reversed));
}

}  // namespace

namespace {

// The work area of the screen a window is on, and the virtual screen, as the screens of the display give
// them (the headless display has one screen).
TEST(Screens, AWindowsWorkAreaIsItsScreensFreeArea) {
  korvel::uitest::EnsureApplication();
  Receiver window;
  ASSERT_TRUE(window.CreateTop());
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  RECT area{};
  ASSERT_TRUE(GetNearestWorkArea(&window, &area));
  const QRect free = screen->availableGeometry();
  EXPECT_EQ(area.left, free.left());
  EXPECT_EQ(area.top, free.top());
  EXPECT_EQ(area.bottom - area.top, free.height());
  EXPECT_GT(area.bottom - area.top, 0);
  RECT without{};
  EXPECT_TRUE(GetNearestWorkArea(nullptr, &without)) << "no window: the primary screen";
  EXPECT_EQ(without.bottom - without.top, free.height());
  EXPECT_FALSE(GetNearestWorkArea(&window, nullptr));
  EXPECT_EQ(GetVirtualScreenHeight(), screen->virtualGeometry().height());
  EXPECT_GT(GetVirtualScreenHeight(), 0);
}

}  // namespace
