/*
 * Ties dialog controls to parameter entries: UpdateControl fills a control from the entry's actual
 * value, and StoreValue writes the user's input back and tells whether the entry took it. Without
 * an entry, UpdateControl hides the controls and StoreValue returns false. The choice controls
 * work by position: UpdateControl lays out texts, buttons or inputs in order, and StoreValue reads
 * back the one that is selected. So UpdateControl has to run before StoreValue, and again whenever
 * the entry or its allowed values change.
 */
#include "dtm/vantra/support_ui/GuiParameter.h"

#include <cmath>

#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/resources/resources.h"

namespace {
// Text formats of the entry's value texts: 1 with the entry's own presentation, 0 as typed.
constexpr int kOwnFormat = 1;
constexpr int kTypedFormat = 0;

// The pointer, the handle and the window behind it are checked in turn, so a control that was
// never created or is already destroyed is passed over.
void ShowWindowIf(CWnd* window, int command) {
  if (window && window->GetSafeHwnd() && IsWindow(window->GetSafeHwnd())) window->ShowWindow(command);
}

// The position of the entry's value among its allowed values (the texts pair with the values by position);
// -1 when it holds none of them. The value's own text names an enumerated value by its number, so the
// numbers are compared, and the text only for entries whose allowed values are no numbers.
int ActualPosition(CParameterEntry& entry, const std::vector<std::u16string>& texts) {
  std::vector<std::int64_t> values;
  std::int64_t value = 0;
  if (entry.GetAllowedValues(values) && entry.GetValue(value)) {
    // With allowed values 2, 5, 9 and a value of 5 the result is 1. The search also ends with the
    // texts, because a position without a text has no item or button to select.
    for (std::size_t i = 0; i < values.size() && i < texts.size(); ++i) {
      if (values[i] == value) return static_cast<int>(i);
    }
    // A numeric entry that holds none of its allowed values ends here; the text comparison below
    // is not tried for it.
    return -1;
  }
  std::u16string current, unit;
  // Formatted the same way as the callers' texts, since the comparison below needs an exact match.
  entry.FormatValueText(entry.ActualValue(), current, unit, kOwnFormat);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == current) return static_cast<int>(i);
  }
  return -1;
}

// A missing button counts as unchecked, so the StoreValue loops simply move on to the next one.
bool IsChecked(CWnd* button) { return button && button->SendMessage(BM_GETCHECK) == BST_CHECKED; }
void SetChecked(CWnd* button, bool checked) {
  if (button) button->SendMessage(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED);
}
}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CGuiParameter

void CGuiParameter::Hide() { HideLabel(); }

void CGuiParameter::Show() {
  if (m_pLabel && m_pLabel->GetSafeHwnd()) m_pLabel->ShowWindow(SW_SHOW);
}

// Only edits can hold invalid input; another kind of control is valid as soon as it exists, and a
// parameter without a control never is.
bool CGuiParameter::IsValueValid() const {
  if (!m_pControl) return false;
  if (const auto* edit = dynamic_cast<const CZubExtEdit*>(m_pControl)) return edit->IsValueValid();
  return true;
}

void CGuiParameter::ShowLabel(const std::u16string& text) {
  if (!m_pLabel || !m_pLabel->GetSafeHwnd()) return;
  m_pLabel->SetWindowText(text + u":");
  m_pLabel->ShowWindow(SW_SHOW);
}

void CGuiParameter::HideLabel() { ShowWindowIf(m_pLabel, SW_HIDE); }

std::u16string CGuiParameter::EntryLabel() const {
  std::u16string text;
  if (m_pEntry) m_pEntry->GetLabel(text);
  return text;
}

// ---------------------------------------------------------------------------------------------------------
// Edit

