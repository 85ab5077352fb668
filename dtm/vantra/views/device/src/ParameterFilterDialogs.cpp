/*
 * Runs the dialog in which a user builds parameter filters, and the small dialog that asks for a
 * filter's name and description. The left list shows the parameters to choose from, the right one
 * the content of the filter selected in the combo box. Both are filled from one dictionary, whose
 * visibility marks are switched by applying a filter, so the order of applying and filling
 * matters. Edits go to the list and to the filter manager together, while changes to the set of
 * filters refill the combo box and rebuild the right list from it.
 */
#include "dtm/vantra/views/device/ParameterFilterDialogs.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <algorithm>

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/views/device/ParameterFilterManager.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/text/format.h"
#include "platform/ui/image.h"
#include "platform/ui/shell.h"

namespace {

// A COLORREF holds its bytes as 0x00BBGGRR, so this is red.
constexpr COLORREF kStatusColour = 0x000000FF;
// The help kind of a parameter row.
constexpr BYTE kRowHelpKind = 0x10;
// Pairs of a shown text and a pattern, separated by bars, with a double bar at the end.
constexpr char16_t kFilterFileFilter[] = u"Parameter Filter Files (*.obf)|*.obf||";
constexpr char16_t kFilterFileExtension[] = u"obf";

CStdStr<WCHAR> Text(unsigned id) { return CStdStr<WCHAR>(id); }

void Inform(unsigned id) { ShowMessageDialog(3, Text(id)); }

// The buttons that edit a filter: off while a predefined filter or "All Parameters" is shown.
constexpr int kEditingButtons[] = {IDC_FILTER_DELETE,
                                   IDC_FILTER_DELETE_ALL,
                                   IDC_FILTER_SAVE,
                                   IDC_FILTER_RENAME,
                                   IDC_FILTER_ADD_PARAMETERS,
                                   IDC_FILTER_REMOVE_PARAMETER,
                                   IDC_FILTER_REMOVE_ALL_PARAMETERS};

}  // namespace

// --- the definition dialog ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDefineParameterFilterDlg, CExtStandaloneResizableDialogHelpProvider)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_FILTER_REMOVE_PARAMETER, &CDefineParameterFilterDlg::OnRemoveParameter)
ON_BN_CLICKED(IDC_FILTER_REMOVE_ALL_PARAMETERS, &CDefineParameterFilterDlg::OnRemoveAllParameters)
ON_CBN_SELCHANGE(IDC_FILTER_COMBO, &CDefineParameterFilterDlg::OnFilterChanged)
ON_BN_CLICKED(IDC_FILTER_NEW, &CDefineParameterFilterDlg::OnNew)
ON_BN_CLICKED(IDC_FILTER_DELETE, &CDefineParameterFilterDlg::OnDelete)
ON_BN_CLICKED(IDC_FILTER_DELETE_ALL, &CDefineParameterFilterDlg::OnDeleteAll)
ON_BN_CLICKED(IDC_FILTER_LOAD, &CDefineParameterFilterDlg::OnLoad)
ON_BN_CLICKED(IDC_FILTER_SAVE, &CDefineParameterFilterDlg::OnSave)
ON_BN_CLICKED(IDC_FILTER_RENAME, &CDefineParameterFilterDlg::OnRename)
ON_BN_CLICKED(IDC_FILTER_ADD_PARAMETERS, &CDefineParameterFilterDlg::OnAddParameters)
ON_NOTIFY_RANGE(GRIDN_COLUMNCLICK, IDC_FILTER_DEFINITION_LIST, IDC_FILTER_SELECTION_LIST,
                &CDefineParameterFilterDlg::OnGridNotify)
ON_NOTIFY_RANGE(NM_DBLCLK, IDC_FILTER_DEFINITION_LIST, IDC_FILTER_SELECTION_LIST,
                &CDefineParameterFilterDlg::OnGridNotify)
END_MESSAGE_MAP()

CDefineParameterFilterDlg::CDefineParameterFilterDlg()
    : CExtStandaloneResizableDialogHelpProvider(IDD_DEFINE_PARAMETER_FILTERS) {
  // Done in the constructor, so that the class is registered before DoModal creates any window.
  CParameterListCtrl::RegisterTemplateClass();
  m_sTitle = Text(IDS_DEFINE_PARAMETER_FILTERS);
}

