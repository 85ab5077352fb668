// Parameter-bound controls over fixture entries: edit kinds from the value's format, combo selection,
// radio groups and the analog-input combo.
#include <gtest/gtest.h>

#include <vector>

#include "Review.h"
#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/support_ui/GuiParameter.h"
#include "platform/ui/dialog.h"
#include "platform/uitest/harness.h"
#include "support_ui_test_ids.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace fx = parameter_fixture;

namespace {

// Binds the controls of one live dialog to parameter entries and checks both directions.
// UpdateControl carries the entry's value into the control, and StoreValue writes the user's
// choice back and returns whether it did. The tests keep one order: entry and control are set,
// UpdateControl runs, the control is changed, StoreValue runs, and the entry is read again.
// Bindings receive addresses of the entry and controls, so each test declares those first and they
// outlive the binding.
class BoundDialog : public CDialog {
 public:
  BoundDialog() : CDialog(IDD_BOUND_TEST) {
    // m_Edit is already constructed when this body runs, so a data exchange during creation can
    // attach it. The DoDataExchange reached from here is this class's own; an override in a
    // further derived class would not be called yet.
    Create(IDD_BOUND_TEST);
    ShowWindow(SW_SHOW);
  }
  // The window goes while m_Edit still exists, because members are destroyed only after this body.
  ~BoundDialog() override { DestroyWindow(); }
  void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, IDC_BOUND_EDIT, m_Edit); }
  CWnd* Item(int id) { return GetDlgItem(id); }
  // The cast is unchecked: the template must have a combo box under this id.
  CComboBox* Combo() { return static_cast<CComboBox*>(GetDlgItem(IDC_BOUND_COMBO)); }
  CZubExtEdit m_Edit;
};

// A UINT entry whose allowed values are `values`, holding `value`.
CParameterEntry WithValues(const std::vector<double>& values, const char16_t* value) {
  // The entry and its allowed values share one type, so the value and the choices are numbers of
  // the same kind.
  const CParameterSimpleDataType type = fx::Simple(u"UINT");
  CParameterEntry entry = fx::Plain(u"Choice", 0x4000, 0, type, value);
  entry.GetLabels() = fx::Label(u"Choice");
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(u"ChoiceValues", u"", nullptr, u"");
  // The order of the values matters: the tests address combo items and radio buttons by their
  // position in this list.
  for (double v : values) allowed.AddValue(fx::Number(type, v));
  entry.AddAllowedValues(allowed);
  return entry;
}

TEST(GuiParameterEdit, TheValuesFormatChoosesTheEditKind) {
  struct Case {
    int format;
    const char16_t* value;
    int kind;
    const char16_t* text;
  } cases[] = {{korvel::parameters::kFormatFixed, u"5", CZubExtEdit::kDecimal, u"5"},
               {korvel::parameters::kFormatHex, u"31", CZubExtEdit::kHexadecimal, u"0x1F"},
               {korvel::parameters::kFormatDecimal, u"31", CZubExtEdit::kDecimal, u"31"}};
  for (const Case& c : cases) {
    BoundDialog dialog;
    CParameterEntry entry = fx::Plain(u"Gain", 0x4001, 0, fx::Simple(u"UINT"), c.value);
    entry.GetLabels() = fx::Label(u"Gain");
    // The format belongs to the value, not to the control, so it is set before the binding updates
    // the edit. The same 31 shows as 0x1F (1 * 16 + 15) in hex format and as 31 in decimal.
    entry.GetActualValue()->SetFormat(c.format);
    CGuiParameterEdit binding;
    binding.SetEntry(&entry);
    binding.SetControl(&dialog.m_Edit);
    binding.SetLabel(dialog.Item(IDC_BOUND_LABEL));
    binding.UpdateControl();
    int kind = -1;
    dialog.m_Edit.GetValueKind(kind);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(dialog.m_Edit.GetWindowText(), c.text);
    // The binding adds the colon itself; the entry's label is just "Gain".
    EXPECT_EQ(dialog.Item(IDC_BOUND_LABEL)->GetWindowText(), u"Gain:");
    // A valid edit is written back; nothing without an entry.
    dialog.m_Edit.SetIntegerValue(42);
    EXPECT_TRUE(binding.StoreValue());
    std::int64_t stored = 0;
    entry.GetValue(stored);
    EXPECT_EQ(stored, 42);
    // Taking the entry away turns the binding off: StoreValue has no target and returns false, and
    // the next UpdateControl hides the edit.
    binding.SetEntry(nullptr);
    EXPECT_FALSE(binding.StoreValue());
    binding.UpdateControl();
    EXPECT_FALSE(dialog.m_Edit.IsWindowVisible());
  }
}

