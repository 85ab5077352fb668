// Grids and tree grids: cells by kind, user edits and selections notify, program changes stay silent.
#include <gtest/gtest.h>

#include <vector>

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QScrollBar>

#include "platform/ui/grid.h"
#include "platform/uitest/harness.h"

using korvel::ui::CellKind;
using korvel::ui::GridColumn;
using korvel::ui::GridWnd;

namespace {

// Works a tree grid both as a program and as a user would, and checks which actions its parent
// hears of. The fixture puts a three-column grid into a host window, whose message map appends the
// grid's notifications to a list in order of arrival. Calls on the grid itself stand for the
// program, while the User functions and direct moves of the scroll bar stand for the user. Tests
// that read cell positions or visible rows show the host first, and scrolling is followed by an
// event pass before the range is read.
constexpr UINT kGridId = 300;

class GridHost : public CWnd {
 public:
  std::vector<NMGRID> events;
  // Copies the whole structure, so that a test can read it after the handler has returned. The
  // cast needs NMGRID to begin with its NMHDR, so only codes sent with an NMGRID may be mapped to
  // this handler.
  void OnGrid(UINT, NMHDR* nm, LRESULT*) { events.push_back(*reinterpret_cast<NMGRID*>(nm)); }
  DECLARE_MESSAGE_MAP()
};

// Every grid notification of the one grid, in order.
BEGIN_MESSAGE_MAP(GridHost, CWnd)
ON_NOTIFY_RANGE(GRIDN_SELCHANGED, kGridId, kGridId, &GridHost::OnGrid)
ON_NOTIFY_RANGE(GRIDN_CELLCHANGED, kGridId, kGridId, &GridHost::OnGrid)
ON_NOTIFY_RANGE(GRIDN_ROWEXPANDED, kGridId, kGridId, &GridHost::OnGrid)
ON_NOTIFY_RANGE(GRIDN_COLUMNCLICK, kGridId, kGridId, &GridHost::OnGrid)
ON_NOTIFY_RANGE(GRIDN_VSCROLL, kGridId, kGridId, &GridHost::OnGrid)
END_MESSAGE_MAP()

class GridTest : public ::testing::Test {
 protected:
  // The host comes first because the grid is created as its child; a failed assertion here keeps
  // the test body from running.
  void SetUp() override {
    ASSERT_TRUE(host.Create(nullptr, u"grid host", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0));
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &host, kGridId, korvel::ui::kGridTree));
    // The last member makes a column sortable: Name and Value are, Unit is not. The widths add up
    // to 230, which leaves part of the 300-pixel grid without cells.
    grid.SetColumns({{u"Name", 120, 0, true}, {u"Value", 60, 1, true}, {u"Unit", 50, 0, false}});
  }
  // Reduces the recorded events to their codes, so that one comparison covers their number, kind
  // and order.
  std::vector<UINT> Codes() const {
    std::vector<UINT> c;
    for (const NMGRID& e : host.events) c.push_back(e.hdr.code);
    return c;
  }
  // Declared before the grid and therefore destroyed after it, so the parent object outlives its
  // child.
  GridHost host;
  GridWnd grid;
};

