/*
 * Shows device parameters in a tree grid whose rows keep index and sub-index as hexadecimal cell
 * text. The Add functions write that text and the GetEntry functions parse it back, so both must
 * agree on the format. CreateInPlaceOf swaps the grid in for a dialog's placeholder control;
 * SetOwnerAndRole then names the owner and builds the columns. Header clicks and Resort share one
 * direction flag per sortable column. A drag starts only in the owner's selection list and is
 * taken only by a list that is not one, where the owner does the adding.
 */
#include "dtm/vantra/views/device/ParameterListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "common/StdString.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"
#include "dtm/vantra/views/device/ParameterFilterDialogs.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/text/format.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/help.h"
#include "platform/ui/image.h"
#include "platform/ui/shell.h"

namespace {

// A string resource that is absent or empty gives the fallback, so a title or menu item is not
// left blank.
std::u16string Text(unsigned id, const char16_t* fallback) {
  const CStdStr<WCHAR> text(id);
  return text.empty() ? std::u16string(fallback) : std::u16string(text);
}

// The cast gives null when the grid has no widget or one of another type, so callers test the
// result before using it.
QTreeWidget* Tree(const CWnd& grid) { return qobject_cast<QTreeWidget*>(grid.GetWidget()); }

// The scroll bar's width in the style the lists are drawn in.
int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

}  // namespace

// The context menu's commands, each a member of the list.
struct ParameterListMenu {
  using Row = korvel::DispatchRow<UINT, void (CParameterListCtrl::*)()>;
  // ShowContextMenu looks the picked command up here, so a new menu item needs a row in this table
  // as well as an AppendMenu call there.
  static constexpr auto kCommands = korvel::DispatchTableOf<Row>({
      {ID_PARAMETER_LIST_EXPAND_ALL, &CParameterListCtrl::OnExpandAll},
      {ID_PARAMETER_LIST_COLLAPSE_ALL, &CParameterListCtrl::OnCollapseAll},
      {ID_PARAMETER_LIST_HELP, &CParameterListCtrl::OnHelp},
  });
};

BEGIN_MESSAGE_MAP(CParameterListCtrl, CExtTreeGridWndHelpProvider)
ON_WM_CONTEXTMENU()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

UINT CParameterListCtrl::ClipboardFormat() { return RegisterClipboardFormat(kFormatName); }

void CParameterListCtrl::RegisterTemplateClass() {
  // Callers may come repeatedly and from several threads; the flag lets the registration run a
  // single time.
  static std::once_flag once;
  // The template's place is an empty child; the dialog puts the tree grid there when it opens.
  std::call_once(once, [] {
    korvel::ui::RegisterControlClass(kClassName, [](QWidget* parent, DWORD) { return new QWidget(parent); });
  });
}

CParameterListCtrl::CParameterListCtrl() : m_Arrows(3, 0) {}

// The new grid takes over the placeholder's rectangle and control id, so the dialog reaches it
// under the same id as before. A false result can come before or after the placeholder is
// destroyed: without a control of that id nothing has changed, but when Create fails the
// placeholder is already gone.
bool CParameterListCtrl::CreateInPlaceOf(CWnd& dialog, int id) {
  CWnd* place = dialog.GetDlgItem(id);
  if (place == nullptr) return false;
  CRect rect;
  // The rectangle has to be read before DestroyWindow, and it arrives in screen coordinates while
  // Create wants those of the dialog.
  place->GetWindowRect(&rect);
  dialog.ScreenToClient(&rect);
  place->DestroyWindow();
  if (!Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, rect, &dialog, static_cast<UINT>(id),
              korvel::ui::kGridTree | korvel::ui::kGridMultiSelect)) {
    return false;
  }
  // The bar stays visible even when all rows fit, so expanding or collapsing rows does not change
  // the width left for the columns.
  if (QTreeWidget* tree = Tree(*this)) tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The handler holds this, so the list has to stay at the same address while it is registered as
  // a drop target.
  RegisterDropTarget(this, ClipboardFormat(),
                     [this](const std::vector<BYTE>& payload, CPoint) { return TakeDrop(payload); });
  return true;
}