int CGuiParameterEdit::EditKind(int* decimalsOut) const {
  // Both UpdateControl and StoreValue ask for the kind here, so a value is read back as the same
  // type it was shown as. Negative decimals count as 0.
  int format = 0, decimals = 0;
  if (m_pEntry) m_pEntry->GetFormatAndDecimals(format, decimals);
  if (decimals < 0) decimals = 0;
  if (decimalsOut) *decimalsOut = decimals;
  switch (format) {
    case korvel::parameters::kFormatDecimal: return CZubExtEdit::kDecimal;
    case korvel::parameters::kFormatHex: return CZubExtEdit::kHexadecimal;
    // A fixed format without decimals is handled as an integer: 2 decimals give a float edit, 0
    // decimals a decimal one.
    case korvel::parameters::kFormatFixed: return decimals > 0 ? CZubExtEdit::kFloat : CZubExtEdit::kDecimal;
    default: return CZubExtEdit::kText;
  }
}

void CGuiParameterEdit::Hide() {
  CGuiParameter::Hide();
  ShowWindowIf(m_pControl, SW_HIDE);
}

void CGuiParameterEdit::Show() {
  CGuiParameter::Show();
  ShowWindowIf(m_pControl, SW_SHOW);
}

void CGuiParameterEdit::UpdateControl() {
  CZubExtEdit* edit = Edit();
  if (!m_pEntry) {
    HideLabel();
    ShowWindowIf(m_pControl, SW_HIDE);
    return;
  }
  ShowLabel(m_sLabelText.empty() ? EntryLabel() : m_sLabelText);
  if (!edit) return;
  int decimals = 0;
  const int kind = EditKind(&decimals);
  // The kind is set before the value and the range, which differ in type from kind to kind.
  edit->SetValueKind(kind, true);
  std::u16string unit;
  const CParameterValue& actual = m_pEntry->ActualValue();
  if (kind == CZubExtEdit::kFloat) {
    edit->SetDecimalPlaces(decimals);
    double value = 0;
    m_pEntry->ValueToDouble(actual, value, unit);
    const double scale = std::pow(10.0, decimals);
    // Rounds to the decimals shown, halves upwards: with 1 decimal, 1.25 becomes floor(12.5 + 0.5)
    // / 10 = 1.3, and -1.25 becomes floor(-12.5 + 0.5) / 10 = -1.2.
    value = std::floor(value * scale + 0.5) / scale;
    // The range of the previous entry goes before the new value is set, so the two never meet, and
    // an entry without a range leaves the edit without one.
    edit->ClearRange();
    edit->SetFloatValue(value);
    double minimum = 0, maximum = 0;
    if (m_pEntry->GetRange(minimum, maximum)) edit->SetFloatRange(minimum, maximum);
  } else if (kind == CZubExtEdit::kText) {
    std::u16string text;
    m_pEntry->FormatValueText(actual, text, unit, kOwnFormat);
    edit->SetTextValue(text);
  } else {
    // Decimal and hexadecimal edits share this branch; they differ only in the kind set above.
    std::int64_t value = 0;
    m_pEntry->ValueToInt64(actual, value, unit);
    edit->ClearRange();
    edit->SetIntegerValue(value);
    std::int64_t minimum = 0, maximum = 0;
    if (m_pEntry->GetRangeInt64(minimum, maximum)) edit->SetIntegerRange(minimum, maximum);
  }
  // The unit was filled in by whichever conversion ran above.
  edit->SetUnitText(unit);
  edit->ShowWindow(SW_SHOW);
}

