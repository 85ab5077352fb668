/*
 * Shows the inputs and outputs of a device as rows with a name and a function, and writes the
 * function a user picks to the parameter behind the row. A Fill call first adds the rows and then
 * builds each function cell, as a drop-down or as read-only text. A user's edit comes in through
 * OnUserCellChange and goes on to the grid's OnFunctionChosen, which stores the value, rebuilds
 * cells and posts the change to the parent window. Rows hold plain pointers into the list given to
 * Fill, so that list must outlive them. While m_bBuilding is set, cell changes are not taken as
 * choices.
 */
#include "dtm/vantra/views/host/IoFunctionGrids.h"

#include <algorithm>
#include <mutex>

#include "dtm/vantra/views/host/HostResources.h"
#include "platform/resources/resources.h"
#include "platform/ui/help.h"

namespace korvel::dtm_vantra {

namespace {

using korvel::parameters::kFormatNamed;

// Analog input functions that the set-value, current-limit, tacho, offset and ramp pages choose: shown, never
// offered.
constexpr std::int64_t kFirstOwnedAnalogFunction = 1;
// The range is inclusive: function 3 becomes read-only text, while 0 and 6 can be offered.
constexpr std::int64_t kLastOwnedAnalogFunction = 5;
// Digital input functions: none, the stop input (both offered), PWM and RC-servo set values (owned by the
// set-value pages, shown with what they drive).
constexpr std::int64_t kNoFunction = 0;
constexpr std::int64_t kStopInput = 5;
constexpr std::int64_t kPwmInput = 7;
constexpr std::int64_t kRcServoInput = 9;
// The members of the selections entry that name what a PWM or RC-servo input on "DI1" drives.
constexpr int kPwmSelectionMember = 2;
// Both members are positions in the structure, so the entry needs more than 7 members before this
// one can be read.
constexpr int kRcServoSelectionMember = 7;

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

// A value that can't be read counts as 0, so callers treat it like no function or, for a
// direction, like an input.
std::int64_t ValueOf(const CParameterReference& reference) {
  std::int64_t value = 0;
  return reference.GetValue(value) ? value : 0;
}

// The text is cleared when reading fails, so a cell never shows a half-filled result.
std::u16string ValueText(const CParameterReference& reference) {
  std::u16string text;
  if (!reference.GetValueText(text, kFormatNamed)) text.clear();
  return text;
}

// The allowed values and their texts of the entry (or member) a reference names, as they are.
FunctionChoices AllowedOf(const CParameterReference& reference) {
  // Values and texts are parallel lists: texts[n] names values[n]. A missing entry, a failed query
  // or lists of different length give two empty lists, so callers can index both with one counter.
  FunctionChoices choices;
  CParameterEntry* entry = reference.GetEntry();
  if (entry == nullptr) return choices;
  const std::u16string member = reference.GetMemberId();
  if (!entry->GetMemberValueTexts(member, choices.texts, kFormatNamed) ||
      !entry->GetStructMemberAllowedValues(member, choices.values) || choices.texts.size() != choices.values.size()) {
    return {};
  }
  return choices;
}

bool Contains(const std::vector<std::u16string>& texts, const std::u16string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// May be called before every window that holds a grid; only the first call registers the class.
void RegisterIoGridClass() {
  static std::once_flag once;
  std::call_once(once, [] { korvel::ui::RegisterGridControlClass(kIoGridClassName); });
}

// Reads the choices by changing the parameter for a moment. With current value 3 the reference
// goes to 0, the allowed list is read, 3 is found in it and written back. A current value that is
// not in the list is not restored: the reference stays at no function and a fixed mark stays
// cleared. Callers must therefore read the value to show after this call, not before.
FunctionChoices ChoicesFor(CParameterReference& reference) {
  const bool fixed = reference.IsFixed();
  // A fixed entry offers only its current value.
  if (fixed) reference.ClearFixed();
  const std::int64_t current = ValueOf(reference);
  // What is open to an element without a function.
  reference.SetValue(kNoFunction);
  FunctionChoices choices = AllowedOf(reference);
  // The fixed mark goes back only after the value, because the value has to be written first.
  if (std::find(choices.values.begin(), choices.values.end(), current) != choices.values.end()) {
    reference.SetValue(current);
    if (fixed) reference.SetFixed();
  }
  return choices;
}

// --- what the grids share ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CIoFunctionGridWnd, CExtGridWndHelpProvider)
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

void CIoFunctionGridWnd::StartRows(UINT nameHeader, BYTE cellHelpTopic) {
  // Old rows go first, so that Fill can be called again on the same grid.
  DeleteAllRows();
  SetColumns({{Text(nameHeader), kNameWidth}, {Text(IDS_IO_GRID_FUNCTIONALITY), kFunctionWidth}});
  // Must be set before the first AddRow, which gives this topic to the row it inserts.
  m_nCellHelpTopic = cellHelpTopic;
}

// The row stores the object's address without owning it; RowObject turns it back into the typed
// pointer. The function cell stays unset until BuildFunctionCell runs for the row.
HGRIDROW CIoFunctionGridWnd::AddRow(void* object, const std::u16string& name) {
  HGRIDROW row = InsertRow();
  SetRowData(row, reinterpret_cast<DWORD_PTR>(object));
  SetCellText(row, 0, name);
  SetCellKind(row, 0, korvel::ui::CellKind::ReadOnly);
  SetControlHelpId(reinterpret_cast<DWORD_PTR>(row), 48, 1, m_nCellHelpTopic, 0);
  return row;
}

// Selects a row and scrolls no further than needed to show it. A negative or unknown row changes
// nothing.
void CIoFunctionGridWnd::FocusRow(int row) {
  HGRIDROW handle = row >= 0 ? GetRow(row) : nullptr;
  if (handle == nullptr) return;
  SelectRow(handle);
  // `last` is the row after the last one shown.
  int first = 0, last = 0;
  // With rows 0 to 9 visible, first is 0 and last is 10. Row 12 then makes 12 - 10 + 1 = 3 the top
  // row, so rows 3 to 12 are shown. An empty visible range never scrolls down.
  GetVisibleRowRange(&first, &last);
  if (row < first) {
    SetTopRowIndex(row);
  } else if (last > first && row >= last) {
    SetTopRowIndex(row - (last - first) + 1);
  }
}

// Passes on only real edits of the function column. Without the m_bBuilding test, a change
// notified during a rebuild would be written back as a choice.
void CIoFunctionGridWnd::OnUserCellChange(HGRIDROW row, int column) {
  if (m_bBuilding || column != 1 || row == nullptr) return;
  OnFunctionChosen(GetRowIndex(row), GetCellText(row, 1));
}

// Posted, not sent, so the parent reacts only after the running edit and its rebuilds have
// returned. The pointer in `changed` must still be valid at that time.
void CIoFunctionGridWnd::PostFunctionChanged(int row, LPARAM changed) {
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_IO_FUNCTION_CHANGED, static_cast<WPARAM>(row), changed);
}

// Sent, not posted: the parent has finished with the new row before it is repainted and the grid
// takes the focus back. Without a selected row the focused one is reported, and without either
// nothing is.
void CIoFunctionGridWnd::ReportRow() {
  HGRIDROW row = GetSelectedRow();
  if (row == nullptr) GetFocusedCell(&row, nullptr);
  if (row == nullptr) return;
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  parent->SendMessage(WM_IO_ROW_SELECTED, static_cast<WPARAM>(GetRowIndex(row)), 0);
  parent->Invalidate();
  SetFocus();
}

// The row comes from the grid's selection and not from the click point, so the selection must have
// moved before this runs.
void CIoFunctionGridWnd::OnLButtonDown(UINT /*flags*/, CPoint /*point*/) { ReportRow(); }

// Left and right stay within a row and report nothing.
void CIoFunctionGridWnd::OnKeyDown(UINT key, UINT /*repeat*/, UINT /*flags*/) {
  if (key == VK_UP || key == VK_DOWN) ReportRow();
}

// --- analog inputs ----------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CAnalogInGridWnd, CIoFunctionGridWnd)
ON_MESSAGE(WM_CHAR, &CAnalogInGridWnd::OnCharMessage)
END_MESSAGE_MAP()

bool CAnalogInGridWnd::Fill(CInputsOutputs::List<CAnalogInput>* inputs, void* context) {
  // The help button is attached even when there is no list to show.
  AttachHelpButton(80, 12, 0, 0);
  // A null list leaves the earlier rows and pointers as they are.
  if (inputs == nullptr) return false;
  m_pInputs = inputs;
  m_pContext = context;
  StartRows(IDS_IO_GRID_INPUT, 22);
  for (const auto& input : *inputs) AddRow(input.get(), input->GetLabelText());
  // Cells are built only when all rows exist, since building one can end in OnFunctionChosen,
  // which goes over the other rows.
  for (int row = 0; row < GetRowCount(); ++row) BuildFunctionCell(row);
  return true;
}

// Functions 1 to 5 give read-only text and leave the parameter alone. Otherwise the cell is a
// drop-down; with 0 to 9 allowed it offers 0, 6, 7, 8 and 9.
void CAnalogInGridWnd::BuildFunctionCell(int row) {
  auto* input = RowObject<CAnalogInput>(row);
  HGRIDROW handle = GetRow(row);
  if (input == nullptr) return;
  CParameterReference& function = input->GetFunctionalitySelection();
  const std::int64_t value = ValueOf(function);
  m_bBuilding = true;
  if (value >= kFirstOwnedAnalogFunction && value <= kLastOwnedAnalogFunction) {
    SetCellKind(handle, 1, korvel::ui::CellKind::ReadOnly);
    SetCellText(handle, 1, ValueText(function));
    m_bBuilding = false;
    return;
  }
  const FunctionChoices choices = ChoicesFor(function);
  std::vector<std::u16string> offered;
  for (std::size_t n = 0; n < choices.values.size(); ++n) {
    if (choices.values[n] == kNoFunction || choices.values[n] > kLastOwnedAnalogFunction) {
      offered.push_back(choices.texts[n]);
    }
  }
  SetCellKind(handle, 1, korvel::ui::CellKind::DropDown, offered);
  // Read after ChoicesFor, which may have set the value to 0: a stored 10 that is no longer
  // allowed shows as no function here.
  const std::u16string current = ValueText(function);
  const bool shown = Contains(offered, current);
  SetCellText(handle, 1, shown ? current : (offered.empty() ? std::u16string() : offered.front()));
  m_bBuilding = false;
  // A current function that is not offered: the first offered one is taken as if the user had chosen it.
  if (!shown && !offered.empty()) OnFunctionChosen(row, offered.front());
}

void CAnalogInGridWnd::OnFunctionChosen(int row, const std::u16string& text) {
  auto* input = RowObject<CAnalogInput>(row);
  if (input == nullptr) return;
  CParameterReference& function = input->GetFunctionalitySelection();
  // Goes back to no function first, the same state in which ChoicesFor read the offered texts.
  function.SetValue(kNoFunction);
  function.SetValueText(text, kFormatNamed);
  // The choice may change what the other rows can show or offer. This row is left out because its
  // cell already holds the text.
  for (int other = 0; other < GetRowCount(); ++other) {
    if (other != row) BuildFunctionCell(other);
  }
  PostFunctionChanged(row, reinterpret_cast<LPARAM>(&function));
}

// Hands typed characters to the default window handling, past the grid's search by row name, so
// typing doesn't move the selection.
LRESULT CAnalogInGridWnd::OnCharMessage(WPARAM, LPARAM) { return Default(); }

// --- analog outputs ---------------------------------------------------------------------------------------

bool CAnalogOutGridWnd::Fill(CInputsOutputs::List<CAnalogOutput>* outputs, void* context) {
  AttachHelpButton(80, 12, 0, 0);
  if (outputs == nullptr) return false;
  m_pOutputs = outputs;
  m_pContext = context;
  StartRows(IDS_IO_GRID_OUTPUT, 26);
  for (const auto& output : *outputs) AddRow(output.get(), output->GetLabelText());
  for (int row = 0; row < GetRowCount(); ++row) BuildFunctionCell(row);
  return true;
}

// Offers the whole allowed list; unlike the analog inputs, no function is held back for another
// page.
void CAnalogOutGridWnd::BuildFunctionCell(int row) {
  auto* output = RowObject<CAnalogOutput>(row);
  if (output == nullptr) return;
  CParameterReference& function = output->GetFunctionalitySelection();
  m_bBuilding = true;
  const FunctionChoices choices = ChoicesFor(function);
  SetCellKind(GetRow(row), 1, korvel::ui::CellKind::DropDown, choices.texts);
  SetCellText(GetRow(row), 1, ValueText(function));
  m_bBuilding = false;
}

void CAnalogOutGridWnd::OnFunctionChosen(int row, const std::u16string& text) {
  auto* output = RowObject<CAnalogOutput>(row);
  if (output == nullptr) return;
  CParameterReference& function = output->GetFunctionalitySelection();
  function.SetValue(kNoFunction);
  function.SetValueText(text, kFormatNamed);
  // Includes the chosen row and the rows before it, since several outputs may name the same entry
  // and must then show the same new value.
  for (int each = 0; each < GetRowCount(); ++each) BuildFunctionCell(each);
  PostFunctionChanged(row, reinterpret_cast<LPARAM>(&function));
}

// --- digital inputs and outputs ---------------------------------------------------------------------------

bool CDigitalInOutGridWnd::Fill(CInputsOutputs::List<CDigitalInputOutput>* pins, CParameterEntry* selections) {
  AttachHelpButton(80, 12, 0, 0);
  // Both are needed: the pins make the rows, and the selections say what a PWM or RC-servo input
  // drives.
  if (pins == nullptr || selections == nullptr) return false;
  m_pPins = pins;
  m_pSelections = selections;
  StartRows(IDS_IO_GRID_INPUT_OUTPUT, 16);
  for (const auto& pin : *pins) AddRow(pin.get(), RowName(*pin));
  for (int row = 0; row < GetRowCount(); ++row) BuildFunctionCell(row);
  return true;
}

// A side with a function above 0 in the pin's current direction gives its own label. Otherwise a
// pin with both sides shows its general label, such as "DI1", and a pin with one side shows that
// side's label. With neither side the name is empty.
std::u16string CDigitalInOutGridWnd::RowName(CDigitalInputOutput& pin) {
  CDigitalInputOutputDirection& input = pin.GetInputDirection();
  CDigitalInputOutputDirection& output = pin.GetOutputDirection();
  const bool asOutput = ValueOf(pin.GetDirection()) != 0;
  std::u16string name;
  if (asOutput && ValueOf(output.GetParameter()) > 0) {
    output.GetLabel(name);
  } else if (!asOutput && ValueOf(input.GetParameter()) > 0) {
    input.GetLabel(name);
  } else {
    const bool hasInput = input.GetParameter().GetEntry() != nullptr;
    const bool hasOutput = output.GetParameter().GetEntry() != nullptr;
    if (hasInput && hasOutput) {
      name = pin.GetLabelText();
    } else if (hasInput) {
      input.GetLabel(name);
    } else if (hasOutput) {
      output.GetLabel(name);
    }
  }
  return name;
}

// Reads the choices with AllowedOf and not ChoicesFor, so building these cells doesn't touch any
// parameter.
void CDigitalInOutGridWnd::BuildFunctionCell(int row) {
  auto* pin = RowObject<CDigitalInputOutput>(row);
  if (pin == nullptr) return;
  HGRIDROW handle = GetRow(row);
  CParameterReference& input = pin->GetInputDirection().GetParameter();
  CParameterReference& output = pin->GetOutputDirection().GetParameter();
  const bool asOutput = ValueOf(pin->GetDirection()) != 0;
  const std::int64_t inputFunction = ValueOf(input);
  m_bBuilding = true;
  // An output always gets the list, whatever its input side holds. An input gets it only for no
  // function, the stop input or a negative value; function 1, for example, is shown read-only.
  if (asOutput || inputFunction == kNoFunction || inputFunction == kStopInput || inputFunction < 0) {
    std::vector<std::u16string> offered;
    const FunctionChoices inputs = AllowedOf(input);
    for (std::size_t n = 0; n < inputs.values.size(); ++n) {
      if (inputs.values[n] == kNoFunction || inputs.values[n] == kStopInput) offered.push_back(inputs.texts[n]);
    }
    const FunctionChoices outputs = AllowedOf(output);
    for (std::size_t n = 0; n < outputs.values.size(); ++n) {
      // The output side's 0 is left out because the input side already supplies the entry for no
      // function.
      if (outputs.values[n] > 0) offered.push_back(outputs.texts[n]);
    }
    SetCellKind(handle, 1, korvel::ui::CellKind::DropDown, offered);
    SetCellText(handle, 1, ValueText(asOutput ? output : input));
  } else {
    std::u16string text;
    // A PWM or RC-servo input says what it drives; only "DI1" has such a selection.
    if (inputFunction == kPwmInput || inputFunction == kRcServoInput) {
      const int member = inputFunction == kPwmInput ? kPwmSelectionMember : kRcServoSelectionMember;
      std::u16string drives;
      // Checks the member count before asking for the member's name. On "DI1" a PWM input reads
      // like "7 - Offset"; on another pin, or without the member's text, the cell stays empty.
      if (pin->GetId() == u"DI1" && m_pSelections != nullptr && m_pSelections->GetStructMemberCount() > member &&
          m_pSelections->GetStructMemberValueText(m_pSelections->GetStructMemberName(member), drives, kFormatNamed)) {
        text = ValueText(input) + u" - " + drives;
      }
    } else {
      text = ValueText(input);
    }
    SetCellKind(handle, 1, korvel::ui::CellKind::ReadOnly);
    SetCellText(handle, 1, text);
  }
  m_bBuilding = false;
}

// Tries the text on the input side first and gives it to the output side if the input may not keep
// it. Choosing "2" where both sides know a 2 sets the input to 2, takes it back to 0, then sets
// the output to 2 and the direction to 1.
void CDigitalInOutGridWnd::OnFunctionChosen(int row, const std::u16string& text) {
  auto* pin = RowObject<CDigitalInputOutput>(row);
  if (pin == nullptr) return;
  CParameterReference& input = pin->GetInputDirection().GetParameter();
  CParameterReference& output = pin->GetOutputDirection().GetParameter();
  input.SetValue(kNoFunction);
  // The list offers the input side only no function and the stop input; any other choice is the output's,
  // even where an input function has the same text.
  bool isInputFunction = input.SetValueText(text, kFormatNamed);
  if (isInputFunction && ValueOf(input) != kNoFunction && ValueOf(input) != kStopInput) {
    input.SetValue(kNoFunction);
    isInputFunction = false;
  }
  // Where both sides select through the same value, clearing the output side would clear the input's choice.
  const bool sameValue = output.GetEntry() == input.GetEntry() && output.GetMemberId() == input.GetMemberId();
  if (!isInputFunction || !sameValue) output.SetValue(kNoFunction);
  bool asOutput = false;
  if (!isInputFunction) asOutput = output.SetValueText(text, kFormatNamed) && ValueOf(output) != kNoFunction;
  // A text that neither side takes leaves the pin an input without a function.
  pin->GetDirection().SetValue(asOutput ? 1 : 0);
  pin->GetMask().SetValue(1);
  // The name depends on function and direction, so it is read only after both are stored.
  SetCellText(GetRow(row), 0, RowName(*pin));
  for (int each = 0; each < GetRowCount(); ++each) BuildFunctionCell(each);
  // Reports the pin, where the analog grids report the parameter reference; the receiver must cast
  // accordingly.
  PostFunctionChanged(row, reinterpret_cast<LPARAM>(pin));
}

}  // namespace korvel::dtm_vantra