// Both pointers are borrowed and must stay valid until the dialog is closed. Call this before
// SetSelection, which needs the manager.
void CDefineParameterFilterDlg::SetContext(CParameterDictionary* dictionary, CParameterFilterManager* manager,
                                           const std::u16string& userRole, const std::u16string& userLevel) {
  m_pDictionary = dictionary;
  m_pManager = manager;
  m_sRole = userRole;
  m_sLevel = userLevel;
}

void CDefineParameterFilterDlg::SetSelection(const std::u16string& name) {
  // An empty name selects the first item. The index is only checked against the combo box in
  // OnInitDialog.
  m_nSelectedIndex = name.empty() || m_pManager == nullptr ? 0 : m_pManager->GetFilterIndex(name);
}

// Works after the dialog has closed, because it uses the index that FillDefinitionList recorded
// and not the combo box, whose window is gone by then.
std::u16string CDefineParameterFilterDlg::GetSelection() const {
  return m_pManager != nullptr ? m_pManager->GetFilterNameAt(m_nSelectedIndex)
                               : CParameterFilterManager::AllParametersName();
}

BOOL CDefineParameterFilterDlg::OnInitDialog() {
  CExtStandaloneResizableDialogHelpProvider::OnInitDialog();
  // The base class must have created the template's controls before they can be replaced by the
  // lists or subclassed.
  m_SelectionList.CreateInPlaceOf(*this, IDC_FILTER_SELECTION_LIST);
  m_DefinitionList.CreateInPlaceOf(*this, IDC_FILTER_DEFINITION_LIST);
  m_SourceCombo.SubclassDlgItem(IDC_FILTER_SOURCE_COMBO, this);
  m_FilterCombo.SubclassDlgItem(IDC_FILTER_COMBO, this);

  // The left column takes the left half, the right column the right half; the buttons between move with
  // the middle; the lists and the status take the height; Exit stays in the bottom-right corner.
  m_Anchors.Start(*this);
  // The four numbers are the percentages of the dialog's growth that the left, top, right and
  // bottom edges follow. When the dialog gets 100 pixels wider, this label's left edge stays and
  // its right edge moves by 50.
  m_Anchors.Add(*this, IDC_FILTER_CHOOSE_LABEL, 0, 0, 50, 0);
  m_Anchors.Add(*this, IDC_FILTER_SOURCE_COMBO, 0, 0, 50, 0);
  m_Anchors.Add(*this, IDC_FILTER_SELECTION_LIST, 0, 0, 50, 100);
  for (int id :
       {IDC_FILTER_ADD_PARAMETERS, IDC_FILTER_REMOVE_PARAMETER, IDC_FILTER_REMOVE_ALL_PARAMETERS, IDC_FILTER_NEW,
        IDC_FILTER_SAVE, IDC_FILTER_LOAD, IDC_FILTER_RENAME, IDC_FILTER_DELETE, IDC_FILTER_DELETE_ALL}) {
    // Left and right edges move by the same half, so the buttons keep their width.
    m_Anchors.Add(*this, id, 50, 0, 50, 0);
  }
  m_Anchors.Add(*this, IDC_FILTER_DEFINED_LABEL, 50, 0, 100, 0);
  m_Anchors.Add(*this, IDC_FILTER_COMBO, 50, 0, 100, 0);
  m_Anchors.Add(*this, IDC_FILTER_DEFINITION_LIST, 50, 0, 100, 100);
  m_Anchors.Add(*this, IDC_FILTER_STATUS, 50, 100, 100, 100);
  m_Anchors.Add(*this, IDOK, 100, 100, 100, 100);

  m_SelectionList.SetOwnerAndRole(this, m_sRole);
  m_SelectionList.SetHelpSink(GetHelpSink());
  if (CWnd* status = GetDlgItem(IDC_FILTER_STATUS)) status->SetControlColors(kStatusColour, CLR_NONE);
  m_DefinitionList.SetOwnerAndRole(this, m_sRole);
  if (m_pDictionary != nullptr) {
    // The left list has to offer everything, so it is filled while all parameters are visible.
    // FillDefinitionList further down applies the selected filter to the same dictionary and would
    // otherwise shorten this list too.
    m_pDictionary->ShowAllParameters();
    FillFilterCombo(m_SourceCombo);
    // FillFilterCombo puts "All Parameters" last, so this selects it.
    m_SourceCombo.SetCurSel(m_SourceCombo.GetCount() - 1);
    FillParameterTree(m_SelectionList);
    FillFilterCombo(m_FilterCombo);
    // An index beyond the list falls back to the last item: 7 with four items becomes 3. The inner
    // maximum keeps the upper bound from going below 0 when the combo box is empty.
    m_FilterCombo.SetCurSel(std::clamp(m_nSelectedIndex, 0, std::max(0, m_FilterCombo.GetCount() - 1)));
    FillDefinitionList();
    UpdateState();
  }
  m_DefinitionList.SetHelpSink(GetHelpSink());
  SetWindowText(m_sTitle);
  if (QWidget* window = GetWidget()) {
    const QImage icon = korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, IDI_PARAMETER_FILTERS, 16, 16));
    if (!icon.isNull()) window->setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  }
  return TRUE;
}

