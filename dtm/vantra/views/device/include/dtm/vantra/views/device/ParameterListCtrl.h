#pragma once
// The tree list of parameters in the filter definition dialog: the selection list (every parameter the
// user may choose, control 309) and the definition list (the selected filter's parameters, 306). A
// top-level row is a single or a structured parameter, the members of a structured parameter are its
// child rows. The columns follow the user's role ("developer": Index, SubIndex, Name at 25, 10 and 65 per
// cent; any other role the Name alone across the width); a header click sorts (a header sort orders the
// members below their structured row too); the context menu expands and collapses every row; rows are
// dragged from the selection list into the definition list only. A row's entry is found again from its
// Index and SubIndex texts.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/support_ui/HelpProviders.h"

class CDefineParameterFilterDlg;
class CParameterEntry;
class CParameterEntryBase;
class CStructuredParameterEntry;

class CParameterListCtrl : public CExtTreeGridWndHelpProvider {
 public:
  // The class name the dialog template gives the lists' places.
  static constexpr char16_t kClassName[] = u"VantraParameterList";
  // The drag format's name and number.
  static constexpr char16_t kFormatName[] = u"VANTRA Parameter Entry";
  static UINT ClipboardFormat();
  // Lets templates name the lists' places by kClassName (once per process).
  static void RegisterTemplateClass();

  CParameterListCtrl();

  // Replaces the template's place `id` of `dialog` by the tree grid, at the place's rectangle.
  bool CreateInPlaceOf(CWnd& dialog, int id);
  // Stores both, then SetupColumns.
  void SetOwnerAndRole(CDefineParameterFilterDlg* owner, const std::u16string& role);
  const std::u16string& GetUserRole() const { return m_sRole; }
  bool IsDeveloperLayout() const { return m_sRole == kDeveloper; }
  // The header texts of the role, the Index (developer) or Name header with the ascending arrow, then the
  // widths for the client area less the vertical scroll bar.
  int SetupColumns();
  // Shares of `width` (less the scroll bar when shown): nothing for a width or height of 0.
  int UpdateColumnWidths(int width, int height);

  // Rows at `insertAt` below `parent` (null: top level; -1: last); the row's help id is given by the caller.
  HGRIDROW AddStructuredRow(HGRIDROW parent, int insertAt, const CStructuredParameterEntry& entry);
  HGRIDROW AddParameterRow(HGRIDROW parent, int insertAt, const CParameterEntry& entry);
  int GetIndexColumn() const { return IsDeveloperLayout() ? 0 : 1; }
  int GetSubIndexColumn() const { return IsDeveloperLayout() ? 1 : 2; }
  int GetNameColumn() const { return IsDeveloperLayout() ? 2 : 0; }
  // The row's index and subindex read back from its texts; false when the text is none.
  bool GetEntryIndex(HGRIDROW row, WORD* index) const;
  bool GetEntrySubIndex(HGRIDROW row, BYTE* subIndex) const;
  std::u16string GetRowName(HGRIDROW row) const { return GetCellText(row, GetNameColumn()); }
  // The header text of a column.
  std::u16string GetColumnTitle(int column) const;

  // Drops the rows' help ids, then every row.
  void ClearList();
  bool ExpandAll(bool expand);
  // Dragging out of the list and dropping into it, together.
  bool SetDragDrop(bool enable);
  bool IsDragDropOn() const { return m_bDragDrop; }
  // Sorts the whole list by the column (members within their structured row).
  bool SortByColumn(HGRIDROW row, int column, bool ascending);
  // After a fill (`forceAscending`: ascending, the next click descending) or after adding rows (the last
  // sort's direction), when the last sorted column sorts for the role.
  bool Resort(bool forceAscending);
  // The children of `row` in ascending SubIndex order.
  bool SortChildrenBySubIndex(HGRIDROW row);

  // A click on the header of `column`: the role's sortable columns sort, alternating per column.
  void OnHeaderClick(int column);
  // The arrow the header of `column` shows: 1 ascending, -1 descending, 0 none.
  int GetSortArrow(int column) const;
  int GetSortedColumn() const { return m_nSortedColumn; }

  // Dragging starts only in the owner's selection list, with dragging on; the payload is the focused row's
  // position (4 bytes), which the receiver reads and discards.
  bool CanStartDrag() const;
  std::vector<BYTE> DragPayload() const;
  // A drop on this list: only a list other than the owner's selection list takes it, with dropping on; the
  // owner adds the selection list's selected rows. Its result.
  bool TakeDrop(const std::vector<BYTE>& payload);

  // The context menu at a screen point: 116 expand all, 117 collapse all, the help command.
  void ShowContextMenu(CPoint screen);

 protected:
  void OnContextMenu(CWnd* wnd, CPoint point);
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(CWnd* oldWnd);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr char16_t kDeveloper[] = u"developer";
  // A row with the entry's label and index.
  HGRIDROW AddEntryRow(HGRIDROW parent, int insertAt, const CParameterEntryBase& entry);
  void SetHeaderArrow(int column, int arrow);
  void OnExpandAll() { ExpandAll(true); }
  void OnCollapseAll() { ExpandAll(false); }
  void OnHelp();
  // The column's sort flag (Index or Name); null for a column that does not sort.
  bool* SortFlag(int column);

  CDefineParameterFilterDlg* m_pOwner = nullptr;
  std::u16string m_sRole = u"operator";
  bool m_bIndexAscending = true;
  bool m_bNameAscending = true;
  int m_nSortedColumn = 0;
  std::vector<int> m_Arrows;
  bool m_bDragDrop = true;
  bool m_bPressed = false;
  bool m_bDropRegistered = false;

  friend struct ParameterListMenu;
};