TEST_F(GridTest, ProgramChangesAreSilentAndUserActionsNotify) {
  HGRIDROW group = grid.InsertRow();
  HGRIDROW speed = grid.InsertRow(group);
  HGRIDROW mode = grid.InsertRow(group);
  grid.SetCellText(group, 0, u"Motor");
  grid.SetCellText(speed, 0, u"Speed");
  grid.SetCellText(speed, 1, u"1500");
  grid.SetCellKind(speed, 1, CellKind::Text);
  grid.SetCellText(mode, 0, u"Mode");
  grid.SetCellKind(mode, 1, CellKind::DropDown, {u"Off", u"On"});
  grid.SetRowData(mode, 99);
  grid.ExpandRow(group, true);
  // Selects a row other than the one the user picks later, so that the user's pick is a real
  // change.
  grid.SelectRow(speed);
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(grid.GetRowCount(group), 2);
  EXPECT_EQ(grid.GetParentRow(mode), group);
  EXPECT_EQ(grid.GetRowData(mode), 99u);
  EXPECT_EQ(grid.GetSelectedRow(), speed);

  korvel::ui::UserSelectGridRow(&grid, mode);
  EXPECT_TRUE(korvel::ui::UserEditGridCell(&grid, mode, 1, u"On"));
  EXPECT_FALSE(korvel::ui::UserEditGridCell(&grid, mode, 1, u"Maybe"));    // not one of the choices
  EXPECT_FALSE(korvel::ui::UserEditGridCell(&grid, mode, 0, u"Renamed"));  // read-only cell
  EXPECT_TRUE(korvel::ui::UserEditGridCell(&grid, speed, 1, u"900"));
  korvel::ui::UserExpandGridRow(&grid, group, false);
  // Six user actions give three notifications: the two refused edits and the collapsing of the
  // group add none, although the host listens for GRIDN_ROWEXPANDED too.
  EXPECT_EQ(Codes(), (std::vector<UINT>{GRIDN_SELCHANGED, GRIDN_CELLCHANGED, GRIDN_CELLCHANGED}));
  EXPECT_EQ(host.events[0].row, mode);
  EXPECT_EQ(host.events[1].row, mode);
  EXPECT_EQ(host.events[1].column, 1);
  EXPECT_EQ(grid.GetCellText(mode, 1), u"On");
  EXPECT_EQ(grid.GetCellText(mode, 0), u"Mode");
  EXPECT_FALSE(grid.IsRowExpanded(group));
}

TEST_F(GridTest, SortableHeadersSortNumbersByValue) {
  // The values tell the two orders apart: as text 10 and 100 come before 9, by value the order is
  // 9, 10, 100.
  for (const char16_t* v : {u"10", u"9", u"100"}) {
    HGRIDROW row = grid.InsertRow();
    grid.SetCellText(row, 1, v);
    grid.SetCellText(row, 2, v);
  }
  korvel::ui::UserClickGridHeader(&grid, 1);
  EXPECT_EQ(grid.GetCellText(grid.GetRow(0), 1), u"9");
  EXPECT_EQ(grid.GetCellText(grid.GetRow(2), 1), u"100");
  korvel::ui::UserClickGridHeader(&grid, 1);  // again: descending
  EXPECT_EQ(grid.GetCellText(grid.GetRow(0), 1), u"100");
  // This column holds the same values as column 1, so an ascending sort by it would move 100 away
  // from the top and be noticed.
  korvel::ui::UserClickGridHeader(&grid, 2);  // not sortable: order stays, the click is reported
  EXPECT_EQ(grid.GetCellText(grid.GetRow(0), 1), u"100");
  EXPECT_EQ(Codes(), (std::vector<UINT>{GRIDN_COLUMNCLICK, GRIDN_COLUMNCLICK, GRIDN_COLUMNCLICK}));
  EXPECT_EQ(host.events[2].column, 2);
}

TEST_F(GridTest, CellsAreFoundByTheirPointsAndWidthsFollowTheProgram) {
  host.ShowWindow(SW_SHOW);
  grid.SetColumnWidth(1, 90);
  grid.SetColumnWidth(7, 10);  // no such column: nothing changes
  EXPECT_EQ(grid.GetColumnWidth(0), 120);
  EXPECT_EQ(grid.GetColumnWidth(1), 90);
  EXPECT_EQ(grid.GetColumnWidth(7), 0);
  EXPECT_GT(grid.GetDataWidth(), 0);
  EXPECT_LE(grid.GetDataWidth(), 300);
  // With no rows there is no top row, and the index is -1; it becomes 0 once rows exist.
  EXPECT_EQ(grid.GetTopRowIndex(), -1);

  HGRIDROW first = grid.InsertRow();
  HGRIDROW second = grid.InsertRow();
  const RECT a = grid.GetCellRect(first, 1), b = grid.GetCellRect(second, 2);
  EXPECT_EQ(a.right - a.left, 90);
  EXPECT_EQ(b.left, 210);  // after 120 and 90
  EXPECT_GE(b.top, a.bottom);
  struct Case {
    POINT point;
    HGRIDROW row;
    int column;
  };
  // The points are cell corners: the left and top edges belong to the cell, and its last pixel is
  // right - 1, bottom - 1. The final case uses x = 5, inside the 120 pixels of column 0.
  for (const Case& c : {Case{{a.left + 1, a.top + 1}, first, 1}, Case{{a.right - 1, a.bottom - 1}, first, 1},
                        Case{{b.left, b.top}, second, 2}, Case{{5, b.top + 1}, second, 0}}) {
    HGRIDROW row = nullptr;
    int column = -1;
    RECT cell{};
    ASSERT_TRUE(grid.CellFromPoint(c.point, &row, &column, &cell)) << c.point.x << "," << c.point.y;
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(column, c.column);
    EXPECT_TRUE(c.point.x >= cell.left && c.point.x < cell.right && c.point.y >= cell.top && c.point.y < cell.bottom);
  }
  // Below the last row and right of the last column there is no cell.
  EXPECT_FALSE(grid.CellFromPoint(POINT{5, b.bottom + 40}, nullptr, nullptr, nullptr));
  // The columns end at 120 + 90 + 50 = 260, so x = 295 lies beyond them. The row, column and
  // rectangle outputs may be null when only the answer is wanted.
  EXPECT_FALSE(grid.CellFromPoint(POINT{295, a.top + 1}, nullptr, nullptr, nullptr));
  EXPECT_EQ(grid.GetTopRowIndex(), 0);
  // A column that does not exist gives a rectangle of no width.
  RECT none = grid.GetCellRect(first, 9);
  EXPECT_EQ(none.right - none.left, 0);
}

