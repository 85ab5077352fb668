/*
 * Shows a parameter dictionary as a tree grid and refreshes the values of the rows on screen one
 * after another. ReloadGrid applies the chosen filter, rebuilds the columns for the user role,
 * fills the rows and starts the rotation: Request marks a row and copies its entry, TakeRequest
 * passes that copy out, HandResult takes the answer back, and OnParameterValueUpdated shows it and
 * steps to the next row. The request, the result and the list of shown rows are exchanged under
 * m_lock. Rows hold no pointer to their entry: index and subindex are read back from the cell
 * texts. Menu, double click and Enter lead to the helper or the control.
 */
#include "controls/dictionary/ParameterDictionaryView.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <algorithm>
#include <span>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "common/ZubDataConversion.h"
#include "controls/dictionary/DictionaryResources.h"
#include "controls/dictionary/ParameterDictionaryControl.h"
#include "controls/framework/FrameworkResources.h"
#include "controls/schema/SchemaResources.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"
#include "platform/archive/archive.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/text/format.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "platform/ui/image.h"
#include "platform/ui/shell.h"

namespace {

// This timer only repaints the view, every 500 ms. The reading of values does not depend on it:
// the rotation moves on when WM_PARAMETER_VALUE_UPDATED is handled.
constexpr UINT_PTR kRepaintTimer = 1;
constexpr UINT kRepaintPeriod = 500;
// The help ids of the rows: this kind, the index and the subindex.
constexpr BYTE kRowHelpKind = 0x10;
constexpr int kMargin = 4;
constexpr int kHeaderHeight = 42;
constexpr int kComboTop = 54;
constexpr int kMarkerWidth = 10;

// The fallback is used when the string resource yields an empty text, so a caption still appears
// without the resource.
std::u16string Text(UINT id, const char16_t* fallback) {
  const CStdStr<WCHAR> text(id);
  return text.empty() ? std::u16string(fallback) : std::u16string(text);
}

int ScrollBarWidth() { return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

// Indexed by the data type code, so the order must follow the kType constants, and kTypeBoolean
// must stay the position of the last name: TypeText uses it as the upper bound.
constexpr const char16_t* kTypeNames[] = {u"Unknown", u"Int8",   u"Int16",  u"Int32", u"Int64",  u"UInt8",
                                          u"UInt16",  u"UInt32", u"UInt64", u"Float", u"String", u"Domain",
                                          u"Array",   u"Enum",   u"Struct", u"Bool"};
// Covers the integer codes only, in the same order as kTypeNames. TypeText checks the range from
// kTypeInteger8 to kTypeUnsigned64 before it indexes this shorter table.
constexpr int kNaturalBits[] = {0, 8, 16, 32, 64, 8, 16, 32, 64};
// The position is the access code. Code 0 shows "?", while AccessText gives an empty text for a
// code outside the table.
constexpr const char16_t* kAccessTexts[] = {u"?", u"Const", u"RO", u"WO", u"RW", u"NO"};

// An unknown or out-of-range code falls back to 0, "Unknown". An integer narrower than its type
// gets its bit count appended: a UInt16 of 12 bits reads "UInt16:12", one of 16 bits just
// "UInt16".
std::u16string TypeText(const CParameterEntry& entry) {
  int code = 0;
  if (!entry.GetDataTypeCode(code) || code < 0 || code > korvel::parameters::kTypeBoolean) code = 0;
  std::u16string text = kTypeNames[code];
  if (code >= korvel::parameters::kTypeInteger8 && code <= korvel::parameters::kTypeUnsigned64 &&
      entry.GetDataType() != nullptr) {
    const int bits = entry.GetDataType()->GetSize(korvel::parameters::kUnitBits);
    if (bits > 0 && bits < kNaturalBits[code]) text += korvel::text::Format(u":%i", bits);
  }
  return text;
}

std::u16string AccessText(int access) {
  return access >= 0 && access < static_cast<int>(std::size(kAccessTexts)) ? kAccessTexts[access] : u"";
}

// Index and subindex together identify an object. The value plays no part, so a request and its
// answer match even when the value has changed in between.
bool SameObject(const CParameterEntry& a, const CParameterEntry& b) {
  return a.GetIndex() == b.GetIndex() && a.GetSubIndex() == b.GetSubIndex();
}

// Equal in value and in the unit the value is shown in.
bool SameValueAndUnit(CParameterEntry& a, CParameterEntry& b) {
  // The data is compared first, which spares the unit lookup for a changed value. Two entries with
  // the same bytes still differ when one shows them in another scaling, as the cell text then has
  // to change.
  if (!a.ActualValue().HasEqualData(b.ActualValue())) return false;
  double ma = 0, oa = 0, mb = 0, ob = 0;
  std::u16string ua, ub;
  const bool hasA = a.GetCurrentUnitScaling(ma, oa, ua);
  const bool hasB = b.GetCurrentUnitScaling(mb, ob, ub);
  return hasA == hasB && ma == mb && oa == ob && ua == ub;
}

// The value of `from`, with the unit it is shown in, into `to`.
void CopyValue(CParameterEntry& from, CParameterEntry& to) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  // An entry without data bytes leaves the old value of `to` in place; the unit is carried over
  // regardless.
  if (from.GetValueData(data, size) && size > 0) to.SetValueFromData(data, size);
  double multiplier = 0, offset = 0;
  std::u16string unit;
  if (from.GetCurrentUnitScaling(multiplier, offset, unit)) to.SelectUnitByScaling(multiplier, offset, u"");
}

}  // namespace

// --- the grid ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CParameterListCtrl, CExtTreeGridWndHelpProvider)
ON_WM_SIZE()
ON_WM_CONTEXTMENU()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CParameterListCtrl::CParameterListCtrl(CParameterDictionaryView* owner) : m_pOwner(owner) {}

// The role decides the column order as well as which columns exist: Index, SubIndex, Name, Type,
// Access, Value for the developer, and Name, Index, SubIndex, Access, Value for the others. A
// column number therefore has a meaning only together with the role.
bool CParameterListCtrl::IsDeveloperLayout() const { return m_sRole == u"developer"; }

// Follows the two column orders. The developer can sort by index, name, type and access, the other
// roles by name and access; the value column is left out in both, and so are the subindex and
// marker columns.
bool CParameterListCtrl::IsSortable(int column) const {
  if (IsDeveloperLayout()) return column == 0 || column == 2 || column == 3 || column == 4;
  return column == 0 || column == 3;
}

