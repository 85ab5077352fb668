// Context help: ids packed from their parts, F1, command help, shortcut menus, sheets and the help mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <vector>

#include "Review.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/uitest/harness.h"
#include "support_ui_test_ids.h"
#include "testing/help_sink/RecordingHelpSink.h"

using korvel::uitest::PressKey;
using korvel::uitest::UiScript;

namespace {

using Sink = korvel::testing::RecordingHelpSink;

// Puts help ids on live dialogs, grids, trees and a sheet, asks for help in the ways a user can,
// and compares the ids that reach a recording sink. Ids for controls are registered in
// OnInitDialog and the dialog's sinks are attached after creation. A request starts from the
// focused control, row or item and falls back to the id of its window. Focus, and for key presses
// an active window, must therefore be set before help is requested.
constexpr DWORD kDialogId = 0x30011600, kEditId = 0x30011601, kComboId = 0x30011602, kRowId = 0x10606501;

class HelpDialog : public CExtStandaloneResizableDialogHelpProvider {
 public:
  HelpDialog() : CExtStandaloneResizableDialogHelpProvider(IDD_HELP_TEST) {}
  BOOL OnInitDialog() override {
    // The base runs first because its data exchange attaches m_Combo, which is filled below.
    CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
    // The four parts are the bytes of the id, highest first: 48, 1, 22, 0 are 0x30, 0x01, 0x16,
    // 0x00, which gives 0x30011600.
    AttachHelpButton(48, 1, 22, 0);
    SetControlHelpId(IDC_MAPPED_EDIT, 48, 1, 22, 1);
    SetKeyHelpId(IDC_HELP_COMBO, kComboId);
    m_Combo.AddString(u"One");
    // The grid is created by hand as a child of the dialog, so the dialog's window must already
    // exist.
    m_Grid.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(200, 10, 340, 150), this, IDC_TEST_GRID);
    m_Grid.SetColumns({{u"Name", 60}, {u"Value", 60}});
    for (int i = 0; i < 3; ++i) {
      HGRIDROW row = m_Grid.InsertRow();
      m_Grid.SetCellText(row, 0, u"Row");
      // The row handle itself is the key, so the id is found by row and not by position. Row i
      // gets 0x50000000 + i; the last of the three has 0x50000002.
      m_Grid.SetKeyHelpId(reinterpret_cast<DWORD_PTR>(row), 0x50000000u + static_cast<DWORD>(i));
    }
    return TRUE;
  }
  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_MAPPED_EDIT, m_Edit);
    DDX_Control(dx, IDC_HELP_COMBO, m_Combo);
  }
  CExtEditHelpContextMenuProvider m_Edit;
  CExtComboBoxHelpContextMenuProvider m_Combo;
  CExtGridWndHelpProvider m_Grid;
};

struct Shown {
  HelpDialog dialog;
  Sink sink;
  Shown() {
    dialog.Create(IDD_HELP_TEST);
    dialog.ShowWindow(SW_SHOW);
    dialog.SetHelpSink(&sink);
    // The grid gets the sink directly. The edit and the combo box are given none here, yet their
    // requests arrive in the same sink as the dialog's.
    dialog.m_Grid.SetHelpSink(&sink);
    QApplication::setActiveWindow(dialog.GetWidget());
  }
  // The window is destroyed while both members still exist. The sink is declared after the dialog
  // and would otherwise be gone before it.
  ~Shown() { dialog.DestroyWindow(); }
};