TEST(GuiParameterEdit, AnOutOfRangeValueIsNotWritten) {
  CParameterDictionary dictionary;
  fx::BuildPlain(dictionary, 1);  // P0000: UINT 0 .. 1000
  CParameterEntry* entry = dictionary.FindParameterEntry(u"P0000");
  ASSERT_NE(entry, nullptr);
  BoundDialog dialog;
  CGuiParameterEdit binding;
  binding.SetEntry(entry);
  binding.SetControl(&dialog.m_Edit);
  binding.UpdateControl();
  // One above the upper limit of 1000, the smallest integer that must be refused.
  dialog.m_Edit.SetIntegerValue(1001);
  EXPECT_FALSE(binding.IsValueValid());
  EXPECT_FALSE(binding.StoreValue());
  // Starts at a value other than the expected 0, so a read that delivers nothing cannot pass for
  // an unchanged entry.
  std::int64_t stored = -1;
  entry->GetValue(stored);
  EXPECT_EQ(stored, 0);
}

TEST(GuiParameterCombo, SelectsTheFirstItemTheValueTextBegins) {
  // The values are prefixes of one another on purpose. The text "10" begins both "10" and "100",
  // and the earlier item, index 1, is taken; the item "1" does not match because it is shorter
  // than the text.
  CParameterEntry entry = WithValues({1, 10, 100}, u"10");
  BoundDialog dialog;
  CGuiParameterCombo binding;
  binding.SetEntry(&entry);
  binding.SetControl(dialog.Combo());
  binding.UpdateControl();
  ASSERT_EQ(dialog.Combo()->GetCount(), 3);
  EXPECT_EQ(dialog.Combo()->GetCurSel(), 1);
  // The selection changes without any notice to the binding, so StoreValue has to read it from the
  // combo box: item 2 is the third value, 100.
  dialog.Combo()->SetCurSel(2);
  EXPECT_TRUE(binding.StoreValue());
  std::int64_t stored = 0;
  entry.GetValue(stored);
  EXPECT_EQ(stored, 100);
}

TEST(GuiParameterRadio, OneAllowedValueShowsNothingAndSeveralMarkTheDefault) {
  // A single value leaves nothing to choose, so label and buttons are hidden, yet the first button
  // still gets its caption and check. The mark goes to the first button whatever the current value
  // is: with 1, 2, 3 and value 2, button 1 reads "1 (Default)" while button 2 is checked.
  struct Case {
    std::vector<double> values;
    const char16_t* value;
    bool mark;
    bool visible;
    const char16_t* firstCaption;
    int checked;
  } cases[] = {{{7}, u"7", false, false, u"7", IDC_BOUND_RADIO_1},
               {{1, 2, 3}, u"2", true, true, u"1 (Default)", IDC_BOUND_RADIO_2},
               {{1, 2}, u"2", false, true, u"1", IDC_BOUND_RADIO_2}};
  for (const Case& c : cases) {
    CParameterEntry entry = WithValues(c.values, c.value);
    BoundDialog dialog;
    CGuiParameterRadio binding;
    binding.SetEntry(&entry);
    binding.SetLabel(dialog.Item(IDC_BOUND_LABEL));
    // Buttons take the allowed values in the order they are added, so the first button stands for
    // values[0].
    for (int id : {IDC_BOUND_RADIO_1, IDC_BOUND_RADIO_2, IDC_BOUND_RADIO_3}) binding.AddButton(dialog.Item(id));
    binding.AddButton(dialog.Item(IDC_BOUND_RADIO_1));  // once only
    binding.SetMarkFirstAsDefault(c.mark);
    binding.UpdateControl();
    EXPECT_EQ(dialog.Item(IDC_BOUND_LABEL)->IsWindowVisible() != FALSE, c.visible);
    EXPECT_EQ(dialog.Item(IDC_BOUND_RADIO_1)->IsWindowVisible() != FALSE, c.visible);
    EXPECT_EQ(dialog.Item(IDC_BOUND_RADIO_1)->GetWindowText(), c.firstCaption);
    EXPECT_EQ(dialog.GetCheckedRadioButton(IDC_BOUND_RADIO_1, IDC_BOUND_RADIO_3), c.checked);
    // Two values fill two buttons, and the third, left without a value, is hidden.
    if (c.values.size() == 2) {
      EXPECT_FALSE(dialog.Item(IDC_BOUND_RADIO_3)->IsWindowVisible());
    }
    // Checks the button directly in the dialog, so StoreValue must look at the buttons' state.
    // This also works in the one-value case, where the buttons are hidden.
    dialog.CheckRadioButton(IDC_BOUND_RADIO_1, IDC_BOUND_RADIO_3, IDC_BOUND_RADIO_1);
    EXPECT_TRUE(binding.StoreValue());
    std::int64_t stored = 0;
    entry.GetValue(stored);
    EXPECT_EQ(stored, static_cast<std::int64_t>(c.values[0]));
    if (c.mark) GrabForReview(dialog, "bound_radio");
  }
}

