// Dialogs from the test resource script: geometry, notifications, data exchange, ending early.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <utility>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgbox.h"
#include "platform/uitest/harness.h"
#include "ui_test_ids.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

// Records every notification it gets, by control id and code.
class RecordingDialog : public CDialog {
 public:
  RecordingDialog() : CDialog(IDD_CONTROLS) {}
  // Kept in the order of arrival, since the tests compare the sequence as well as the content.
  std::vector<std::pair<int, UINT>> events;
  // The two values move through DoDataExchange: they fill the controls when the dialog opens and
  // take the user's input on OK.
  int number = 7;
  std::u16string name = u"initial";

  BOOL OnInitDialog() override {
    // Must come first: the base class runs the data exchange that binds m_combo and m_list to
    // their controls, and the strings below need those controls.
    CDialog::OnInitDialog();
    m_combo.AddString(u"Alpha");
    m_combo.AddString(u"Beta");
    m_combo.AddString(u"Gamma");
    m_list.AddString(u"One");
    m_list.AddString(u"Two");
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_COMBO, m_combo);
    DDX_Control(dx, IDC_LIST, m_list);
    DDX_Text(dx, IDC_EDIT, name);
    DDX_Text(dx, IDC_NUMBER, number);
    // Has to follow the exchange of the same value directly, because a failed check concerns the
    // control exchanged last. Both limits are allowed.
    DDV_MinMaxInt(dx, number, 0, 100);
  }

  CComboBox m_combo;
  CListBox m_list;

 protected:
  void OnComboChange() { events.emplace_back(IDC_COMBO, CBN_SELCHANGE); }
  void OnComboOk() { events.emplace_back(IDC_COMBO, CBN_SELENDOK); }
  void OnEditChange() { events.emplace_back(IDC_EDIT, EN_CHANGE); }
  void OnEditKill() { events.emplace_back(IDC_EDIT, EN_KILLFOCUS); }
  void OnAuto() { events.emplace_back(IDC_AUTO_CHECK, BN_CLICKED); }
  void OnManual() { events.emplace_back(IDC_MANUAL_CHECK, BN_CLICKED); }
  // One handler serves the whole range of radio buttons, so the id passed in is the only thing
  // that tells them apart.
  void OnRadio(UINT id) { events.emplace_back(static_cast<int>(id), BN_CLICKED); }
  void OnList() { events.emplace_back(IDC_LIST, LBN_SELCHANGE); }
  // Mapped with ON_COMMAND rather than ON_BN_CLICKED; a click reaches it all the same, because
  // BN_CLICKED is 0.
  void OnPush() { events.emplace_back(IDC_PUSH, BN_CLICKED); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RecordingDialog, CDialog)
ON_CBN_SELCHANGE(IDC_COMBO, &RecordingDialog::OnComboChange)
ON_CBN_SELENDOK(IDC_COMBO, &RecordingDialog::OnComboOk)
ON_EN_CHANGE(IDC_EDIT, &RecordingDialog::OnEditChange)
ON_EN_KILLFOCUS(IDC_EDIT, &RecordingDialog::OnEditKill)
ON_BN_CLICKED(IDC_AUTO_CHECK, &RecordingDialog::OnAuto)
ON_BN_CLICKED(IDC_MANUAL_CHECK, &RecordingDialog::OnManual)
ON_CONTROL_RANGE(BN_CLICKED, IDC_RADIO_A, IDC_RADIO_B, &RecordingDialog::OnRadio)
ON_LBN_SELCHANGE(IDC_LIST, &RecordingDialog::OnList)
ON_COMMAND(IDC_PUSH, &RecordingDialog::OnPush)
END_MESSAGE_MAP()

QRect Geometry(Driver& d, int id) {
  // A missing control gives an empty rectangle, so a test fails on the comparison instead of on a
  // null pointer.
  CWnd* c = d.Control(id);
  return c ? c->GetWidget()->geometry() : QRect();
}

