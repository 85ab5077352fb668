/*
 * Turns an analog, PWM or RC-servo input into a set value along the line y = x * gain + offset,
 * which the user edits as two points. CScalingInputViewModel holds the entries, edits and
 * arithmetic, while the analog and PWM models supply the combo's inputs and move the function from
 * one to another. Init must come before Activate, which resolves the mode's entries, fills the
 * combo, loads the points and shows the controls; Apply turns the points back into gain and
 * offset. The models also watch the dictionary, and the batch's quiet state keeps them from
 * reacting to their own writes.
 */
#include "dtm/vantra/startup/SetValueViewModels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "StartupTexts.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/views/host/HostResources.h"

namespace korvel::dtm_vantra {

namespace {

constexpr std::uint16_t kOperation = 0x4020;
constexpr std::uint8_t kMode = 2;
constexpr std::uint16_t kAnalogFunctions = 0x4130;
constexpr std::uint16_t kPinFunctions = 0x4121;
// Function values a digital pin can hold. The two numbers below count members of the 0x4130 entry
// instead, so 7 means PWM as a pin function but RC servo as a member.
constexpr std::int64_t kPwmPin = 7;
constexpr std::int64_t kRcServoPin = 9;
constexpr int kPwmMember = 2;
constexpr int kRcServoMember = 7;
constexpr int kYes = 6;

// Replaces NaN and infinity, which a division or an overflow can produce, so that they reach
// neither an edit nor an entry.
double Finite(double value, double fallback = 0) { return std::isfinite(value) ? value : fallback; }

void ShowIf(CWnd* window, bool show) {
  if (window != nullptr && window->GetSafeHwnd() != nullptr) window->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

std::u16string Text(UINT id) { return std::u16string(StartupText(id).c_str()); }

// A number in an edit of any numeric kind.
void ShowNumber(CZubExtEdit* edit, double value) {
  int kind = CZubExtEdit::kFloat;
  edit->GetValueKind(kind);
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    // llround rounds halves away from zero: 2.5 is shown as 3 and -2.5 as -3.
    edit->SetIntegerValue(static_cast<std::int64_t>(std::llround(Finite(value))));
  } else {
    edit->SetFloatValue(Finite(value));
  }
}

}  // namespace

// Returns -1 when the dictionary, the entry or its value is not available. The callers test for 1
// and for 2 or more, so -1 selects no set of entries.
std::int64_t OperatingMode(CParameterDictionary* dictionary) {
  CParameterEntry* mode = dictionary != nullptr ? dictionary->FindEntry(kOperation, kMode) : nullptr;
  std::int64_t value = -1;
  if (mode == nullptr || !mode->GetValue(value)) return -1;
  return value;
}

// Ignores the case of ASCII letters, so "DI1" matches. Comparing the lengths first rules out
// "di10" and keeps std::equal from reading past the end of the shorter text.
bool IsFirstDigitalInput(const std::u16string& id) {
  const std::u16string first = u"di1";
  return id.size() == first.size() && std::equal(id.begin(), id.end(), first.begin(), [](char16_t a, char16_t b) {
           return (a >= u'A' && a <= u'Z' ? static_cast<char16_t>(a - u'A' + u'a') : a) == b;
         });
}

// Falls back to the label of the pin's input direction when the pin has no text of its own. The
// result can still be empty.
std::u16string PinText(CDigitalInputOutput& pin) {
  std::u16string text = pin.GetLabelText();
  if (text.empty()) pin.GetInputDirection().GetLabel(text);
  return text;
}

// --- the arithmetic ---------------------------------------------------------------------------------------

namespace setvalue {

// Computes y and, if it leaves the output's range, moves x to where the line meets the bound. With
// gain 2, offset 0, x 10 and an output maximum of 10, y would be 20, so x becomes 5 and y 10. The
// caller's x is changed. With a gain of 0 or less nothing is pulled, and with an axis missing y is
// 0.
double ComputeY(double gain, double offset, double& x, const Axis& input, const Axis& output) {
  double y = 0;
  if (input.present && output.present) y = Finite(x * gain + offset);
  if (gain > 0 && input.present && output.present) {
    const auto pull = [&](double bound) {
      // x is rounded to the input's step and y computed anew from it, so y can end beside the
      // bound: with gain 3, offset 0, bound 10 and 3.33 rounded to 3, y is 9.
      const double pulled = scaling::RoundToStep((bound - offset) / gain, input.step);
      if (!std::isfinite(pulled)) return;
      x = pulled;
      y = Finite(x * gain + offset);
    };
    if (y > output.maximum) {
      pull(output.maximum);
    } else if (y < output.minimum) {
      pull(output.minimum);
    }
  }
  return Finite(scaling::RoundToStep(y, output.step));
}

// The points (2, 20) and (10, 60) give 40 / 8 = 5. x1 and x2 are changed for the caller when they
// are equal: with both at 5 and an input from -10 to 10 they become 0 and 10, and the gain is the
// entry's maximum if y does not fall, otherwise its minimum.
double ComputeGain(double& x1, double& x2, double y1, double y2, const Axis& gain, const Axis& input) {
  if (!gain.present || !input.present) return 0;
  if (x1 != x2) return Finite((y2 - y1) / (x2 - x1));
  // One x for two points gives no line: the steepest gain the entry allows, the points over the input's range.
  x1 = std::max(0.0, input.minimum);
  x2 = input.maximum;
  return y2 - y1 >= 0 ? gain.maximum : gain.minimum;
}

// A value outside its range is put one step inside the bound, not on it: with a range from -100 to
// 100 and step 1, 150 becomes 99. False means that at least one value was changed, so the line is
// no longer the one the user entered. An axis that is not present is not checked.
bool KeepInside(double& gain, double& offset, const Axis& gainAxis, const Axis& offsetAxis) {
  bool kept = true;
  const auto inside = [&](double& value, const Axis& axis) {
    if (!axis.present) return;
    if (value < axis.minimum) {
      value = axis.minimum + axis.step;
      kept = false;
    } else if (value > axis.maximum) {
      value = axis.maximum - axis.step;
      kept = false;
    }
  };
  inside(offset, offsetAxis);
  inside(gain, gainAxis);
  return kept;
}

}  // namespace setvalue

// --- the batch's items ------------------------------------------------------------------------------------

CParameterReference* CViewModelBatchItem::GetSelection() {
  // An item stands for an analog input or a digital pin. For a pin the selection is the same
  // parameter as its input side.
  if (m_pAnalog != nullptr) return m_pAnalog->GetParameterReference();
  return m_pPin != nullptr ? &m_pPin->GetInputDirection().GetParameter() : nullptr;
}

// Null for an analog item, so code that reads the input side must work on a batch of pins.
CParameterReference* CViewModelBatchItem::GetInputSide() {
  return m_pPin != nullptr ? &m_pPin->GetInputDirection().GetParameter() : nullptr;
}

CParameterReference* CViewModelBatchItem::GetOutputSide() {
  return m_pPin != nullptr ? &m_pPin->GetOutputDirection().GetParameter() : nullptr;
}

// --- the scaling ------------------------------------------------------------------------------------------

CScalingInputViewModel::CScalingInputViewModel() = default;

CScalingInputViewModel::~CScalingInputViewModel() = default;

// An axis counts as present only if the entry gives a range with two finite bounds. Callers have
// to test this before they use the bounds; a null entry returns the default axis.
setvalue::Axis CScalingInputViewModel::AxisOf(CParameterEntry* entry) const {
  setvalue::Axis axis;
  if (entry == nullptr) return axis;
  axis.step = scaling::EntryStep(entry);
  axis.present =
      entry->GetRange(axis.minimum, axis.maximum) && std::isfinite(axis.minimum) && std::isfinite(axis.maximum);
  return axis;
}

// The edits are numbered x1, y1, x2, y2, so even numbers are inputs and odd ones outputs. A number
// without an edit gives null.
CZubExtEdit* CScalingInputViewModel::PointEdit(int n) const {
  return n >= 0 && n < static_cast<int>(m_Edits.size()) ? m_Edits[static_cast<std::size_t>(n)] : nullptr;
}

// Reads the edit by its numeric kind. A missing edit, an unreadable text and a value that is not
// finite all give 0, which cannot be told from an entered 0.
double CScalingInputViewModel::ReadEdit(int n) const {
  CZubExtEdit* edit = PointEdit(n);
  if (edit == nullptr) return 0;
  int kind = CZubExtEdit::kFloat;
  edit->GetValueKind(kind);
  if (kind == CZubExtEdit::kDecimal || kind == CZubExtEdit::kHexadecimal) {
    std::int64_t value = 0;
    return edit->GetIntegerValue(value) ? static_cast<double>(value) : 0;
  }
  double value = 0;
  return edit->GetFloatValue(value) ? Finite(value) : 0;
}

// Returns the bare address from the item data. The combo also serves other models, so the address
// must be compared with the model's own list before it is used as an input or pin.
void* CScalingInputViewModel::ItemAt(int item) const {
  if (m_pCombo == nullptr || item < 0 || item >= m_pCombo->GetCount()) return nullptr;
  return reinterpret_cast<void*>(m_pCombo->GetItemData(item));
}

// A window that is not a combo box also clears a combo set earlier, since the failed cast is
// stored.
bool CScalingInputViewModel::SetSelectionCombo(CWnd* combo) {
  m_pCombo = dynamic_cast<CComboBox*>(combo);
  return m_pCombo != nullptr;
}

bool CScalingInputViewModel::AddLabel(CWnd* label) {
  if (label == nullptr) return false;
  m_Labels.push_back(label);
  return true;
}

// The order of the calls gives each edit its role as x1, y1, x2 or y2. Edit and binding share the
// same position.
bool CScalingInputViewModel::AddEdit(CWnd* edit) {
  auto* numeric = dynamic_cast<CZubExtEdit*>(edit);
  if (numeric == nullptr) return false;
  m_Edits.push_back(numeric);
  auto binding = std::make_unique<CGuiParameterEdit>();
  binding->SetControl(numeric);
  m_EditBindings.push_back(std::move(binding));
  return true;
}

bool CScalingInputViewModel::Activate() {
  if (m_pCombo == nullptr) return false;
  // Set before the steps run because AssignSelection, called while the combo is filled, does
  // nothing on an inactive model. The chain stops at the first failure and its result replaces
  // this value. An empty combo passes FillInputCombo but fails in OnInputSelected.
  m_bActive = true;
  m_bActive = ResolveEntries() && FillInputCombo() && UpdateLabels() && OnInputSelected() && ShowControls(true);
  return m_bActive;
}

// Drops the bindings but not the edits themselves, which the model only borrows.
bool CScalingInputViewModel::Deactivate() {
  m_EditBindings.clear();
  DeletePointBindings();
  return true;
}

void CScalingInputViewModel::DetachEdits() {
  for (auto& binding : m_EditBindings) {
    binding->SetEntry(nullptr);
    binding->UpdateControl();
  }
}

// Takes the entries away from the edits; the derived models release the input's function before
// they call this.
bool CScalingInputViewModel::ClearAssignment() {
  if (m_bActive) DetachEdits();
  m_bActive = false;
  return true;
}

// Also returns a marked input to function 0, not just its mark. If a step fails the list is kept
// for another attempt.
bool CScalingInputViewModel::ReleaseFixedMarks() {
  for (CParameterReference* reference : m_FixedMarks) {
    if (!reference->IsFixed()) continue;
    if (!reference->ClearFixed() || !reference->SetValue(0)) return false;
  }
  m_FixedMarks.clear();
  return true;
}

// On an active model the mark concerns the selected input alone. Removing a mark this model did
// not record succeeds only if it has none recorded at all. On an inactive model both arguments are
// ignored.
bool CScalingInputViewModel::MarkFixed(CParameterReference* selected, bool fix) {
  if (m_bActive) {
    if (m_pCombo == nullptr || selected == nullptr) return false;
    if (fix) {
      if (!selected->SetFixed()) return false;
      m_FixedMarks.push_back(selected);
      return true;
    }
    if (!selected->ClearFixed()) return false;
    const auto found = std::find(m_FixedMarks.begin(), m_FixedMarks.end(), selected);
    if (found == m_FixedMarks.end()) return m_FixedMarks.empty();
    m_FixedMarks.erase(found);
    return true;
  }
  // Inactive: every mark the model set goes.
  while (!m_FixedMarks.empty()) {
    // A mark leaves the list only after it was cleared, so a failure keeps it and the remaining
    // ones for the next call.
    if (!m_FixedMarks.back()->ClearFixed()) return false;
    m_FixedMarks.pop_back();
  }
  return true;
}

// SetCurSel sends no selection message to the page, so the remembered selection is updated here by
// hand. No function is written; the caller does that where it is needed.
bool CScalingInputViewModel::SelectItemOf(const void* object) {
  for (int n = 0; m_pCombo != nullptr && n < m_pCombo->GetCount(); ++n) {
    if (ItemAt(n) != object) continue;
    m_pCombo->SetCurSel(n);
    m_nPreviousSelection = n;
    return true;
  }
  return false;
}

void CScalingInputViewModel::FollowAssignment(const void* holder, CParameterEntry* entry,
                                              CParameterStructVariable* member) {
  if (holder != nullptr) {
    // The function has already moved, so only the display follows: the combo is set and the new
    // input's range and points are loaded. A holder the combo does not offer changes nothing.
    if (SelectItemOf(holder)) OnInputSelected();
    return;
  }
  // No input holds the function any more, yet the member that changed asks for one: a free input takes it.
  std::int64_t value = 0;
  if (member != nullptr && entry->GetStructMemberValue(member->GetUniqueId(), value) && value != 0 &&
      m_pCombo != nullptr) {
    SelectFreeInput();
  }
}

// Chooses the ids and the caption by operating mode: mode 1 has its own, modes from 2 on share
// theirs, and any other value fails, as do fewer than seven ids. The ids are read by position. A
// single entry that is not found becomes null without a failure, so users of these members test
// for null.
bool CScalingInputViewModel::ResolveEntries() {
  if (m_pDictionary == nullptr || m_pDictionary->FindEntry(kOperation, kMode) == nullptr) return false;
  const std::int64_t mode = OperatingMode(m_pDictionary);
  const std::vector<EntryId>* ids = nullptr;
  if (mode == 1) {
    ids = &m_IdsMode1;
    m_sCaption = m_sCaptionMode1;
  } else if (mode >= 2) {
    ids = &m_IdsOtherModes;
    m_sCaption = m_sCaptionOtherModes;
  }
  if (ids == nullptr || ids->size() < 7) return false;
  const auto find = [&](std::size_t n) { return m_pDictionary->FindEntry((*ids)[n].index, (*ids)[n].subIndex); };
  m_pGain = find(0);
  m_pOffset = find(1);
  m_pX1 = find(2);
  m_pY1 = find(3);
  m_pX2 = find(4);
  m_pY2 = find(5);
  m_pOutput = find(6);
  return true;
}

void CScalingInputViewModel::CollectEntries(std::vector<CParameterEntry*>& entries) {
  entries.insert(entries.end(), {m_pGain, m_pOffset, m_pX1, m_pY1, m_pX2, m_pY2});
}

// A control that is not one of the model's edits counts as handled; false comes from an inactive
// model or a failed store.
bool CScalingInputViewModel::OnControlChanged(CWnd* control) {
  if (!m_bActive) return false;
  for (auto& binding : m_EditBindings) {
    if (binding->IsControl(control)) return binding->StoreValue();
  }
  return true;
}

bool CScalingInputViewModel::IsValid() {
  if (!m_bActive) return true;
  return std::all_of(m_EditBindings.begin(), m_EditBindings.end(),
                     [](const auto& binding) { return binding->IsValueValid(); });
}

bool CScalingInputViewModel::ShowControls(bool show) {
  if (m_pCombo == nullptr) return false;
  ShowIf(m_pCombo, show);
  for (CWnd* label : m_Labels) ShowIf(label, show);
  for (CZubExtEdit* edit : m_Edits) ShowIf(edit, show);
  return true;
}

// The first label names the combo, the other two the points, and both points carry the caption of
// the current mode. Fewer than three labels is not an error; they are left as they are.
bool CScalingInputViewModel::UpdateLabels() {
  if (m_Labels.size() < 3) return true;
  m_Labels[0]->SetWindowText(Text(IDS_IO_GRID_INPUT) + u":");
  m_Labels[1]->SetWindowText(m_sCaption);
  m_Labels[2]->SetWindowText(m_sCaption);
  return true;
}

// Units and value conditions are brought up to date first and the value is clamped last. m_pInput
// must already belong to the selected input, which is why OnInputSelected resolves it before
// calling this.
void CScalingInputViewModel::RefreshEntries() {
  for (CParameterEntry* entry : {m_pInput, m_pOutput, m_pGain, m_pOffset, m_pY1, m_pX1, m_pY2, m_pX2}) {
    if (entry == nullptr) continue;
    entry->SelectCurrentUnit();
    entry->EvaluateAllowedValueConditions();
    entry->ClampToRange();
  }
}

// Each step needs the ones before it: the input's entry first, then refreshed entries, then the x
// range that LoadFromGainOffset starts from. Whether the point entries can be bound decides which
// of the two ways LoadValues takes. Fails when nothing is selected.
bool CScalingInputViewModel::OnInputSelected() {
  if (m_pCombo == nullptr || m_pCombo->GetCurSel() < 0) return false;
  ResolveInputEntry();
  RefreshEntries();
  LoadInputRange();
  m_bHasPointEntries = BuildPointBindings();
  LoadValues();
  return true;
}

void CScalingInputViewModel::LoadInputRange() {
  const setvalue::Axis input = AxisOf(m_pInput);
  if (!input.present) return;
  m_dX1 = input.minimum;
  m_dX2 = input.maximum;
}

void CScalingInputViewModel::LoadValues() {
  if (m_bHasPointEntries) {
    LoadFromPoints();
  } else {
    LoadFromGainOffset();
  }
}

// x is passed by reference and may be pulled to the output's bound, so callers must use it as it
// is after the call.
double CScalingInputViewModel::ComputeY(double gain, double offset, double& x) {
  return setvalue::ComputeY(gain, offset, x, AxisOf(m_pInput), AxisOf(m_pOutput));
}

// The parameters are copies, so the caller's own x values stay as they were. What
// setvalue::ComputeGain made of them is stored in m_dX1 and m_dX2, where Apply picks it up.
double CScalingInputViewModel::ComputeGain(double x1, double x2, double y1, double y2) {
  const double gain = setvalue::ComputeGain(x1, x2, y1, y2, AxisOf(m_pGain), AxisOf(m_pInput));
  m_dX1 = x1;
  m_dX2 = x2;
  return gain;
}

// There are three cases. With gain 0 the stored points describe the line. With a gain but all
// points at their low ends, the points are worked out from gain and offset. Otherwise the stored
// points are shown unchanged.
void CScalingInputViewModel::LoadFromPoints() {
  const double gain = scaling::EntryValue(m_pGain), offset = scaling::EntryValue(m_pOffset);
  double x1 = scaling::EntryValue(m_pX1), y1 = scaling::EntryValue(m_pY1);
  double x2 = scaling::EntryValue(m_pX2), y2 = scaling::EntryValue(m_pY2);
  const setvalue::Axis input = AxisOf(m_pInput), output = AxisOf(m_pOutput);
  // A range that starts below zero is used from 0 on: a minimum of -10 gives 0.
  const double inputLow = std::max(0.0, input.minimum), outputLow = std::max(0.0, output.minimum);
  if (gain == 0) {
    // The points are the description.
    if (input.present) {
      x1 = inputLow;
      x2 = input.maximum;
    }
    // Two equal y values would be a flat line, so the whole output range is used instead.
    if (y1 == y2 && output.present) {
      y1 = outputLow;
      y2 = output.maximum;
    }
  } else if (x1 == inputLow && x2 == inputLow && y1 == outputLow && y2 == outputLow) {
    // Never set: the line of gain and offset over the input's range.
    if (input.present) {
      x1 = inputLow;
      x2 = input.maximum;
    }
    // With gain 2, offset 1, an input from 0 to 10 and an output that reaches 21 or more, this
    // gives (0, 1) and (10, 21). With a lower maximum, ComputeY pulls x2 back as well.
    y1 = ComputeY(gain, offset, x1);
    y2 = ComputeY(gain, offset, x2);
  }
  ShowPoints(x1, y1, x2, y2);
}

// The way without point entries: both y values come from the line at the ends of the input's
// range. Nothing is stored here, only shown.
void CScalingInputViewModel::LoadFromGainOffset() {
  // A binding without a control, used only to find the number kind and decimal places that suit an
  // entry.
  CGuiParameterEdit kinds;
  int inputDecimals = 0, offsetDecimals = 0;
  kinds.SetEntry(m_pInput);
  const int inputKind = kinds.EditKind(&inputDecimals);
  kinds.SetEntry(m_pOffset);
  const int offsetKind = kinds.EditKind(&offsetDecimals);
  for (int n = 0; n < 4; ++n) {
    CZubExtEdit* edit = PointEdit(n);
    if (edit == nullptr) continue;
    const bool isX = n % 2 == 0;
    // The x edits take their format from the input entry, the y edits from the offset, since y and
    // offset are quantities of the same kind.
    edit->SetValueKind(isX ? inputKind : offsetKind);
    edit->SetDecimalPlaces(isX ? inputDecimals : offsetDecimals);
  }
  // For an offset that is not a float the formats are set but no points are shown; Apply refuses
  // the same case.
  if (offsetKind != CZubExtEdit::kFloat) return;
  const double gain = scaling::RoundToStep(scaling::EntryValue(m_pGain), scaling::EntryStep(m_pGain));
  const double offset = scaling::RoundToStep(scaling::EntryValue(m_pOffset), scaling::EntryStep(m_pOffset));
  m_dY1 = ComputeY(gain, offset, m_dX1);
  m_dY2 = ComputeY(gain, offset, m_dX2);
  const double values[4] = {m_dX1, m_dY1, m_dX2, m_dY2};
  for (int n = 0; n < 4; ++n) {
    CZubExtEdit* edit = PointEdit(n);
    if (edit == nullptr) continue;
    const bool isX = n % 2 == 0;
    CParameterEntry* unitEntry = isX ? m_pInput : m_pOffset;
    // The y edits are limited by the output entry, or by the input's range if there is no output
    // entry.
    const setvalue::Axis range = AxisOf(isX ? m_pInput : (m_pOutput != nullptr ? m_pOutput : m_pInput));
    // The range is opened fully before the number is set, so that limits left from another input
    // cannot interfere with the new value. The proper range follows afterwards.
    edit->SetFloatRange(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max());
    ShowNumber(edit, values[n]);
    edit->SetUnitText(scaling::EntryUnitText(unitEntry));
    if (range.present) edit->SetFloatRange(range.minimum, range.maximum);
  }
}

// Remembers the points as well as showing them; ConfirmChangedScaling later compares against these
// members.
void CScalingInputViewModel::ShowPoints(double x1, double y1, double x2, double y2) {
  m_dX1 = Finite(x1);
  m_dY1 = Finite(y1);
  m_dX2 = Finite(x2);
  m_dY2 = Finite(y2);
  const double values[4] = {m_dX1, m_dY1, m_dX2, m_dY2};
  for (int n = 0; n < 4; ++n) {
    if (CZubExtEdit* edit = PointEdit(n)) ShowNumber(edit, values[n]);
  }
  if (!m_bHasPointEntries) return;
  // With point entries, showing also stores: the bindings write the edits' values to the entries
  // at once.
  for (auto& [x, y] : m_PointBindings) {
    x->StoreValue();
    y->StoreValue();
  }
}

void CScalingInputViewModel::DeletePointBindings() { m_PointBindings.clear(); }

// Point entries are used only if all four exist and there are at least four edits. The old
// bindings are deleted before new ones are made, so that no edit is bound twice.
bool CScalingInputViewModel::BuildPointBindings() {
  if (m_pDictionary == nullptr || m_pX1 == nullptr || m_pY1 == nullptr || m_pX2 == nullptr || m_pY2 == nullptr ||
      m_Edits.size() < 4) {
    return false;
  }
  DeletePointBindings();
  const auto bind = [&](CParameterEntry* entry, int edit) {
    auto binding = std::make_unique<CGuiParameterEdit>();
    binding->SetEntry(entry);
    binding->SetControl(PointEdit(edit));
    binding->UpdateControl();
    return binding;
  };
  m_PointBindings.emplace_back(bind(m_pX1, 0), bind(m_pY1, 1));
  m_PointBindings.emplace_back(bind(m_pX2, 2), bind(m_pY2, 3));
  return true;
}

// Gain 0 is the sign by which LoadFromPoints later recognises that the stored points describe the
// line.
void CScalingInputViewModel::StoreAsPoints() {
  for (auto& [x, y] : m_PointBindings) {
    x->StoreValue();
    y->StoreValue();
  }
  if (m_pGain != nullptr) m_pGain->SetValue(0);
  if (m_pOffset != nullptr) m_pOffset->SetValue(0);
}

// Turns the two points into gain and offset. The points (2, 20) and (10, 60) give gain 5 and
// offset 20 - 2 * 5 = 10. An inactive model has nothing to store and succeeds; an offset entry
// that is missing or not a float fails.
bool CScalingInputViewModel::Apply() {
  if (!m_bActive) return true;
  CGuiParameterEdit kinds;
  kinds.SetEntry(m_pOffset);
  if (m_pOffset == nullptr || kinds.EditKind() != CZubExtEdit::kFloat) return false;
  if (m_bHasPointEntries) {
    for (auto& [x, y] : m_PointBindings) {
      x->StoreValue();
      y->StoreValue();
    }
  }
  double x1 = ReadEdit(0), y1 = ReadEdit(1), x2 = ReadEdit(2), y2 = ReadEdit(3);
  m_dX1 = x1;
  m_dY1 = y1;
  m_dX2 = x2;
  m_dY2 = y2;
  double gain = scaling::RoundToStep(ComputeGain(x1, x2, y1, y2), scaling::EntryStep(m_pGain));
  // ComputeGain may have moved x1 when both x values were equal, and the offset has to fit the
  // moved point.
  x1 = m_dX1;
  const setvalue::Axis offsetAxis = AxisOf(m_pOffset);
  double offset = offsetAxis.present ? Finite(y1 - x1 * gain) : 0;
  offset = scaling::RoundToStep(offset, offsetAxis.step);
  // The user is asked only if gain or offset had to be changed to fit. A refusal returns before
  // either is written, though the point entries have been stored above by then.
  if (!setvalue::KeepInside(gain, offset, AxisOf(m_pGain), offsetAxis) && !ConfirmChangedScaling(gain, offset)) {
    return false;
  }
  m_pOffset->SetValueDouble(offset);
  if (m_pGain != nullptr) m_pGain->SetValueDouble(gain);
  return true;
}

std::u16string CScalingInputViewModel::FormatPoint(double x, double y) {
  if (m_pInput == nullptr || m_pOutput == nullptr) return {};
  return scaling::PointText(m_sCaption, x, scaling::EntryDecimals(m_pInput), scaling::EntryUnitText(m_pInput), y,
                            scaling::EntryDecimals(m_pOutput), scaling::EntryUnitText(m_pOutput));
}

// Works out where the points lie on the changed line and lists those whose y differs from the one
// entered. The x values are local copies, as ComputeY may pull them and a refusal must leave the
// members alone.
bool CScalingInputViewModel::ConfirmChangedScaling(double gain, double offset) {
  double x1 = m_dX1, x2 = m_dX2;
  const double y1 = ComputeY(gain, offset, x1);
  const double y2 = ComputeY(gain, offset, x2);
  std::u16string list;
  if (y1 != m_dY1) list += u"- " + FormatPoint(x1, y1);
  if (y2 != m_dY2) list += (list.empty() ? u"" : u"\n") + std::u16string(u"- ") + FormatPoint(x2, y2);
  if (!list.empty()) list = u"\n" + list;
  const int answer = ShowMessageDialog(1, StartupText(IDS_SCALING_HAS_TO_CHANGE), CStdStr<WCHAR>(list.c_str()),
                                       CStdStr<WCHAR>(), StartupText(IDS_SCALING_ACCEPT), CStdStr<WCHAR>());
  // Any answer other than acceptance counts as a refusal. On acceptance the new points replace the
  // old ones in the edits and, where they exist, in the point entries.
  if (answer != kYes) return false;
  ShowPoints(x1, y1, x2, y2);
  return true;
}

// --- the analog input -------------------------------------------------------------------------------------

CAnalogInputViewModel::~CAnalogInputViewModel() {
  // Ends the dictionary's calls into this object and takes the batch off the items before the
  // members go. Deactivate sets the pointer to null, so the removal is not repeated.
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  m_Batch.Attach(nullptr, nullptr);
}

void CAnalogInputViewModel::GetCandidateValues(std::vector<std::int64_t>& values) const {
  values = {0, m_nFunctionValue};
}

// Restricted, only inputs that are free (0) or already hold this function qualify, and finding
// none is a failure. Unrestricted, the result is true even for an empty list. An input whose value
// cannot be read is left out when restricted.
bool CAnalogInputViewModel::CollectCandidates() {
  m_Candidates.clear();
  if (!m_bRestrict) {
    m_Candidates = m_AllInputs;
    return true;
  }
  std::vector<std::int64_t> values;
  GetCandidateValues(values);
  for (CAnalogInput* input : m_AllInputs) {
    std::int64_t value = -1;
    if (input->GetParameterReference()->GetValue(value) &&
        std::find(values.begin(), values.end(), value) != values.end())
      m_Candidates.push_back(input);
  }
  return !m_Candidates.empty();
}

// The callbacks are registered before the steps that can fail, and the destructor removes them
// again. The items are built from the candidates before the batch is attached to them.
bool CAnalogInputViewModel::Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool restrict) {
  m_bRestrict = restrict;
  if (dictionary == nullptr || inputsOutputs == nullptr || m_IdsMode1.size() < 3 || m_IdsOtherModes.size() < 3)
    return false;
  m_pDictionary = dictionary;
  dictionary->AddCallbackToAll(this);
  m_AllInputs.clear();
  for (const auto& input : inputsOutputs->GetAnalogInputs()) m_AllInputs.push_back(input.get());
  CollectCandidates();
  m_pConfiguration = dictionary->FindEntry(kAnalogFunctions, 0);
  if (!ResolveEntries()) return false;
  AddWatchedEntry(m_pConfiguration);
  m_Items.Reset(m_Candidates);
  if (!m_Labels.empty()) m_Labels[0]->SetWindowText(Text(IDS_IO_GRID_INPUT) + u":");
  const bool attached = m_Batch.Attach(m_pConfiguration, m_Items.List());
  m_Batch.SetQuiet();
  return attached;
}

