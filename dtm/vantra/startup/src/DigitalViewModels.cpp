// The models of the sources that are not scaled: digital pins that each carry a function, two fixed values
// switched by a pin, and fixed values.
#include <algorithm>

#include "StartupTexts.h"
#include "dtm/vantra/startup/SetValueViewModels.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/host/HostResources.h"

namespace korvel::dtm_vantra {

namespace {

// The dictionary indexes this file looks up directly; C2FixedValuesViewModel::Init resolves them
// with sub-index 0. The entries holding the fixed values come from the id lists instead.
constexpr std::uint16_t kLineSetup = 0x4120;
constexpr std::uint16_t kPinFunctions = 0x4121;
constexpr std::uint16_t kAnalogFunctions = 0x4130;
// Member numbers inside the 0x4130 entry, handed to GetStructMemberName. They are not pin function
// values: 7 is the RC-servo member here, while pin function 7 is the PWM input in
// SetValueViewModels.cpp.
constexpr int kPwmMember = 2;
constexpr int kRcServoMember = 7;

// Row slots may be null or have no window yet, so both cases are skipped silently and callers can
// pass any slot.
void ShowIf(CWnd* window, bool show) {
  if (window != nullptr && window->GetSafeHwnd() != nullptr) window->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// A failed read comes back as -1, so it matches neither 0 (a free pin) nor a positive function
// value in the comparisons below. A stored -1 cannot be told apart from a failure.
std::int64_t Read(CParameterReference& reference) {
  std::int64_t value = -1;
  return reference.GetValue(value) ? value : -1;
}

// Ids without an entry are dropped, not kept as null, so the result can be shorter than count and
// later entries move up: with two ids and the first missing, the second one's entry sits at
// position 0. Callers compare the size with what they need. The dictionary must not be null.
std::vector<CParameterEntry*> Resolve(CParameterDictionary* dictionary, const std::vector<EntryId>& ids,
                                      std::size_t count) {
  std::vector<CParameterEntry*> entries;
  for (std::size_t n = 0; n < std::min(count, ids.size()); ++n) {
    if (CParameterEntry* entry = dictionary->FindEntry(ids[n].index, ids[n].subIndex)) entries.push_back(entry);
  }
  return entries;
}

}  // namespace

// --- pins with functions ----------------------------------------------------------------------------------

void CollectPinEntries(const std::vector<CDigitalInputOutput*>& pins, std::vector<CParameterEntry*>& entries) {
  for (CDigitalInputOutput* pin : pins) {
    // Several references can lead to the same entry, as members of one struct, so each entry is
    // added once. The search covers the whole list, including what the caller had put there
    // before.
    for (CParameterReference* reference :
         {&pin->GetInputDirection().GetParameter(), &pin->GetMask(), &pin->GetPolarity(), &pin->GetDirection()}) {
      CParameterEntry* entry = reference->GetEntry();
      if (entry != nullptr && std::find(entries.begin(), entries.end(), entry) == entries.end())
        entries.push_back(entry);
    }
  }
}

// A negative row count becomes 0. The row vectors take their size from m_InputCombos, so that
// member has to be declared before them in the class; equal sizes let one row index serve them
// all. A previous selection of -1 means that the row has not chosen a pin yet.
CDigitalInputViewModel::CDigitalInputViewModel(int rows, bool ownControls)
    : m_InputCombos(static_cast<std::size_t>(std::max(rows, 0)), nullptr),
      m_StateCombos(m_InputCombos.size(), nullptr),
      m_RowLabels(m_InputCombos.size(), nullptr),
      m_PreviousSelections(m_InputCombos.size(), -1),
      m_nRows(std::max(rows, 0)),
      m_bOwnControls(ownControls) {
  m_Batch.SetQuiet();
  if (!ownControls) return;
  // m_OwnedControls owns the controls while the row slots keep plain pointers to them, so both
  // must be cleared together, as Deactivate does. Without own controls the slots stay null until
  // the SetRow methods fill them.
  for (int row = 0; row < m_nRows; ++row) {
    for (CComboBox** slot :
         {&m_InputCombos[static_cast<std::size_t>(row)], &m_StateCombos[static_cast<std::size_t>(row)]}) {
      auto combo = std::make_unique<CExtComboBoxHelpContextMenuProvider>();
      *slot = combo.get();
      m_OwnedControls.push_back(std::move(combo));
    }
    auto label = std::make_unique<CStatic>();
    m_RowLabels[static_cast<std::size_t>(row)] = label.get();
    m_OwnedControls.push_back(std::move(label));
  }
}

// Takes the entry and the item list away from the batch before the members it refers to are
// destroyed.
CDigitalInputViewModel::~CDigitalInputViewModel() { m_Batch.Attach(nullptr, nullptr); }

// The model only borrows a control set this way. A row out of range changes nothing and returns
// false; null is accepted and empties the slot.
bool CDigitalInputViewModel::SetRowCombo(int row, CComboBox* combo) {
  if (row < 0 || row >= m_nRows) return false;
  m_InputCombos[static_cast<std::size_t>(row)] = combo;
  return true;
}

bool CDigitalInputViewModel::SetRowStateCombo(int row, CComboBox* combo) {
  if (row < 0 || row >= m_nRows) return false;
  m_StateCombos[static_cast<std::size_t>(row)] = combo;
  return true;
}

bool CDigitalInputViewModel::SetRowLabel(int row, CWnd* label) {
  if (row < 0 || row >= m_nRows) return false;
  m_RowLabels[static_cast<std::size_t>(row)] = label;
  return true;
}

// Shortcut for models with a single row: both controls go to row 0, so it fails when the model was
// built with no rows.
bool CDigitalInputViewModel::SetRowControls(CComboBox* inputCombo, CComboBox* stateCombo) {
  return SetRowCombo(0, inputCombo) && SetRowStateCombo(0, stateCombo);
}

// The cast is unchecked: it relies on the batch having been attached to m_Items, whose elements
// are CViewModelBatchItem.
CDigitalInputOutput* CDigitalInputViewModel::PinOf(CParameterBatchItem* item) {
  return item != nullptr ? static_cast<CViewModelBatchItem*>(item)->Pin() : nullptr;
}

// The combo's item data is the pin's address, so the pins must outlive the combo's content. Null
// comes back for a row out of range, a combo without a window, or no selection.
CDigitalInputOutput* CDigitalInputViewModel::RowPin(int row) const {
  CComboBox* combo = row >= 0 && row < m_nRows ? m_InputCombos[static_cast<std::size_t>(row)] : nullptr;
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return nullptr;
  const int selected = combo->GetCurSel();
  if (selected < 0) return nullptr;
  return reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(selected));
}

// Searches by pin and not by text or position, so the order of the combo's items does not matter.
// Returns -1 for a null pin or one the combo does not offer; the row itself is not checked.
int CDigitalInputViewModel::ItemOf(int row, const CDigitalInputOutput* pin) const {
  CComboBox* combo = m_InputCombos[static_cast<std::size_t>(row)];
  for (int n = 0; combo != nullptr && pin != nullptr && n < combo->GetCount(); ++n) {
    if (reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(n)) == pin) return n;
  }
  return -1;
}