void CParameterListCtrl::BuildColumns(bool showActiveUpdate) {
  if (m_hWnd == nullptr) return;
  // The images are loaded once, although the columns are built again on each reload. Their order
  // matters: Request sets image 0, the first one added here, in the marker cell.
  if (m_Images.GetImageCount() == 0) {
    m_Images.Create(16, 16);
    for (WORD id : {IDI_DICTIONARY_READING, IDI_DICTIONARY_MARKER}) {
      m_Images.Add(QIcon(QPixmap::fromImage(korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, id, 16, 16)))));
    }
    SetImageList(&m_Images);
  }
  CRect client;
  GetClientRect(&client);
  // The width left for the percentage columns, never negative. In the developer layout the shares
  // add up to 100: with a = 1000 the columns get 150, 90, 450, 60, 60 and 190.
  const int a = std::max(0, client.Width() - ScrollBarWidth() - 10);
  struct Column {
    UINT title;
    const char16_t* fallback;
    int minimum;
    int width;
  };
  const int marker = showActiveUpdate ? kMarkerWidth : 0;
  std::vector<Column> columns;
  if (IsDeveloperLayout()) {
    columns = {{IDS_DICTIONARY_COLUMN_INDEX, u"Index", 139, a * 15 / 100},
               {IDS_DICTIONARY_COLUMN_SUBINDEX, u"SubIndex", 83, a * 9 / 100},
               {IDS_DICTIONARY_COLUMN_NAME, u"Name", 418, a * 45 / 100},
               {IDS_DICTIONARY_COLUMN_TYPE, u"Type", 55, a * 6 / 100},
               {IDS_DICTIONARY_COLUMN_ACCESS, u"Access", 55, a * 6 / 100},
               {IDS_DICTIONARY_COLUMN_VALUE, u"Value", 176, a * 19 / 100},
               {0, u"", marker, marker}};
  } else {
    // Index and SubIndex have width 0 here but must remain as columns: GetRowObject reads the
    // identity of a row from their texts, and without them no row could be matched to its entry.
    columns = {{IDS_DICTIONARY_COLUMN_NAME, u"Name", a * 60 / 100, 558},
               {IDS_DICTIONARY_COLUMN_INDEX, u"Index", 0, 0},
               {IDS_DICTIONARY_COLUMN_SUBINDEX, u"SubIndex", 0, 0},
               {IDS_DICTIONARY_COLUMN_ACCESS, u"Access", 93, a * 10 / 100},
               {IDS_DICTIONARY_COLUMN_VALUE, u"Value", 279, a * 30 / 100},
               {0, u"", marker, marker}};
  }
  std::vector<korvel::ui::GridColumn> grid;
  for (const Column& column : columns) {
    grid.push_back({column.title != 0 ? Text(column.title, column.fallback) : std::u16string(), column.width});
  }
  SetColumns(grid);
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    const Column& column = columns[static_cast<std::size_t>(c)];
    // The marker column and the hidden index columns get the same lower and upper limit, so no
    // other width is left for them. The rest pass -1 as the upper limit.
    const bool fixed = c == GetMarkerColumn() || (!IsDeveloperLayout() && (c == 1 || c == 2));
    SetColumnWidthLimits(c, column.minimum, fixed ? column.width : -1);
    SetColumnWidth(c, column.width);
  }
  // Building the columns resets the sorting to column 0, ascending. ReloadGrid therefore remembers
  // the user's sorting beforehand and applies it again after filling the rows.
  m_nSortColumn = 0;
  m_bSortAscending = true;
  SortByColumn(0, true);
}

// Spreads the width over the existing columns without touching rows or sorting, so it can run on
// each size change. The marker's 10 pixels are taken off before the percentages are applied.
void CParameterListCtrl::ResizeColumns(bool showActiveUpdate) {
  if (m_hWnd == nullptr || GetColumnCount() == 0) return;
  int b = GetDataWidth();
  if (showActiveUpdate) b -= kMarkerWidth;
  b = std::max(0, b);
  const int marker = showActiveUpdate ? kMarkerWidth : 0;
  if (IsDeveloperLayout()) {
    SetColumnWidth(0, b * 15 / 100);
    SetColumnWidth(1, b * 9 / 100);
    SetColumnWidth(2, b * 45 / 100);
    // Type and Access keep their current width when it exceeds their share. With b = 800 the share
    // is 48, so a column that is 55 wide stays at 55.
    SetColumnWidth(3, std::max(GetColumnWidth(3), b * 6 / 100));
    SetColumnWidth(4, std::max(GetColumnWidth(4), b * 6 / 100));
    SetColumnWidth(5, b * 19 / 100);
  } else {
    SetColumnWidth(0, b * 60 / 100);
    SetColumnWidth(1, 0);
    SetColumnWidth(2, 0);
    SetColumnWidth(3, b * 10 / 100);
    SetColumnWidth(4, b * 30 / 100);
  }
  // The limits alone set the marker column, to 10 when the active update is shown and to 0 when it
  // is not.
  SetColumnWidthLimits(GetMarkerColumn(), marker, marker);
}

// Leaves the subindex and access cells empty, and other code relies on it: GetRowObject finds no
// single object in the row, and ComputeVisibleRange does not count it as a row with a value.
HGRIDROW CParameterListCtrl::AddGroupRow(const CParameterEntryBase& entry) {
  HGRIDROW row = InsertRow();
  if (row == nullptr) return nullptr;
  std::u16string label;
  entry.GetLabel(label);
  SetCellText(row, GetNameColumn(), label);
  SetCellText(row, GetIndexColumn(), korvel::text::Format(u"0x%.4X", entry.GetIndex()));
  return row;
}

// A null parent makes a top-level row, any other parent a member row below it. The value cell
// stays empty until the rotation brings a result. The hexadecimal texts written here are what
// GetRowObject parses back, so both must keep the same format.
HGRIDROW CParameterListCtrl::AddParameterRow(HGRIDROW parent, const CParameterEntry& entry) {
  HGRIDROW row = InsertRow(parent);
  if (row == nullptr) return nullptr;
  std::u16string label;
  entry.GetLabel(label);
  SetCellText(row, GetNameColumn(), label);
  SetCellText(row, GetIndexColumn(), korvel::text::Format(u"0x%.4X", entry.GetIndex()));
  SetCellText(row, GetSubIndexColumn(), korvel::text::Format(u"0x%.2X", entry.GetSubIndex()));
  if (IsDeveloperLayout()) SetCellText(row, GetTypeColumn(), TypeText(entry));
  SetCellText(row, GetAccessColumn(), AccessText(entry.GetAccess()));
  return row;
}