TEST(DialogTemplate, ControlsSitWhereTheirDialogUnitsSay) {
  RecordingDialog dlg;
  UiScript script;
  // Runs inside DoModal once the dialog is open. It has to end with something that closes the
  // dialog; otherwise the DoModal below would never return.
  script.OnDialog([](Driver& d) {
    CRect client;
    d.Window().GetClientRect(&client);
    EXPECT_EQ(client.Width(), 333);   // 222 * 6 / 4
    EXPECT_EQ(client.Height(), 193);  // 119 * 13 / 8, rounded
    struct Case {
      int id;
      QRect expected;
    };
    // Pixel rectangles within the client area. Horizontal units are scaled by 6 / 4 and vertical
    // ones by 13 / 8, so these numbers depend on the dialog font checked further down.
    const Case cases[] = {
        {IDOK, QRect(129, 154, 75, 23)},         {IDCANCEL, QRect(236, 154, 75, 23)},
        {IDC_AUTO_CHECK, QRect(20, 49, 90, 16)}, {IDC_EDIT, QRect(129, 117, 83, 20)},
        {IDC_LIST, QRect(129, 49, 182, 59)},     {IDC_PUSH, QRect(20, 154, 75, 23)},
    };
    for (const Case& c : cases) EXPECT_EQ(Geometry(d, c.id), c.expected) << "control " << c.id;
    // A combo box keeps its template position and width; its height is the closed box's.
    QRect combo = Geometry(d, IDC_COMBO);
    EXPECT_EQ(combo.topLeft(), QPoint(129, 20));
    EXPECT_EQ(combo.width(), 182);
    EXPECT_LT(combo.height(), 40);
    // The ampersand that marks the shortcut letter stays part of the text, as GetWindowText gives
    // it on Windows.
    EXPECT_EQ(d.Text(IDOK), u"&Open");
    EXPECT_EQ(d.Window().GetWindowText(), u"Controls");
    EXPECT_EQ(d.Window().GetWidget()->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(d.Window().GetWidget()->font().pixelSize(), 10);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The window is gone when DoModal returns, and the object must not keep its stale handle.
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(DialogNotifications, UserActionsNotifyAndProgramChangesFollowTheWindowsRules) {
  RecordingDialog dlg;
  UiScript script;
  script.OnDialog([&dlg](Driver& d) {
    // Filling the controls while the dialog opens may already have been recorded, so the list is
    // emptied before anything is measured.
    dlg.events.clear();
    // Program changes: only SetWindowText on an edit notifies (EN_CHANGE), as on Windows.
    dlg.m_combo.SetCurSel(1);
    dlg.m_list.SetCurSel(1);
    static_cast<CButton*>(d.Control(IDC_AUTO_CHECK))->SetCheck(BST_CHECKED);
    dlg.CheckRadioButton(IDC_RADIO_A, IDC_RADIO_B, IDC_RADIO_A);
    EXPECT_TRUE(dlg.events.empty());
    d.Control(IDC_EDIT)->SetWindowText(u"by program");
    EXPECT_EQ(dlg.events, (std::vector<std::pair<int, UINT>>{{IDC_EDIT, EN_CHANGE}}));

    // User actions.
    dlg.events.clear();
    d.Select(IDC_COMBO, 2);
    d.Select(IDC_LIST, 0);
    // The program checked this box above, so the click clears it. The manual box only reports its
    // click; its state would change only if the handler changed it.
    d.Click(IDC_AUTO_CHECK);
    d.Click(IDC_MANUAL_CHECK);
    d.Click(IDC_RADIO_B);
    d.Click(IDC_PUSH);
    d.Type(IDC_EDIT, u"typed");
    d.Leave(IDC_EDIT);
    // A choice in the combo box sends CBN_SELENDOK before CBN_SELCHANGE. Typing the whole text
    // counts as a single EN_CHANGE, and EN_KILLFOCUS waits until the field is left.
    const std::vector<std::pair<int, UINT>> expected = {
        {IDC_COMBO, CBN_SELENDOK},    {IDC_COMBO, CBN_SELCHANGE},     {IDC_LIST, LBN_SELCHANGE},
        {IDC_AUTO_CHECK, BN_CLICKED}, {IDC_MANUAL_CHECK, BN_CLICKED}, {IDC_RADIO_B, BN_CLICKED},
        {IDC_PUSH, BN_CLICKED},       {IDC_EDIT, EN_CHANGE},          {IDC_EDIT, EN_KILLFOCUS}};
    EXPECT_EQ(dlg.events, expected);

    // What the clicks did: the automatic box toggled, the manual one did not, the radio group moved.
    EXPECT_EQ(dlg.m_combo.GetCurSel(), 2);
    EXPECT_EQ(dlg.m_list.GetCurSel(), 0);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_AUTO_CHECK), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_MANUAL_CHECK), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_RADIO_A, IDC_RADIO_B), IDC_RADIO_B);
    EXPECT_EQ(d.Text(IDC_EDIT), u"typed");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogDataExchange, OkTakesTheValuesAndBadInputKeepsTheDialogOpen) {
  RecordingDialog dlg;
  UiScript script;
  // The handler and the two message boxes interleave: each refused OK opens its box inside the
  // Click, the script answers it, and the handler goes on with the dialog still open. The boxes
  // are answered in the order they are listed here.
  script
      .OnDialog([](Driver& d) {
        EXPECT_EQ(d.Text(IDC_EDIT), u"initial");
        EXPECT_EQ(d.Text(IDC_NUMBER), u"7");
        d.Type(IDC_NUMBER, u"12x");
        d.Click(IDOK);  // refused: not a number
        d.Type(IDC_NUMBER, u"500");
        d.Click(IDOK);  // refused: out of range
        // Spaces around a number are accepted, while letters after it, as in 12x, are not.
        d.Type(IDC_NUMBER, u" 42 ");
        d.Type(IDC_EDIT, u"changed");
        d.Click(IDOK);
      })
      .OnMessageBox(IDOK, u"integer")
      .OnMessageBox(IDOK, u"between 0 and 100");
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.number, 42);
  EXPECT_EQ(dlg.name, u"changed");
  // Two refusals, two boxes: the OK that succeeded must not have raised another one.
  EXPECT_EQ(script.Boxes().size(), 2u);
}

// Ends itself while initialising: DoModal returns at once and nothing is shown.
class EndsEarly : public CDialog {
 public:
  EndsEarly() : CDialog(IDD_CONTROLS) {}
  // Copied while the window exists, since m_hWnd no longer refers to it after DoModal. Both fields
  // start with the value that would fail the test, so an OnInitDialog that never ran cannot pass
  // unnoticed.
  HWND handle = nullptr;
  bool shown = true;
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    handle = m_hWnd;
    shown = GetWidget()->isVisible();
    EndDialog(IDNO);
    return TRUE;
  }
};