// OnAssignmentChanged returns at once while the batch is quiet, so the model does not react to its
// own write. The last SetQuiet leaves the batch quiet again after the write, which is the state
// this model rests in between its deliberate loud writes.
bool CDigitalInputViewModel::WriteQuietly(CDigitalInputOutput* pin, std::int64_t value) {
  if (pin == nullptr) return false;
  m_Batch.SetQuiet();
  const bool written = pin->GetInputDirection().GetParameter().SetValue(value);
  m_Batch.ClearQuiet();
  m_Batch.SetQuiet();
  return written;
}

// Unrestricted, every pin is a candidate. Restricted, a pin qualifies only if its direction reads
// 0 and its function is one of the candidate values; with {0, 5} that means free pins and the pin
// already holding 5. An unreadable direction gives -1 and excludes the pin. If the derived model
// supplies no values, the old candidates stay.
bool CDigitalInputViewModel::CollectCandidates() {
  std::vector<std::int64_t> values;
  if (!GetCandidateValues(values)) return false;
  m_Candidates.clear();
  for (CDigitalInputOutput* pin : m_Pins) {
    if (!m_bRestrict) {
      m_Candidates.push_back(pin);
      continue;
    }
    const std::int64_t function = Read(pin->GetInputDirection().GetParameter());
    if (Read(pin->GetDirection()) == 0 && std::find(values.begin(), values.end(), function) != values.end())
      m_Candidates.push_back(pin);
  }
  return true;
}

// m_pAssignment must be set before this call. The order matters: restriction and pins feed
// CollectCandidates, the candidates feed the items, and the batch is attached to those items. The
// texts are cleared first so that a failed binding leaves none from an earlier one.
bool CDigitalInputViewModel::Bind(std::vector<CDigitalInputOutput*> pins, bool restrict) {
  m_FunctionTexts.clear();
  m_bRestrict = restrict;
  m_Pins = std::move(pins);
  if (!CollectCandidates()) return false;
  m_Items.Reset(m_Candidates);
  if (!m_Batch.Attach(m_pAssignment, m_Items.List())) return false;
  m_Batch.SetQuiet();
  // By position, which is the function value for the values from 0 on.
  m_Batch.CollectInputValueTexts(m_FunctionTexts);
  return true;
}