void CDefineParameterFilterDlg::OnSize(UINT /*type*/, int cx, int cy) { m_Anchors.Apply(*this, cx, cy); }

// The manager's filters come first and "All Parameters" last. Other methods count on this order:
// SetSelection uses the manager's index as the combo box position, and OnLoad and OnDeleteAll find
// their item from the end.
void CDefineParameterFilterDlg::FillFilterCombo(CComboBox& combo) {
  if (m_pManager == nullptr || combo.GetSafeHwnd() == nullptr) return;
  std::vector<std::u16string> names;
  m_pManager->GetFilterNames(&names);
  names.push_back(CParameterFilterManager::AllParametersName());
  combo.ResetContent();
  for (const std::u16string& name : names) combo.AddString(name.c_str());
  // The refill loses the earlier selection, so callers that want another item select it
  // afterwards.
  combo.SetCurSel(0);
}

bool CDefineParameterFilterDlg::Admits(const CParameterEntry& entry) const {
  return entry.IsVisible() && entry.HasUserLevel(m_sLevel);
}

// Shows what the dictionary marks as visible at this moment, so the same code fills both lists;
// the filter applied beforehand makes the difference.
void CDefineParameterFilterDlg::FillParameterTree(CParameterListCtrl& list) {
  list.ClearList();
  if (list.GetSafeHwnd() == nullptr || m_pDictionary == nullptr) return;
  HGRIDROW first = nullptr;
  for (const auto& top : m_pDictionary->GetEntryList()) {
    if (const CParameterEntry* plain = top->AsParameterEntry()) {
      if (!Admits(*plain)) continue;
      HGRIDROW row = list.AddParameterRow(nullptr, -1, *plain);
      // The help id is stored under the row's handle. RemoveDefinitionRow has to take it away
      // again before the row is deleted.
      list.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(row), kRowHelpKind, plain->GetIndex(), plain->GetSubIndex());
      if (first == nullptr) first = row;
      continue;
    }
    const CStructuredParameterEntry* structured = top->AsStructuredEntry();
    if (structured == nullptr || !structured->IsVisible() || structured->GetMembers().empty()) continue;
    std::vector<const CParameterEntry*> members;
    for (const auto& member : structured->GetMembers()) {
      const CParameterEntry* entry = member != nullptr ? member->AsParameterEntry() : nullptr;
      // Members are collected by user level alone, and their visibility is tested only when the
      // rows are added. A visible structured parameter whose suitable members are all hidden
      // therefore still appears, as a row without children.
      if (entry != nullptr && entry->HasUserLevel(m_sLevel)) members.push_back(entry);
    }
    if (members.empty()) continue;
    HGRIDROW row = list.AddStructuredRow(nullptr, -1, *structured);
    list.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(row), kRowHelpKind, structured->GetIndex(), 0);
    if (first == nullptr) first = row;
    for (const CParameterEntry* member : members) {
      if (!member->IsVisible()) continue;
      HGRIDROW child = list.AddParameterRow(row, -1, *member);
      list.SetRowHelpId(0, reinterpret_cast<DWORD_PTR>(child), kRowHelpKind, member->GetIndex(), member->GetSubIndex());
    }
  }
  list.Resort(true);
  // `first` only tells that some row was added. After the sort another row may be on top, so the
  // selection goes to row 0.
  if (first != nullptr) list.SelectRow(list.GetRow(0));
}

std::u16string CDefineParameterFilterDlg::CurrentFilterName() const {
  const int index = m_FilterCombo.GetCurSel();
  // No selection gives an empty name rather than a lookup at index -1.
  return index < 0 ? std::u16string() : m_FilterCombo.GetLBText(index);
}