TEST(DialogLifetime, EndDialogInOnInitDialogReturnsWithoutShowing) {
  UiScript script;  // no dialog is expected: a shown one would fail the test
  EndsEarly dlg;
  EXPECT_EQ(dlg.DoModal(), IDNO);
  EXPECT_FALSE(dlg.shown);
  // A real window was made, and it must have been destroyed again although it was never shown.
  EXPECT_NE(dlg.handle, nullptr);
  EXPECT_FALSE(IsWindow(dlg.handle));
}

TEST(DialogLifetime, MissingTemplateOrUnknownControlClassFailsWithMinusOne) {
  // -1 tells a dialog that could not be created from one that was ended, which answers the id
  // given to EndDialog.
  CDialog missing(4242);
  EXPECT_EQ(missing.DoModal(), -1);
  UiScript script;  // nothing may be shown
  CDialog unknown(IDD_UNKNOWN_CLASS);
  EXPECT_EQ(unknown.DoModal(), -1);
}

TEST(DialogTemplate, CustomControlClassIsMadeByItsRegisteredFactory) {
  // Registered before the dialog is made, because the class name in the template is looked up
  // while its controls are created. The factory writes the style it received into the object name,
  // so the test can see that WS_TABSTOP was passed on.
  korvel::ui::RegisterControlClass(u"KorvelTestChart", [](QWidget* parent, DWORD style) {
    auto* w = new QWidget(parent);
    w->setObjectName(style & WS_TABSTOP ? QStringLiteral("chart-tab") : QStringLiteral("chart"));
    return w;
  });
  CDialog dlg(IDD_CUSTOM);
  UiScript script;
  script.OnDialog([](Driver& d) {
    CWnd* chart = d.Control(IDC_CUSTOM);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetWidget()->objectName(), QStringLiteral("chart-tab"));
    EXPECT_EQ(chart->GetWidget()->geometry(), QRect(11, 11, 120, 65));
    EXPECT_EQ(chart->GetParent(), &d.Window());
    // Sends the message that a Cancel button would send, so the dialog ends without a button being
    // clicked.
    d.Window().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogLifetime, ModelessDialogIsAChildPageWhenCreatedUnderAWindow) {
  RecordingDialog host;
  UiScript script;
  script.OnDialog([](Driver& d) {
    CDialog page;
    // With a parent given to Create, the dialog becomes a part of that window: Qt does not treat
    // it as a window of its own, yet its controls are still found by id.
    ASSERT_TRUE(page.Create(IDD_WIZARD_2, &d.Window()));
    EXPECT_EQ(page.GetParent(), &d.Window());
    EXPECT_FALSE(page.GetWidget()->isWindow());
    EXPECT_NE(page.GetDlgItem(IDC_PAGE_EDIT), nullptr);
    // Kept because the page's own handle cannot be relied on after DestroyWindow.
    HWND h = page.m_hWnd;
    page.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    d.Click(IDCANCEL);
  });
  host.DoModal();
}

// Up-down with its buddy, slider, progress bar and tabs: the user's changes notify, the program's do not.
class MoreDialog : public CDialog {
 public:
  MoreDialog() : CDialog(IDD_MORE) {}
  std::vector<std::pair<UINT, int>> events;  // message or notification code, position or item
  // Lets the test switch, while the dialog is open, between allowing and refusing a change of tab.
  bool refuseTab = false;
  CSpinButtonCtrl spin;
  CSliderCtrl slider;
  CProgressCtrl progress;
  CTabCtrl tabs;
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_SPIN, spin);
    DDX_Control(dx, IDC_SLIDER, slider);
    DDX_Control(dx, IDC_PROGRESS, progress);
    DDX_Control(dx, IDC_TABS, tabs);
  }

 protected:
  void OnDelta(NMHDR* nm, LRESULT* result) {
    // NMUPDOWN begins with its NMHDR, which makes this cast possible. Setting the result to 0 lets
    // the change go ahead.
    auto* ud = reinterpret_cast<NMUPDOWN*>(nm);
    events.emplace_back(UDN_DELTAPOS, ud->iDelta);
    *result = 0;
  }
  void OnHScroll(UINT code, UINT pos, CScrollBar*) {
    // Scroll messages come with several codes; only the one carrying a final position is kept, so
    // the expected lists stay short.
    if (code == TB_THUMBPOSITION) events.emplace_back(WM_HSCROLL, static_cast<int>(pos));
  }
  void OnVScroll(UINT code, UINT pos, CScrollBar*) {
    if (code == SB_THUMBPOSITION) events.emplace_back(WM_VSCROLL, static_cast<int>(pos));
  }
  void OnTabChanging(NMHDR*, LRESULT* result) {
    // The selection has not moved yet at this point, so the old tab is recorded; OnTabChange runs
    // afterwards and records the new one. TRUE in the result stops the change.
    events.emplace_back(TCN_SELCHANGING, tabs.GetCurSel());
    *result = refuseTab ? TRUE : FALSE;
  }
  void OnTabChange(NMHDR*, LRESULT*) { events.emplace_back(TCN_SELCHANGE, tabs.GetCurSel()); }
  void OnBuddyChange() { events.emplace_back(EN_CHANGE, 0); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MoreDialog, CDialog)