// Turns the cell texts back into numbers: "0x1018" and "0x02" give index 0x1018 and subindex 2.
// The outputs are written only when both texts parse, so on false the caller's variables keep what
// they had.
bool CParameterListCtrl::GetRowObject(HGRIDROW row, WORD& index, BYTE& subIndex) const {
  if (row == nullptr) return false;
  const std::u16string indexText = GetCellText(row, GetIndexColumn());
  const std::u16string subIndexText = GetCellText(row, GetSubIndexColumn());
  // A group row has no subindex text: it names no single object.
  if (indexText.empty() || subIndexText.empty()) return false;
  CZubDataConversion conversion;
  std::uint16_t i = 0;
  std::uint8_t s = 0;
  if (!conversion.HexTextToUInt16(CStdStr<WCHAR>(indexText), &i, false) ||
      !conversion.HexTextToUInt8(CStdStr<WCHAR>(subIndexText), &s, false)) {
    return false;
  }
  index = i;
  subIndex = s;
  return true;
}

// Records the column and direction along with sorting, because the column click and ReloadGrid ask
// for them later. Calling SortByColumn directly would leave that record behind.
void CParameterListCtrl::SortColumn(int column, bool ascending) {
  m_nSortColumn = column;
  m_bSortAscending = ascending;
  SortByColumn(column, ascending);
}

void CParameterListCtrl::OnSize(UINT, int, int) {
  if (m_pOwner != nullptr) ResizeColumns(m_pOwner->GetShowActiveUpdate());
}

void CParameterListCtrl::ClearRows() {
  // The help ids are keyed by row handle, so they have to be removed while the rows still exist.
  // The first loop takes the rows now shown, the second also reaches the members of collapsed
  // groups, which are not among the shown rows.
  for (HGRIDROW row : GetShownRows()) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(row));
  for (int i = 0; i < GetRowCount(); ++i) {
    HGRIDROW top = GetRow(i);
    for (int k = 0; k < GetRowCount(top); ++k) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(GetRow(k, top)));
  }
  ClearRowHelpIds();
  DeleteAllRows();
}