// A cell's image is the one last set, each cell its own; every text the program sets is counted, the same
// text again too.
TEST_F(GridTest, CellsReportTheirImageAndTheProgramsTextWritesAreCounted) {
  HGRIDROW first = grid.InsertRow();
  HGRIDROW second = grid.InsertRow();
  EXPECT_EQ(grid.GetCellImage(first, 2), -1) << "none at first";
  grid.SetCellImage(first, 2, 0);
  grid.SetCellImage(second, 2, 1);
  EXPECT_EQ(grid.GetCellImage(first, 2), 0);
  EXPECT_EQ(grid.GetCellImage(first, 1), -1) << "another column of the row";
  EXPECT_EQ(grid.GetCellImage(second, 2), 1);
  // Setting -1 takes the image away again, the same value that a cell without an image reports.
  grid.SetCellImage(first, 2, -1);
  EXPECT_EQ(grid.GetCellImage(first, 2), -1);
  EXPECT_EQ(grid.GetCellImage(nullptr, 2), -1);

  // Later counts are compared with this one, so writes made before it do not matter.
  const int before = grid.GetCellTextWriteCount();
  grid.SetCellText(first, 1, u"7");
  grid.SetCellText(first, 1, u"7");
  grid.SetCellText(second, 0, u"Speed");
  EXPECT_EQ(grid.GetCellTextWriteCount(), before + 3);
  // Gives the cell a kind the user can edit; without it the edit below could be refused and the
  // unchanged count would prove nothing.
  grid.SetCellKind(first, 1, CellKind::Text);
  EXPECT_TRUE(korvel::ui::UserEditGridCell(&grid, first, 1, u"8"));
  EXPECT_EQ(grid.GetCellTextWriteCount(), before + 3) << "the user's edit is not the program's write";
}

// A grid whose map handles WM_SIZE: the sizes it heard of.
class SizedGrid : public GridWnd {
 public:
  // Holds client width and height pairs in the order the WM_SIZE messages came.
  std::vector<std::pair<int, int>> sizes;
  void OnSize(UINT, int cx, int cy) { sizes.emplace_back(cx, cy); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SizedGrid, GridWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(GridTest, AMovedGridHearsItsNewSize) {
  host.ShowWindow(SW_SHOW);
  SizedGrid sized;
  // Its id lies outside the host's notification range, so this grid's events do not reach the
  // host's list.
  ASSERT_TRUE(sized.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 80), &host, kGridId + 1));
  // Drops the sizes heard during creation, so that what follows can only come from the moves.
  sized.sizes.clear();
  sized.MoveWindow(10, 10, 250, 150);
  ASSERT_FALSE(sized.sizes.empty()) << "at once, before the move returns";
  EXPECT_EQ(sized.sizes.back(), std::make_pair(250, 150));
  // The second move keeps 250 by 150 and changes only the position, so this count must stay as it
  // is.
  const std::size_t heard = sized.sizes.size();
  sized.MoveWindow(20, 20, 250, 150);  // moved, not resized
  EXPECT_EQ(sized.sizes.size(), heard);
  sized.DestroyWindow();
}