// Changes the dictionary itself, not only this dialog's view of it. A name the manager has no
// filter for, such as "All Parameters", makes every parameter visible.
void CDefineParameterFilterDlg::ApplySelectedFilter(const std::u16string& name) {
  if (m_pManager == nullptr || m_pDictionary == nullptr) return;
  CParameterFilter filter;
  if (m_pManager->GetFilter(name, &filter)) {
    m_pDictionary->SetFilter(filter);
  } else {
    m_pDictionary->ShowAllParameters();
  }
}

void CDefineParameterFilterDlg::FillDefinitionList() {
  if (m_DefinitionList.GetSafeHwnd() == nullptr || m_FilterCombo.GetSafeHwnd() == nullptr) return;
  // Records the position for GetSelection on every refill; no selection is recorded as 0.
  m_nSelectedIndex = std::max(0, m_FilterCombo.GetCurSel());
  ApplySelectedFilter(CurrentFilterName());
  FillParameterTree(m_DefinitionList);
}

void CDefineParameterFilterDlg::UpdateState() {
  // Without a manager the filter is treated as predefined, which locks all editing.
  const bool predefined = m_pManager == nullptr || m_pManager->IsPredefinedFilter(CurrentFilterName());
  if (CWnd* status = GetDlgItem(IDC_FILTER_STATUS)) {
    status->SetWindowText(predefined ? std::u16string(Text(IDS_FILTER_PREDEFINED)) : std::u16string());
  }
  m_SelectionList.SetDragDrop(!predefined);
  m_DefinitionList.SetDragDrop(!predefined);
  for (int id : kEditingButtons) {
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(!predefined);
  }
  // Must run after the list was filled, since only existing rows can be expanded; callers
  // therefore call FillDefinitionList first.
  if (!predefined) m_DefinitionList.ExpandAll(true);
}

void CDefineParameterFilterDlg::RefillAndSelect(int index) {
  FillFilterCombo(m_FilterCombo);
  // The position is limited to the new list, so callers may pass an index from before a deletion.
  m_FilterCombo.SetCurSel(std::clamp(index, 0, std::max(0, m_FilterCombo.GetCount() - 1)));
  FillDefinitionList();
  UpdateState();
}

void CDefineParameterFilterDlg::RefillAndSelect(const std::u16string& name) {
  FillFilterCombo(m_FilterCombo);
  // The search from -1 covers the whole list. A name that is not found gives -1, which becomes the
  // first item.
  const int found = m_FilterCombo.FindStringExact(-1, name.c_str());
  m_FilterCombo.SetCurSel(std::max(found, 0));
  FillDefinitionList();
  UpdateState();
}

// --- adding and removing parameters ---------------------------------------------------------------------------

HGRIDROW CDefineParameterFilterDlg::AddParameterToDefinition(HGRIDROW parent, const CParameterEntry& entry,
                                                             bool showMessages) {
  // Adds the parameter to the list and to the filter under the same name, so the two stay in step.
  // Returns null when the filter already holds it. The caller must have checked the manager.
  const std::u16string name = CurrentFilterName();
  if (m_pManager->HasParameter(name, entry.GetIndex(), entry.GetSubIndex())) {
    if (showMessages) Inform(IDS_FILTER_PARAMETER_DEFINED);
    return nullptr;
  }
  HGRIDROW row = m_DefinitionList.AddParameterRow(parent, -1, entry);
  m_pManager->AddParameter(name, entry.GetUniqueId(), entry.GetIndex(), entry.GetSubIndex());
  return row;
}

HGRIDROW CDefineParameterFilterDlg::AddStructuredToDefinition(const CStructuredParameterEntry& entry,
                                                              bool showMessages) {
  const std::u16string name = CurrentFilterName();
  if (name.empty()) return nullptr;
  // When the filter already has the structured parameter, its existing row is looked up by label
  // and returned, so that members can be hung below it. Null means that no row with that label is
  // shown.
  if (m_pManager->HasStructuredParameter(name, entry.GetIndex())) {
    std::u16string label;
    entry.GetLabel(label);
    for (int i = 0; i < m_DefinitionList.GetRowCount(); ++i) {
      HGRIDROW row = m_DefinitionList.GetRow(i);
      if (m_DefinitionList.GetRowName(row) == label) {
        if (showMessages) Inform(IDS_FILTER_PARAMETER_DEFINED);
        return row;
      }
    }
    return nullptr;
  }
  HGRIDROW row = m_DefinitionList.AddStructuredRow(nullptr, -1, entry);
  // Enters only the structured parameter itself; its members are added one by one by the caller.
  m_pManager->AddStructuredParameter(name, entry.GetUniqueId(), entry.GetIndex());
  return row;
}