// --- the view ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CParameterDictionaryView, CDtmControlView)
ON_CBN_SELENDOK(IDC_FILTER_COMBO, &CParameterDictionaryView::OnFilterSelected)
ON_MESSAGE(WM_CONTROL_STATE_CHANGED, &CParameterDictionaryView::OnControlStateChanged)
ON_MESSAGE(WM_PARAMETER_VALUE_UPDATED, &CParameterDictionaryView::OnParameterValueUpdated)
ON_NOTIFY_RANGE(GRIDN_VSCROLL, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_NOTIFY_RANGE(GRIDN_SELCHANGED, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_NOTIFY_RANGE(GRIDN_COLUMNCLICK, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_NOTIFY_RANGE(GRIDN_ROWEXPANDED, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_NOTIFY_RANGE(GRIDN_ROWCOLLAPSED, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_NOTIFY_RANGE(NM_DBLCLK, IDC_DICTIONARY_GRID, IDC_DICTIONARY_GRID, &CParameterDictionaryView::OnGridNotify)
ON_WM_CONTEXTMENU()
ON_WM_SIZE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CParameterDictionaryView::CParameterDictionaryView() : CDtmControlView(IDD_PARAMETERDICTIONARY_VIEW) {}

CParameterDictionaryView::~CParameterDictionaryView() = default;

// Null when there is no implementation or it is of another type. The callers check for this, since
// the view can exist without its control.
CParameterDictionaryControlImpl* CParameterDictionaryView::GetControl() const {
  return dynamic_cast<CParameterDictionaryControlImpl*>(GetImplementation());
}

CComboBox* CParameterDictionaryView::GetCombo() {
  return m_hWnd != nullptr ? dynamic_cast<CComboBox*>(GetDlgItem(IDC_FILTER_COMBO)) : nullptr;
}

// With nothing selected GetCurSel is negative and the clamp picks the first item. The empty list
// has to be ruled out before that, because the clamp would otherwise get an upper bound of -1.
std::u16string CParameterDictionaryView::GetComboText() {
  CComboBox* combo = GetCombo();
  if (combo == nullptr || combo->GetCount() == 0) return {};
  const int selected = std::clamp(combo->GetCurSel(), 0, combo->GetCount() - 1);
  return combo->GetLBText(selected);
}

BOOL CParameterDictionaryView::OnInitDialog() {
  CDtmControlView::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  m_nWidth = client.Width();
  m_nHeight = client.Height();
  m_Header.Create(Text(IDS_DICTIONARY_TITLE, u"Parameters").c_str(), WS_CHILD | WS_VISIBLE,
                  CRect(kMargin, kMargin, m_nWidth - kMargin, kMargin + kHeaderHeight), this, IDC_DICTIONARY_HEADER);
  m_List.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, CRect(0, 0, 10, 10), this, IDC_DICTIONARY_GRID,
                korvel::ui::kGridTree | korvel::ui::kGridLines);
  // The grid is created with a placeholder size of 10 by 10. Layout has to give it its real size
  // before BuildColumns, which derives the column widths from the client area.
  Layout(m_nWidth, m_nHeight);
  m_List.BuildColumns(m_bShowActiveUpdate);
  return TRUE;
}

// Puts the header at the top, the filter right-aligned below it and the grid in what remains. Each
// window is checked on its own, so a call before they are all created places those that exist.
void CParameterDictionaryView::Layout(int cx, int cy) {
  if (m_Header.m_hWnd != nullptr) m_Header.MoveWindow(kMargin, kMargin, std::max(0, cx - 2 * kMargin), kHeaderHeight);
  CComboBox* combo = GetCombo();
  CWnd* label = m_hWnd != nullptr ? GetDlgItem(IDC_FILTER_LABEL) : nullptr;
  int gridTop = kComboTop;
  if (combo != nullptr) {
    CRect box;
    combo->GetWindowRect(&box);
    // For cx = 800 and a combo box 200 wide, left is 800 - 4 - 200 = 596. A label 80 wide then
    // starts at 596 - 4 - 80 = 512.
    const int left = cx - kMargin - box.Width();
    combo->MoveWindow(left, kComboTop, box.Width(), box.Height());
    if (label != nullptr) {
      CRect text;
      label->GetWindowRect(&text);
      label->MoveWindow(left - kMargin - text.Width(), kComboTop + kMargin, text.Width(), text.Height());
    }
    // The grid moves down by the height of the combo box and one margin: a box 24 high gives 54 +
    // 24 + 4 = 82. Without a combo box it starts at 54.
    gridTop = kComboTop + box.Height() + kMargin;
  }
  if (m_List.m_hWnd != nullptr) {
    m_List.MoveWindow(kMargin, gridTop, std::max(0, cx - 2 * kMargin), std::max(0, cy - gridTop - kMargin));
  }
}

void CParameterDictionaryView::InitView() {
  if (auto* control = GetControl()) control->SetDictionaryView(this);
  ReloadGrid();
  if (CParameterDictionaryControlImpl* control = GetControl()) m_List.SetHelpSink(control);
  SetTimer(kRepaintTimer, kRepaintPeriod);
}

// FALSE leaves the background unerased, which keeps the regular repaint from flickering.
void CParameterDictionaryView::OnTimer(UINT_PTR id) {
  if (id == kRepaintTimer) Invalidate(FALSE);
}

void CParameterDictionaryView::OnSize(UINT, int cx, int cy) {
  m_nWidth = cx;
  m_nHeight = cy;
  Layout(cx, cy);
}

bool CParameterDictionaryView::LoadDictionary(const std::vector<BYTE>& image) {
  if (CParameterDictionaryControlImpl* control = GetControl()) {
    std::u16string role, level;
    control->ReadRoleAndLevel(role, level);
    // An empty role keeps the present one, whereas the level is taken as it comes, since an empty
    // level means no restriction in IsForLevel. Forcing rebuilds the columns but skips the reload,
    // which follows once the new dictionary is in place.
    SetRoleAndLevel(role.empty() ? m_sRole : role, level, true);
  }
  // The image is read into a local dictionary and its references are resolved there, so an
  // unreadable image leaves m_Dictionary as it was, and the lock is needed only for the swap. The
  // old entries live on in `loaded` until this method returns, after the grid has been filled
  // anew.
  CParameterDictionary loaded;
  if (!korvel::archive::LoadFromBytes(std::span<const BYTE>(image.data(), image.size()),
                                      [&](CArchive& ar) { loaded.Serialize(ar); })) {
    return false;
  }
  loaded.ResolveReferences();
  {
    korvel::CLockGuard guard(m_lock);
    m_Dictionary.Swap(loaded);
  }
  ReloadGrid();
  return true;
}

bool CParameterDictionaryView::FillFilterCombo(const std::vector<std::u16string>& names,
                                               const std::u16string& selected) {
  CComboBox* combo = GetCombo();
  if (combo == nullptr) return false;
  combo->ResetContent();
  // The names are compared exactly with the wanted one. If none matches or none is wanted, the
  // "All Parameters" item added behind them is selected.
  int selection = -1;
  for (const std::u16string& name : names) {
    const int at = combo->AddString(name.c_str());
    if (!selected.empty() && name == selected) selection = at;
  }
  const int all = combo->AddString(Text(IDS_DICTIONARY_ALL_PARAMETERS, u"All Parameters").c_str());
  if (selection < 0) selection = all;
  combo->SetCurSel(std::clamp(selection, 0, combo->GetCount() - 1));
  return ReloadGrid();
}

void CParameterDictionaryView::OnFilterSelected() {
  // The control learns of the choice first, because ReloadGrid then asks it for the filter with
  // the same combo text.
  if (CParameterDictionaryControlImpl* control = GetControl()) control->SelectParameterFilter(GetComboText());
  ReloadGrid();
}

// Without force, an unchanged role and level do nothing, and a change ends in a reload. With
// force, the grid is cleared and its columns are rebuilt even when nothing changed, and filling it
// is left to the caller. ReloadGrid calls this method itself, so the forced path must not reload,
// or the two would call each other without end.
void CParameterDictionaryView::SetRoleAndLevel(const std::u16string& role, const std::u16string& level, bool force) {
  if (!force && role == m_sRole && level == m_sLevel) return;
  m_sRole = role;
  m_sLevel = level;
  {
    korvel::CLockGuard guard(m_lock);
    // The rows go before the role changes, as their cells were written for the old column order.
    // m_ShownRows holds handles of these rows and has to be emptied with them; the range checks on
    // m_nCurrentRow then find no row.
    m_List.ClearRows();
    m_ShownRows.clear();
  }
  m_List.SetUserRole(role);
  m_List.SetColumns({});
  m_List.BuildColumns(m_bShowActiveUpdate);
  if (!force) ReloadGrid();
}

// An entry without any levels is open to all. With level "service", an entry listing "service" and
// "expert" is shown and one listing only "expert" is not.
bool CParameterDictionaryView::IsForLevel(const CParameterEntry& entry, const std::u16string& level) {
  return level.empty() || entry.GetUserLevelIds().empty() || entry.HasUserLevel(level);
}

// Rebuilds the grid from m_Dictionary. It returns false and leaves everything alone while the
// grid, the combo box or the control is absent, so it may be called early.
bool CParameterDictionaryView::ReloadGrid() {
  CParameterDictionaryControlImpl* control = GetControl();
  if (m_List.m_hWnd == nullptr || GetCombo() == nullptr || control == nullptr) return false;
  CParameterFilter filter;
  const bool filtered = control->GetParameterFilter(GetComboText(), filter);
  // Read before the columns are rebuilt, because BuildColumns resets both values.
  const int sortColumn = m_List.GetSortColumn();
  const bool ascending = m_List.IsSortAscending();
  {
    korvel::CLockGuard guard(m_lock);
    if (filtered) {
      m_Dictionary.SetFilter(filter);
    } else {
      m_Dictionary.ShowAllParameters();
    }
    m_List.ClearRows();
    // This takes m_lock again on the same thread, so the lock has to be one that allows it.
    SetRoleAndLevel(m_sRole, m_sLevel, true);
    FillRows();
    // The rows come in the dictionary's order: sorted by name first, they keep the order they had among
    // rows of equal text in the sorted column (the sort is stable).
    m_List.SortColumn(m_List.GetNameColumn(), true);
    // The layouts have different numbers of columns, hence the range check on the remembered one.
    if (sortColumn >= 0 && sortColumn < m_List.GetColumnCount()) m_List.SortColumn(sortColumn, ascending);
    // Comes after the sorting, since the rotation works with positions in the shown order, and
    // still under the lock, because it replaces the request.
    StartRotation();
  }
  // Takes over the latest state even if it is kHeaderNone, which leaves the bare title.
  // OnControlStateChanged, in contrast, ignores that state.
  m_nShownHeaderState = m_nNewHeaderState.load();
  ShowHeaderState();
  Invalidate(FALSE);
  return true;
}

// Walks m_Dictionary and therefore runs under the lock that ReloadGrid holds. The row handle
// serves as the key of the help id, which ClearRows uses to remove it again.
void CParameterDictionaryView::FillRows() {
  for (const auto& base : m_Dictionary.GetEntryList()) {
    if (CParameterEntry* plain = base->AsParameterEntry()) {
      if (!plain->IsVisible() || !IsForLevel(*plain, m_sLevel)) continue;
      HGRIDROW row = m_List.AddParameterRow(nullptr, *plain);
      m_List.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(row), kRowHelpKind, plain->GetIndex(), plain->GetSubIndex());
    } else if (CStructuredParameterEntry* structured = base->AsStructuredEntry()) {
      // The group row stays even when none of its members is for the level.
      if (!structured->IsVisible()) continue;
      HGRIDROW group = m_List.AddGroupRow(*structured);
      m_List.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(group), kRowHelpKind, structured->GetIndex(), 0);
      for (const auto& member : structured->GetMembers()) {
        CParameterEntry* entry = member->AsParameterEntry();
        if (entry == nullptr || !IsForLevel(*entry, m_sLevel)) continue;
        HGRIDROW child = m_List.AddParameterRow(group, *entry);
        m_List.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(child), kRowHelpKind, entry->GetIndex(),
                            entry->GetSubIndex());
      }
    }
  }
}

// Looks the entry up afresh on each call, so rows stay valid when the dictionary is swapped. Null
// for a group row or an object the dictionary does not hold. The pointer leads into m_Dictionary
// and must not be kept across LoadDictionary.
CParameterEntry* CParameterDictionaryView::EntryOfRow(HGRIDROW row) {
  WORD index = 0;
  BYTE subIndex = 0;
  if (!m_List.GetRowObject(row, index, subIndex)) return nullptr;
  return m_Dictionary.FindEntry(index, subIndex);
}

// Joins value and unit with a space, such as "12 mA"; without a unit the space stays at the end.
// OnParameterValueUpdated compares this text with the cell, so both must come from here. Octet
// strings and values that cannot be formatted give an empty text.
std::u16string CParameterDictionaryView::ValueText(CParameterEntry& entry) {
  int type = 0;
  entry.GetDataTypeCode(type);
  if (type == korvel::parameters::kTypeOctetString) return {};
  std::u16string text, unit;
  if (!entry.FormatValueText(entry.ActualValue(), text, unit, 1)) return {};
  return text + u" " + unit;
}

// --- the rotation -----------------------------------------------------------------------------------------

void CParameterDictionaryView::ComputeVisibleRange() {
  // Takes a new snapshot of the shown rows, so positions from an earlier one, m_nCurrentRow
  // included, may point to other rows afterwards. The last visible position is exclusive here. The
  // loop also clears the markers in the range, which is why Request sets its marker after this
  // call.
  m_ShownRows = m_List.GetShownRows();
  m_List.GetVisibleRowRange(&m_nFirstVisible, &m_nLastVisible);
  m_bHasValueRows = false;
  for (int i = m_nFirstVisible; i < m_nLastVisible && i < static_cast<int>(m_ShownRows.size()); ++i) {
    HGRIDROW row = m_ShownRows[static_cast<std::size_t>(i)];
    m_List.SetCellImage(row, m_List.GetMarkerColumn(), -1);
    // Only parameter rows carry an access text. If just group rows are on screen, StepRotation has
    // nothing to read and stops.
    if (!m_List.GetCellText(row, m_List.GetAccessColumn()).empty()) m_bHasValueRows = true;
  }
}

// Expects a valid position in m_ShownRows. Copies are kept instead of the entry itself, so the
// exchange does not depend on how long the dictionary's entry lives. The result starts as a copy
// of the request, so the two name the same object even before an answer arrives.
void CParameterDictionaryView::Request(int shownRow) {
  m_nCurrentRow = shownRow;
  HGRIDROW row = m_ShownRows[static_cast<std::size_t>(shownRow)];
  m_List.SetCellImage(row, m_List.GetMarkerColumn(), 0);
  if (CParameterEntry* entry = EntryOfRow(row)) {
    m_Requested.CopyFrom(*entry);
    m_Result.CopyFrom(*entry);
  }
}

// Starts over at the first visible row and replaces any earlier request. An empty grid, or a
// visible range that begins beyond the shown rows, leaves no current row.
void CParameterDictionaryView::StartRotation() {
  m_nCurrentRow = -1;
  if (m_List.GetRowCount() == 0) return;
  ComputeVisibleRange();
  if (m_nFirstVisible >= static_cast<int>(m_ShownRows.size())) return;
  m_bRequestPending = true;
  Request(m_nFirstVisible);
}

void CParameterDictionaryView::StepRotation() {
  // The last request has not been taken yet; picking another would replace it before it was read.
  if (m_bRequestPending) return;
  ComputeVisibleRange();
  if (!m_bHasValueRows || m_nLastVisible <= m_nFirstVisible) return;
  int candidate = m_nCurrentRow;
  const int span = m_nLastVisible - m_nFirstVisible;
  // Tries each visible position at most once, so the search ends even if no row qualifies. With
  // the range 5 to 8 and current row 7, the candidate becomes 8, wraps to 5, then goes on to 6 and
  // 7. A current row that was scrolled out of view restarts at the first visible one.
  for (int step = 0; step < span; ++step) {
    ++candidate;
    if (candidate >= m_nLastVisible || candidate < m_nFirstVisible) candidate = m_nFirstVisible;
    HGRIDROW row = m_ShownRows[static_cast<std::size_t>(candidate)];
    // Groups with members and rows without an entry have no value of their own to read.
    if (m_List.GetRowCount(row) > 0 || EntryOfRow(row) == nullptr) continue;
    m_bRequestPending = true;
    Request(candidate);
    return;
  }
}

// Clearing the flag is what allows StepRotation to choose the next row; an update handled before
// that leaves the rotation where it is.
void CParameterDictionaryView::TakeRequest(CParameterEntry& entry) {
  korvel::CLockGuard guard(m_lock);
  entry.CopyFrom(m_Requested);
  m_bRequestPending = false;
}

void CParameterDictionaryView::HandResult(const CParameterEntry& entry, bool failed) {
  korvel::CLockGuard guard(m_lock);
  // An answer for another object is dropped: the rotation may have been restarted with a new
  // request while the earlier one was being read.
  if (!SameObject(entry, m_Requested)) return;
  m_Result.CopyFrom(entry);
  m_bReadFailed = failed;
}

LRESULT CParameterDictionaryView::OnParameterValueUpdated(WPARAM wParam, LPARAM) {
  korvel::CLockGuard guard(m_lock);
  // A wParam of 0 reports success, any other value a failed read.
  const bool succeeded = wParam == 0;
  if (SameObject(m_Requested, m_Result) && m_nCurrentRow >= 0 && m_nCurrentRow < static_cast<int>(m_ShownRows.size())) {
    HGRIDROW row = m_ShownRows[static_cast<std::size_t>(m_nCurrentRow)];
    const int column = m_List.GetValueColumn();
    const std::u16string text = ValueText(m_Result);
    int type = 0;
    m_Result.GetDataTypeCode(type);
    const bool domain = type == korvel::parameters::kTypeOctetString;
    // Nothing is written when value, unit and text are all unchanged, which spares the grid
    // needless updates. The text has to be compared too: a freshly filled row has an empty value
    // cell although its entry may already hold the same value.
    if (!(succeeded && SameValueAndUnit(m_Result, m_Requested) && text == m_List.GetCellText(row, column))) {
      // The request takes the new value so that the next comparison is made against it, and the
      // dictionary's entry takes it so that editing and later reloads start from the value read.
      CopyValue(m_Result, m_Requested);
      CParameterEntry* entry = EntryOfRow(row);
      if (entry != nullptr && SameObject(*entry, m_Result)) CopyValue(m_Result, *entry);
      if (!succeeded) {
        // A failed read replaces the old value with a blank. As this differs from a formatted
        // value, the next successful read writes the text again even if the value itself is the
        // same.
        m_List.SetCellText(row, column, u" ");
      } else if (!domain) {
        m_List.SetCellText(row, column, text);
      }
    }
  }
  // Runs for failures and unchanged values as well; otherwise one unreadable parameter would stop
  // the refresh of the remaining rows.
  StepRotation();
  ++m_nHandledUpdates;
  return 0;
}

HGRIDROW CParameterDictionaryView::GetCurrentRow() {
  korvel::CLockGuard guard(m_lock);
  return m_nCurrentRow >= 0 && m_nCurrentRow < static_cast<int>(m_ShownRows.size())
             ? m_ShownRows[static_cast<std::size_t>(m_nCurrentRow)]
             : nullptr;
}

void CParameterDictionaryView::SetCurrentRow(HGRIDROW row) {
  korvel::CLockGuard guard(m_lock);
  m_ShownRows = m_List.GetShownRows();
  const auto at = std::find(m_ShownRows.begin(), m_ShownRows.end(), row);
  // A row that is not shown, such as a member of a collapsed group, leaves the position unchanged.
  if (at != m_ShownRows.end()) m_nCurrentRow = static_cast<int>(at - m_ShownRows.begin());
}

namespace {

// What the grid's notifications do; every other one (scrolled, expanded, collapsed) changes the visible
// range only.
using GridNotifyRow = korvel::DispatchRow<UINT, void (*)(CParameterDictionaryView&, const NMGRID&)>;
constexpr auto kGridNotifications = korvel::DispatchTableOf<GridNotifyRow>({
    {GRIDN_COLUMNCLICK,
     [](CParameterDictionaryView& view, const NMGRID& grid) {
       CParameterListCtrl& list = view.GetList();
       if (!list.IsSortable(grid.column)) return;
       // A second click on the sorted column reverses the order; a click on another column starts
       // ascending.
       const bool ascending = list.GetSortColumn() == grid.column ? !list.IsSortAscending() : true;
       list.SortColumn(grid.column, ascending);
     }},
    {GRIDN_SELCHANGED,
     [](CParameterDictionaryView& view, const NMGRID& grid) {
       // The rotation continues from the selected row, so the rows after it are refreshed next.
       if (grid.row != nullptr) view.SetCurrentRow(grid.row);
     }},
    // A double click on a parameter row edits it.
    {NM_DBLCLK,
     [](CParameterDictionaryView& view, const NMGRID& grid) {
       if (grid.row != nullptr && view.GetList().GetRowCount(grid.row) == 0) {
         view.GetHelper().EditValue(view.EntryOfRow(grid.row), grid.row);
       }
     }},
});

}  // namespace

void CParameterDictionaryView::OnGridNotify(UINT, NMHDR* header, LRESULT*) {
  const auto* grid = reinterpret_cast<const NMGRID*>(header);
  if (korvel::Dispatch(kGridNotifications.Rows(), header->code, *this, *grid)) return;
  // Scrolled, expanded or collapsed: the rotation keeps its row and takes the new visible range.
  HGRIDROW current = GetCurrentRow();
  korvel::CLockGuard guard(m_lock);
  ComputeVisibleRange();
  const auto at = std::find(m_ShownRows.begin(), m_ShownRows.end(), current);
  m_nCurrentRow = at != m_ShownRows.end() ? static_cast<int>(at - m_ShownRows.begin()) : -1;
}

// --- the header and the marker column ---------------------------------------------------------------------

std::u16string CParameterDictionaryView::GetHeaderStateText() const {
  switch (m_nShownHeaderState) {
    case kHeaderDisconnected: return Text(IDS_SCHEMA_DISCONNECTED, u"Disconnected");
    case kHeaderPaused: return Text(IDS_SCHEMA_PAUSED, u"Paused");
    case kHeaderOffline: return Text(IDS_SCHEMA_OFFLINE, u"Offline");
    case kHeaderDisabled: return Text(IDS_SCHEMA_DISABLED, u"Disabled");
    case kHeaderEnabled: return Text(IDS_SCHEMA_ENABLED, u"Enabled");
    case kHeaderError: return Text(IDS_SCHEMA_ERROR, u"Error");
    default: return {};
  }
}

void CParameterDictionaryView::ShowHeaderState() {
  if (m_Header.m_hWnd == nullptr) return;
  const std::u16string state = GetHeaderStateText();
  const std::u16string title = Text(IDS_DICTIONARY_TITLE, u"Parameters");
  // Gives for example "Parameters - Paused", or just the title when the state has no text.
  m_Header.SetWindowText((state.empty() ? title : title + u" - " + state).c_str());
}

LRESULT CParameterDictionaryView::OnControlStateChanged(WPARAM, LPARAM) {
  // The message carries no state; the handler loads the latest one. Several messages in a row thus
  // settle on the last state and redraw only when it differs from the one shown.
  const int state = m_nNewHeaderState.load();
  // A state the header has no picture for leaves it as it is.
  if (state != m_nShownHeaderState && state != kHeaderNone) {
    m_nShownHeaderState = state;
    ShowHeaderState();
    Invalidate(FALSE);
  }
  return 0;
}

void CParameterDictionaryView::SetShowActiveUpdate(bool show) {
  m_bShowActiveUpdate = show;
  if (m_List.m_hWnd != nullptr) m_List.ResizeColumns(show);
}

// --- the context menu -------------------------------------------------------------------------------------

namespace {

namespace kp = korvel::parameters;

// OffersExport compares with this index: the export command appears only on this object, at
// subindex 0, and for the developer role.
constexpr WORD kRecorderIndex = 0x501C;

// The menu's items in order: command, text, fallback, icon (0: none); 0 as command is a separator.
struct MenuItem {
  UINT command;
  UINT text;
  const char16_t* fallback;
  WORD icon;
};

constexpr MenuItem kMenuItems[] = {
    {ID_DICTIONARY_READ_VALUE, IDS_DICTIONARY_MENU_READ_VALUE, u"Read Value", IDI_DICTIONARY_READ},
    {ID_DICTIONARY_WRITE_VALUE, IDS_DICTIONARY_MENU_WRITE_VALUE, u"Write Value", IDI_DICTIONARY_WRITE},
    {ID_DICTIONARY_EDIT_VALUE, IDS_DICTIONARY_MENU_EDIT_VALUE, u"Edit Value", IDI_DICTIONARY_EDIT},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_READ_ALL, IDS_DICTIONARY_MENU_READ_ALL, u"Read All Values", IDI_DICTIONARY_READ_ALL},
    {ID_DICTIONARY_EXPORT_RECORDED, IDS_DICTIONARY_MENU_EXPORT_RECORDED, u"Export Recorded Data", 0},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_STORE, IDS_DICTIONARY_MENU_STORE, u"Store Parameters", IDI_DICTIONARY_STORE},
    {ID_DICTIONARY_RESTORE_FACTORY, IDS_DICTIONARY_MENU_RESTORE_FACTORY, u"Restore Factory Parameters",
     IDI_DICTIONARY_RESTORE},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_EXPAND_ALL, IDS_DICTIONARY_MENU_EXPAND_ALL, u"Expand All", 0},
    {ID_DICTIONARY_COLLAPSE_ALL, IDS_DICTIONARY_MENU_COLLAPSE_ALL, u"Collaps All", 0},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_SHOW_ACTIVE_UPDATE, IDS_DICTIONARY_MENU_SHOW_ACTIVE_UPDATE, u"Show Active Update", 0},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_DEFINE_FILTER, IDS_DICTIONARY_MENU_DEFINE_FILTER, u"Define Parameter Filter", IDI_DICTIONARY_FILTER},
    {0, 0, nullptr, 0},
    {ID_DICTIONARY_HELP, IDS_DICTIONARY_MENU_HELP, u"Help", IDI_DICTIONARY_HELP},
};