bool CAnalogInputViewModel::Activate() {
  // The functions may have changed since Init, so candidates, items and batch are all renewed
  // before the base fills the combo from them.
  if (!CollectCandidates() && m_bRestrict) return false;
  m_Items.Reset(m_Candidates);
  m_Batch.Attach(m_pConfiguration, m_Items.List());
  return CScalingInputViewModel::Activate();
}

bool CAnalogInputViewModel::Deactivate() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  // With the pointer null, ResolveEntries fails, so the model can be activated again only after
  // another Init.
  m_pDictionary = nullptr;
  return CScalingInputViewModel::Deactivate();
}

CAnalogInput* CAnalogInputViewModel::InputAt(int item) const {
  // The combo is shared with the page's other models: only an input of this model's list is one.
  void* data = ItemAt(item);
  for (CAnalogInput* input : m_AllInputs) {
    if (input == data) return input;
  }
  return nullptr;
}

CAnalogInput* CAnalogInputViewModel::SelectedInput() const {
  return InputAt(m_pCombo != nullptr ? m_pCombo->GetCurSel() : -1);
}

// Ends with ClearQuiet, so the batch listens for changes afterwards, unlike the digital input
// model, whose write leaves it quiet.
bool CAnalogInputViewModel::WriteQuietly(CAnalogInput* input, std::int64_t value) {
  if (input == nullptr) return false;
  m_Batch.SetQuiet();
  const bool written = input->GetParameterReference()->SetValue(value);
  m_Batch.ClearQuiet();
  return written;
}