// The candidates are collected again because functions may have moved since Bind. The rows run in
// rising order, which SelectRowInput relies on when it checks the earlier rows for a pin already
// taken. The first row that fails stops the loop and leaves the model inactive, with the rows
// before it already set up.
bool CDigitalInputViewModel::Activate() {
  CollectCandidates();
  m_Items.Reset(m_Candidates);
  m_Batch.Attach(m_pAssignment, m_Items.List());
  m_Batch.SetQuiet();
  m_bActive = ResolveEntries();
  for (int row = 0; m_bActive && row < m_nRows; ++row) m_bActive = ActivateRow(row);
  return m_bActive;
}

// Controls that belong to a page are left alone. Own ones are detached from their windows first,
// since a CWnd destroyed with a window still attached destroys that window too. The slots are then
// nulled because they pointed into the cleared list.
bool CDigitalInputViewModel::Deactivate() {
  if (!m_bOwnControls) return true;
  for (auto& control : m_OwnedControls) {
    if (control->GetSafeHwnd() != nullptr) control->Detach();
  }
  m_OwnedControls.clear();
  std::fill(m_InputCombos.begin(), m_InputCombos.end(), nullptr);
  std::fill(m_StateCombos.begin(), m_StateCombos.end(), nullptr);
  std::fill(m_RowLabels.begin(), m_RowLabels.end(), nullptr);
  return true;
}

// Gives the function of each selected pin back by writing 0. Rows without a pin are skipped, and
// the first failed write ends the loop. The model is inactive afterwards in any case; false also
// means it was not active or has no rows.
bool CDigitalInputViewModel::ClearAssignment() {
  bool result = false;
  if (m_bActive && m_nRows > 0) {
    result = true;
    for (int row = 0; row < m_nRows && result; ++row) {
      if (CDigitalInputOutput* pin = RowPin(row)) result = WriteQuietly(pin, 0);
    }
  }
  m_bActive = false;
  return result;
}

// On an inactive model the argument is ignored and every mark goes. On an active one only rows
// with a visible combo are marked; a hidden row's pin loses its mark even when fix is true.
// m_FixedMarks holds each reference once, so repeated calls do not pile up.
bool CDigitalInputViewModel::SetFixed(bool fix) {
  if (!m_bActive) {
    for (CParameterReference* reference : m_FixedMarks) reference->ClearFixed();
    m_FixedMarks.clear();
    return true;
  }
  for (int row = 0; row < m_nRows; ++row) {
    CDigitalInputOutput* pin = RowPin(row);
    if (pin == nullptr) continue;
    CParameterReference* reference = &pin->GetInputDirection().GetParameter();
    CComboBox* combo = m_InputCombos[static_cast<std::size_t>(row)];
    if (fix && combo->IsWindowVisible()) {
      if (!reference->SetFixed()) return false;
      if (std::find(m_FixedMarks.begin(), m_FixedMarks.end(), reference) == m_FixedMarks.end())
        m_FixedMarks.push_back(reference);
    } else {
      if (!reference->ClearFixed()) return false;
      std::erase(m_FixedMarks, reference);
    }
  }
  return true;
}

// Goes further than SetFixed(false): a pin still marked also gets its function set to 0. On a
// failure the list is kept, so a later call tries again; references already released are then
// skipped by the IsFixed test.
bool CDigitalInputViewModel::ReleaseFixedMarks() {
  for (CParameterReference* reference : m_FixedMarks) {
    if (!reference->IsFixed()) continue;
    if (!reference->ClearFixed() || !reference->SetValue(0)) return false;
  }
  m_FixedMarks.clear();
  return true;
}

// A row past the end of the function values counts as value 0, which hides it. With values {5} and
// two rows, row 0 is set up for 5 and row 1 disappears.
bool CDigitalInputViewModel::ActivateRow(int row) {
  std::vector<std::int64_t> values;
  if (!GetRowFunctionValues(values)) return false;
  const std::int64_t value = row < static_cast<int>(values.size()) ? values[static_cast<std::size_t>(row)] : 0;
  const std::size_t r = static_cast<std::size_t>(row);
  if (value == 0) {
    // Has to come before the combo is hidden, as ReleaseRow does nothing for an invisible combo
    // and the pin would keep its function.
    ReleaseRow(row);
    ShowIf(m_InputCombos[r], false);
    RefreshHints();
    ShowIf(m_StateCombos[r], false);
    ShowIf(m_RowLabels[r], false);
    return true;
  }
  if (!SetupRow(row, value)) return false;
  ShowIf(m_InputCombos[r], true);
  RefreshHints();
  ShowIf(m_StateCombos[r], true);
  ShowIf(m_RowLabels[r], true);
  return true;
}