TEST(HelpIds, PartsArePackedMostSignificantFirst) {
  Shown s;
  EXPECT_EQ(s.dialog.GetWindowHelpId(), kDialogId);
  ASSERT_NE(s.dialog.GetHelpButton(), nullptr);
  EXPECT_EQ(s.dialog.GetHelpButton()->GetDlgCtrlID(), static_cast<int>(korvel::fdt::kHelpButtonId));
  DWORD id = 0;
  EXPECT_TRUE(s.dialog.LookupHelpId(IDC_MAPPED_EDIT, id));
  EXPECT_EQ(id, kEditId);
  s.dialog.AttachHelpButton(0x16);  // the one-byte form of the communication DTM's pages
  // The single byte 0x16 lands in the second lowest place, below the prefix 0x7001, and the new id
  // replaces the one set in OnInitDialog.
  EXPECT_EQ(s.dialog.GetWindowHelpId(), 0x70011600u);

  CExtTreeGridWndHelpProvider tree;
  struct Case {
    int row;
    BYTE top;
    bool stored;
  } cases[] = {{0, 16, true}, {-1, 16, false}, {0, 0, false}};
  // The parts 16, 0x6065 and 1 pack to 0x10606501, the middle one filling two bytes. A negative
  // row or a zero top byte stores nothing, although the call still returns TRUE.
  for (const Case& c : cases) {
    // All cases use key 42, so the entry of the case before must go or the lookup would find it
    // again.
    tree.RemoveKeyHelpId(42);
    EXPECT_TRUE(tree.SetRowHelpId(c.row, 42, c.top, 0x6065, 1));
    EXPECT_EQ(tree.LookupHelpId(42, id), c.stored);
    if (c.stored) {
      EXPECT_EQ(id, kRowId);
    }
  }
}

TEST(HelpIds, F1ShowsTheFocusedControlsIdOrTheWindowsOwn) {
  Shown s;
  struct Case {
    int focus;
    korvel::uitest::KeyMods mods;
    std::vector<DWORD> expected;
  } cases[] = {{IDC_MAPPED_EDIT, korvel::uitest::kNoMods, {kEditId}},
               {IDC_PLAIN_EDIT, korvel::uitest::kNoMods, {kDialogId}},
               {IDC_MAPPED_EDIT, korvel::uitest::kShift, {}},
               {IDC_MAPPED_EDIT, korvel::uitest::kCtrl, {}},
               {IDC_MAPPED_EDIT, korvel::uitest::kAlt, {}}};
  for (const Case& c : cases) {
    // One dialog serves all cases, so the record is emptied before each; an empty expectation
    // would otherwise see earlier ids.
    s.sink.shown.clear();
    s.dialog.GetDlgItem(c.focus)->SetFocus();
    PressKey(VK_F1, c.mods);
    EXPECT_EQ(s.sink.shown, c.expected) << "focus " << c.focus << " mods " << c.mods;
  }
  GrabForReview(s.dialog, "help_dialog");
}

TEST(HelpIds, AClickOnAnEmptySpotGivesTheWindowsId) {
  Shown s;
  // Focus starts on a control with its own id, so F1 would show kEditId if the click did not move
  // the focus.
  s.dialog.GetDlgItem(IDC_MAPPED_EDIT)->SetFocus();
  QWidget* w = s.dialog.GetWidget();
  const QPoint empty(w->width() / 2 - 10, w->height() - 5);
  QMouseEvent press(QEvent::MouseButtonPress, empty, w->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  // The press moves the focus to the help button, and F1 from there gives the window's id.
  EXPECT_EQ(korvel::uitest::FocusedId(), static_cast<int>(korvel::fdt::kHelpButtonId));
  PressKey(VK_F1);
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kDialogId});
}

TEST(HelpIds, HelpFromAComboBoxsShortcutMenuShowsTheComboBoxsId) {
  // Each way gets a fresh dialog and sink, so the second round cannot pass on the id recorded in
  // the first.
  for (bool byKey : {false, true}) {
    Shown s;
    UiScript script;
    // The answer is queued before the event, because the menu opens while the event is being
    // delivered. A pending count of zero afterwards shows that the menu really appeared.
    script.OnPopupMenu(ID_HELP);
    QWidget* combo = s.dialog.GetDlgItem(IDC_HELP_COMBO)->GetWidget();
    if (byKey) {
      // The menu key opens the focused control's menu.
      s.dialog.GetDlgItem(IDC_HELP_COMBO)->SetFocus();
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Menu, Qt::NoModifier);
      QCoreApplication::sendEvent(QApplication::focusWidget(), &key);
    } else {
      // A right click: the combo box takes the focus before its menu opens.
      s.dialog.GetDlgItem(IDC_PLAIN_EDIT)->SetFocus();
      QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), combo->mapToGlobal(QPoint(5, 5)));
      QCoreApplication::sendEvent(combo, &menu);
    }
    EXPECT_EQ(script.Pending(), 0u) << "by key " << byKey;
    EXPECT_EQ(korvel::uitest::FocusedId(), IDC_HELP_COMBO);
    EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kComboId}) << "by key " << byKey;
  }
}

