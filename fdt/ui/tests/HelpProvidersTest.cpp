// Context help of the dialogs and controls: the help button and its id, F1, command help, the help mode,
// clicks on empty spots, the one-entry menu, the embedded dialog's topic and creation by class name.
#include "fdt/ui/HelpProviders.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "help_test_ids.h"
#include "platform/uitest/harness.h"
#include "testing/help_sink/RecordingHelpSink.h"

using korvel::uitest::PressKey;
using korvel::uitest::UiScript;

namespace {

using Sink = korvel::testing::RecordingHelpSink;

// The third byte tells the dialogs apart and the last one the controls: AttachHelpButton(5) has to
// give 0x70010500 and AttachHelpButton(6) 0x70010600, so a wrong source shows up as a wrong id.
constexpr DWORD kDialogId = 0x70010500, kEditId = 0x70010501, kComboId = 0x70010502, kRichEditId = 0x70010503,
                kSpecialId = 0x70010599, kEmbeddedId = 0x70010600, kEmbeddedEditId = 0x70010601;
constexpr UINT kSecondFocusId = 3008;

class Embedded : public CEmbeddedDialogHelpProvider {
 public:
  Embedded() : CEmbeddedDialogHelpProvider(IDD_EMBEDDED_HELP) {}
  BOOL OnInitDialog() override {
    // The base initialisation comes first and the window exists by now, which AttachHelpButton
    // needs.
    CEmbeddedDialogHelpProvider::OnInitDialog();
    AttachHelpButton(6);
    SetControlHelpId(IDC_EMBEDDED_EDIT, 0x70, 0x01, 0x06, 0x01);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_EMBEDDED_EDIT, m_Edit); }
  CEditHelpContextMenuProvider m_Edit;
};

// One dialog with each source of a help id: mapped controls, a second region, an embedded dialog
// and, by choice, an id of its own. IDC_PLAIN_EDIT is left unmapped on purpose, so that it shows
// the fallback.
class Standalone : public CStandaloneDialogHelpProvider {
 public:
  explicit Standalone(bool ownId) : CStandaloneDialogHelpProvider(IDD_STANDALONE_HELP), m_bOwnId(ownId) {}
  BOOL OnInitDialog() override {
    CStandaloneDialogHelpProvider::OnInitDialog();
    // Without this call the window id stays 0 and there is no help button, so unmapped controls
    // have nothing to fall back on.
    if (m_bOwnId) AttachHelpButton(5);
    SetControlHelpId(IDC_MAPPED_EDIT, 0x70, 0x01, 0x05, 0x01);
    SetKeyHelpId(IDC_HELP_COMBO, kComboId);
    SetKeyHelpId(IDC_RICH_EDIT, kRichEditId);
    m_Combo.AddString(u"One");
    m_RichEdit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 10, 330, 60), this, IDC_RICH_EDIT);
    auto second = std::make_unique<CEdit>();
    second->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 70, 330, 90), this, kSecondFocusId);
    // The dialog's help part owns the second edit from here on; the test reaches it by
    // kSecondFocusId alone.
    SetSecondRegion(IDC_SPECIAL_LABEL, kSpecialId, std::move(second));
    m_Embedded.Create(IDD_EMBEDDED_HELP, this);
    // Seen from the outer dialog, a focus anywhere inside the embedded one climbs to this id.
    m_Embedded.SetDlgCtrlID(IDC_EMBEDDED_AREA);
    m_Embedded.MoveWindow(200, 100, 150, 60);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_MAPPED_EDIT, m_Edit);
    DDX_Control(dx, IDC_HELP_COMBO, m_Combo);
  }
  bool m_bOwnId;
  CEditHelpContextMenuProvider m_Edit;
  CComboBoxHelpContextMenuProvider m_Combo;
  CRichEditCtrlHelpContextMenuProvider m_RichEdit;
  Embedded m_Embedded;
};

// A shown, active dialog with a recording sink, built anew where a test needs a clean focus and an
// empty record.
struct Shown {
  Standalone dialog;
  Sink sink;
  explicit Shown(bool ownId = true) : dialog(ownId) {
    korvel::uitest::EnsureApplication();
    dialog.Create(IDD_STANDALONE_HELP);
    dialog.ShowWindow(SW_SHOW);
    // The embedded dialog keeps a sink of its own, so both are set; otherwise its topics and ids
    // would not reach this record.
    dialog.SetHelpSink(&sink);
    dialog.m_Embedded.SetHelpSink(&sink);
    // Qt gives the keyboard focus to widgets of the active window, and nearly all the tests depend
    // on who has it.
    QApplication::setActiveWindow(dialog.GetWidget());
  }
  // Destroys the window while the sink still exists: members go in reverse order, so the sink
  // would otherwise be gone before the dialog.
  ~Shown() { dialog.DestroyWindow(); }