// Refills the combo with the pins the batch allows for this function, then selects one, writes the
// function to it and fills the state combo. Having no pin to offer is not a failure: the combo
// stays empty and the result is still true.
bool CDigitalInputViewModel::SetupRow(int row, std::int64_t value) {
  const std::size_t r = static_cast<std::size_t>(row);
  CComboBox* combo = m_InputCombos[r];
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return false;
  std::vector<CParameterBatchItem*> offered;
  if (!m_Batch.CollectItemsAllowingInputValue(value, offered)) return false;
  combo->ResetContent();
  for (CParameterBatchItem* item : offered) {
    CDigitalInputOutput* pin = PinOf(item);
    const int added = combo->AddString(PinText(*pin).c_str());
    // The item data goes to the index AddString returned, because a sorted combo may insert the
    // text somewhere other than at the end.
    combo->SetItemData(added, reinterpret_cast<DWORD_PTR>(pin));
  }
  SelectRowInput(row, value);
  if (CWnd* label = m_RowLabels[r]; label != nullptr && label->GetSafeHwnd() != nullptr) {
    label->SetWindowText(RowText(value) + u":");
  }
  FillStateCombo(row);
  return true;
}

// Prefers the pin that already holds the function. If none does, or an earlier row shows that pin,
// a free pin is taken instead: when row 0 shows pin A and row 1 also finds A, row 1 moves to
// FreePin's result. The function itself is written at the end, by OnRowInputChanged.
bool CDigitalInputViewModel::SelectRowInput(int row, std::int64_t value) {
  const std::size_t r = static_cast<std::size_t>(row);
  CComboBox* combo = m_InputCombos[r];
  CParameterBatchItem* holder = nullptr;
  CDigitalInputOutput* found = nullptr;
  if (m_Batch.FindItemWithInputValue(value, holder, true)) found = PinOf(holder);
  if (found != nullptr) combo->SetCurSel(ItemOf(row, found));
  bool taken = false;
  for (int earlier = 0; earlier < row && found != nullptr; ++earlier) taken = taken || RowPin(earlier) == found;
  if (taken || combo->GetCurSel() < 0) {
    CDigitalInputOutput* pick = FreePin();
    // The row is released onto the pin it takes: item 0 only stands in while no pin is free, and what the
    // pin there holds stays unless the row takes that pin.
    const int freeItem = ItemOf(row, pick);
    combo->SetCurSel(freeItem >= 0 ? freeItem : (combo->GetCount() > 0 ? 0 : -1));
    ReleaseRow(row);
    // Only an unrestricted model goes on to look for a pin that already serves the paired
    // function; see PinForFunction.
    if (pick == nullptr && !m_bRestrict) pick = PinForFunction(value);
    if (pick != nullptr && ItemOf(row, pick) >= 0) combo->SetCurSel(ItemOf(row, pick));
    // OnRowInputChanged refuses to work with a previous selection of -1, so a row's first
    // selection becomes its own predecessor. For an empty combo this gives 0, which the range
    // check there rejects, so nothing is written.
    if (m_PreviousSelections[r] == -1) m_PreviousSelections[r] = std::max(combo->GetCurSel(), 0);
  } else {
    ReleaseRow(row);
    m_PreviousSelections[r] = combo->GetCurSel();
  }
  OnRowInputChanged(row);
  RefreshHints();
  return true;
}

// Writes 0 to both the pin selected before and the one selected now, then makes the current one
// the previous. IsWindowVisible is also false while a parent window is hidden, so on a hidden page
// this releases nothing.
void CDigitalInputViewModel::ReleaseRow(int row) {
  const std::size_t r = static_cast<std::size_t>(row);
  CComboBox* combo = m_InputCombos[r];
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr || !combo->IsWindowVisible()) return;
  const int selected = combo->GetCurSel();
  const int previous = m_PreviousSelections[r];
  if (selected < 0 || previous < 0 || previous >= combo->GetCount()) return;
  WriteQuietly(reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(previous)), 0);
  WriteQuietly(reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(selected)), 0);
  m_PreviousSelections[r] = selected;
}