// The owner is kept as a plain pointer. While it is null, CanStartDrag and TakeDrop refuse and
// OnSetFocus redraws just the list.
void CParameterListCtrl::SetOwnerAndRole(CDefineParameterFilterDlg* owner, const std::u16string& role) {
  m_pOwner = owner;
  m_sRole = role;
  SetupColumns();
}

int CParameterListCtrl::SetupColumns() {
  const std::u16string index = Text(IDS_PARAMETER_LIST_INDEX, u"Index");
  const std::u16string subIndex = Text(IDS_PARAMETER_LIST_SUBINDEX, u"SubIndex");
  const std::u16string name = Text(IDS_PARAMETER_LIST_NAME, u"Name");
  // The widths come from the shares of the list's width alone.
  std::vector<korvel::ui::GridColumn> columns(3, korvel::ui::GridColumn{u"", 0});
  // Each title is placed by the column number its getter returns, so the three getters must give
  // different numbers from 0 to 2.
  columns[static_cast<std::size_t>(GetIndexColumn())].title = index;
  columns[static_cast<std::size_t>(GetSubIndexColumn())].title = subIndex;
  columns[static_cast<std::size_t>(GetNameColumn())].title = name;
  SetColumns(columns);
  std::fill(m_Arrows.begin(), m_Arrows.end(), 0);
  SetHeaderArrow(0, 1);
  CRect client;
  GetClientRect(&client);
  return UpdateColumnWidths(client.Width() - ScrollBarWidth(), client.Height());
}

// Shares the width out among the columns and returns 0 without touching them when there is no
// area. A column's present width is a lower bound, so a visible column grows with the list but
// does not shrink with it. In the developer layout a remaining width of 400 gives at least 100 for
// the index, 40 for the sub-index and 260 for the name. In the other layout the name takes
// everything and the two number columns are set to 0.
int CParameterListCtrl::UpdateColumnWidths(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  const QTreeWidget* tree = Tree(*this);
  if (tree != nullptr && tree->verticalScrollBar() != nullptr && tree->verticalScrollBar()->isVisibleTo(tree)) {
    width -= ScrollBarWidth();
  }
  width = std::max(width, 0);
  if (IsDeveloperLayout()) {
    SetColumnWidth(GetIndexColumn(), std::max(GetColumnWidth(GetIndexColumn()), width * 25 / 100));
    SetColumnWidth(GetSubIndexColumn(), std::max(GetColumnWidth(GetSubIndexColumn()), width * 10 / 100));
    SetColumnWidth(GetNameColumn(), std::max(GetColumnWidth(GetNameColumn()), width * 65 / 100));
  } else {
    SetColumnWidth(GetNameColumn(), std::max(GetColumnWidth(GetNameColumn()), width));
    SetColumnWidth(GetIndexColumn(), 0);
    SetColumnWidth(GetSubIndexColumn(), 0);
  }
  return 1;
}

// Writes the cells that both kinds of entry share. The index is padded to four digits, so 0x1F
// becomes "0x001F", which GetEntryIndex can read back. A null result means that no row was
// inserted.
HGRIDROW CParameterListCtrl::AddEntryRow(HGRIDROW parent, int insertAt, const CParameterEntryBase& entry) {
  HGRIDROW row = InsertRow(parent, insertAt);
  if (row == nullptr) return nullptr;
  std::u16string label;
  entry.GetLabel(label);
  SetCellText(row, GetNameColumn(), label);
  SetCellText(row, GetIndexColumn(), korvel::text::Format(u"0x%.4X", entry.GetIndex()));
  return row;
}

HGRIDROW CParameterListCtrl::AddStructuredRow(HGRIDROW parent, int insertAt, const CStructuredParameterEntry& entry) {
  return AddEntryRow(parent, insertAt, entry);
}