// The selected input gives up its function only if the model is active; otherwise the input may be
// in use by something else.
bool CAnalogInputViewModel::ClearAssignment() {
  if (m_bActive) WriteQuietly(SelectedInput(), 0);
  return CScalingInputViewModel::ClearAssignment();
}

// Offers the inputs that allow the function and have a label. The first one that holds the
// function is selected, otherwise the first item, which AssignSelection then gives the function.
// Nothing to offer leaves an empty combo and still returns true.
bool CAnalogInputViewModel::FillInputCombo() {
  std::vector<CParameterBatchItem*> offered;
  if (m_pCombo == nullptr || !m_Batch.CollectItemsAllowingValue(m_nFunctionValue, offered)) return false;
  m_pCombo->ResetContent();
  int holder = -1;
  for (CParameterBatchItem* item : offered) {
    CAnalogInput* input = static_cast<CViewModelBatchItem*>(item)->Analog();
    const std::u16string label = input->GetLabelText();
    if (label.empty()) continue;
    const int added = m_pCombo->AddString(label.c_str());
    m_pCombo->SetItemData(added, reinterpret_cast<DWORD_PTR>(input));
    std::int64_t value = -1;
    if (holder < 0 && input->GetParameterReference()->GetValue(value) && value == m_nFunctionValue) holder = added;
  }
  if (m_pCombo->GetCount() == 0) return true;
  m_pCombo->SetCurSel(std::max(holder, 0));
  // Previous and current selection are made equal, so AssignSelection clears and sets the same
  // input and touches no other.
  m_nPreviousSelection = m_pCombo->GetCurSel();
  return AssignSelection();
}