// Moves the row's function from the previous pin to the selected one. The old pin is cleared
// before the new one is written, so the function is not held twice in between. The result reports
// only the write to the new pin.
bool CDigitalInputViewModel::OnRowInputChanged(int row) {
  if (row < 0 || row >= m_nRows) return false;
  const std::size_t r = static_cast<std::size_t>(row);
  CComboBox* combo = m_InputCombos[r];
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return false;
  // Read once, before the loud writes: a notification may move the combo's selection through
  // OnAssignmentChanged, but the pin written below stays the one chosen here.
  const int selected = combo->GetCurSel();
  const int previous = m_PreviousSelections[r];
  if (selected < 0 || previous < 0 || previous >= combo->GetCount()) return false;
  auto* previousPin = reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(previous));
  // A pin another shown row has taken meanwhile is that row's now: its function stays (where the pins keep
  // their functions in objects of their own, no notification moves the other row away first).
  bool heldElsewhere = false;
  for (int other = 0; other < m_nRows; ++other) {
    CComboBox* otherCombo = m_InputCombos[static_cast<std::size_t>(other)];
    if (other != row && otherCombo != nullptr && otherCombo->GetSafeHwnd() != nullptr &&
        otherCombo->IsWindowVisible() && RowPin(other) == previousPin) {
      heldElsewhere = true;
    }
  }
  // Both writes are made loud on purpose so that notifications are acted on; between them the
  // batch is quiet while the previous selection is updated.
  m_Batch.ClearQuiet();
  if (!heldElsewhere) previousPin->GetInputDirection().GetParameter().SetValue(0);
  m_Batch.SetQuiet();
  m_PreviousSelections[r] = selected;
  std::vector<std::int64_t> values;
  GetRowFunctionValues(values);
  const std::int64_t value = row < static_cast<int>(values.size()) ? values[r] : 0;
  m_Batch.ClearQuiet();
  auto* pin = reinterpret_cast<CDigitalInputOutput*>(combo->GetItemData(selected));
  const bool written = pin->GetInputDirection().GetParameter().SetValue(value);
  // The first digital input also serves the PWM and RC-servo inputs: chosen here, it leaves them.
  if (written && m_pConfiguration != nullptr && IsFirstDigitalInput(pin->GetId())) {
    // Still inside the loud section. Members without a name are skipped, and the outcome of these
    // writes does not affect the returned result.
    for (int member : {kPwmMember, kRcServoMember}) {
      const std::u16string name = m_pConfiguration->GetStructMemberName(member);
      if (!name.empty()) m_pConfiguration->SetStructMemberValue(name, 0);
    }
  }
  m_Batch.SetQuiet();
  FillStateCombo(row);
  return written;
}

// The function value is the position in the text list: value 3 gives the fourth text. Values
// outside the list give an empty text, which leaves only the colon on the row's label.
std::u16string CDigitalInputViewModel::RowText(std::int64_t value) {
  if (value < 0 || value >= static_cast<std::int64_t>(m_FunctionTexts.size())) return {};
  return m_FunctionTexts[static_cast<std::size_t>(value)];
}

// Offers the polarity texts of the row's pin. The combo is emptied before the pin is looked up, so
// a row without a pin does not keep the choices of the last one.
void CDigitalInputViewModel::FillStateCombo(int row) {
  CComboBox* combo = m_StateCombos[static_cast<std::size_t>(row)];
  if (combo == nullptr || combo->GetSafeHwnd() == nullptr) return;
  combo->ResetContent();
  CDigitalInputOutput* pin = RowPin(row);
  if (pin == nullptr) return;
  CParameterReference& polarity = pin->GetPolarity();
  CParameterEntry* entry = polarity.GetEntry();
  if (entry == nullptr) return;
  std::vector<std::u16string> texts;
  // The same text format is used here and in ApplyRow, so that the selected text can be turned
  // back into a value.
  if (!entry->GetMemberValueTexts(polarity.GetMemberId(), texts, korvel::parameters::kFormatNamed)) return;
  for (const std::u16string& text : texts) combo->AddString(text.c_str());
  // The item that begins with the current value's text.
  std::u16string current;
  if (polarity.GetValueText(current, korvel::parameters::kFormatNamed)) combo->SelectString(-1, current.c_str());
}

// A row without a pin or without a visible state combo has nothing to store and counts as success.
// Without a selected state the polarity is left as it is, but direction 0 and mask 1 are still
// written; direction 0 is also what CollectCandidates demands of a restricted pin.
bool CDigitalInputViewModel::ApplyRow(int row) {
  const std::size_t r = static_cast<std::size_t>(row);
  CDigitalInputOutput* pin = RowPin(row);
  CComboBox* state = m_StateCombos[r];
  if (pin == nullptr || state == nullptr || state->GetSafeHwnd() == nullptr || !state->IsWindowVisible()) return true;
  if (state->GetCurSel() >= 0 &&
      !pin->GetPolarity().SetValueText(state->GetLBText(state->GetCurSel()), korvel::parameters::kFormatNamed))
    return false;
  return pin->GetDirection().SetValue(0) && pin->GetMask().SetValue(1);
}

bool CDigitalInputViewModel::ApplyRowState(int row) { return row >= 0 && row < m_nRows && ApplyRow(row); }

// Stops at the first row that fails; the rows before it stay written.
bool CDigitalInputViewModel::ApplyRows() {
  for (int row = 0; row < m_nRows; ++row) {
    if (!ApplyRow(row)) return false;
  }
  return true;
}

