#pragma once
// Grid and tree grid: columns of fixed width under an optional header, rows (with child rows in a tree
// grid) of read-only, editable or drop-down cells, sortable headers. The parent hears of the user's
// row selections, cell edits, expansions, header clicks and vertical scrolling through WM_NOTIFY; the
// program's own changes are silent.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/wnd.h"

class CImageList;

struct GRIDROW__;
using HGRIDROW = GRIDROW__*;

inline constexpr UINT GRIDN_SELCHANGED = static_cast<UINT>(-1200), GRIDN_CELLCHANGED = static_cast<UINT>(-1201),
                      GRIDN_ROWEXPANDED = static_cast<UINT>(-1202), GRIDN_ROWCOLLAPSED = static_cast<UINT>(-1203),
                      GRIDN_COLUMNCLICK = static_cast<UINT>(-1204), GRIDN_VSCROLL = static_cast<UINT>(-1205);

struct NMGRID {
  NMHDR hdr;
  HGRIDROW row;  // null for header clicks
  int column;    // -1 for row notifications
};

namespace korvel::ui {

// Grid styles. kGridWindowInput: mouse presses and keys reach the window's message map (WM_LBUTTONDOWN,
// WM_KEYDOWN) after the grid's own handling, and a typed character goes to a mapped WM_CHAR instead of the
// grid's own handling (its row search).
inline constexpr DWORD kGridTree = 0x1, kGridNoHeader = 0x2, kGridMultiSelect = 0x4, kGridLines = 0x8,
                       kGridWindowInput = 0x10;

enum class CellKind { ReadOnly, Text, DropDown };

struct GridColumn {
  std::u16string title;
  int width = 80;
  int format = 0;  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER
  bool sortable = false;
};

class GridWnd : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, DWORD gridStyle = 0);

  void SetColumns(const std::vector<GridColumn>& columns);
  int GetColumnCount() const;
  void SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  // The bounds every later width of the column is held to (maximum < 0: none); the present width is
  // brought within them.
  void SetColumnWidthLimits(int column, int minimum, int maximum);
  int GetColumnMinWidth(int column) const;
  std::u16string GetColumnTitle(int column) const;
  // The sort mark a column's header shows: 1 ascending, -1 descending, 0 none.
  int GetSortMark(int column) const;
  // The width of the area the rows are shown in (the client area less the scroll bars).
  int GetDataWidth() const;
  // The first row shown at the top and the scroll position that shows it (-1 without rows).
  int GetTopRowIndex() const;
  void SetTopRowIndex(int index);
  // The rows in the order they are shown, children of expanded rows below their parent.
  std::vector<HGRIDROW> GetShownRows() const;
  // The positions in GetShownRows() of the first row shown in the data area and of the row after the last
  // one shown (both 0 when none is shown).
  void GetVisibleRowRange(int* first, int* last) const;
  void SetImageList(CImageList* images);

  // Rows: `parent` null for a top-level row; `before` -1 appends.
  HGRIDROW InsertRow(HGRIDROW parent = nullptr, int before = -1);
  BOOL DeleteRow(HGRIDROW row);
  void DeleteAllRows();
  int GetRowCount(HGRIDROW parent = nullptr) const;
  HGRIDROW GetRow(int index, HGRIDROW parent = nullptr) const;
  HGRIDROW GetParentRow(HGRIDROW row) const;
  int GetRowIndex(HGRIDROW row) const;
  void SetRowData(HGRIDROW row, DWORD_PTR data);
  DWORD_PTR GetRowData(HGRIDROW row) const;
  void ExpandRow(HGRIDROW row, bool expand);
  bool IsRowExpanded(HGRIDROW row) const;

  void SetCellText(HGRIDROW row, int column, const std::u16string& text);
  std::u16string GetCellText(HGRIDROW row, int column) const;
  // How many times the program has set a cell's text, same text or not (every SetCellText of this grid):
  // lets a test see that a window does not rewrite cells that did not change.
  int GetCellTextWriteCount() const;
  // How the user may change a cell; a drop-down cell offers `choices`.
  void SetCellKind(HGRIDROW row, int column, CellKind kind, const std::vector<std::u16string>& choices = {});
  CellKind GetCellKind(HGRIDROW row, int column) const;
  std::vector<std::u16string> GetCellChoices(HGRIDROW row, int column) const;
  // The image of the image list a cell shows; -1 for none.
  void SetCellImage(HGRIDROW row, int column, int image);
  int GetCellImage(HGRIDROW row, int column) const;
  void SetCellColors(HGRIDROW row, int column, COLORREF text, COLORREF background);

  HGRIDROW GetSelectedRow() const;
  std::vector<HGRIDROW> GetSelectedRows() const;
  void SelectRow(HGRIDROW row);
  // Sorts the rows (children within their parent) by a column; numbers sort by value.
  void SortByColumn(int column, bool ascending);

  // The cell under a point of the grid's data area (the coordinates its mouse messages carry); false when
  // there is none. `cell` gets the cell's rectangle in the same coordinates.
  bool CellFromPoint(POINT point, HGRIDROW* row, int* column, RECT* cell) const;
  // A shown cell's rectangle in the coordinates above; empty when the row is not shown.
  RECT GetCellRect(HGRIDROW row, int column) const;
  // A point of the data area's coordinates from a point of the screen, and back (a context menu's point
  // comes in screen coordinates).
  POINT DataPointFromScreen(POINT screen) const;
  POINT ScreenPointFromData(POINT data) const;
  // The cell that has the keyboard focus (the current cell); false without one.
  bool GetFocusedCell(HGRIDROW* row, int* column) const;

  // The user changed a cell's text (an edit finished, a drop-down choice taken): the grid's object hears it
  // before the parent's GRIDN_CELLCHANGED.
  virtual void OnUserCellChange(HGRIDROW /*row*/, int /*column*/) {}
};

// Dialog templates that name `className` get a grid of `gridStyle` (kGridWindowInput added) in the
// control's place; the page's object takes it over with SubclassDlgItem.
void RegisterGridControlClass(std::u16string_view className, DWORD gridStyle = 0);

// The user's actions on a grid, for tests.
void UserSelectGridRow(CWnd* grid, HGRIDROW row);
// Edits a cell as the user does; false when the cell is read-only or the text is not one of its choices.
bool UserEditGridCell(CWnd* grid, HGRIDROW row, int column, const std::u16string& text);
void UserExpandGridRow(CWnd* grid, HGRIDROW row, bool expand);
void UserClickGridHeader(CWnd* grid, int column);

}  // namespace korvel::ui