  // The middle of a control, in the dialog's client co-ordinates.
  CPoint ClientMiddle(int id) {
    CRect rect;
    dialog.GetDlgItem(id)->GetWindowRect(&rect);
    CPoint middle = rect.CenterPoint();
    dialog.ScreenToClient(&middle);
    return middle;
  }
  // The press goes straight to the dialog's widget, even when the point lies over a child, so it
  // is the dialog's own mouse handling that is tested.
  void Press(Qt::MouseButton button, CPoint client) {
    QWidget* w = dialog.GetWidget();
    const QPoint at(client.x, client.y);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
  }
  // A mouse menu with a real position, sent to the control itself; the focus is not touched here.
  void OpenMenu(int id) {
    QWidget* control = dialog.GetDlgItem(id)->GetWidget();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), control->mapToGlobal(QPoint(3, 3)));
    QCoreApplication::sendEvent(control, &menu);
  }
};

TEST(HelpButton, TheByteFiveGivesTheFourBytesAndASecondCallLeavesOneButton) {
  Shown s;
  EXPECT_EQ(s.dialog.GetWindowHelpId(), kDialogId);
  EXPECT_NE(s.dialog.GetStyle() & WS_SYSMENU, 0u);  // added by the dialog's initialisation
  CButtonHelpContextMenuProvider* first = s.dialog.GetHelpButton();
  ASSERT_NE(first, nullptr);
  // The handle is noted beforehand because the second call deletes the button object, after which
  // `first` may not be used.
  const HWND firstHandle = first->GetSafeHwnd();
  s.dialog.AttachHelpButton(5);
  EXPECT_EQ(s.dialog.GetWindowHelpId(), kDialogId);
  EXPECT_FALSE(IsWindow(firstHandle));
  ASSERT_NE(s.dialog.GetHelpButton(), nullptr);
  // Looking the id up among the children must find the new button, not a leftover of the old one.
  EXPECT_EQ(s.dialog.GetDlgItem(korvel::fdt::kHelpButtonId), s.dialog.GetHelpButton());
  EXPECT_EQ(s.dialog.GetHelpButton()->GetWindowText(), u"");
  EXPECT_EQ(s.dialog.GetHelpButton()->GetStyle() & (WS_CHILD | WS_VISIBLE), DWORD{WS_CHILD | WS_VISIBLE});
}

// The first three cases cover an entry set from four bytes, no entry and an entry set as a whole
// id. The others hold a modifier, which makes HelpKeyAlone refuse the key.
TEST(HelpKey, F1GivesTheFocusedControlsIdOrTheDialogsOwn) {
  Shown s;
  struct Case {
    int focus;
    korvel::uitest::KeyMods mods;
    std::vector<DWORD> expected;
  } cases[] = {{IDC_MAPPED_EDIT, korvel::uitest::kNoMods, {kEditId}},
               {IDC_PLAIN_EDIT, korvel::uitest::kNoMods, {kDialogId}},
               {IDC_RICH_EDIT, korvel::uitest::kNoMods, {kRichEditId}},
               {IDC_MAPPED_EDIT, korvel::uitest::kShift, {}},
               {IDC_MAPPED_EDIT, korvel::uitest::kCtrl, {}},
               {IDC_MAPPED_EDIT, korvel::uitest::kAlt, {}}};
  for (const Case& c : cases) {
    // One dialog serves all the cases, so the record is emptied before each.
    s.sink.shown.clear();
    s.dialog.GetDlgItem(c.focus)->SetFocus();
    PressKey(VK_F1, c.mods);
    EXPECT_EQ(s.sink.shown, c.expected) << "focus " << c.focus << " mods " << c.mods;
  }
  // WM_HELP without F1 down (the caption's help button) is the default handling's.
  s.sink.shown.clear();
  // The message names a mapped edit, so nothing but the missing F1 can keep help from being shown.
  HELPINFO info{
      sizeof(HELPINFO), HELPINFO_WINDOW, IDC_MAPPED_EDIT, s.dialog.GetDlgItem(IDC_MAPPED_EDIT)->GetSafeHwnd(), 0,
      POINT{0, 0}};
  s.dialog.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_TRUE(s.sink.shown.empty());
}