// Moves the function from the remembered input to the selected one, clearing the old one first. It
// fails if either item belongs to another model, which can happen because the combo is shared. On
// an inactive model it does nothing and returns true.
bool CAnalogInputViewModel::AssignSelection() {
  if (m_pCombo == nullptr || !m_bActive) return true;
  const int selected = m_pCombo->GetCurSel();
  if (selected < 0 || m_nPreviousSelection == -1) return false;
  CAnalogInput* previous = InputAt(m_nPreviousSelection);
  CAnalogInput* chosen = InputAt(selected);
  if (previous == nullptr || chosen == nullptr) return false;
  // Loud while the function moves, so that the pages and grids watching 0x4130 follow.
  m_Batch.ClearQuiet();
  previous->GetParameterReference()->SetValue(0);
  m_Batch.SetQuiet();
  m_nPreviousSelection = selected;
  m_Batch.ClearQuiet();
  const bool written = chosen->GetParameterReference()->SetValue(m_nFunctionValue);
  m_Batch.SetQuiet();
  return written;
}

// The combo is set before the function is written, so an input it does not offer is not given the
// function. The quiet write keeps MemberValueChanged from answering; loading the points comes
// last.
bool CAnalogInputViewModel::SelectFreeInput() {
  CParameterBatchItem* free = nullptr;
  if (m_pCombo == nullptr || !m_Batch.FindFreeItem(free) || free == nullptr) return false;
  CAnalogInput* input = static_cast<CViewModelBatchItem*>(free)->Analog();
  return SelectItemOf(input) && WriteQuietly(input, m_nFunctionValue) && OnInputSelected();
}