TEST(HelpIds, WithoutASinkNothingIsShownAndRequestsAnswerZero) {
  Shown s;
  s.dialog.SetHelpSink(nullptr);
  s.dialog.GetDlgItem(IDC_MAPPED_EDIT)->SetFocus();
  EXPECT_EQ(s.dialog.SendMessage(WM_COMMANDHELP), 0);
  s.dialog.SetHelpSink(&s.sink);
  // The same message with the same focus is now answered, because the sink is back; the edit's id
  // was registered all along.
  EXPECT_EQ(s.dialog.SendMessage(WM_COMMANDHELP), 7);
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kEditId});
}

TEST(HelpIds, AHelpModeClickOnAGridRowShowsItsIdAndLeavesTheSelection) {
  Shown s;
  CExtGridWndHelpProvider& grid = s.dialog.m_Grid;
  HGRIDROW first = grid.GetRow(0), last = grid.GetRow(2);
  grid.SelectRow(first);
  // Lets queued events run first, so the hit tests below see the grid in its settled state.
  QApplication::processEvents();
  // The middle of the last row, in the grid's client co-ordinates.
  CRect client;
  grid.GetClientRect(&client);
  korvel::ui::EnterHelpMode();
  CPoint at;
  // Walks down one pixel at a time and stops at the first line that belongs to the last row, so
  // neither header nor row height has to be known here.
  for (int y = client.top; y < client.bottom; ++y) {
    CPoint screen(client.left + 20, y);
    grid.ClientToScreen(&screen);
    if (korvel::ui::GridRowFromScreenPoint(&grid, screen) == last) {
      at = CPoint(20, y);
      break;
    }
  }
  // Two rows lie above the wanted one, so y can be 0 only if the search found nothing.
  ASSERT_NE(at.y, 0);
  korvel::ui::UserHelpModeClick(&grid, at);
  EXPECT_FALSE(korvel::ui::IsInHelpMode());
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{0x50000002u});
  // In help mode the click only asks for help: the row selected before stays selected, although
  // another was clicked.
  EXPECT_EQ(grid.GetSelectedRow(), first);
  // Command help asks for the focused row.
  korvel::ui::GridFocusRow(&grid, grid.GetRow(1));
  EXPECT_EQ(grid.SendMessage(WM_COMMANDHELP), 7);
  EXPECT_EQ(s.sink.shown.back(), 0x50000001u);
  // A right click on a row focuses it and its menu's "Help" shows its id.
  UiScript script;
  script.OnPopupMenu(ID_HELP);
  CPoint screen = at;
  // The point goes from client to screen and then to widget co-ordinates, since the client area
  // need not begin at the widget's corner.
  grid.ClientToScreen(&screen);
  QWidget* w = grid.GetWidget();
  QContextMenuEvent menu(QContextMenuEvent::Mouse, w->mapFromGlobal(QPoint(screen.x, screen.y)),
                         QPoint(screen.x, screen.y));
  QCoreApplication::sendEvent(w, &menu);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(korvel::ui::GridFocusedRow(&grid), last);
  EXPECT_EQ(s.sink.shown.back(), 0x50000002u);
}

TEST(HelpIds, TheTreeControlShowsTheSelectedItemsIdAsRequestAndAsTopic) {
  Shown s;
  CExtTreeCtrlHelpProvider tree;
  tree.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 120, 90), &s.dialog, 3001);
  tree.SetHelpSink(&s.sink);
  // This id is the fallback for items that have none of their own.
  tree.AttachHelpButtonId(0x20000000u);
  HTREEITEM mapped = tree.InsertItem(u"Mapped"), plain = tree.InsertItem(u"Plain");
  EXPECT_TRUE(tree.SetItemDataWithHelpId(mapped, 11, 48, 3, 4, 0));
  // The item data is stored even though no id is mapped, and selecting this item later reports the
  // fallback 0x20000000.
  EXPECT_TRUE(tree.SetItemDataWithHelpId(plain, 12, 0, 3, 5, 0));  // a zero top byte maps nothing
  EXPECT_EQ(tree.GetItemData(plain), 12u);
  // Selecting an item reports a topic, while command help records a request. The sink keeps the
  // two in separate lists, so the selections do not appear in shown.
  tree.SelectItem(mapped);
  EXPECT_EQ(s.sink.topics.back(), 0x30030400u);
  tree.SelectItem(plain);
  EXPECT_EQ(s.sink.topics.back(), 0x20000000u);
  tree.SelectItem(mapped);
  EXPECT_EQ(tree.SendMessage(WM_COMMANDHELP), 7);
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{0x30030400u});
}