// Functions 3 and 4 form a pair that may share a pin: asked for 3, it first looks for the pin
// holding 4, and the other way round. Any other value, or a pair with no holder, gets a free pin
// or null.
CDigitalInputOutput* CDigitalInputViewModel::PinForFunction(std::int64_t value) {
  CParameterBatchItem* item = nullptr;
  if ((value == 3 || value == 4) && m_Batch.FindItemWithInputValue(value == 3 ? 4 : 3, item, false)) return PinOf(item);
  return FreePin();
}

CDigitalInputOutput* CDigitalInputViewModel::FreePin() {
  // A free pin that cannot be the PWM input comes first, so that the pins that can stay open for it.
  CParameterBatchItem* item = nullptr;
  return m_Batch.FindFreeItemForSeven(item) ? PinOf(item) : nullptr;
}

// Lets the combos follow a function that was moved elsewhere. Changes are ignored while the batch
// is quiet, while the model is inactive, or when they concern an entry other than 0x4121.
void CDigitalInputViewModel::OnAssignmentChanged(CParameterEntry* entry, CParameterStructVariable* member) {
  if (m_Batch.IsQuiet() || !m_bActive || entry == nullptr || entry->GetIndex() != kPinFunctions) return;
  std::vector<std::int64_t> values;
  GetRowFunctionValues(values);
  for (int row = 0; row < m_nRows && row < static_cast<int>(values.size()); ++row) {
    const std::int64_t value = values[static_cast<std::size_t>(row)];
    CComboBox* combo = m_InputCombos[static_cast<std::size_t>(row)];
    if (value == 0 || combo == nullptr || combo->GetSafeHwnd() == nullptr) continue;
    CDigitalInputOutput* holder = nullptr;
    for (CDigitalInputOutput* pin : m_Candidates) {
      // There is no break, so if several candidates hold the value, the last one wins.
      if (Read(pin->GetInputDirection().GetParameter()) == value) holder = pin;
    }
    if (holder == nullptr) {
      std::int64_t changed = 0;
      // With no holder left, the row takes a new pin only when the changed member was set to
      // something other than 0. A member that was merely cleared leaves the row as it is.
      if (member == nullptr || !entry->GetStructMemberValue(member->GetUniqueId(), changed) || changed == 0) continue;
      holder = PinForFunction(value);
      if (holder == nullptr) continue;
      // Written quietly, since a loud write would bring the notification back into this method.
      WriteQuietly(holder, value);
    }
    const int item = ItemOf(row, holder);
    if (item < 0) continue;
    combo->SetCurSel(item);
    // Kept in step with the combo, so that the row's next change clears the pin shown now and not
    // an older one.
    m_PreviousSelections[static_cast<std::size_t>(row)] = item;
    FillStateCombo(row);
  }
}

// --- values edited directly -------------------------------------------------------------------------------

bool CValueEdits::AddValueLabel(CWnd* label) {
  if (label == nullptr) return false;
  m_Labels.push_back(label);
  return true;
}

// Edits, bindings and value entries are matched by position, so the order of these calls decides
// which entry each edit shows.
bool CValueEdits::AddValueEdit(CWnd* edit) {
  if (edit == nullptr) return false;
  m_Edits.push_back(edit);
  auto binding = std::make_unique<CGuiParameterEdit>();
  binding->SetControl(edit);
  m_EditBindings.push_back(std::move(binding));
  return true;
}

// A control that belongs to no binding is not an error: there is nothing to store and the result
// is true.
bool CValueEdits::StoreValueEdit(CWnd* control) {
  for (auto& binding : m_EditBindings) {
    if (binding->IsControl(control)) return binding->StoreValue();
  }
  return true;
}

// A binding without an entry has nothing to check and counts as valid.
bool CValueEdits::ValueEditsValid() const {
  return std::all_of(m_EditBindings.begin(), m_EditBindings.end(),
                     [](const auto& binding) { return binding->GetEntry() == nullptr || binding->IsValueValid(); });
}

// The bindings stay and lose only their entries, so Activate can attach new ones. UpdateControl
// then brings the edit in line with the missing entry.
void CValueEdits::DetachValueEdits() {
  for (auto& binding : m_EditBindings) {
    binding->SetEntry(nullptr);
    binding->UpdateControl();
  }
}

void CValueEdits::ShowValueControls() {
  for (CWnd* label : m_Labels) ShowIf(label, true);
  for (CWnd* edit : m_Edits) ShowIf(edit, true);
}

// --- two fixed values -------------------------------------------------------------------------------------

C2FixedValuesViewModel::~C2FixedValuesViewModel() {
  // Without this the dictionary would go on calling a destroyed object; it also means that the
  // dictionary has to outlive the model.
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
}