void CAnalogInputViewModel::LoadInputRange() {
  const setvalue::Axis input = AxisOf(m_pInput);
  if (!input.present) return;
  // The analog input's values from 0 on, also where the input could go negative.
  m_dX1 = 0;
  m_dX2 = input.maximum;
}

// The x axis is the state entry of the selected input, so it changes with every selection. Without
// one it becomes null, and the axis counts as not present.
void CAnalogInputViewModel::ResolveInputEntry() {
  CAnalogInput* input = SelectedInput();
  m_pInput = input != nullptr ? input->GetState().GetEntry() : nullptr;
}

void CAnalogInputViewModel::CollectEntries(std::vector<CParameterEntry*>& entries) {
  CScalingInputViewModel::CollectEntries(entries);
  entries.push_back(m_pConfiguration);
}

// A null reference makes MarkFixed fail on an active model; an inactive one clears its marks
// without looking at it.
bool CAnalogInputViewModel::SetFixed(bool fix) {
  CAnalogInput* input = SelectedInput();
  return MarkFixed(input != nullptr ? input->GetParameterReference() : nullptr, fix);
}

// The result says whether any input could take the function, m_bInUse whether one holds it
// already. Works on freshly collected candidates, so it does not depend on Activate.
bool CAnalogInputViewModel::DetectUse() {
  CollectCandidates();
  m_Items.Reset(m_Candidates);
  m_Batch.Attach(m_pConfiguration, m_Items.List());
  std::vector<CParameterBatchItem*> offered;
  m_Batch.CollectItemsAllowingValue(m_nFunctionValue, offered);
  m_bInUse = std::any_of(offered.begin(), offered.end(), [&](CParameterBatchItem* item) {
    std::int64_t value = -1;
    return item->GetSelection()->GetValue(value) && value == m_nFunctionValue;
  });
  return !offered.empty();
}

