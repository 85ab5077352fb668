// Trees that may refuse a selection, and report list views with check boxes.
#include <gtest/gtest.h>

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