void CDefineParameterFilterDlg::RemoveDefinitionRow(HGRIDROW row) {
  // The members' help ids go first, because their row handles can no longer be asked for once the
  // parent row is deleted.
  for (int k = 0; k < m_DefinitionList.GetRowCount(row); ++k) {
    m_DefinitionList.RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(m_DefinitionList.GetRow(k, row)));
  }
  m_DefinitionList.RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(row));
  m_DefinitionList.DeleteRow(row);
}

// Handles three kinds of source row: a structured parameter with its members, a plain parameter,
// and a single member. The last brings its structured parent along, since a member is shown below
// one.
bool CDefineParameterFilterDlg::AddRowToDefinition(HGRIDROW row, bool showMessages) {
  if (m_pDictionary == nullptr || m_pManager == nullptr) return false;
  WORD index = 0;
  if (!m_SelectionList.GetEntryIndex(row, &index)) return false;
  bool result = true;
  HGRIDROW parent = m_SelectionList.GetParentRow(row);
  if (parent == nullptr && m_SelectionList.GetRowCount(row) > 0) {
    // A structured parameter: single rows of its index go, a shorter form of it is replaced, the whole
    // form is there already.
    const CStructuredParameterEntry* entry = m_pDictionary->FindEntryByIndex(index) != nullptr
                                                 ? m_pDictionary->FindEntryByIndex(index)->AsStructuredEntry()
                                                 : nullptr;
    if (entry == nullptr) return false;
    bool present = false;
    // The index advances only past rows that stay. After a removal the next row has moved to the
    // same position and must be looked at as well.
    for (int i = 0; i < m_DefinitionList.GetRowCount();) {
      HGRIDROW defined = m_DefinitionList.GetRow(i);
      WORD definedIndex = 0;
      if (!m_DefinitionList.GetEntryIndex(defined, &definedIndex) || definedIndex != index) {
        ++i;
        continue;
      }
      if (m_DefinitionList.GetRowCount(defined) == 0) {
        BYTE subIndex = 0;
        // The parameter leaves the filter before its row goes, while index and subindex can still
        // be read from the row.
        if (m_DefinitionList.GetEntrySubIndex(defined, &subIndex)) {
          const CParameterEntry* single = m_pDictionary->FindEntry(index, subIndex);
          m_pManager->RemoveParameter(CurrentFilterName(), single != nullptr ? single->GetUniqueId() : std::u16string(),
                                      index, subIndex);
        }
        RemoveDefinitionRow(defined);
        continue;
      }
      // Equal member counts mean that the whole form is present. With five members in the source,
      // a defined row with five is kept, while one with three is removed and added again with all
      // five.
      if (m_DefinitionList.GetRowCount(defined) == m_SelectionList.GetRowCount(row)) {
        if (showMessages) Inform(IDS_FILTER_PARAMETER_DEFINED);
        present = true;
      } else {
        m_pManager->RemoveStructuredParameter(CurrentFilterName(), index);
        RemoveDefinitionRow(defined);
      }
      break;
    }
    if (!present) {
      HGRIDROW added = AddStructuredToDefinition(*entry, false);
      // Messages are off for the members, so adding a structured parameter does not raise one box
      // per member. Without a parent row the loop does not start.
      for (int k = 0; added != nullptr && k < m_SelectionList.GetRowCount(row); ++k) {
        BYTE subIndex = 0;
        if (!m_SelectionList.GetEntrySubIndex(m_SelectionList.GetRow(k, row), &subIndex)) continue;
        if (const CParameterEntry* member = m_pDictionary->FindEntry(index, subIndex)) {
          AddParameterToDefinition(added, *member, false);
        }
      }
    }
    result = false;
  } else if (parent == nullptr) {
    BYTE subIndex = 0;
    const CParameterEntry* entry =
        m_SelectionList.GetEntrySubIndex(row, &subIndex) ? m_pDictionary->FindEntry(index, subIndex) : nullptr;
    if (entry == nullptr) return false;
    AddParameterToDefinition(nullptr, *entry, showMessages);
  } else {
    const CParameterEntryBase* base = m_pDictionary->FindEntryByIndex(index);
    const CStructuredParameterEntry* structured = base != nullptr ? base->AsStructuredEntry() : nullptr;
    BYTE subIndex = 0;
    const CParameterEntry* member =
        m_SelectionList.GetEntrySubIndex(row, &subIndex) ? m_pDictionary->FindEntry(index, subIndex) : nullptr;
    if (structured == nullptr || member == nullptr) return false;
    // An existing parent is the normal case when a second member is added, so it raises no
    // message; only a member that is already defined does.
    HGRIDROW holder = AddStructuredToDefinition(*structured, false);
    if (holder != nullptr) {
      AddParameterToDefinition(holder, *member, showMessages);
      // The new member was added without regard to its subindex, so the children are put in order
      // here.
      m_DefinitionList.SortChildrenBySubIndex(holder);
    }
  }
  m_DefinitionList.Resort(false);
  return result;
}