// These two checks both grey out the menu items and guard the commands after the choice. Editing
// needs kAccessReadWrite itself, as it involves both directions.
bool CanRead(int access) {
  return access == kp::kAccessConst || access == kp::kAccessRead || access == kp::kAccessReadWrite;
}
bool CanWrite(int access) { return access == kp::kAccessWrite || access == kp::kAccessReadWrite; }

}  // namespace

void CParameterListCtrl::OnContextMenu(CWnd*, CPoint point) {
  if (m_pOwner != nullptr) {
    // Passes the click on to the view in screen coordinates, so that the menu is built in one
    // place, whichever window was hit.
    m_pOwner->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(point.x, point.y));
  }
}

void CParameterListCtrl::OnKeyDown(UINT key, UINT, UINT) {
  if (key != VK_RETURN || m_pOwner == nullptr) return;
  HGRIDROW row = GetSelectedRow();
  // Enter edits under the same condition as the double click: the row must have no members.
  if (row != nullptr && GetRowCount(row) == 0) m_pOwner->GetHelper().EditValue(m_pOwner->EntryOfRow(row), row);
}

void CParameterDictionaryView::OnContextMenu(CWnd*, CPoint point) { ShowContextMenu(point); }

// Returns 0 for no row, 1 for a group with members and 2 for a row without any, and selects the
// row that was hit. A group whose members are all withheld for the level also counts as 2, but its
// entry is null, so ShowContextMenu treats it as having no access.
int CParameterDictionaryView::HitTestMenu(CPoint screen, HGRIDROW& row, CParameterEntry*& entry) {
  row = nullptr;
  entry = nullptr;
  if (m_List.m_hWnd == nullptr) return 0;
  HGRIDROW hit = nullptr;
  int column = 0;
  if (!m_List.CellFromPoint(m_List.DataPointFromScreen(POINT{screen.x, screen.y}), &hit, &column, nullptr) ||
      hit == nullptr) {
    return 0;
  }
  row = hit;
  m_List.SelectRow(hit);
  entry = EntryOfRow(hit);
  return m_List.GetRowCount(hit) == 0 ? 2 : 1;
}

