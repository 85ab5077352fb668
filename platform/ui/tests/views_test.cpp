// Trees that may refuse a selection and take the user's double-click, Enter and right button, and report
// list views with check boxes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "ui_test_ids.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

class ViewsDialog : public CDialog {
 public:
  ViewsDialog() : CDialog(IDD_VIEWS) {}
  CTreeCtrl tree;
  CListCtrl list;
  HTREEITEM locked = nullptr;                     // selections leaving this item are refused
  std::vector<std::pair<UINT, UINT>> treeEvents;  // code, action
  std::vector<NMLISTVIEW> listEvents;
  std::vector<int> columnClicks;

  void DoDataExchange(CDataExchange* dx) override {
    DDX_Control(dx, IDC_TREE, tree);
    DDX_Control(dx, IDC_LISTVIEW, list);
  }

 protected:
  void OnSelChanging(NMHDR* nm, LRESULT* result) {
    auto* tv = reinterpret_cast<NMTREEVIEW*>(nm);
    treeEvents.emplace_back(nm->code, tv->action);
    *result = locked && tv->itemOld.hItem == locked ? TRUE : FALSE;
  }
  void OnSelChanged(NMHDR* nm, LRESULT*) {
    treeEvents.emplace_back(nm->code, reinterpret_cast<NMTREEVIEW*>(nm)->action);
  }
  void OnItemChanged(NMHDR* nm, LRESULT*) { listEvents.push_back(*reinterpret_cast<NMLISTVIEW*>(nm)); }
  void OnColumnClick(NMHDR* nm, LRESULT*) { columnClicks.push_back(reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ViewsDialog, CDialog)
ON_NOTIFY(TVN_SELCHANGING, IDC_TREE, &ViewsDialog::OnSelChanging)
ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, &ViewsDialog::OnSelChanged)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_LISTVIEW, &ViewsDialog::OnItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, IDC_LISTVIEW, &ViewsDialog::OnColumnClick)
END_MESSAGE_MAP()

TEST(TreeControl, SelectionChangeMayBeRefused) {
  ViewsDialog dlg;
  UiScript script;
  script.OnDialog([&dlg](Driver& d) {
    CTreeCtrl& t = dlg.tree;
    HTREEITEM unit = t.InsertItem(u"Unit");
    HTREEITEM testA = t.InsertItem(u"Test A", unit);
    HTREEITEM testB = t.InsertItem(u"Test B", unit);
    HTREEITEM other = t.InsertItem(u"Other");
    t.SetItemData(testB, 42);
    EXPECT_EQ(t.GetChildItem(unit), testA);
    EXPECT_EQ(t.GetNextSiblingItem(testA), testB);
    EXPECT_EQ(t.GetParentItem(testB), unit);
    EXPECT_EQ(t.GetNextSiblingItem(unit), other);
    EXPECT_EQ(t.GetItemData(testB), 42u);
    EXPECT_EQ(t.GetCount(), 4u);
    t.Expand(unit, TVE_EXPAND);
    EXPECT_TRUE(dlg.treeEvents.empty());  // inserting and expanding by program send nothing

    // Selecting by program notifies as the user's selection does (with action "unknown").
    EXPECT_TRUE(t.SelectItem(testA));
    EXPECT_EQ(dlg.treeEvents,
              (std::vector<std::pair<UINT, UINT>>{{TVN_SELCHANGING, TVC_UNKNOWN}, {TVN_SELCHANGED, TVC_UNKNOWN}}));

    dlg.treeEvents.clear();
    dlg.locked = testA;
    EXPECT_FALSE(korvel::ui::UserSelectTreeItem(&t, testB));
    EXPECT_EQ(t.GetSelectedItem(), testA);
    EXPECT_EQ(dlg.treeEvents, (std::vector<std::pair<UINT, UINT>>{{TVN_SELCHANGING, TVC_BYMOUSE}}));

    dlg.locked = nullptr;
    EXPECT_TRUE(korvel::ui::UserSelectTreeItem(&t, testB));
    EXPECT_EQ(t.GetSelectedItem(), testB);
    EXPECT_EQ(t.GetItemText(t.GetSelectedItem()), u"Test B");
    EXPECT_TRUE(t.DeleteItem(unit));
    EXPECT_EQ(t.GetCount(), 1u);
    d.Click(IDCANCEL);
  });
  dlg.DoModal();
}

