// A module's key pre-translation: which key messages it offers, which handled ones it neutralises and which
// it passes on, the message after Alt; and, with real keys, a view inside a host window whose Tab and arrow
// keys the view's dialog navigation takes before the host's loop sees them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keyhook.h"
#include "platform/uitest/harness.h"
#include "ui_look_ids.h"

using korvel::ui::CKeyPreTranslation;

namespace {

// lParam defaults to 1 so that a test can tell a cleared message, whose lParam is 0, from an
// untouched one.
MSG Message(UINT message, WPARAM wParam, LPARAM lParam = 1) {
  MSG msg{};
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  return msg;
}

TEST(KeyPreTranslation, HandledKeysAreNeutralisedButReturnAltF1AndF11GoOn) {
  int offered = 0;
  // The callback claims every message as handled. Whatever still goes on unchanged does so by the
  // hook's own rule.
  CKeyPreTranslation hook([&](MSG*) {
    ++offered;
    return TRUE;
  });
  struct Row {
    const char* name;
    MSG message;
    // Whether the message is being taken from the queue or merely looked at; in the second case
    // the callback must not be called.
    bool removing;
    bool offered;
    bool neutralised;
  };
  // The rows include both edges of the key range: WM_KEYLAST is still offered, WM_KEYFIRST - 1 is
  // not. No row presses Alt, which would change how the row after it is treated.
  const Row rows[] = {
      {"Tab down", Message(WM_KEYDOWN, VK_TAB), true, true, true},
      {"Tab up", Message(WM_KEYUP, VK_TAB), true, true, true},
      {"arrow", Message(WM_KEYDOWN, VK_RIGHT), true, true, true},
      {"a character", Message(WM_CHAR, 'a'), true, true, true},
      {"Return", Message(WM_KEYDOWN, VK_RETURN), true, true, false},
      {"Return's character", Message(WM_CHAR, 13), true, true, false},
      {"F1", Message(WM_KEYDOWN, VK_F1), true, true, false},
      {"F11", Message(WM_KEYDOWN, VK_F11), true, true, false},
      {"the last key message", Message(WM_KEYLAST, 'x'), true, true, true},
      {"only looked at", Message(WM_KEYDOWN, VK_TAB), false, false, false},
      {"no key message", Message(WM_LBUTTONDOWN, 1), true, false, false},
      {"below the keys", Message(WM_KEYFIRST - 1, VK_TAB), true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    offered = 0;
    // OnMessage may rewrite the message, so it gets a copy and the row keeps the original to
    // compare with.
    MSG message = row.message;
    EXPECT_EQ(hook.OnMessage(message, row.removing), row.neutralised);
    EXPECT_EQ(offered, row.offered ? 1 : 0);
    // A neutralised message becomes WM_NULL with both parameters zero, so the host's loop still
    // receives a message but finds no key in it.
    if (row.neutralised) {
      EXPECT_EQ(message.message, WM_NULL);
      EXPECT_EQ(message.wParam, 0u);
      EXPECT_EQ(message.lParam, 0);
    } else {
      EXPECT_EQ(message.message, row.message.message);
      EXPECT_EQ(message.wParam, row.message.wParam);
    }
  }
}

TEST(KeyPreTranslation, TheKeyAfterAltGoesOnWithoutBeingOffered) {
  // Records what was offered, by key. Alt is offered yet goes on although the callback returns
  // TRUE; the F after it is missing from the list; Tab is offered and neutralised again, so the
  // exception covers one message.
  std::vector<WPARAM> offered;
  CKeyPreTranslation hook([&](MSG* message) {
    offered.push_back(message->wParam);
    return TRUE;
  });
  MSG alt = Message(WM_SYSKEYDOWN, VK_MENU);
  EXPECT_FALSE(hook.OnMessage(alt)) << "Alt itself goes on";
  MSG letter = Message(WM_SYSKEYDOWN, 'F');
  EXPECT_FALSE(hook.OnMessage(letter)) << "the mnemonic's letter reaches the host untouched";
  EXPECT_EQ(letter.wParam, static_cast<WPARAM>('F'));
  MSG next = Message(WM_KEYDOWN, VK_TAB);
  EXPECT_TRUE(hook.OnMessage(next));
  EXPECT_EQ(offered, (std::vector<WPARAM>{VK_MENU, VK_TAB}));

  // What nobody handles goes on as it is.
  CKeyPreTranslation idle([](MSG*) { return FALSE; });
  MSG tab = Message(WM_KEYDOWN, VK_TAB);
  EXPECT_FALSE(idle.OnMessage(tab));
  EXPECT_EQ(tab.message, WM_KEYDOWN);
}

// The host program's loop: the keys that reach it.
class HostLoop : public QObject {
 public:
  // Returning false lets the event travel on to its widget; the filter just records key presses.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(event)->key());
    return false;
  }
  std::vector<int> keys;
};

TEST(KeyPreTranslation, AViewsDialogNavigationTakesTabAndArrowsBeforeTheHost) {
  korvel::uitest::EnsureApplication();
  CWnd host;
  ASSERT_TRUE(host.Create(nullptr, u"Host", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 200), nullptr, 0));
  host.ShowWindow(SW_SHOW);
  CDialog view(IDD_KEY_VIEW);
  ASSERT_TRUE(view.Create(IDD_KEY_VIEW, &host));
  view.ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(host.GetWidget());
  HostLoop loop;
  // Set on the application, the filter sees the events of its widgets wherever the focus is.
  qApp->installEventFilter(&loop);
  // The walk ends at the view, so the view and the windows inside it get the message before the
  // host does.
  CKeyPreTranslation hook([&](MSG* message) { return CWnd::WalkPreTranslateTree(view.m_hWnd, message); });
  ASSERT_TRUE(hook.Install());
  // A second Install is refused while the first is in force.
  EXPECT_FALSE(hook.Install()) << "once";