bool CParameterDictionaryView::OffersExport(const CParameterEntry* entry) const {
  return entry != nullptr && entry->GetIndex() == kRecorderIndex && entry->GetSubIndex() == 0 &&
         m_sRole == u"developer";
}

void CParameterDictionaryView::ShowContextMenu(CPoint screen) {
  HGRIDROW row = nullptr;
  CParameterEntry* entry = nullptr;
  const int kind = HitTestMenu(screen, row, entry);
  const int access = kind == 2 && entry != nullptr ? entry->GetAccess() : kp::kAccessNone;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const bool offersExport = OffersExport(kind == 2 ? entry : nullptr);
  for (std::size_t i = 0; i < std::size(kMenuItems); ++i) {
    const MenuItem& item = kMenuItems[i];
    // The export comes with a separator of its own before it, or not at all.
    if (item.command == ID_DICTIONARY_EXPORT_RECORDED) {
      // Skipping leaves only the table's next separator between "Read All Values" and "Store
      // Parameters", so no double line appears.
      if (!offersExport) continue;
      menu.AppendMenu(MF_SEPARATOR);
    }
    if (item.command == 0) {
      menu.AppendMenu(MF_SEPARATOR);
      continue;
    }
    std::u16string text = Text(item.text, item.fallback);
    // The tab places the key name in the shortcut column of the menu.
    if (item.command == ID_DICTIONARY_HELP) text += u"\tF1";
    UINT flags = MF_STRING;
    if ((item.command == ID_DICTIONARY_READ_VALUE && !CanRead(access)) ||
        (item.command == ID_DICTIONARY_WRITE_VALUE && !CanWrite(access)) ||
        (item.command == ID_DICTIONARY_EDIT_VALUE && access != kp::kAccessReadWrite)) {
      flags |= MF_GRAYED;
    }
    if (item.command == ID_DICTIONARY_SHOW_ACTIVE_UPDATE && m_bShowActiveUpdate) flags |= MF_CHECKED;
    menu.AppendMenu(flags, item.command, text.c_str());
    if (item.icon == 0) continue;
    if (QMenu* shown = menu.GetQMenu(); shown != nullptr && !shown->actions().isEmpty()) {
      const QImage icon = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, item.icon, 16, 16));
      // The item just appended is the last action, so the icon has to be set before the next one
      // is added.
      if (!icon.isNull()) shown->actions().back()->setIcon(QIcon(QPixmap::fromImage(icon)));
    }
  }
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, nullptr);
  // 0 means that the menu was closed without a choice.
  if (command == 0) return;
  // A disabled item is never chosen by the user; a command the menu did not offer runs nothing.
  if ((command == ID_DICTIONARY_READ_VALUE && !CanRead(access)) ||
      (command == ID_DICTIONARY_WRITE_VALUE && !CanWrite(access)) ||
      (command == ID_DICTIONARY_EDIT_VALUE && access != kp::kAccessReadWrite) ||
      (command == ID_DICTIONARY_EXPORT_RECORDED && !offersExport)) {
    return;
  }
  // For a click on a group or beside the rows the command gets no entry and no row; commands such
  // as "Expand All" work without them.
  RunMenuCommand(command, kind == 2 ? entry : nullptr, kind == 2 ? row : nullptr);
}