bool CAnalogInputViewModel::MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) {
  // Skips the model's own quiet writes, an inactive model and every entry other than 0x4130.
  if (m_Batch.IsQuiet() || !m_bActive || entry == nullptr || entry->GetIndex() != kAnalogFunctions) return true;
  CAnalogInput* holder = nullptr;
  bool read = false;
  for (CAnalogInput* input : m_Candidates) {
    std::int64_t value = -1;
    if (!input->GetParameterReference()->GetValue(value)) continue;
    read = true;
    if (value == m_nFunctionValue && holder == nullptr) holder = input;
  }
  // If no candidate could be read, it is unknown who holds the function, and the display stays as
  // it is. Otherwise the first holder is followed, or null if there is none.
  if (read) FollowAssignment(holder, entry, member);
  return true;
}

// --- PWM and RC servo -------------------------------------------------------------------------------------

CPwmViewModel::~CPwmViewModel() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  m_Batch.Attach(nullptr, nullptr);
}

bool CPwmViewModel::Init(CParameterDictionary* dictionary, CInputsOutputs* inputsOutputs, bool /*restrict*/) {
  if (dictionary == nullptr || inputsOutputs == nullptr || m_IdsMode1.size() < 3 || m_IdsOtherModes.size() < 3)
    return false;
  m_pDictionary = dictionary;
  dictionary->AddCallbackToAll(this);
  m_Pins.clear();
  for (const auto& pin : inputsOutputs->GetDigitalInputOutputs()) m_Pins.push_back(pin.get());
  m_pAssignment = dictionary->FindEntry(kPinFunctions, 0);
  m_pConfiguration = dictionary->FindEntry(kAnalogFunctions, 0);
  m_sMemberName.clear();
  // Pin function 7 goes with member 2 and pin function 9 with member 7. For any other function the
  // name stays empty, and the methods that need the member then fail.
  if (m_pConfiguration != nullptr && (m_nPinFunctionValue == kPwmPin || m_nPinFunctionValue == kRcServoPin)) {
    m_sMemberName = m_pConfiguration->GetStructMemberName(m_nPinFunctionValue == kPwmPin ? kPwmMember : kRcServoMember);
  }
  if (!ResolveEntries()) return false;
  AddWatchedEntry(m_pAssignment);
  m_Items.Reset(m_Pins);
  if (!m_Labels.empty()) m_Labels[0]->SetWindowText(Text(IDS_IO_GRID_INPUT) + u":");
  const bool attached = m_Batch.Attach(m_pAssignment, m_Items.List());
  m_Batch.SetQuiet();
  return attached;
}