// Three analog inputs: two select their function in members of "Motor", the third in "Velocity".
struct AnalogInputs {
  CParameterDictionary dictionary;
  CAnalogInput inputs[3];
  std::vector<CAnalogInput*> list;
  CParameterEntry* motor = nullptr;
  AnalogInputs() {
    // The dictionary has to be filled first, since both the lookup of "Motor" and the resolving of
    // references below search in it.
    fx::BuildStandard(dictionary, 0);
    motor = dictionary.FindParameterEntry(u"Motor");
    const std::pair<const char16_t*, const char16_t*> targets[] = {
        {u"Motor", u"ratedCurrent"}, {u"Motor", u"thermalClass"}, {u"Velocity", u""}};
    for (int i = 0; i < 3; ++i) {
      // Adding i to the character u'1' gives the names AI1, AI2 and AI3.
      const std::u16string name = std::u16string(u"AI") + static_cast<char16_t>(u'1' + i);
      inputs[i].Set(name, name, fx::Label(name));
      inputs[i].GetFunctionalitySelection() = fx::Reference(targets[i].first, targets[i].second);
      // Resolving works on the reference stored in the input, so it follows the assignment.
      // Function() later reaches the selection's value through the input's parameter reference.
      dictionary.ResolveReference(&inputs[i].GetFunctionalitySelection(), nullptr);
      // The list points into this object's own array, so a copy of the struct would still refer to
      // the original's inputs.
      list.push_back(&inputs[i]);
    }
  }
  // Factor 1.0 and offset 0.0 leave the number unscaled. The start value -1 differs from the 0 and
  // 3 the test expects, so a read that delivers nothing is noticed.
  std::int64_t Function(int i) {
    std::int64_t v = -1;
    inputs[i].GetParameterReference()->GetValueInt64Scaled(v, 1.0, 0.0);
    return v;
  }
};

TEST(GuiAnaInCombo, ChoosingAnotherInputMovesTheFunctionOnlyWhenThatInputCanTakeIt) {
  AnalogInputs ai;
  ASSERT_NE(ai.motor, nullptr);
  // Gives the first input function 3, which lets UpdateControl find it by the function value set
  // below and select item 0.
  ASSERT_TRUE(ai.inputs[0].GetParameterReference()->SetValueInt64Scaled(3, 1.0, 0.0));
  BoundDialog dialog;
  CGuiAnaInCombo binding;
  binding.SetEntry(ai.motor);
  binding.SetControl(dialog.Combo());
  binding.SetLabel(dialog.Item(IDC_BOUND_LABEL));
  binding.SetLabelText(u"Analog input");
  binding.SetItems(ai.list);
  binding.SetFunctionValue(3);
  binding.UpdateControl();
  EXPECT_EQ(dialog.Combo()->GetCurSel(), 0);
  EXPECT_EQ(dialog.Item(IDC_BOUND_LABEL)->GetWindowText(), u"Analog input:");

  // An input whose selection lies in another parameter cannot take it: the assignment stays.
  dialog.Combo()->SetCurSel(2);
  EXPECT_FALSE(binding.StoreValue());
  EXPECT_EQ(ai.Function(0), 3);

  // The second input also selects its function inside "Motor", the bound entry, so it can take
  // over. StoreValue then changes two selections: the old input falls back to 0 and the new one
  // gets 3, leaving the function with one input.
  dialog.Combo()->SetCurSel(1);
  EXPECT_TRUE(binding.StoreValue());
  EXPECT_EQ(ai.Function(0), 0);
  EXPECT_EQ(ai.Function(1), 3);
}

}  // namespace