// Only this kind of row gets a sub-index text. A structured row leaves that cell unset, so
// GetEntrySubIndex fails for it and callers can tell the two apart.
HGRIDROW CParameterListCtrl::AddParameterRow(HGRIDROW parent, int insertAt, const CParameterEntry& entry) {
  HGRIDROW row = AddEntryRow(parent, insertAt, entry);
  if (row != nullptr) SetCellText(row, GetSubIndexColumn(), korvel::text::Format(u"0x%.2X", entry.GetSubIndex()));
  return row;
}

namespace {
// A hexadecimal text "0x..." of at most `digits` digits; false for anything else.
bool ParseHex(const std::u16string& text, unsigned digits, unsigned& value) {
  // The length test comes first because the character tests read positions 0 and 1. With two
  // digits allowed, "0x1F" passes, while "0x" has no digit and "0x100" has one too many.
  if (text.size() < 3 || text.size() > 2 + digits || text[0] != u'0' || (text[1] != u'x' && text[1] != u'X')) {
    return false;
  }
  value = 0;
  for (std::size_t i = 2; i < text.size(); ++i) {
    const char16_t c = text[i];
    const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                      : c >= u'a' && c <= u'f' ? c - u'a' + 10
                      : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                               : -1;
    if (digit < 0) return false;
    // For "0x1F" the value goes from 0 to 1 and then to 1 * 16 + 15 = 31.
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return true;
}
}  // namespace

std::u16string CParameterListCtrl::GetColumnTitle(int column) const {
  const QTreeWidget* tree = Tree(*this);
  if (tree == nullptr || column < 0 || column >= tree->columnCount()) return {};
  return tree->headerItem()->text(column).toStdU16String();
}

// The output is written only when the cell parses. Four hexadecimal digits reach at most 0xFFFF,
// so the cast to WORD loses nothing.
bool CParameterListCtrl::GetEntryIndex(HGRIDROW row, WORD* index) const {
  unsigned value = 0;
  if (row == nullptr || index == nullptr || !ParseHex(GetCellText(row, GetIndexColumn()), 4, value)) return false;
  *index = static_cast<WORD>(value);
  return true;
}

bool CParameterListCtrl::GetEntrySubIndex(HGRIDROW row, BYTE* subIndex) const {
  unsigned value = 0;
  if (row == nullptr || subIndex == nullptr || !ParseHex(GetCellText(row, GetSubIndexColumn()), 2, value)) {
    return false;
  }
  *subIndex = static_cast<BYTE>(value);
  return true;
}

// Help ids are keyed by row handle, so they are removed while the rows can still be walked; after
// DeleteAllRows the handles would be gone and their entries would stay behind. The walk covers top
// rows and their direct children.
void CParameterListCtrl::ClearList() {
  for (int i = 0; i < GetRowCount(); ++i) {
    HGRIDROW top = GetRow(i);
    for (int k = 0; k < GetRowCount(top); ++k) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(GetRow(k, top)));
    RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(top));
  }
  DeleteAllRows();
}

bool CParameterListCtrl::ExpandAll(bool expand) {
  if (m_hWnd == nullptr) return false;
  for (int i = 0; i < GetRowCount(); ++i) ExpandRow(GetRow(i), expand);
  RedrawWindow();
  return true;
}

bool CParameterListCtrl::SetDragDrop(bool enable) {
  m_bDragDrop = enable;
  return true;
}

// The row argument is ignored: the sort is handed to the base grid for the column as a whole, and
// a column out of range is refused.
bool CParameterListCtrl::SortByColumn(HGRIDROW /*row*/, int column, bool ascending) {
  if (column < 0 || column >= GetColumnCount()) return false;
  GridWnd::SortByColumn(column, ascending);
  return true;
}

// The flag holds the direction of the next header click, not the current one. Null marks a column
// that cannot be sorted: the sub-index in either layout, and the index too outside the developer
// layout.
bool* CParameterListCtrl::SortFlag(int column) {
  if (IsDeveloperLayout()) {
    if (column == GetIndexColumn()) return &m_bIndexAscending;
    if (column == GetNameColumn()) return &m_bNameAscending;
    return nullptr;
  }
  return column == GetNameColumn() ? &m_bNameAscending : nullptr;
}