namespace {

// The menu's commands on the clicked row (null and null when none); false when it did nothing or failed.
using MenuCommandRow = korvel::DispatchRow<UINT, bool (*)(CParameterDictionaryView&, CParameterDictionaryControlImpl&,
                                                          CParameterEntry*, HGRIDROW)>;
constexpr auto kMenuCommands = korvel::DispatchTableOf<MenuCommandRow>({
    {ID_DICTIONARY_EXPAND_ALL,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry*, HGRIDROW) {
       view.ExpandAll(true);
       return true;
     }},
    {ID_DICTIONARY_COLLAPSE_ALL,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry*, HGRIDROW) {
       view.ExpandAll(false);
       return true;
     }},
    {ID_DICTIONARY_EXPORT_RECORDED, [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&,
                                       CParameterEntry*, HGRIDROW) { return view.ExportRecordedData(); }},
    {ID_DICTIONARY_DEFINE_FILTER,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl& control, CParameterEntry*, HGRIDROW) {
       std::u16string name = view.GetComboText();
       return control.DefineParameterFilter(name);
     }},
    {ID_DICTIONARY_READ_ALL, [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry*,
                                HGRIDROW) { return view.ReadAllValues(); }},
    {ID_DICTIONARY_STORE, [](CParameterDictionaryView&, CParameterDictionaryControlImpl& control, CParameterEntry*,
                             HGRIDROW) { return control.SaveAllParameters(); }},
    {ID_DICTIONARY_RESTORE_FACTORY, [](CParameterDictionaryView&, CParameterDictionaryControlImpl& control,
                                       CParameterEntry*, HGRIDROW) { return control.RestoreFactoryParameters(); }},
    {ID_DICTIONARY_SHOW_ACTIVE_UPDATE,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry*, HGRIDROW) {
       view.SetShowActiveUpdate(!view.GetShowActiveUpdate());
       return true;
     }},
    {ID_DICTIONARY_READ_VALUE,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry* entry, HGRIDROW row) {
       return view.GetHelper().ReadValue(entry, row, true, true);
     }},
    {ID_DICTIONARY_EDIT_VALUE,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry* entry, HGRIDROW row) {
       return view.GetHelper().EditValue(entry, row);
     }},
    {ID_DICTIONARY_WRITE_VALUE,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry* entry, HGRIDROW row) {
       return view.GetHelper().WriteValue(entry, row);
     }},
    {ID_DICTIONARY_HELP,
     [](CParameterDictionaryView& view, CParameterDictionaryControlImpl&, CParameterEntry*, HGRIDROW) {
       CWnd* focused = CWnd::GetFocus();
       // The help request goes to the window with the focus, and to the view if none has it. A
       // non-zero answer means that the request was handled.
       CWnd* target = focused != nullptr ? focused : &view;
       return target->SendMessage(WM_COMMANDHELP, 0, 0) != 0;
     }},
});

}  // namespace