bool CDefineParameterFilterDlg::AddSelectedParameters(bool showMessages) {
  std::vector<HGRIDROW> rows = m_SelectionList.GetSelectedRows();
  if (rows.empty()) {
    Inform(IDS_FILTER_NO_ITEM_SELECTED);
    return false;
  }
  // Top to bottom: a structured row before its members.
  std::vector<std::pair<int, HGRIDROW>> ordered;
  for (HGRIDROW row : rows) {
    HGRIDROW parent = m_SelectionList.GetParentRow(row);
    const int top =
        parent != nullptr ? m_SelectionList.GridWnd::GetRowIndex(parent) : m_SelectionList.GridWnd::GetRowIndex(row);
    const int within = parent != nullptr ? m_SelectionList.GridWnd::GetRowIndex(row) + 1 : 0;
    // The key places members right after their parent. A structured row at 3 gets 12288, its
    // member with index 0 gets 12289, and the top row at 4 gets 16384. This holds as long as a
    // member's index plus one stays below 4096.
    ordered.emplace_back(top * 4096 + within, row);
  }
  std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  bool all = true;
  for (const auto& [order, row] : ordered) {
    // A refused row does not stop the others; it only makes the overall result false.
    if (!AddRowToDefinition(row, showMessages)) all = false;
  }
  UpdateState();
  return all;
}

// Works on one row. Returns false with a message when nothing is selected, and silently when the
// dictionary, the manager or the row's index is missing.
bool CDefineParameterFilterDlg::RemoveFocusedRow() {
  HGRIDROW row = m_DefinitionList.GetSelectedRow();
  if (row == nullptr) {
    Inform(IDS_FILTER_NO_ITEM_SELECTED);
    return false;
  }
  if (m_pDictionary == nullptr || m_pManager == nullptr) return false;
  WORD index = 0;
  if (!m_DefinitionList.GetEntryIndex(row, &index)) return false;
  const std::u16string name = CurrentFilterName();
  BYTE subIndex = 0;
  // A row with members, or a top-level row without a subindex, is a structured parameter.
  if (m_DefinitionList.GetRowCount(row) > 0 || !m_DefinitionList.GetEntrySubIndex(row, &subIndex)) {
    // Index and name were read before this call, because the row's handle is no longer usable
    // after it.
    RemoveDefinitionRow(row);
    m_pManager->RemoveStructuredParameter(name, index);
    return true;
  }
  const CParameterEntry* entry = m_pDictionary->FindEntry(index, subIndex);
  RemoveDefinitionRow(row);
  // The filter entry is removed even when the dictionary no longer knows the parameter; the unique
  // id is then empty, and index and subindex are still passed.
  m_pManager->RemoveParameter(name, entry != nullptr ? entry->GetUniqueId() : std::u16string(), index, subIndex);
  return true;
}

// Empties the filter but keeps it, so its name remains in the combo box.
void CDefineParameterFilterDlg::OnRemoveAllParameters() {
  const std::u16string name = CurrentFilterName();
  if (name.empty() || m_pManager == nullptr) return;
  m_DefinitionList.ClearList();
  m_pManager->ClearFilter(name);
}