bool CGuiParameterEdit::StoreValue() {
  CZubExtEdit* edit = Edit();
  if (!m_pEntry || !edit) return false;
  switch (EditKind()) {
    case CZubExtEdit::kFloat: {
      double value = 0;
      // The entry is touched only if the edit yields a number; otherwise the && stops before the
      // write and the old value stays.
      return edit->GetFloatValue(value) && m_pEntry->SetValueDouble(value);
    }
    case CZubExtEdit::kText: {
      std::u16string text;
      edit->GetTextValue(text);
      return m_pEntry->SetValueFromText(text, kTypedFormat);
    }
    default: {
      std::int64_t value = 0;
      return edit->GetIntegerValue(value) && m_pEntry->SetValue(value);
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Combo box

void CGuiParameterCombo::UpdateControl() {
  CComboBox* combo = Combo();
  if (!m_pEntry) {
    HideLabel();
    ShowWindowIf(m_pControl, SW_HIDE);
    return;
  }
  ShowLabel(EntryLabel());
  if (!combo) return;
  // Deleted from the last item down, so that the indexes still to come do not shift.
  for (int i = combo->GetCount() - 1; i >= 0; --i) combo->DeleteString(static_cast<UINT>(i));
  std::vector<std::u16string> texts;
  m_pEntry->GetAllowedValueTexts(texts, kOwnFormat);
  for (const auto& text : texts) combo->AddString(text.c_str());
  // The position in the texts is used as the list index, so the combo box must keep the order in
  // which the items were added; a sorting one would select the wrong item.
  const int selected = ActualPosition(*m_pEntry, texts);
  // If the value is not among the allowed ones, the first item is selected, and a StoreValue after
  // that writes the first item's value. With an empty list nothing is selected and StoreValue
  // returns false.
  combo->SetCurSel(selected >= 0 ? selected : 0);
  combo->ShowWindow(SW_SHOW);
}

bool CGuiParameterCombo::StoreValue() {
  CComboBox* combo = Combo();
  if (!m_pEntry || !combo) return false;
  const int selected = combo->GetCurSel();
  if (selected < 0) return false;
  return m_pEntry->SetValueFromText(combo->GetLBText(selected), kTypedFormat);
}

// ---------------------------------------------------------------------------------------------------------
// Radio group of allowed values

void CGuiParameterRadio::AddButton(CWnd* button) {
  // A button is taken once; its place in the list decides which allowed value it stands for, so
  // the order of the calls matters.
  if (!button) return;
  for (const auto& [known, text] : m_Buttons)
    if (known == button) return;
  m_Buttons.emplace_back(button, std::u16string());
}

void CGuiParameterRadio::UpdateControl() {
  HideLabel();
  for (auto& [button, text] : m_Buttons) {
    ShowWindowIf(button, SW_HIDE);
    // An empty text marks a button that stands for no value at present; StoreValue refuses to
    // store such a button.
    text.clear();
  }
  if (!m_pEntry) return;
  std::vector<std::u16string> texts;
  m_pEntry->GetAllowedValueTexts(texts, kOwnFormat);
  // With fewer than two values there is nothing to choose, so label and buttons stay hidden. Text
  // and check mark are still set below, so StoreValue works for a single value too.
  const bool several = texts.size() >= 2;
  if (several) ShowLabel(EntryLabel());
  const int current = ActualPosition(*m_pEntry, texts);
  std::u16string defaultWord = u"Default";
  korvel::resources::LoadString(IDS_DEFAULT, defaultWord);
  bool anyChecked = false;
  for (std::size_t i = 0; i < m_Buttons.size() && i < texts.size(); ++i) {
    auto& [button, text] = m_Buttons[i];
    text = texts[i];
    const bool checked = static_cast<int>(i) == current;
    SetChecked(button, checked);
    anyChecked = anyChecked || checked;
    std::u16string caption = text;
    // Only the caption gets the suffix. The stored text stays as the entry gave it: a button may
    // read "Linear (Default)" while StoreValue passes on "Linear".
    if (i == 0 && m_bMarkFirstAsDefault && !text.empty()) caption += u" (" + defaultWord + u")";
    if (button) button->SetWindowText(caption);
    if (several) ShowWindowIf(button, SW_SHOW);
  }
  // Keeps one button checked when the value matches none of the texts; StoreValue would then write
  // the first button's value.
  if (!anyChecked && !m_Buttons.empty()) SetChecked(m_Buttons.front().first, true);
}

bool CGuiParameterRadio::StoreValue() {
  if (!m_pEntry || m_Buttons.empty()) return false;
  for (const auto& [button, text] : m_Buttons) {
    if (!IsChecked(button)) continue;
    if (text.empty()) return false;
    return m_pEntry->SetValueFromText(text, kTypedFormat);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Radio group of a record member

void CGuiStructParameterRadio::AddButton(CWnd* button) {
  if (button && !HasButton(button)) m_Buttons.push_back(button);
}

bool CGuiStructParameterRadio::HasButton(const CWnd* window) const {
  for (CWnd* button : m_Buttons)
    if (button == window) return true;
  return false;
}

void CGuiStructParameterRadio::UpdateControl() {
  HideLabel();
  for (CWnd* button : m_Buttons) ShowWindowIf(button, SW_HIDE);
  if (!m_pEntry) return;
  const std::u16string member = m_pEntry->GetStructMemberName(m_nMemberIndex);
  if (m_pLabel) {
    std::u16string label;
    if (const CParameterStructVariable* variable = member.empty() ? nullptr : m_pEntry->FindStructMember(member))
      variable->GetLabel(label);
    ShowLabel(label);
  }
  // No button has index -1, so no button gets checked if the member yields no value.
  std::int64_t value = -1;
  m_pEntry->ActualValue().GetMemberInt64(member, value);
  std::vector<std::u16string> texts;
  m_pEntry->GetMemberValueTexts(member, texts, kOwnFormat);
  // All or nothing: with three buttons and two texts every button stays hidden. Surplus texts are
  // ignored.
  if (texts.size() < m_Buttons.size()) return;
  for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
    // The button's index is itself the member's value, so the third button stands for 2;
    // StoreValue writes the index back on the same terms.
    SetChecked(m_Buttons[i], static_cast<std::int64_t>(i) == value);
    m_Buttons[i]->SetWindowText(texts[i]);
    ShowWindowIf(m_Buttons[i], SW_SHOW);
  }
}

bool CGuiStructParameterRadio::StoreValue() {
  if (!m_pEntry || m_Buttons.empty()) return false;
  for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
    if (!IsChecked(m_Buttons[i])) continue;
    return m_pEntry->SetStructMemberValue(m_pEntry->GetStructMemberName(m_nMemberIndex), static_cast<std::int64_t>(i));
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Analog-input combo box

void CGuiAnaInCombo::UpdateControl() {
  CComboBox* combo = Combo();
  if (!m_pEntry || m_Inputs.empty()) {
    HideLabel();
    ShowWindowIf(m_pControl, SW_HIDE);
    return;
  }
  ShowLabel(m_sLabelOverride.empty() ? EntryLabel() : m_sLabelOverride);
  if (!combo) return;
  combo->ResetContent();
  int selected = -1;
  for (CAnalogInput* input : m_Inputs) {
    if (!input) continue;
    const int item = combo->AddString(input->GetLabelText().c_str());
    CParameterReference* reference = input->GetParameterReference();
    // The reference is kept with the item because null inputs are skipped, so list index and index
    // in m_Inputs can differ. The list does not own it: the inputs must live until the list is
    // refilled.
    combo->SetItemData(item, reinterpret_cast<DWORD_PTR>(reference));
    std::int64_t value = 0;
    // The input that now holds the function value is the one to select; if several hold it, the
    // last one wins.
    if (reference->GetValueInt64Scaled(value, 1.0, 0.0) && value == m_nFunctionValue) selected = item;
  }
  combo->SetCurSel(selected >= 0 ? selected : 0);
  combo->ShowWindow(SW_SHOW);
}

bool CGuiAnaInCombo::StoreValue() {
  CComboBox* combo = Combo();
  if (!m_pEntry || m_Inputs.empty() || !combo) return false;
  const int selected = combo->GetCurSel();
  if (selected < 0) return false;
  auto* target = reinterpret_cast<CParameterReference*>(combo->GetItemData(selected));
  // The function moves only when the chosen input can take it: otherwise no input would keep it.
  if (!target || target->GetEntry() != m_pEntry) return false;
  const bool allowed = target->HasMember()
                           ? m_pEntry->IsStructMemberValueAllowed(target->GetMemberId(), m_nFunctionValue)
                           : m_pEntry->IsValueAllowed(m_nFunctionValue);
  if (!allowed) return false;
  // The function belongs to one input at a time. With function value 3 on input A and B chosen, A
  // is set to 0 first and B then gets 3.
  for (CAnalogInput* input : m_Inputs) {
    if (!input) continue;
    CParameterReference* reference = input->GetParameterReference();
    std::int64_t value = 0;
    if (reference != target && reference->GetValueInt64Scaled(value, 1.0, 0.0) && value == m_nFunctionValue)
      reference->SetValueInt64Scaled(0, 1.0, 0.0);
  }
  return target->SetValueInt64Scaled(m_nFunctionValue, 1.0, 0.0);
}