bool C2FixedValuesViewModel::GetCandidateValues(std::vector<std::int64_t>& values) {
  values = {0, m_nFunctionValue};
  return true;
}

// This model has one function and so one row. A function value of 0 returns false, which makes
// ActivateRow and with it Activate fail.
bool C2FixedValuesViewModel::GetRowFunctionValues(std::vector<std::int64_t>& values) {
  values = {m_nFunctionValue};
  return m_nFunctionValue != 0;
}

bool C2FixedValuesViewModel::AddLabel(CWnd* label) { return AddValueLabel(label); }

bool C2FixedValuesViewModel::AddEdit(CWnd* edit) { return AddValueEdit(edit); }

// m_pDictionary is stored before the callbacks are registered, so the destructor can remove them
// even if a later step fails. The 0x4130 entry is optional, as OnRowInputChanged tests it for
// null; the other two are required.
bool C2FixedValuesViewModel::Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) {
  if (dictionary == nullptr || inputsOutputs == nullptr || m_IdsMode1.size() < 2 || m_IdsOtherModes.size() < 2)
    return false;
  m_pDictionary = dictionary;
  m_pInputsOutputs = inputsOutputs;
  m_bRestrict = restrict;
  m_Pins.clear();
  for (const auto& pin : inputsOutputs->GetDigitalInputOutputs()) m_Pins.push_back(pin.get());
  dictionary->AddCallbackToAll(this);
  ResolveEntries();
  m_pLineSetup = dictionary->FindEntry(kLineSetup, 0);
  if (m_pLineSetup == nullptr) return false;
  m_pAssignment = dictionary->FindEntry(kPinFunctions, 0);
  if (m_pAssignment == nullptr) return false;
  m_pConfiguration = dictionary->FindEntry(kAnalogFunctions, 0);
  AddWatchedEntry(m_pAssignment);
  // Pins marked in an earlier use go back to function 0 before Bind reads the pins' functions.
  if (!ReleaseFixedMarks()) return false;
  Bind(m_Pins, restrict);
  return true;
}

// Mode 1 and modes from 2 on have their own pair of entries. For mode 0 or an unreadable mode (-1)
// the list stays empty and the result is still true; Activate then fails on comparing the sizes.
bool C2FixedValuesViewModel::ResolveEntries() {
  if (m_pDictionary == nullptr) return false;
  m_ValueEntries.clear();
  const std::int64_t mode = OperatingMode(m_pDictionary);
  if (mode == 1 && m_IdsMode1.size() >= 2) m_ValueEntries = Resolve(m_pDictionary, m_IdsMode1, 2);
  if (mode >= 2 && m_IdsOtherModes.size() >= 2) m_ValueEntries = Resolve(m_pDictionary, m_IdsOtherModes, 2);
  return true;
}

bool C2FixedValuesViewModel::Activate() {
  if (m_EditBindings.empty()) return false;
  // The edits are cleared of their old entries first, so that an activation failing further down
  // does not leave them bound to another mode's values.
  DetachValueEdits();
  m_bActive = true;
  if (!CDigitalInputViewModel::Activate()) return false;
  if (m_Labels.size() >= 3) {
    m_Labels[0]->SetWindowText(std::u16string(StartupText(IDS_IO_GRID_INPUT).c_str()) + u":");
    m_Labels[1]->SetWindowText(std::u16string(StartupText(IDS_VALUE_INACTIVE_STATE).c_str()) + u":");
    m_Labels[2]->SetWindowText(std::u16string(StartupText(IDS_VALUE_ACTIVE_STATE).c_str()) + u":");
  }
  // Each edit needs exactly one entry. Two edits with only one id resolved, for example, end the
  // activation here.
  if (m_EditBindings.size() != m_ValueEntries.size()) {
    m_bActive = false;
    return false;
  }
  for (std::size_t n = 0; n < m_EditBindings.size(); ++n) {
    m_EditBindings[n]->SetEntry(m_ValueEntries[n]);
    m_EditBindings[n]->UpdateControl();
  }
  ShowValueControls();
  return m_bActive;
}

// The edit bindings are gone after this, so Activate returns false until AddEdit is called again.
bool C2FixedValuesViewModel::Deactivate() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  m_EditBindings.clear();
  return CDigitalInputViewModel::Deactivate();
}

bool C2FixedValuesViewModel::ClearAssignment() {
  const bool result = CDigitalInputViewModel::ClearAssignment();
  m_bActive = false;
  return result;
}

void C2FixedValuesViewModel::CollectEntries(std::vector<CParameterEntry*>& entries) {
  entries.push_back(m_pLineSetup);
  entries.push_back(m_pAssignment);
  entries.insert(entries.end(), m_ValueEntries.begin(), m_ValueEntries.end());
  CollectRowPinEntries(entries);
}