// Repeats the last sort, for instance after rows were added. As the flag already holds the next
// direction, its opposite is the one in effect. A forced ascending sort sets the flag to false, so
// a later unforced call computes !false and sorts ascending again.
bool CParameterListCtrl::Resort(bool forceAscending) {
  bool* flag = SortFlag(m_nSortedColumn);
  if (flag == nullptr) return false;
  const int arrow = GetSortArrow(m_nSortedColumn);
  if (forceAscending) {
    SortByColumn(nullptr, m_nSortedColumn, true);
    *flag = false;
  } else {
    SortByColumn(nullptr, m_nSortedColumn, !*flag);
  }
  // The headers keep the arrow they showed.
  SetHeaderArrow(m_nSortedColumn, arrow);
  return true;
}

// Rebuilds the children in sub-index order by taking them all out and inserting them again. The
// new rows have new handles, so a child handle held from before the call must not be used
// afterwards. Three cell texts and the help id are all that is carried over.
bool CParameterListCtrl::SortChildrenBySubIndex(HGRIDROW row) {
  if (row == nullptr) return false;
  struct Child {
    std::u16string texts[3];
    DWORD helpId = 0;
    bool hasHelp = false;
    unsigned subIndex = 0;
  };
  std::vector<Child> children;
  // Row 0 is taken each time because deleting it moves the next child up; the loop ends when the
  // parent has no children left.
  while (GetRowCount(row) > 0) {
    HGRIDROW child = GetRow(0, row);
    Child kept;
    for (int c = 0; c < 3; ++c) kept.texts[c] = GetCellText(child, c);
    kept.hasHelp = LookupHelpId(reinterpret_cast<DWORD_PTR>(child), kept.helpId);
    ParseHex(kept.texts[GetSubIndexColumn()], 2, kept.subIndex);
    // The help id is dropped under the old handle before the row goes and is set again below under
    // the new one.
    RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(child));
    DeleteRow(child);
    children.push_back(std::move(kept));
  }
  // The stable sort keeps children with equal sub-indexes in their former order. A child with an
  // empty sub-index cell counts as 0.
  std::stable_sort(children.begin(), children.end(),
                   [](const Child& a, const Child& b) { return a.subIndex < b.subIndex; });
  for (const Child& child : children) {
    HGRIDROW made = InsertRow(row, -1);
    for (int c = 0; c < 3; ++c) SetCellText(made, c, child.texts[c]);
    if (child.hasHelp) SetKeyHelpId(reinterpret_cast<DWORD_PTR>(made), child.helpId);
  }
  return true;
}

// With the flag true, a click sorts ascending, shows arrow 1 and leaves the flag false; the next
// click sorts descending and shows -1. Remembering the column lets Resort repeat the sort.
void CParameterListCtrl::OnHeaderClick(int column) {
  bool* flag = SortFlag(column);
  if (flag == nullptr) return;
  const bool ascending = *flag;
  SortByColumn(nullptr, column, ascending);
  *flag = !*flag;
  std::fill(m_Arrows.begin(), m_Arrows.end(), 0);
  SetHeaderArrow(column, ascending ? 1 : -1);
  m_nSortedColumn = column;
}

int CParameterListCtrl::GetSortArrow(int column) const {
  return column >= 0 && column < static_cast<int>(m_Arrows.size()) ? m_Arrows[static_cast<std::size_t>(column)] : 0;
}

