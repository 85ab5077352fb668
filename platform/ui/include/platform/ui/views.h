#pragma once
// Item controls: image lists, trees (TVN_SELCHANGING may refuse a selection) and report list views with
// check boxes. A tree selects by program with the same notifications as by the user (as on Windows);
// a list view reports every state change, the program's included, through LVN_ITEMCHANGED.
#include <QIcon>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class CBitmap;

struct TREEITEM__;
using HTREEITEM = TREEITEM__*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000));
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF));
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE));
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD));

inline constexpr DWORD TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
                       TVS_SHOWSELALWAYS = 0x20, TVS_CHECKBOXES = 0x100, TVS_FULLROWSELECT = 0x1000;
inline constexpr UINT TVC_UNKNOWN = 0, TVC_BYMOUSE = 1, TVC_BYKEYBOARD = 2;
inline constexpr UINT TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3;
inline constexpr UINT TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4, TVGN_CARET = 9;

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
using LPNMTREEVIEW = NMTREEVIEW*;

inline constexpr DWORD LVS_ICON = 0, LVS_REPORT = 1, LVS_SMALLICON = 2, LVS_LIST = 3, LVS_SINGLESEL = 4,
                       LVS_SHOWSELALWAYS = 8, LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000;
inline constexpr DWORD LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20;
inline constexpr UINT LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2, LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4, LVIF_STATE = 0x8;
inline constexpr int LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2;
inline constexpr int LVNI_ALL = 0, LVNI_FOCUSED = 1, LVNI_SELECTED = 2;
inline constexpr UINT LVN_INSERTITEM = static_cast<UINT>(-102), LVN_DELETEITEM = static_cast<UINT>(-103);
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
// NM_CLICK and NM_DBLCLK of a list view.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
};

// Icons of trees, lists and grids, by index.
class CImageList {
 public:
  BOOL Create(int cx, int cy, UINT flags = 0, int initial = 0, int grow = 0);
  int Add(const QIcon& icon);
  // PNG, ICO, BMP or GIF bytes (e.g. an icon resource).
  int Add(const BYTE* data, std::size_t size);
  int Add(CBitmap* bitmap, COLORREF mask = CLR_NONE);
  int GetImageCount() const { return static_cast<int>(m_icons.size()); }
  QIcon Icon(int index) const;
  CSize IconSize() const { return m_size; }

 private:
  std::vector<QIcon> m_icons;
  CSize m_size{16, 16};
};

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();
  UINT GetCount() const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
  HTREEITEM GetSelectedItem() const;
  // The item under a point in the coordinates the tree's mouse messages carry; null for none.
  HTREEITEM HitTest(CPoint point) const;
  // The item's rectangle in the same coordinates (the text's part only with `textOnly`); false for an item
  // that is not shown (under a closed parent, or none).
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  // Selects as the program; TVN_SELCHANGING (which may refuse) and TVN_SELCHANGED go to the parent.
  BOOL SelectItem(HTREEITEM item);
  BOOL Expand(HTREEITEM item, UINT code);
  BOOL EnsureVisible(HTREEITEM item);
  std::u16string GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCWSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  BOOL GetCheck(HTREEITEM item) const;
  BOOL SetCheck(HTREEITEM item, BOOL checked = TRUE);
  BOOL SetItemState(HTREEITEM item, UINT state, UINT stateMask);
  CImageList* SetImageList(CImageList* images, int which = 0);
  BOOL SortChildren(HTREEITEM item);
};

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const;
  int InsertColumn(int column, LPCWSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  int InsertItem(int index, LPCWSTR text, int image = -1);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  BOOL SetItemText(int index, int subItem, LPCWSTR text);
  std::u16string GetItemText(int index, int subItem) const;
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  BOOL GetCheck(int index) const;
  BOOL SetCheck(int index, BOOL checked = TRUE);
  UINT GetItemState(int index, UINT mask) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  int GetNextItem(int start, int flags) const;
  int GetSelectedCount() const;
  int GetSelectionMark() const;
  BOOL EnsureVisible(int index, BOOL partialOk = FALSE);
  CImageList* SetImageList(CImageList* images, int which = 1);
  // The row at a client point, -1 when none is there (the header and the empty area below the rows).
  int HitTest(CPoint client) const;
  // The row's rectangle in client coordinates; false for a row that does not exist.
  BOOL GetItemRect(int index, LPRECT rect) const;
};

namespace korvel::ui {
// Selects a tree item as the user does with the mouse (TVN_SELCHANGING may refuse).
bool UserSelectTreeItem(CWnd* tree, HTREEITEM item);
// Expands or collapses a tree item as the user does (TVN_ITEMEXPANDED).
void UserExpandTreeItem(CWnd* tree, HTREEITEM item, bool expand);
// Selects a list view row as the user does (LVN_ITEMCHANGED, NM_CLICK).
void UserSelectListRow(CWnd* list, int index);
// Clicks a list view row's check box as the user does (LVN_ITEMCHANGED).
void UserToggleListCheck(CWnd* list, int index);
// Clicks a list view column header (LVN_COLUMNCLICK).
void UserClickListColumn(CWnd* list, int column);
}  // namespace korvel::ui