void CDefineParameterFilterDlg::OnGridNotify(UINT id, NMHDR* header, LRESULT* result) {
  *result = 0;
  auto* grid = reinterpret_cast<NMGRID*>(header);
  CParameterListCtrl& list = id == IDC_FILTER_SELECTION_LIST ? m_SelectionList : m_DefinitionList;
  if (header->code == GRIDN_COLUMNCLICK) {
    // Handled before the test for predefined filters, so both lists can be sorted whichever filter
    // is shown.
    list.OnHeaderClick(grid->column);
    return;
  }
  // A double click adds from the selection list and removes from the definition list, for a user filter.
  if (m_pManager == nullptr || m_pManager->IsPredefinedFilter(CurrentFilterName())) return;
  if (id == IDC_FILTER_SELECTION_LIST) {
    AddSelectedParameters(true);
  } else {
    RemoveFocusedRow();
  }
}

// --- the filters -------------------------------------------------------------------------------------------------

void CDefineParameterFilterDlg::OnFilterChanged() {
  FillDefinitionList();
  UpdateState();
}

void CDefineParameterFilterDlg::OnNew() {
  if (m_pDictionary == nullptr || m_pManager == nullptr) return;
  // The count includes "All Parameters": with four items in the combo box the suggested name
  // carries the number 5.
  const std::u16string name = korvel::text::Format(Text(IDS_FILTER_DEFAULT_NAME).c_str(), m_FilterCombo.GetCount() + 1);
  CNewParameterFilterNameDlg dialog;
  dialog.SetCaptionAndMode(Text(IDS_NEW_PARAMETER_FILTER), true);
  dialog.SetNameAndManager(Text(IDS_FILTER_NO_DESCRIPTION), name, m_pManager);
  // The name dialog closes with OK only for a name that passed its own checks, so the name is not
  // checked again here.
  if (dialog.DoModal() != IDOK) return;
  std::u16string chosen;
  std::u16string description;
  dialog.GetResult(chosen, description);
  m_pManager->AddUserFilter(chosen, description);
  // Selected by name, since the position of the new filter is up to the manager.
  RefillAndSelect(chosen);
}

void CDefineParameterFilterDlg::OnRename() {
  if (m_pDictionary == nullptr || m_pManager == nullptr) return;
  const int index = m_FilterCombo.GetCurSel();
  const std::u16string name = m_FilterCombo.GetLBText(index < 0 ? 0 : index);
  CParameterFilter filter;
  m_pManager->GetFilter(name, &filter);
  CNewParameterFilterNameDlg dialog;
  dialog.SetCaptionAndMode(Text(IDS_RENAME_PARAMETER_FILTER), false);
  // The old name is passed as the initial one, which lets the user keep it and change only the
  // description.
  dialog.SetNameAndManager(filter.GetDescription(), name, m_pManager);
  if (dialog.DoModal() != IDOK) return;
  std::u16string chosen;
  std::u16string description;
  dialog.GetResult(chosen, description);
  m_pManager->RenameUserFilter(name, chosen, description);
  RefillAndSelect(chosen);
}

void CDefineParameterFilterDlg::OnDelete() {
  const int index = m_FilterCombo.GetCurSel();
  if (index < 0 || m_pManager == nullptr) return;
  m_pManager->DeleteUserFilter(m_FilterCombo.GetLBText(index));
  // The item that followed the deleted one now has its index and is selected. After the last user
  // filter has been deleted, that is "All Parameters".
  RefillAndSelect(index);
}

void CDefineParameterFilterDlg::OnDeleteAll() {
  if (m_pManager == nullptr) return;
  const int count = m_FilterCombo.GetCount();
  m_pManager->DeleteAllUserFilters();
  // The old count lies past the end of the list and is limited to the last item, "All Parameters".
  // With six items of which three were user filters, 6 becomes 2.
  RefillAndSelect(count);
}

void CDefineParameterFilterDlg::OnSave() {
  const int index = m_FilterCombo.GetCurSel();
  CParameterFilter filter;
  // An item without a stored filter ends here, before the user is asked for a file.
  if (index < 0 || m_pManager == nullptr || !m_pManager->GetFilter(m_FilterCombo.GetLBText(index), &filter)) return;
  CFileDialog dialog(FALSE, kFilterFileExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilterFileFilter,
                     this);
  if (dialog.DoModal() != IDOK) return;
  if (CParameterFilterManager::SaveFilterFile(dialog.GetPathName(), filter)) {
    Inform(IDS_FILTER_SAVED);
  } else {
    ShowMessageDialog(0, Text(IDS_FILTER_NOT_SAVED), CStdStr<WCHAR>(dialog.GetPathName()));
  }
}