bool C2FixedValuesViewModel::OnControlChanged(CWnd* control) { return m_bActive && StoreValueEdit(control); }

// The pin's state is stored first, then the values. The first failure ends it, and what was stored
// before stays.
bool C2FixedValuesViewModel::Apply() {
  if (!ApplyRows()) return false;
  for (auto& binding : m_EditBindings) {
    if (!binding->StoreValue()) return false;
  }
  return true;
}

bool C2FixedValuesViewModel::IsValid() { return !m_bActive || ValueEditsValid(); }

// Answers two questions: the result says whether any pin could take the function, m_bInUse whether
// one holds it now. Binding again first brings the candidates up to date.
bool C2FixedValuesViewModel::DetectUse() {
  Bind(m_Pins, m_bRestrict);
  std::vector<CParameterBatchItem*> offered;
  const bool listed = m_Batch.CollectItemsAllowingInputValue(m_nFunctionValue, offered);
  m_bInUse = std::any_of(offered.begin(), offered.end(),
                         [&](CParameterBatchItem* item) { return Read(*item->GetInputSide()) == m_nFunctionValue; });
  return listed && !offered.empty();
}

bool C2FixedValuesViewModel::MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) {
  OnAssignmentChanged(entry, member);
  return true;
}

// --- fixed values -----------------------------------------------------------------------------------------

CFixedValueViewModel::~CFixedValueViewModel() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
}

bool CFixedValueViewModel::AddLabel(CWnd* label) { return AddValueLabel(label); }

bool CFixedValueViewModel::AddEdit(CWnd* edit) { return AddValueEdit(edit); }

bool CFixedValueViewModel::Init(CParameterDictionary* dictionary, CInputsOutputs* /*inputsOutputs*/,
                                bool /*restrict*/) {
  // Unlike the model with two values, this one registers no callbacks and ignores the inputs and
  // outputs. It fails when the present mode yields no entry.
  if (dictionary == nullptr || m_IdsMode1.empty()) return false;
  m_pDictionary = dictionary;
  ResolveEntries();
  return !m_ValueEntries.empty();
}

bool CFixedValueViewModel::ResolveEntries() {
  if (m_pDictionary == nullptr) return false;
  const std::int64_t mode = OperatingMode(m_pDictionary);
  m_ValueEntries.clear();
  if (mode == 1) m_ValueEntries = Resolve(m_pDictionary, m_IdsMode1, m_IdsMode1.size());
  if (mode >= 2) m_ValueEntries = Resolve(m_pDictionary, m_IdsOtherModes, m_IdsOtherModes.size());
  return true;
}

bool CFixedValueViewModel::Activate() {
  ResolveEntries();
  // Labels and edits must pair up, while surplus entries are allowed: one label, one edit and
  // three entries use the first entry; two edits with one entry fail.
  m_bActive =
      !m_Labels.empty() && m_Labels.size() == m_EditBindings.size() && m_EditBindings.size() <= m_ValueEntries.size();
  for (std::size_t n = 0; m_bActive && n < m_EditBindings.size(); ++n) {
    // A caption set on the model replaces the text of each label; without one the binding is only
    // given the label.
    if (m_sCaption.empty()) {
      m_EditBindings[n]->SetLabel(m_Labels[n]);
    } else {
      m_EditBindings[n]->SetLabelAndText(m_Labels[n], m_sCaption);
    }
    m_EditBindings[n]->SetEntry(m_ValueEntries[n]);
    m_EditBindings[n]->UpdateControl();
  }
  if (!m_bActive) return false;
  ShowValueControls();
  return true;
}

bool CFixedValueViewModel::Deactivate() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  m_EditBindings.clear();
  return true;
}

// Only takes the entries away from the edits. The stored fixed values are not changed, as no pin
// is occupied here.
bool CFixedValueViewModel::ClearAssignment() {
  if (m_bActive) DetachValueEdits();
  m_bActive = false;
  return true;
}

void CFixedValueViewModel::CollectEntries(std::vector<CParameterEntry*>& entries) {
  entries.insert(entries.end(), m_ValueEntries.begin(), m_ValueEntries.end());
}

bool CFixedValueViewModel::OnControlChanged(CWnd* control) { return m_bActive && StoreValueEdit(control); }

bool CFixedValueViewModel::Apply() {
  for (auto& binding : m_EditBindings) {
    // Bindings whose entry was taken away by ClearAssignment are skipped, so applying an unused
    // model succeeds.
    if (binding->GetEntry() != nullptr && !binding->StoreValue()) return false;
  }
  return true;
}

bool CFixedValueViewModel::IsValid() { return !m_bActive || ValueEditsValid(); }

}  // namespace korvel::dtm_vantra