bool CPwmViewModel::Deactivate() {
  if (m_pDictionary != nullptr) m_pDictionary->RemoveCallbackFromAll(this);
  m_pDictionary = nullptr;
  return CScalingInputViewModel::Deactivate();
}

// Compares addresses only, so a foreign item is recognised without being used as a pin.
CDigitalInputOutput* CPwmViewModel::PinAt(int item) const {
  // The combo is shared with the page's other models: only a pin of this model's list is one.
  void* data = ItemAt(item);
  for (CDigitalInputOutput* pin : m_Pins) {
    if (pin == data) return pin;
  }
  return nullptr;
}

CDigitalInputOutput* CPwmViewModel::SelectedPin() const {
  return PinAt(m_pCombo != nullptr ? m_pCombo->GetCurSel() : -1);
}

bool CPwmViewModel::WritePinQuietly(CDigitalInputOutput* pin, std::int64_t value) {
  if (pin == nullptr) return false;
  m_Batch.SetQuiet();
  const bool written = pin->GetInputDirection().GetParameter().SetValue(value);
  m_Batch.ClearQuiet();
  return written;
}

// The second half of an assignment: besides the pin's own function, a member of 0x4130 has to
// carry the set value's function. Without a member name it returns false.
bool CPwmViewModel::WriteMember(std::int64_t value) {
  if (m_pConfiguration == nullptr || m_sMemberName.empty()) return false;
  m_Batch.SetQuiet();
  const bool written = m_pConfiguration->SetStructMemberValue(m_sMemberName, value);
  m_Batch.ClearQuiet();
  return written;
}

// Pin and member are released together, the pin first. If either write fails, the model stays
// active and its edits keep their entries.
bool CPwmViewModel::ClearAssignment() {
  if (m_bActive) {
    if (!WritePinQuietly(SelectedPin(), 0)) return false;
    if (!WriteMember(0)) return false;
  }
  return CScalingInputViewModel::ClearAssignment();
}