TEST(ListControl, ReportRowsWithCheckBoxesReportStateChanges) {
  ViewsDialog dlg;
  UiScript script;
  script.OnDialog([&dlg](Driver& d) {
    CListCtrl& l = dlg.list;
    l.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(l.InsertColumn(0, u"Name", LVCFMT_LEFT, 80), 0);
    EXPECT_EQ(l.InsertColumn(1, u"Value", LVCFMT_RIGHT, 40), 1);
    EXPECT_EQ(l.InsertItem(0, u"Speed"), 0);
    EXPECT_EQ(l.InsertItem(1, u"Torque"), 1);
    EXPECT_EQ(l.InsertItem(1, u"Current"), 1);  // inserted between
    l.SetItemText(0, 1, u"100");
    l.SetItemData(2, 7);
    EXPECT_EQ(l.GetItemText(1, 0), u"Current");
    EXPECT_EQ(l.GetItemText(0, 1), u"100");
    EXPECT_EQ(l.GetItemData(2), 7u);
    EXPECT_TRUE(dlg.listEvents.empty());  // inserting sends no change notification

    l.SetCheck(2, TRUE);  // the program's change is reported too, as on Windows
    ASSERT_EQ(dlg.listEvents.size(), 1u);
    EXPECT_EQ(dlg.listEvents[0].iItem, 2);
    EXPECT_EQ(dlg.listEvents[0].uOldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(dlg.listEvents[0].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(dlg.listEvents[0].lParam, 7);

    dlg.listEvents.clear();
    korvel::ui::UserToggleListCheck(&l, 2);
    EXPECT_FALSE(l.GetCheck(2));
    ASSERT_EQ(dlg.listEvents.size(), 1u);
    EXPECT_EQ(dlg.listEvents[0].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));

    dlg.listEvents.clear();
    korvel::ui::UserSelectListRow(&l, 1);
    EXPECT_EQ(l.GetNextItem(-1, LVNI_SELECTED), 1);
    ASSERT_FALSE(dlg.listEvents.empty());
    EXPECT_EQ(dlg.listEvents.back().iItem, 1);
    EXPECT_TRUE(dlg.listEvents.back().uNewState & LVIS_SELECTED);

    korvel::ui::UserClickListColumn(&l, 1);
    EXPECT_EQ(dlg.columnClicks, std::vector<int>{1});
    d.Click(IDCANCEL);
  });
  dlg.DoModal();
}

}  // namespace