TEST(HelpIds, TheTreeGridAnswersCommandHelpItselfEvenWithoutASink) {
  Shown s;
  CExtTreeGridWndHelpProvider tree;
  tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), &s.dialog, 3000, korvel::ui::kGridTree);
  HGRIDROW row = tree.InsertRow();
  // The key is the row's handle, which is what the lookup for the focused row needs; the leading 0
  // is only the row number.
  tree.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(row), 16, 0x6065, 1);
  korvel::ui::GridFocusRow(&tree, row);
  // The answer is 1 with or without a sink, unlike the dialog, which returns 0 when it has none.
  EXPECT_EQ(tree.SendMessage(WM_COMMANDHELP), 1);
  tree.SetHelpSink(&s.sink);
  EXPECT_EQ(tree.SendMessage(WM_COMMANDHELP), 1);
  EXPECT_EQ(s.sink.shown, std::vector<DWORD>{kRowId});
  tree.ClearRowHelpIds();
  DWORD id = 0;
  EXPECT_FALSE(tree.LookupHelpId(reinterpret_cast<DWORD_PTR>(row), id));
}

// A page with its own sink in a sheet with another.
class HelpPage : public CExtPropertyPageHelpProvider {
 public:
  HelpPage() : CExtPropertyPageHelpProvider(IDD_HELP_PAGE) {}
  BOOL OnInitDialog() override {
    CExtPropertyPageHelpProvider::OnInitDialog();
    AttachHelpButton(48, 2, 0, 0);
    SetControlHelpId(IDC_PAGE_EDIT, 48, 2, 1, 0);
    return TRUE;
  }
};

TEST(HelpIds, TheSheetsHelpButtonAndF1OnAPageReachTheSheetsSink) {
  Sink sheetSink, pageSink;
  // The page is declared before the sheet that holds its address, so it is destroyed after it.
  HelpPage page;
  // The page's own sink is there to prove that it is passed over: inside the sheet all three
  // requests go to the sheet's sink.
  page.SetHelpSink(&pageSink);
  CExtPropertySheetHelpProvider sheet(u"Sheet");
  sheet.SetHelpSink(&sheetSink);
  sheet.AddPage(&page);
  ASSERT_TRUE(sheet.Create());
  sheet.ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(sheet.GetWidget());
  // No sizing border: the sheet keeps its size.
  EXPECT_EQ(sheet.GetStyle() & WS_THICKFRAME, 0u);
  EXPECT_EQ(sheet.GetWidget()->minimumSize(), sheet.GetWidget()->maximumSize());
  EXPECT_EQ(sheet.GetDlgItem(IDHELP)->GetWindowText(), u"Help");
  // The focus decides what the sheet's Help button shows: with the page's edit focused it is
  // 0x30020100, the same id F1 gives next.
  page.GetDlgItem(IDC_PAGE_EDIT)->SetFocus();
  sheet.PressButton(PSBTN_HELP);
  PressKey(VK_F1);
  // A click on an empty spot of the page, then F1: the page's own id.
  QWidget* w = page.GetWidget();
  const QPoint empty(w->width() - 5, w->height() - 5);
  QMouseEvent press(QEvent::MouseButtonPress, empty, w->mapToGlobal(empty), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  PressKey(VK_F1);
  // In order: the Help button, F1 on the edit, and F1 after the click on the empty spot, which
  // gives the page's id 0x30020000.
  EXPECT_EQ(sheetSink.shown, (std::vector<DWORD>{0x30020100u, 0x30020100u, 0x30020000u}));
  EXPECT_TRUE(pageSink.shown.empty());
  GrabForReview(sheet, "help_sheet");
  sheet.DestroyWindow();
}

}  // namespace