TEST(CommandHelp, AnUnmappedControlOfADialogWithoutItsOwnIdAnswersZeroAndShowsNothing) {
  // No id of its own: the window id is 0, and ResolveAndShow stops before it asks for the sink.
  Shown s(false);
  EXPECT_EQ(s.dialog.GetWindowHelpId(), 0u);
  EXPECT_EQ(s.dialog.GetHelpButton(), nullptr);
  s.dialog.GetDlgItem(IDC_PLAIN_EDIT)->SetFocus();
  EXPECT_EQ(s.dialog.SendMessage(WM_COMMANDHELP), 0);
  EXPECT_TRUE(s.sink.shown.empty());
  s.dialog.GetDlgItem(IDC_MAPPED_EDIT)->SetFocus();
  // The answer is what the sink's ShowHelp returned, passed on unchanged by ResolveAndShow.
  EXPECT_EQ(s.dialog.SendMessage(WM_COMMANDHELP), 7);
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kEditId});
}

TEST(HelpMode, AClickGivesTheControlsIdTheSpecialControlsOrTheDialogs) {
  Shown s;
  // A spot near the left edge, 40 below the label's middle, where no mapped control lies.
  const CPoint empty(5, s.ClientMiddle(IDC_SPECIAL_LABEL).y + 40);
  for (CPoint at : {s.ClientMiddle(IDC_MAPPED_EDIT), s.ClientMiddle(IDC_SPECIAL_LABEL), empty}) {
    // Help mode ends with one click, so it is entered again for each point.
    korvel::ui::EnterHelpMode();
    korvel::ui::UserHelpModeClick(&s.dialog, at);
    EXPECT_FALSE(korvel::ui::IsInHelpMode());
  }
  // In the order of the clicks: an entry in the map, the second region, then the dialog's id for
  // the empty spot.
  EXPECT_EQ(s.sink.shown, (std::vector<DWORD>{kEditId, kSpecialId, kDialogId}));
  // The special control's edges belong to it.
  CRect special;
  s.dialog.GetDlgItem(IDC_SPECIAL_LABEL)->GetWindowRect(&special);
  EXPECT_EQ(s.dialog.HelpProviderHitTest(special.TopLeft()), kSpecialId);
  EXPECT_EQ(s.dialog.HelpProviderHitTest(special.BottomRight()), kSpecialId);
  // One pixel beyond the right edge is outside, while the bottom right corner above is still a
  // hit.
  EXPECT_EQ(s.dialog.HelpProviderHitTest(CPoint(special.right + 1, special.bottom)), 0u);
}

TEST(HelpMode, AClickOnTheSpecialControlFocusesTheSecondWindowAndElsewhereTheHelpButton) {
  for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
    // A new dialog per mouse button, so that neither the focus nor the record carries over.
    Shown s;
    s.dialog.GetDlgItem(IDC_MAPPED_EDIT)->SetFocus();
    s.Press(button, s.ClientMiddle(IDC_SPECIAL_LABEL));
    EXPECT_EQ(korvel::uitest::FocusedId(), static_cast<int>(kSecondFocusId)) << button;
    s.Press(button, CPoint(5, s.ClientMiddle(IDC_SPECIAL_LABEL).y + 40));
    EXPECT_EQ(korvel::uitest::FocusedId(), static_cast<int>(korvel::fdt::kHelpButtonId)) << button;
    // The help button's id is not in the map, so F1 pressed on it gives the dialog's own id. That
    // is how a click on an empty spot leads to help for the whole dialog.
    PressKey(VK_F1);
    EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kDialogId}) << button;
  }
}

// Chooses the menu's help entry after noting what the menu offered.
struct MenuSeen {
  // Starting values that no help menu produces, so the checks fail if the hook was never called.
  int items = -1;
  UINT command = 0;
  std::u16string text;
  bool icon = false;
};
// The hook stands in for the user: it returns the chosen command. It refers to `seen`, which must
// outlive it, so the tests put the previous hook back before `seen` goes.
korvel::ui::PopupMenuHook ChooseHelp(MenuSeen& seen) {
  return [&seen](CMenu& menu) -> UINT {
    seen.items = menu.GetMenuItemCount();
    seen.command = menu.GetMenuItemID(0);
    seen.text = menu.GetMenuString(0, MF_BYPOSITION);
    seen.icon = !menu.GetQMenu()->actions().constFirst()->icon().isNull();
    return ID_HELP;
  };
}