void CDefineParameterFilterDlg::OnLoad() {
  if (m_pManager == nullptr) return;
  CFileDialog dialog(TRUE, kFilterFileExtension, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilterFileFilter,
                     this);
  if (dialog.DoModal() != IDOK) return;
  CParameterFilter filter;
  // Each status other than kLoaded returns before the manager is touched, so a file that could not
  // be used leaves the filters as they were.
  switch (CParameterFilterManager::ReadFilterFile(dialog.GetPathName(), filter)) {
    case CParameterFilterManager::FileStatus::kUnreadable: return;
    case CParameterFilterManager::FileStatus::kOtherVersion:
      ShowMessageDialog(0, Text(IDS_FILTER_NOT_LOADED), Text(IDS_FILTER_OLD_FILE_VERSION));
      return;
    case CParameterFilterManager::FileStatus::kDamaged: ShowMessageDialog(0, Text(IDS_FILTER_NOT_LOADED)); return;
    case CParameterFilterManager::FileStatus::kLoaded: break;
  }
  m_pManager->AddUserFilterCopy(filter);
  // The item before "All Parameters": the filter loaded (or the last user filter when its name was taken).
  FillFilterCombo(m_FilterCombo);
  // The combo box was refilled above because its count has to include the loaded filter. With
  // three filters and "All Parameters" the count is 4, and index 2 is the last filter.
  // RefillAndSelect then fills it once more and brings the list and the buttons up to date.
  RefillAndSelect(m_FilterCombo.GetCount() - 2);
}

// --- the name dialog ---------------------------------------------------------------------------------------------

CNewParameterFilterNameDlg::CNewParameterFilterNameDlg() : CDialog(IDD_NEW_PARAMETER_FILTER) {}

// The mode decides in OnOK whether the initial name may be kept: a new filter needs an unused
// name, a renamed one does not.
void CNewParameterFilterNameDlg::SetCaptionAndMode(const std::u16string& caption, bool newMode) {
  m_sCaption = caption;
  m_bNewMode = newMode;
}

// The manager is borrowed for the name checks in OnOK; without it the dialog cannot be confirmed.
void CNewParameterFilterNameDlg::SetNameAndManager(const std::u16string& description, const std::u16string& initialName,
                                                   CParameterFilterManager* manager) {
  m_sDescription = description;
  m_sInitialName = initialName;
  m_pManager = manager;
}

// Meaningful only after the dialog was closed with OK, because m_sName is first set there.
void CNewParameterFilterNameDlg::GetResult(std::u16string& name, std::u16string& description) const {
  name = m_sName;
  description = m_sDescription;
}

BOOL CNewParameterFilterNameDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (CWnd* name = GetDlgItem(IDC_FILTER_NAME)) name->SetWindowText(m_sInitialName);
  if (CWnd* description = GetDlgItem(IDC_FILTER_DESCRIPTION)) description->SetWindowText(m_sDescription);
  SetWindowText(m_sCaption);
  return TRUE;
}

void CNewParameterFilterNameDlg::OnOK() {
  if (m_pManager == nullptr) return;
  CWnd* nameEdit = GetDlgItem(IDC_FILTER_NAME);
  CWnd* descriptionEdit = GetDlgItem(IDC_FILTER_DESCRIPTION);
  const std::u16string name = nameEdit != nullptr ? nameEdit->GetWindowText() : std::u16string();
  const std::u16string description = descriptionEdit != nullptr ? descriptionEdit->GetWindowText() : std::u16string();
  // When renaming, the filter's own name already exists in the manager. Without this exception a
  // change of the description alone would be refused as a duplicate.
  const bool unchanged = !m_bNewMode && name == m_sInitialName;
  // Compared without regard to case, so a spelling of "All Parameters" that differs only in
  // capitals is refused too. This applies even to an unchanged name.
  const bool reserved = CompareNoCase(name, CParameterFilterManager::AllParametersName()) == 0;
  if (reserved || (!unchanged && (m_pManager->IsPredefinedFilter(name) || m_pManager->UserFilterExists(name, false)))) {
    Inform(IDS_FILTER_NAME_USED);
    // Returning without the base class's OnOK keeps the dialog open, so the user can correct the
    // name.
    return;
  }
  // Kept in members before the dialog closes, because GetResult is called when the edit controls
  // no longer exist.
  m_sName = name;
  m_sDescription = description;
  CDialog::OnOK();
}