// Works like the analog model's, but reads the pins' function and takes the label from PinText.
// Pins without any text are not offered.
bool CPwmViewModel::FillInputCombo() {
  std::vector<CParameterBatchItem*> offered;
  if (m_pCombo == nullptr || !m_Batch.CollectItemsAllowingInputValue(m_nPinFunctionValue, offered)) return false;
  m_pCombo->ResetContent();
  int holder = -1;
  for (CParameterBatchItem* item : offered) {
    CDigitalInputOutput* pin = static_cast<CViewModelBatchItem*>(item)->Pin();
    const std::u16string label = PinText(*pin);
    if (label.empty()) continue;
    const int added = m_pCombo->AddString(label.c_str());
    m_pCombo->SetItemData(added, reinterpret_cast<DWORD_PTR>(pin));
    std::int64_t value = -1;
    if (holder < 0 && pin->GetInputDirection().GetParameter().GetValue(value) && value == m_nPinFunctionValue)
      holder = added;
  }
  if (m_pCombo->GetCount() == 0) return true;
  m_pCombo->SetCurSel(std::max(holder, 0));
  m_nPreviousSelection = m_pCombo->GetCurSel();
  return AssignSelection();
}

bool CPwmViewModel::AssignSelection() {
  if (m_pCombo == nullptr || !m_bActive) return true;
  const int selected = m_pCombo->GetCurSel();
  if (selected < 0) return false;
  // The first selection is only remembered, with nothing to move yet; the analog model treats this
  // case as a failure.
  if (m_nPreviousSelection == -1) {
    m_nPreviousSelection = selected;
    return true;
  }
  CDigitalInputOutput* previous = PinAt(m_nPreviousSelection);
  CDigitalInputOutput* chosen = PinAt(selected);
  if (previous == nullptr || chosen == nullptr) return false;
  m_Batch.ClearQuiet();
  previous->GetInputDirection().GetParameter().SetValue(0);
  m_Batch.SetQuiet();
  m_nPreviousSelection = selected;
  m_Batch.ClearQuiet();
  bool written = chosen->GetInputDirection().GetParameter().SetValue(m_nPinFunctionValue);
  // Two different values are involved: the pin gets m_nPinFunctionValue, which makes it a PWM or
  // RC-servo input, and the member gets m_nFunctionValue, which says what that input is used for.
  // The member is written only after the pin accepted its function.
  if (written && m_pConfiguration != nullptr && !m_sMemberName.empty())
    written = m_pConfiguration->SetStructMemberValue(m_sMemberName, m_nFunctionValue);
  m_Batch.SetQuiet();
  return written;
}

// Each step runs only if the one before succeeded: select the pin, write its function, write the
// member, load the points.
bool CPwmViewModel::SelectFreeInput() {
  CParameterBatchItem* free = nullptr;
  if (m_pCombo == nullptr || !m_Batch.FindFreeItemForSeven(free) || free == nullptr) return false;
  CDigitalInputOutput* pin = static_cast<CViewModelBatchItem*>(free)->Pin();
  return SelectItemOf(pin) && WritePinQuietly(pin, m_nPinFunctionValue) && WriteMember(m_nFunctionValue) &&
         OnInputSelected();
}

// The x axis depends on the function and not on the pin chosen: 0x3004 for pin function 7, 0x3014
// for 9, and null for any other.
void CPwmViewModel::ResolveInputEntry() {
  m_pInput = nullptr;
  if (m_pDictionary == nullptr) return;
  if (m_nPinFunctionValue == kPwmPin) m_pInput = m_pDictionary->FindEntry(0x3004, 0);
  if (m_nPinFunctionValue == kRcServoPin) m_pInput = m_pDictionary->FindEntry(0x3014, 0);
}

bool CPwmViewModel::Apply() {
  if (!m_bActive) return true;
  if (m_pConfiguration == nullptr || m_sMemberName.empty()) return false;
  // The member is written again before the scaling is stored, so the assignment holds even if it
  // was changed after the selection.
  if (!m_pConfiguration->SetStructMemberValue(m_sMemberName, m_nFunctionValue)) return false;
  return CScalingInputViewModel::Apply();
}

void CPwmViewModel::CollectEntries(std::vector<CParameterEntry*>& entries) {
  CScalingInputViewModel::CollectEntries(entries);
  entries.push_back(m_pAssignment);
  entries.push_back(m_pConfiguration);
  // Adds the entries behind all pins and not just the selected one's, leaving out those already in
  // the list.
  CollectPinEntries(m_Pins, entries);
}

bool CPwmViewModel::SetFixed(bool fix) {
  CDigitalInputOutput* pin = SelectedPin();
  return MarkFixed(pin != nullptr ? &pin->GetInputDirection().GetParameter() : nullptr, fix);
}

// In use means both halves agree: the member holds this function and some pin is set to the
// matching pin function. A pin set to PWM whose member serves another purpose does not count. The
// result only says whether the model could be offered.
bool CPwmViewModel::DetectUse() {
  std::vector<CParameterBatchItem*> offered;
  const bool listed = m_Batch.CollectItemsAllowingInputValue(m_nPinFunctionValue, offered);
  std::int64_t member = -1;
  const bool memberRead = m_pConfiguration != nullptr && !m_sMemberName.empty() &&
                          m_pConfiguration->GetStructMemberValue(m_sMemberName, member);
  m_bInUse = memberRead && member == m_nFunctionValue &&
             std::any_of(offered.begin(), offered.end(), [&](CParameterBatchItem* item) {
               std::int64_t value = -1;
               return item->GetInputSide()->GetValue(value) && value == m_nPinFunctionValue;
             });
  return listed && !offered.empty() && !m_sMemberName.empty();
}

// Watches the pins' functions in 0x4121, while the analog model watches 0x4130. The first pin that
// holds the function is followed, and with no readable pin nothing changes.
bool CPwmViewModel::MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* member) {
  if (m_Batch.IsQuiet() || !m_bActive || entry == nullptr || entry->GetIndex() != kPinFunctions) return true;
  CDigitalInputOutput* holder = nullptr;
  bool read = false;
  for (CDigitalInputOutput* pin : m_Pins) {
    std::int64_t value = -1;
    if (!pin->GetInputDirection().GetParameter().GetValue(value)) continue;
    read = true;
    if (value == m_nPinFunctionValue && holder == nullptr) holder = pin;
  }
  if (read) FollowAssignment(holder, entry, member);
  return true;
}

}  // namespace korvel::dtm_vantra