namespace {

constexpr UINT kTreeId = 310;

// A tree class that takes its own double-click, Enter and right button, as a subclassed tree does, and
// lets the tree do its own part after it.
class OwnTree : public CTreeCtrl {
 public:
  std::vector<std::string>* log = nullptr;
  void OnLButtonDblClk(UINT flags, CPoint point) {
    log->push_back("tree double-click");
    CTreeCtrl::OnLButtonDblClk(flags, point);
  }
  void OnKeyDown(UINT key, UINT repeat, UINT flags) {
    log->push_back("tree key " + std::to_string(key));
    CTreeCtrl::OnKeyDown(key, repeat, flags);
  }
  void OnRButtonDown(UINT flags, CPoint point) {
    log->push_back("tree right button");
    CTreeCtrl::OnRButtonDown(flags, point);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(OwnTree, CTreeCtrl)
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_RBUTTONDOWN()
END_MESSAGE_MAP()

// The window around the tree: it hears the tree's notifications and may take the double-click.
class TreeHost : public CWnd {
 public:
  std::vector<std::string> log;
  LRESULT doubleClickAnswer = 0;
  void OnDoubleClick(NMHDR*, LRESULT* result) {
    log.push_back("parent double-click");
    *result = doubleClickAnswer;
  }
  void OnReturn(NMHDR*, LRESULT*) { log.push_back("parent return"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TreeHost, CWnd)
ON_NOTIFY(NM_DBLCLK, kTreeId, &TreeHost::OnDoubleClick)
ON_NOTIFY(NM_RETURN, kTreeId, &TreeHost::OnReturn)
END_MESSAGE_MAP()

CPoint Centre(CTreeCtrl& tree, HTREEITEM item) {
  CRect rect;
  EXPECT_TRUE(tree.GetItemRect(item, &rect, TRUE));
  return rect.CenterPoint();
}

TEST(TreeControl, TheUsersDoubleClickEnterAndRightButtonReachTheTreeThenItsParent) {
  korvel::uitest::EnsureApplication();
  TreeHost host;
  OwnTree tree;
  tree.log = &host.log;
  ASSERT_TRUE(host.Create(nullptr, u"tree host", WS_POPUP, CRect(0, 0, 240, 200), nullptr, 0));
  ASSERT_TRUE(
      tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, CRect(0, 0, 240, 200), &host, kTreeId));
  HTREEITEM group = tree.InsertItem(u"Group");
  tree.InsertItem(u"Entry", group);
  HTREEITEM leaf = tree.InsertItem(u"Leaf");
  host.ShowWindow(SW_SHOW);
  QApplication::processEvents();
  CRect closed;
  EXPECT_FALSE(tree.GetItemRect(tree.GetChildItem(group), &closed, TRUE)) << "below a closed item";

  // The double-click: the tree first, then its parent; the tree opens the item with children itself.
  korvel::uitest::DoubleClick(tree, Centre(tree, group));
  EXPECT_EQ(host.log, (std::vector<std::string>{"tree double-click", "parent double-click"}));
  EXPECT_EQ(tree.GetSelectedItem(), group) << "the double-click's first press selected the item";
  CRect shown;
  EXPECT_TRUE(tree.GetItemRect(tree.GetChildItem(group), &shown, TRUE)) << "opened";
  // A parent that takes the double-click keeps the tree from closing the item.
  host.log.clear();
  host.doubleClickAnswer = 1;
  korvel::uitest::DoubleClick(tree, Centre(tree, group));
  EXPECT_EQ(host.log, (std::vector<std::string>{"tree double-click", "parent double-click"}));
  EXPECT_TRUE(tree.GetItemRect(tree.GetChildItem(group), &shown, TRUE)) << "still open";

  // Enter with the focus in the tree: the tree's key message, then its parent's NM_RETURN; the window's
  // shortcuts leave the key to the tree.
  host.log.clear();
  tree.SetFocus();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return CWnd::GetFocus() == &tree; }));
  QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(tree.GetWidget(), &override);
  EXPECT_TRUE(override.isAccepted());
  korvel::uitest::PressKey(VK_RETURN);
  EXPECT_EQ(host.log, (std::vector<std::string>{"tree key " + std::to_string(VK_RETURN), "parent return"}));

  // The right button reaches a tree class that takes it, and leaves the selection to that class.
  host.log.clear();
  korvel::uitest::RightClick(tree, Centre(tree, leaf));
  EXPECT_EQ(host.log, std::vector<std::string>{"tree right button"});
  EXPECT_EQ(tree.GetSelectedItem(), group);
  host.DestroyWindow();
}

// In a dialog, Enter stays the dialog's: the default button is pressed, the tree is not asked.
TEST(TreeControl, EnterInADialogPressesItsDefaultButton) {
  ViewsDialog dlg;
  UiScript script;
  script.OnDialog([&dlg](Driver&) {
    dlg.tree.InsertItem(u"Unit");
    dlg.tree.SetFocus();
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return CWnd::GetFocus() == &dlg.tree; }));
    korvel::uitest::PressKey(VK_RETURN);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

}  // namespace