// At most one column carries an arrow, so the others are cleared first. 1 stands for ascending, -1
// for descending and 0 hides the indicator.
void CParameterListCtrl::SetHeaderArrow(int column, int arrow) {
  if (column < 0 || column >= static_cast<int>(m_Arrows.size())) return;
  std::fill(m_Arrows.begin(), m_Arrows.end(), 0);
  m_Arrows[static_cast<std::size_t>(column)] = arrow;
  if (QTreeWidget* tree = Tree(*this)) {
    tree->header()->setSortIndicatorShown(arrow != 0);
    tree->header()->setSortIndicator(column, arrow < 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
}

bool CParameterListCtrl::CanStartDrag() const {
  return m_bDragDrop && m_pOwner != nullptr && m_pOwner->IsSelectionList(this);
}

std::vector<BYTE> CParameterListCtrl::DragPayload() const {
  // The focused row's position, never a pointer of this process: the receiver reads it and discards it.
  HGRIDROW focused = GetSelectedRow();
  // Without a focused row the position is -1, sent as 0xFFFFFFFF. The payload is four bytes in
  // either case, the size TakeDrop insists on.
  const auto position = static_cast<std::uint32_t>(focused != nullptr ? GetRowIndex(focused) : -1);
  std::vector<BYTE> payload(sizeof position);
  std::memcpy(payload.data(), &position, sizeof position);
  return payload;
}

// The payload is checked for its size alone; which parameters are added is decided by the owner
// from its own selection.
bool CParameterListCtrl::TakeDrop(const std::vector<BYTE>& payload) {
  if (!m_bDragDrop || m_pOwner == nullptr || m_pOwner->IsSelectionList(this) || payload.size() != 4) return false;
  return m_pOwner->AddSelectedParameters(true);
}

void CParameterListCtrl::ShowContextMenu(CPoint screen) {
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const std::u16string help = Text(IDS_PARAMETER_LIST_HELP, u"Help") + u"\tF1";
  menu.AppendMenu(MF_STRING, ID_PARAMETER_LIST_EXPAND_ALL, Text(IDS_PARAMETER_LIST_EXPAND_ALL, u"Expand All").c_str());
  menu.AppendMenu(MF_STRING, ID_PARAMETER_LIST_COLLAPSE_ALL,
                  Text(IDS_PARAMETER_LIST_COLLAPSE_ALL, u"Collaps All").c_str());
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, ID_PARAMETER_LIST_HELP, help.c_str());
  // Help was appended last, so the last action is the one that gets the icon. Appending another
  // item after it would move the icon there.
  if (QMenu* shown = menu.GetQMenu(); shown != nullptr && !shown->actions().isEmpty()) {
    const QImage icon = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, IDI_PARAMETER_LIST_HELP, 16, 16));
    if (!icon.isNull()) shown->actions().back()->setIcon(QIcon(QPixmap::fromImage(icon)));
  }
  // The list runs the command itself (no window is asked for the items' enabling: they are always usable).
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, nullptr);
  korvel::Dispatch(ParameterListMenu::kCommands.Rows(), command, *this);
}

void CParameterListCtrl::OnHelp() { SendMessage(WM_COMMANDHELP, 0, 0); }

void CParameterListCtrl::OnContextMenu(CWnd* /*wnd*/, CPoint point) { ShowContextMenu(point); }

void CParameterListCtrl::OnSize(UINT /*type*/, int cx, int cy) { UpdateColumnWidths(cx, cy); }

void CParameterListCtrl::OnSetFocus(CWnd* /*oldWnd*/) {
  RedrawWindow();
  if (m_pOwner != nullptr) m_pOwner->RedrawWindow();
}

void CParameterListCtrl::OnLButtonDown(UINT /*flags*/, CPoint /*point*/) { m_bPressed = true; }

// A drag needs a press seen by OnLButtonDown followed by a move with the button still down. A move
// without the button clears the mark, which covers a release that happened outside the list.
void CParameterListCtrl::OnMouseMove(UINT flags, CPoint /*point*/) {
  if ((flags & MK_LBUTTON) == 0) {
    m_bPressed = false;
    return;
  }
  if (!m_bPressed || !CanStartDrag()) return;
  // Cleared before the drag starts, so further moves during it do not start a second one.
  m_bPressed = false;
  korvel::ui::StartDrag(this, ClipboardFormat(), DragPayload());
}