TEST(HelpMenu, TheControlsMenuHasOneEntryAndGivesTheControlsId) {
  for (int id : {IDC_HELP_COMBO, IDC_RICH_EDIT}) {
    Shown s;
    // The focus starts on another control: the right id can then come up only if opening the menu
    // moved the focus first.
    s.dialog.GetDlgItem(IDC_PLAIN_EDIT)->SetFocus();
    MenuSeen seen;
    const auto previous = korvel::ui::SetPopupMenuHook(ChooseHelp(seen));
    s.OpenMenu(id);
    korvel::ui::SetPopupMenuHook(previous);
    // An empty menu gets the help entry without a separator, hence exactly one item.
    EXPECT_EQ(seen.items, 1);
    EXPECT_EQ(seen.command, ID_HELP);
    EXPECT_EQ(seen.text, u"Help\tF1");
    EXPECT_TRUE(seen.icon);
    EXPECT_EQ(korvel::uitest::FocusedId(), id);
    EXPECT_EQ(s.sink.shown, std::vector<DWORD>{id == IDC_HELP_COMBO ? kComboId : kRichEditId});
  }
}

// A dialog that is not help-aware, noting the command help it gets.
class Plain : public CDialog {
 public:
  Plain() : CDialog(IDD_PLAIN) {}
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_PLAIN_DIALOG_EDIT, m_Edit); }
  LRESULT OnCommandHelp(WPARAM, LPARAM) {
    // Counts the command help that reaches the dialog; a non-zero answer would mark it as handled.
    ++requests;
    return 1;
  }
  CEditHelpContextMenuProvider m_Edit;
  int requests = 0;

 protected:
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Plain, CDialog)
ON_MESSAGE(WM_COMMANDHELP, &Plain::OnCommandHelp)
END_MESSAGE_MAP()

TEST(HelpMenu, InADialogThatIsNotHelpAwareTheEntryShowsButSendsNothing) {
  korvel::uitest::EnsureApplication();
  Plain plain;
  plain.Create(IDD_PLAIN);
  plain.ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(plain.GetWidget());
  MenuSeen seen;
  const auto previous = korvel::ui::SetPopupMenuHook(ChooseHelp(seen));
  QWidget* edit = plain.GetDlgItem(IDC_PLAIN_DIALOG_EDIT)->GetWidget();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), edit->mapToGlobal(QPoint(3, 3)));
  QCoreApplication::sendEvent(edit, &menu);
  korvel::ui::SetPopupMenuHook(previous);
  EXPECT_EQ(seen.items, 1);
  EXPECT_EQ(korvel::uitest::FocusedId(), IDC_PLAIN_DIALOG_EDIT);
  // TrackCommand returns 0 before SendCommandHelp, although the entry was chosen.
  EXPECT_EQ(plain.requests, 0);
  // There is no fixture here, so the window is destroyed by hand before `plain` goes out of scope.
  plain.DestroyWindow();
}

TEST(EmbeddedDialog, AControlTakingTheFocusUpdatesTheTopicAndItsMenuGivesTheControlsId) {
  Shown s;
  s.dialog.m_Embedded.GetDlgItem(IDC_EMBEDDED_EDIT)->SetFocus();
  // The topic is the embedded dialog's id, not the edit's, and it is reported once.
  EXPECT_EQ(s.sink.topics, std::vector<DWORD>{kEmbeddedId});
  UiScript script;
  script.OnPopupMenu(ID_HELP);
  QWidget* edit = s.dialog.m_Embedded.GetDlgItem(IDC_EMBEDDED_EDIT)->GetWidget();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(3, 3), edit->mapToGlobal(QPoint(3, 3)));
  QCoreApplication::sendEvent(edit, &menu);
  // Nothing pending means the menu really opened and used up the scripted choice.
  EXPECT_EQ(script.Pending(), 0u);
  // The edit's parent is the embedded dialog, so the id comes from that dialog's map, not the
  // outer one's.
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kEmbeddedEditId});
}

TEST(Providers, AreCreatedByClassName) {
  korvel::uitest::EnsureApplication();
  for (const char* name :
       {"CButtonHelpContextMenuProvider", "CEditHelpContextMenuProvider", "CComboBoxHelpContextMenuProvider",
        "CRichEditCtrlHelpContextMenuProvider", "CStandaloneDialogHelpProvider", "CEmbeddedDialogHelpProvider"}) {
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(name);
    ASSERT_NE(runtimeClass, nullptr) << name;
    std::unique_ptr<CObject> object(runtimeClass->CreateObject());
    ASSERT_NE(object, nullptr) << name;
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, name);
    EXPECT_NE(dynamic_cast<CWnd*>(object.get()), nullptr) << name;
    // The two dialogs carry a help part of their own; the four controls do not and depend on their
    // parent's.
    EXPECT_EQ(dynamic_cast<CHelpIdDisposer*>(object.get()) != nullptr,
              std::string_view(name).ends_with("DialogHelpProvider"))
        << name;
  }
}

}  // namespace