bool CParameterDictionaryView::RunMenuCommand(UINT command, CParameterEntry* entry, HGRIDROW row) {
  CParameterDictionaryControlImpl* control = GetControl();
  if (m_List.m_hWnd == nullptr || control == nullptr) return false;
  return korvel::Dispatch(kMenuCommands.Rows(), command, *this, *control, entry, row);
}

// Reads what the grid contains, so parameters left out by the filter or the level are not read,
// while members of collapsed groups are. A failure does not end the loop; it only turns the result
// to false.
bool CParameterDictionaryView::ReadAllValues() {
  CWaitCursor wait;
  bool all = true;
  for (int i = 0; i < m_List.GetRowCount(); ++i) {
    HGRIDROW row = m_List.GetRow(i);
    if (CParameterEntry* entry = EntryOfRow(row)) {
      if (!m_Helper.ReadValue(entry, row, false, false)) all = false;
    }
    for (int m = 0; m < m_List.GetRowCount(row); ++m) {
      HGRIDROW member = m_List.GetRow(m, row);
      if (CParameterEntry* entry = EntryOfRow(member)) {
        if (!m_Helper.ReadValue(entry, member, false, false)) all = false;
      }
    }
  }
  return all;
}

void CParameterDictionaryView::ExpandAll(bool expand) {
  for (int i = 0; i < m_List.GetRowCount(); ++i) {
    HGRIDROW row = m_List.GetRow(i);
    // Only rows with members can be expanded, so single parameters are passed over.
    if (m_List.GetRowCount(row) > 0) m_List.ExpandRow(row, expand);
  }
  if (expand) {
    korvel::CLockGuard guard(m_lock);
    m_ShownRows = m_List.GetShownRows();
    // Expanding shifts the positions of the rows, so the rotation is set back to row 0. Its next
    // step begins the search one row further on.
    m_nCurrentRow = m_ShownRows.empty() ? -1 : 0;
  }
  m_List.Invalidate(FALSE);
}

bool CParameterDictionaryView::ExportRecordedData() {
  CParameterDictionaryControlImpl* control = GetControl();
  LONG code = 0;
  std::u16string path;
  {
    const std::u16string filter = Text(IDS_DICTIONARY_RECORDER_FILE_FILTER, u"Recorder Data (*.csv)") + u"|*.csv||";
    CFileDialog dialog(FALSE, u"csv", nullptr, OFN_HIDEREADONLY, filter.c_str(), this);
    // The path is filled only when there is a control, so a non-empty path below also proves that
    // `control` may be used.
    if (control != nullptr && dialog.DoModal() == IDOK) path = dialog.GetPathName();
  }
  bool exported = false;
  if (!path.empty()) {
    CWaitCursor wait;
    // The control receives the whole dictionary as an image in memory, in the serialized form that
    // LoadDictionary reads.
    const std::vector<BYTE> image = korvel::archive::StoreToBytes([&](CArchive& ar) { m_Dictionary.Serialize(ar); });
    exported = control->ExportRecordedData(path, image, code);
  }
  if (exported) {
    ShowMessageDialog(3, CStdStr<WCHAR>(Text(IDS_DICTIONARY_RECORDED_SAVED, u"Recorded data successfully saved.")));
    return true;
  }
  // Code 3 ends without a message. Code 2 leads to the text about a file in use, and the other
  // codes to the general failure text.
  if (code == 3) return false;
  const CStdStr<WCHAR> failed(Text(IDS_DICTIONARY_RECORDED_FAILED, u"Failed saving recorded data"));
  if (code == 2) {
    ShowMessageDialog(
        0, failed, CStdStr<WCHAR>(Text(IDS_DICTIONARY_FILE_IN_USE, u"File is used by another application.")),
        CStdStr<WCHAR>(Text(IDS_DICTIONARY_CLOSE_FILE_FIRST, u"Close file before exporting recorded data.")));
  } else {
    ShowMessageDialog(0, failed);
  }
  return false;
}