ON_NOTIFY(UDN_DELTAPOS, IDC_SPIN, &MoreDialog::OnDelta)
ON_NOTIFY(TCN_SELCHANGING, IDC_TABS, &MoreDialog::OnTabChanging)
ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, &MoreDialog::OnTabChange)
ON_EN_CHANGE(IDC_BUDDY, &MoreDialog::OnBuddyChange)
ON_WM_HSCROLL()
ON_WM_VSCROLL()
END_MESSAGE_MAP()

TEST(DialogNotifications, SpinSliderProgressAndTabs) {
  MoreDialog dlg;
  UiScript script;
  script.OnDialog([&dlg](Driver& d) {
    using Events = std::vector<std::pair<UINT, int>>;
    // Ranges, positions and tabs are all set by the program here, and none of it may reach the
    // handlers.
    dlg.spin.SetRange32(0, 10);
    dlg.slider.SetRange(0, 50);
    dlg.slider.SetPos(20);
    dlg.progress.SetRange32(0, 200);
    dlg.progress.SetPos(150);
    dlg.tabs.InsertItem(0, u"General");
    dlg.tabs.InsertItem(1, u"Limits");
    dlg.tabs.SetCurSel(0);
    EXPECT_TRUE(dlg.events.empty());
    EXPECT_EQ(dlg.spin.GetBuddy(), d.Control(IDC_BUDDY));  // the previous control, as UDS_AUTOBUDDY says
    // The buddy gave up the place the arrows take on its right.
    EXPECT_EQ(d.Control(IDC_BUDDY)->GetWidget()->geometry().right() + 1, d.Control(IDC_SPIN)->GetWidget()->x());

    dlg.spin.SetPos32(9);  // writes the buddy: EN_CHANGE, as SetWindowText does
    EXPECT_EQ(d.Text(IDC_BUDDY), u"9");
    EXPECT_EQ(dlg.events, (Events{{EN_CHANGE, 0}}));
    dlg.events.clear();
    // From 9 the first step asks through UDN_DELTAPOS, writes 10 into the buddy and then reports
    // the position. The second step still asks and reports, but the position stays at 10 and the
    // text is not written again, so its EN_CHANGE is missing.
    korvel::ui::UserSpin(&dlg.spin, 1);
    korvel::ui::UserSpin(&dlg.spin, 1);  // stops at the top of the range
    EXPECT_EQ(dlg.spin.GetPos32(), 10);
    EXPECT_EQ(d.Text(IDC_BUDDY), u"10");
    EXPECT_EQ(dlg.events,
              (Events{{UDN_DELTAPOS, 1}, {EN_CHANGE, 0}, {WM_VSCROLL, 10}, {UDN_DELTAPOS, 1}, {WM_VSCROLL, 10}}));
    dlg.events.clear();
    d.Control(IDC_BUDDY)->SetWindowText(u"10");  // the same text still notifies
    EXPECT_EQ(dlg.events, (Events{{EN_CHANGE, 0}}));
    d.Type(IDC_BUDDY, u"4");  // the user types into the buddy: the position follows
    EXPECT_EQ(dlg.spin.GetPos32(), 4);

    dlg.events.clear();
    korvel::ui::UserMoveSlider(&dlg.slider, 35);
    EXPECT_EQ(dlg.slider.GetPos(), 35);
    EXPECT_EQ(dlg.events, (Events{{WM_HSCROLL, 35}}));
    EXPECT_EQ(dlg.progress.GetPos(), 150);
    dlg.progress.SetPos(500);  // clamped to the range
    EXPECT_EQ(dlg.progress.GetPos(), 200);

    dlg.events.clear();
    dlg.refuseTab = true;
    // The refused attempt leaves a lone TCN_SELCHANGING with tab 0. The second attempt again asks
    // with tab 0 and is followed by TCN_SELCHANGE with tab 1, which explains the three events
    // expected below.
    korvel::ui::UserSelectTab(&dlg.tabs, 1);
    EXPECT_EQ(dlg.tabs.GetCurSel(), 0);
    dlg.refuseTab = false;
    korvel::ui::UserSelectTab(&dlg.tabs, 1);
    EXPECT_EQ(dlg.tabs.GetCurSel(), 1);
    EXPECT_EQ(dlg.events, (Events{{TCN_SELCHANGING, 0}, {TCN_SELCHANGING, 0}, {TCN_SELCHANGE, 1}}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(DialogScript, UnansweredMessageBoxIsReported) {
  // Turns the script's complaint into the expected result: the statement must produce one
  // non-fatal failure containing this text. The script lives inside the block, so its destruction
  // is covered as well.
  EXPECT_NONFATAL_FAILURE(
      {
        UiScript script;
        AfxMessageBox(u"Nobody expects this", MB_YESNO);
      },
      "unexpected message box");
}

// The plain box (no presenter installed): the named buttons answer their ids.
TEST(MessageBoxes, PlainBoxAnswersThePressedButtonsId) {
  // The box blocks its caller, so the press is queued first and runs from the box's own event loop
  // once it is open.
  QTimer::singleShot(0, [] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    QStringList texts;
    for (QLabel* l : box->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Save the changes?")));
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
      if (b->text() == QStringLiteral("&Later")) b->click();
  });
  korvel::ui::MessageBoxRequest request;
  request.text = u"Save the changes?";
  request.style = MB_YESNOCANCEL | MB_ICONQUESTION;
  // The captions are free text, and the answer is the id paired with the pressed one: Later gives
  // IDNO. The order of the pairs has no bearing on that.
  request.buttons = {{IDYES, u"&Save"}, {IDNO, u"&Later"}, {IDCANCEL, u"&Cancel"}};
  EXPECT_EQ(korvel::ui::ShowPlainMessageBox(request), IDNO);
}

}  // namespace

namespace {

// The window-system state a window last heard of: blocked by a modal window or not.
class BlockWatch : public QObject {
 public:
  bool blocked = false;
  // Tells a window that was never informed from one that was informed and is free; blocked is
  // false in both cases.
  bool heard = false;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked) {
      blocked = event->type() == QEvent::WindowBlocked;
      heard = true;
    }
    // Only listens: false lets the event go on to the window.
    return false;
  }
};

// The end of a session answers the program's questions: the open dialog is cancelled as its Cancel button
// would, and so is one that opens later, until the cancelling is switched off.
TEST(ModalWindows, CancellingEndsTheOpenDialogAndEachOneThatOpensLater) {
  // The switch applies to the whole process, so it is turned off in a destructor, which also runs
  // when the test returns early.
  struct Restore {
    ~Restore() { korvel::ui::CancelModalWindows(false); }
  } restore;  // the other tests of the process answer their dialogs themselves
  UiScript script;
  RecordingDialog first;
  script.OnDialog([&](Driver&) {
    EXPECT_TRUE(korvel::ui::IsModalWindowOpen());
    korvel::ui::CancelModalWindows();
    // The handler only waits until the dialog is marked as ending and presses nothing, so an
    // IDCANCEL from DoModal can come only from the cancelling.
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return first.IsEnding(); }));
  });
  RecordingDialog later;
  script.OnDialog([&](Driver&) {
    // Nobody presses anything here.
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return later.IsEnding(); }));
  });
  EXPECT_EQ(first.DoModal(), IDCANCEL);
  EXPECT_EQ(later.DoModal(), IDCANCEL);
  EXPECT_FALSE(korvel::ui::IsModalWindowOpen());
  korvel::ui::CancelModalWindows(false);
  // Ends with IDOK, which would be impossible if the cancelling were still on. The initial values,
  // 7 and a plain text, pass the data exchange, so OK raises no message box.
  RecordingDialog afterwards;
  script.OnDialog([](Driver& d) { d.Click(IDOK); });
  EXPECT_EQ(afterwards.DoModal(), IDOK);
}