TEST_F(GridTest, WidthLimitsHoldAndSortMarksFollowTheSortedColumn) {
  grid.SetColumnWidthLimits(0, 100, 150);
  grid.SetColumnWidthLimits(2, 10, 10);  // a fixed column: its present width is brought within
  EXPECT_EQ(grid.GetColumnWidth(2), 10);
  struct Case {
    int column, asked, shown;
  };
  // Each request is brought within the column's limits: for 100 to 150, asking 40 gives 100, 400
  // gives 150, and 130 stays. Column 1 has no limits set, so even 0 is taken as asked.
  for (const Case& c : {Case{0, 40, 100}, Case{0, 400, 150}, Case{0, 130, 130}, Case{2, 0, 10}, Case{1, 0, 0}}) {
    grid.SetColumnWidth(c.column, c.asked);
    EXPECT_EQ(grid.GetColumnWidth(c.column), c.shown) << c.column << " " << c.asked;
  }
  EXPECT_EQ(grid.GetColumnMinWidth(0), 100);
  EXPECT_EQ(grid.GetColumnTitle(1), u"Value");
  EXPECT_EQ(grid.GetColumnTitle(5), u"");
  EXPECT_EQ(grid.GetSortMark(0), 0);
  // Sorts descending, which the mark shows as -1; ascending is 1, and 0 means not sorted by this
  // column.
  grid.SortByColumn(1, false);
  EXPECT_EQ(grid.GetSortMark(1), -1);
  EXPECT_EQ(grid.GetSortMark(0), 0);
  // A first click on another column sorts ascending and takes the mark from column 1, so one
  // column at a time carries it.
  korvel::ui::UserClickGridHeader(&grid, 0);
  EXPECT_EQ(grid.GetSortMark(0), 1);
  EXPECT_EQ(grid.GetSortMark(1), 0);
}

TEST_F(GridTest, ShownRowsFollowExpansionAndTheVisibleRangeFollowsScrolling) {
  host.ShowWindow(SW_SHOW);
  HGRIDROW group = grid.InsertRow();
  HGRIDROW child = grid.InsertRow(group);
  for (int i = 0; i < 40; ++i) grid.InsertRow();
  // The group and the 40 plain rows make 41; expanding the group adds its child for 42.
  EXPECT_EQ(grid.GetShownRows().size(), 41u) << "the collapsed group's child is not shown";
  grid.ExpandRow(group, true);
  const std::vector<HGRIDROW> shown = grid.GetShownRows();
  ASSERT_EQ(shown.size(), 42u);
  EXPECT_EQ(shown[0], group);
  EXPECT_EQ(shown[1], child);
  QCoreApplication::processEvents();
  int first = -1, last = -1;
  grid.GetVisibleRowRange(&first, &last);
  EXPECT_EQ(first, 0);
  EXPECT_GT(last, 2);
  EXPECT_LT(last, 42) << "a 200-pixel grid shows fewer than 42 rows";
  // The distance between first and last row, kept to check that scrolling moves the range without
  // changing its length.
  const int page = last - first;
  host.events.clear();
  grid.SetTopRowIndex(20);  // the program's scrolling is silent
  QCoreApplication::processEvents();
  EXPECT_TRUE(Codes().empty());
  grid.GetVisibleRowRange(&first, &last);
  EXPECT_EQ(first, 21) << "top-level row 20 is shown row 21 below the expanded group";
  // A tolerance of one row allows for a row only partly in view at either edge.
  EXPECT_NEAR(last - first, page, 1);
  // Moves Qt's scroll bar itself, not the grid's own call. The grid is scrolled down at this
  // point, so 0 is a new value; a scroll bar set to the value it already has signals no change.
  qobject_cast<QAbstractScrollArea*>(grid.GetWidget())
      ->verticalScrollBar()
      ->setValue(0);  // the user's scrolling notifies
  EXPECT_EQ(Codes(), (std::vector<UINT>{GRIDN_VSCROLL}));
}

}  // namespace