  view.GetDlgItem(IDC_KV_FIRST)->SetFocus();
  ASSERT_TRUE(korvel::uitest::WaitFor([] { return korvel::uitest::FocusedId() == IDC_KV_FIRST; }));
  struct Step {
    UINT key;
    korvel::uitest::KeyMods mods;
    int focus;
    bool hostSees;
  };
  // From FIRST, Tab goes to SECOND and then to LEFT in the button group, the arrow moves on to
  // RIGHT, and Shift+Tab returns to SECOND. Return and F1 leave the focus there and reach the
  // host.
  const Step steps[] = {
      {VK_TAB, korvel::uitest::kNoMods, IDC_KV_SECOND, false},   {VK_TAB, korvel::uitest::kNoMods, IDC_KV_LEFT, false},
      {VK_RIGHT, korvel::uitest::kNoMods, IDC_KV_RIGHT, false},  {VK_TAB, korvel::uitest::kShift, IDC_KV_SECOND, false},
      {VK_RETURN, korvel::uitest::kNoMods, IDC_KV_SECOND, true}, {VK_F1, korvel::uitest::kNoMods, IDC_KV_SECOND, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    // Cleared before the key, so that what is in the list afterwards came from this step.
    loop.keys.clear();
    korvel::uitest::PressKey(step.key, step.mods);
    EXPECT_EQ(korvel::uitest::FocusedId(), step.focus);
    EXPECT_EQ(!loop.keys.empty(), step.hostSees);
  }
  EXPECT_EQ(view.IsDlgButtonChecked(IDC_KV_RIGHT), BST_CHECKED) << "the arrow checked the button it reached";
  // An edit keeps its arrow keys.
  view.GetDlgItem(IDC_KV_EDIT)->SetFocus();
  loop.keys.clear();
  // In the edit the dialog navigation lets the arrow pass, so the focus stays and the host sees
  // the key.
  korvel::uitest::PressKey(VK_LEFT);
  EXPECT_EQ(korvel::uitest::FocusedId(), IDC_KV_EDIT);
  EXPECT_FALSE(loop.keys.empty());

  // Removed, the keys reach the host again.
  hook.Remove();
  EXPECT_FALSE(hook.IsInstalled());
  view.GetDlgItem(IDC_KV_FIRST)->SetFocus();
  loop.keys.clear();
  korvel::uitest::PressKey(VK_TAB);
  EXPECT_FALSE(loop.keys.empty());
  qApp->removeEventFilter(&loop);
  // The hook's callback refers to the view, so the view is destroyed only after the hook has been
  // removed, and before its parent.
  view.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