// A window shown for a modal dialog (its help) stays usable beside it, while another one is blocked.
TEST(ModalWindows, AWindowExemptedFromTheModalityIsNotBlockedByIt) {
  UiScript script;
  RecordingDialog dialog;
  script.OnDialog([&](Driver& d) {
    CWnd blocked, companion;
    ASSERT_TRUE(blocked.Create(nullptr, u"other", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(companion.Create(nullptr, u"help", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0));
    BlockWatch blockedWatch, companionWatch;
    // The filters go in before the windows are shown, because the news of being blocked can come
    // as soon as a window appears beside the modal dialog.
    blocked.GetWidget()->installEventFilter(&blockedWatch);
    companion.GetWidget()->installEventFilter(&companionWatch);
    blocked.ShowWindow(SW_SHOW);
    companion.ShowWindow(SW_SHOW);
    // Called after the window is shown, so it may have been blocked for a moment. That is why only
    // its final state is checked, and why pending events are processed first.
    korvel::ui::ExemptFromModality(companion);
    QApplication::processEvents();
    EXPECT_TRUE(blockedWatch.heard && blockedWatch.blocked) << "a window beside a modal dialog is blocked";
    EXPECT_FALSE(companionWatch.blocked) << "the dialog's companion takes the user's input";
    // Qt has a window handle only once the native window exists; the transient parent checked next
    // belongs to that handle and keeps the companion above the dialog.
    ASSERT_NE(companion.GetWidget()->windowHandle(), nullptr);
    EXPECT_EQ(companion.GetWidget()->windowHandle()->transientParent(), dialog.GetWidget()->windowHandle())
        << "shown above the dialog";
    blocked.DestroyWindow();
    companion.DestroyWindow();
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

}  // namespace
