// The view models behind the value pages over the reference description's working copies, on the set value
// page's dialog: the scaling's conversions (also over random ranges, steps and points), the points loaded
// and written, the confirmation of a corrected scaling, which inputs are offered in each host, the order of
// quiet and loud writes, the fixed marks, and the digital and fixed-value sources.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/SetValueViewModels.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/startup/StartupWizardPage.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::C2FixedValuesViewModel;
using korvel::dtm_vantra::CAnalogInputViewModel;
using korvel::dtm_vantra::CDigitalInputViewModel;
using korvel::dtm_vantra::CFixedValueViewModel;
using korvel::dtm_vantra::CPwmViewModel;
using korvel::dtm_vantra::CStartupWizardEdit;
using korvel::dtm_vantra::EntryId;
using korvel::uitest::UiScript;
using startup_pages::kController;
namespace setvalue = korvel::dtm_vantra::setvalue;

// --- the conversions --------------------------------------------------------------------------------------

setvalue::Axis Axis(double minimum, double maximum, double step) { return {true, minimum, maximum, step}; }

TEST(SetValueScaling, TheLineIsKeptInsideTheOutputForARisingGainOnly) {
  struct Case {
    const char* name;
    double gain, offset, x;
    double y, xAfter;
  };
  const setvalue::Axis input = Axis(-10000, 10000, 1), output = Axis(0, 5000, 10);
  const Case kCases[] = {
      {"inside", 0.25, 100, 2000, 600, 2000},
      {"above: x pulled back to the maximum", 1, 0, 8000, 5000, 5000},
      {"below: x pulled up to the minimum", 1, 1000, -4000, 0, -1000},
      {"a gain of 0 never moves x", 0, 7000, 8000, 7000, 8000},
      {"a falling gain never moves x", -1, 0, 8000, -8000, 8000},
      {"y rounded to the output's step", 0.333, 0, 100, 30, 100},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    double x = test.x;
    EXPECT_DOUBLE_EQ(setvalue::ComputeY(test.gain, test.offset, x, input, output), test.y);
    EXPECT_DOUBLE_EQ(x, test.xAfter);
  }
  double x = 5;
  EXPECT_EQ(setvalue::ComputeY(2, 1, x, setvalue::Axis{}, output), 0) << "without input entry";
}

TEST(SetValueScaling, EqualXGivesTheSteepestGainAndResetsThePoints) {
  const setvalue::Axis gain = Axis(-100, 10000, 1), input = Axis(-10000, 10000, 1);
  double x1 = 300, x2 = 300;
  EXPECT_EQ(setvalue::ComputeGain(x1, x2, 10, 20, gain, input), 10000);
  EXPECT_EQ(x1, 0) << "not below 0";
  EXPECT_EQ(x2, 10000);
  x1 = x2 = 300;
  EXPECT_EQ(setvalue::ComputeGain(x1, x2, 20, 10, gain, input), -100);
  x1 = 0;
  x2 = 1000;
  EXPECT_DOUBLE_EQ(setvalue::ComputeGain(x1, x2, 0, 500, gain, input), 0.5);
  EXPECT_EQ(setvalue::ComputeGain(x1, x2, 0, 500, setvalue::Axis{}, input), 0) << "without gain entry";
}

TEST(SetValueScaling, ValuesOutsideTheirRangeMoveOneStepInside) {
  const setvalue::Axis gainAxis = Axis(0, 10000, 1), offsetAxis = Axis(-100, 100, 0.5);
  struct Case {
    double gain, offset;
    bool kept;
    double gainAfter, offsetAfter;
  };
  const Case kCases[] = {
      {5, -100, true, 5, -100},      // the minimum itself stays
      {5, -100.5, false, 5, -99.5},  // just below: minimum plus one step
      {5, 120, false, 5, 99.5},     {-3, 0, false, 1, 0}, {10001, 0, false, 9999, 0},
  };
  for (const Case& test : kCases) {
    double gain = test.gain, offset = test.offset;
    EXPECT_EQ(setvalue::KeepInside(gain, offset, gainAxis, offsetAxis), test.kept);
    EXPECT_EQ(gain, test.gainAfter);
    EXPECT_EQ(offset, test.offsetAfter);
  }
}

// Random ranges, steps (0 among them) and points: nothing that is not finite comes out, and the point text
// takes at most 15 decimals.
TEST(SetValueScaling, NoConversionGivesAValueThatIsNotFinite) {
  std::mt19937 random(84);
  std::uniform_real_distribution<double> wide(-1e12, 1e12), narrow(-10, 10);
  const double steps[] = {0, 0, 1e-300, 0.001, 1, 1e300};
  std::uniform_int_distribution<int> pick(0, 5);
  const auto axis = [&] {
    const double a = wide(random), b = wide(random);
    return Axis(std::min(a, b), std::max(a, b), steps[pick(random)]);
  };
  for (int round = 0; round < 2000; ++round) {
    const setvalue::Axis input = axis(), output = axis(), gainAxis = axis(), offsetAxis = axis();
    double x1 = round % 7 == 0 ? 0 : narrow(random) * 1e6, x2 = round % 5 == 0 ? x1 : wide(random);
    const double y1 = wide(random), y2 = wide(random);
    double gain = setvalue::ComputeGain(x1, x2, y1, y2, gainAxis, input);
    gain = korvel::dtm_vantra::scaling::RoundToStep(gain, gainAxis.step);
    double offset = korvel::dtm_vantra::scaling::RoundToStep(y1 - x1 * gain, offsetAxis.step);
    setvalue::KeepInside(gain, offset, gainAxis, offsetAxis);
    double x = x2;
    const double y = setvalue::ComputeY(gain, offset, x, input, output);
    ASSERT_TRUE(std::isfinite(gain) && std::isfinite(x1) && std::isfinite(x2) && std::isfinite(x) && std::isfinite(y))
        << "round " << round;
  }
  const std::u16string text = korvel::dtm_vantra::scaling::PointText(u"Speed at", 1.0 / 3, 40, u"mV", 2, 40, u"rpm");
  EXPECT_EQ(text, u"Speed at 0.333333333333333 mV :  2.000000000000000 rpm");
}

// --- the models on the set value page's controls ----------------------------------------------------------

// Every write of an entry, quiet or loud as the batch says at that moment.
class RecordingCallback : public CParameterEntryCallback {
 public:
  explicit RecordingCallback(CParameterBatch* batch) : batch_(batch) {}
  bool ValueChanged(CParameterEntry* entry) override { return Note(entry); }
  bool MemberValueChanged(CParameterEntry* entry, CParameterStructVariable* /*member*/) override { return Note(entry); }
  std::vector<std::string> log;

 private:
  bool Note(CParameterEntry* entry) {
    char line[40];
    std::snprintf(line, sizeof line, "%s %04X", batch_->IsQuiet() ? "quiet" : "loud", entry->GetIndex());
    log.emplace_back(line);
    return true;
  }
  CParameterBatch* batch_;
};

class ViewModelTest : public WizardTest {
 protected:
  // The analog inputs' functions are members of 0x4130 in the variant the value pages need.
  void Open(const std::string& objects = kController, const std::string& variant = "analog-inputs-in-4130") {
    OpenDevice(objects, true, variant);
    if (HasFatalFailure()) return;
    MakeRealSheet();
    ASSERT_TRUE(dialog_.Create(IDD_STARTUP_SET_VALUE));
    dialog_.ShowWindow(SW_SHOW);
    input_.SubclassDlgItem(IDC_VALUE_INPUT, &dialog_);
    state_.SubclassDlgItem(IDC_VALUE_STATE, &dialog_);
    for (int n = 0; n < 4; ++n) edits_[n].SubclassDlgItem(IDC_ROW_EDIT1 + n, &dialog_);
  }
  void TearDown() override {
    if (dialog_.m_hWnd != nullptr) dialog_.DestroyWindow();
    WizardTest::TearDown();
  }
  CParameterDictionary& Dictionary() { return sheet_->GetDictionary(); }
  CInputsOutputs& Io() { return sheet_->GetInputsOutputs(); }
  CParameterEntry* Entry(std::uint16_t index, std::uint8_t subIndex) { return Dictionary().FindEntry(index, subIndex); }
  double Number(std::uint16_t index, std::uint8_t subIndex) {
    double value = -1;
    Entry(index, subIndex)->GetValueAsDouble(value);
    return value;
  }
  std::int64_t Function(CAnalogInput* input) {
    std::int64_t value = -1;
    input->GetParameterReference()->GetValue(value);
    return value;
  }
  std::int64_t PinFunction(int pin) {
    std::int64_t value = -1;
    Io().GetDigitalInputOutputs()[static_cast<std::size_t>(pin)]->GetInputDirection().GetParameter().GetValue(value);
    return value;
  }
  std::int64_t Member(std::uint16_t index, int member) {
    CParameterEntry* entry = Entry(index, 0);
    std::int64_t value = -1;
    entry->GetStructMemberValue(entry->GetStructMemberName(member), value);
    return value;
  }
  // A scaling model of the set value on the page's controls, for the current mode (0x4140) and the speed
  // modes (0x4141).
  template <class Model>
  std::unique_ptr<Model> Scaling(std::int64_t function, bool restrict, std::int64_t pin = 0, bool offset = false) {
    auto model = std::make_unique<Model>();
    model->SetSelectionCombo(&state_);
    for (int label : {IDC_ROW_LABEL1, IDC_ROW_LABEL2, IDC_ROW_LABEL3, IDC_SCALING_SEPARATOR1, IDC_SCALING_SEPARATOR2})
      model->AddLabel(dialog_.GetDlgItem(label));
    for (auto& edit : edits_) model->AddEdit(&edit);
    if (offset) {
      // The offset's objects, the same in every mode.
      const std::vector<EntryId> ids = {{0x4144, 1}, {0x4144, 2}, {0x4144, 4}, {0x4144, 5},
                                        {0x4144, 6}, {0x4144, 7}, {0x4144, 3}};
      model->SetEntryIdsMode1(ids);
      model->SetEntryIdsOtherModes(ids);
    } else {
      model->SetEntryIdsMode1(
          {{0x4140, 1}, {0x4140, 2}, {0x4140, 5}, {0x4140, 6}, {0x4140, 7}, {0x4140, 8}, {0x4140, 3}});
      model->SetEntryIdsOtherModes(
          {{0x4141, 1}, {0x4141, 2}, {0x4141, 5}, {0x4141, 6}, {0x4141, 7}, {0x4141, 8}, {0x4141, 3}});
    }
    model->SetCaptionMode1(u"Current at");
    model->SetCaptionOtherModes(u"Speed at");
    model->SetFunctionValue(function);
    model->SetPinFunctionValue(pin);
    EXPECT_TRUE(model->Init(&Dictionary(), &Io(), restrict));
    return model;
  }
  double Shown(int n) {
    double value = 0;
    int kind = 0;
    edits_[n].GetValueKind(kind);
    if (kind == CZubExtEdit::kFloat) {
      edits_[n].GetFloatValue(value);
      return value;
    }
    std::int64_t integer = 0;
    edits_[n].GetIntegerValue(integer);
    return static_cast<double>(integer);
  }

  CDialog dialog_;
  CExtComboBoxHelpContextMenuProvider input_, state_;
  CStartupWizardEdit edits_[4];
};

// In a speed mode the set value's scaling is 0x4141; the analog input's values start at 0, the points
// the controller never set become the line of gain and offset over that range.
TEST_F(ViewModelTest, TheAnalogModelLoadsThePointsOverTheInputsRangeFromZero) {
  Open();
  if (HasFatalFailure()) return;
  // Gain 2, offset 100; the points all at 0: never set.
  Entry(0x4141, 1)->SetValue(2);
  Entry(0x4141, 2)->SetValue(100);
  for (std::uint8_t point : {5, 6, 7, 8}) Entry(0x4141, point)->SetValue(0);
  auto model = Scaling<CAnalogInputViewModel>(1, false);
  ASSERT_TRUE(model->Activate());
  EXPECT_EQ(model->ActiveCaption(), u"Speed at");
  EXPECT_EQ(dialog_.GetDlgItemText(IDC_ROW_LABEL1), u"Input:");
  EXPECT_EQ(dialog_.GetDlgItemText(IDC_ROW_LABEL2), u"Speed at");
  ASSERT_NE(model->InputEntry(), nullptr);
  double minimum = 0, maximum = 0;
  ASSERT_TRUE(model->InputEntry()->GetRange(minimum, maximum));
  EXPECT_LT(minimum, 0);
  EXPECT_TRUE(model->HasPointEntries());
  EXPECT_EQ(model->X1(), 0) << "from 0 although the input goes negative";
  EXPECT_EQ(model->Y1(), 100);
  // The line leaves the speed's range (up to 12000 rpm) before the input's maximum: x2 where it meets it.
  EXPECT_EQ(model->X2(), (12000 - 100) / 2);
  EXPECT_EQ(model->Y2(), 12000);
  EXPECT_EQ(Shown(2), 5950);
  EXPECT_EQ(Number(0x4141, 7), 5950) << "the points written through their bindings";
  EXPECT_EQ(Number(0x4141, 8), 12000);
  EXPECT_EQ(Function(Io().GetAnalogInputs().front().get()), 1) << "the first input takes the set value";
  EXPECT_TRUE(edits_[0].IsWindowVisible());
  model->ClearAssignment();
  EXPECT_FALSE(model->IsActive());
  EXPECT_EQ(Function(Io().GetAnalogInputs().front().get()), 0);
  model->Deactivate();
}

// Next writes the offset, then the gain, from the points typed; a corrected scaling is shown to the user,
// kept on Yes and refused on No. An offset object without decimals cannot hold the computed offset.
TEST_F(ViewModelTest, ApplyComputesGainAndOffsetAndAsksBeforeItCorrectsThem) {
  Open();
  if (HasFatalFailure()) return;
  auto model = Scaling<CAnalogInputViewModel>(4, false, 0, true);
  ASSERT_TRUE(model->Activate());
  // 0 mV -> 100 rpm, 5000 mV -> 10100 rpm: gain 2, offset 100.
  edits_[0].SetIntegerValue(0);
  edits_[1].SetIntegerValue(100);
  edits_[2].SetIntegerValue(5000);
  edits_[3].SetIntegerValue(10100);
  {
    UiScript script;
    EXPECT_TRUE(model->Apply());
    EXPECT_EQ(script.Boxes().size(), 0U);
  }
  EXPECT_EQ(Number(0x4144, 1), 2);
  EXPECT_NEAR(Number(0x4144, 2), 100, 1e-9);
  EXPECT_EQ(Number(0x4144, 7), 10100) << "the points written too";
  // 1000 mV -> 0 rpm, 5000 mV -> 8000 rpm: gain 2, offset -2000 below its range (-1200 to 1200 rpm).
  edits_[0].SetIntegerValue(1000);
  edits_[1].SetIntegerValue(0);
  edits_[3].SetIntegerValue(8000);
  {
    UiScript script;
    script.OnMessageBox(7, u"The scaling has to be changed to the following values:");
    EXPECT_FALSE(model->Apply());
    EXPECT_EQ(script.Pending(), 0U);
  }
  EXPECT_NEAR(Number(0x4144, 2), 100, 1e-9) << "nothing written on No";
  {
    UiScript script;
    script.OnMessageBox(6, u"- Speed at 1000 mV :  800 rpm");
    EXPECT_TRUE(model->Apply());
    EXPECT_EQ(script.Pending(), 0U);
    ASSERT_EQ(script.Boxes().size(), 1U);
    EXPECT_NE(script.Boxes()[0].text.find(u"Do you accept the changed values?"), std::u16string::npos);
  }
  EXPECT_NEAR(Number(0x4144, 2), -1199.9, 1e-9) << "minimum plus one step";
  EXPECT_EQ(Shown(1), 800) << "the accepted points shown";
  model->Deactivate();
}

TEST_F(ViewModelTest, ApplyFailsForAnOffsetWithoutDecimals) {
  Open(kController, "offset-without-decimals");
  if (HasFatalFailure()) return;
  auto model = Scaling<CPwmViewModel>(4, false, 7, true);
  ASSERT_TRUE(model->Activate());
  const double gain = Number(0x4144, 1);
  EXPECT_FALSE(model->Apply());
  EXPECT_EQ(Number(0x4144, 1), gain);
  model->Deactivate();
}

// In the properties view (restrict) an input that holds another function is not offered; in the wizard
// every input is. Choosing another input moves the function loudly, so that other views follow.
TEST_F(ViewModelTest, TheRestrictFlagNarrowsTheInputsAndAssignmentsAreLoud) {
  Open();
  if (HasFatalFailure()) return;
  auto& inputs = Io().GetAnalogInputs();
  ASSERT_GE(inputs.size(), 2U);
  inputs[1]->GetParameterReference()->SetValue(2);  // the current limit
  auto wizard = Scaling<CAnalogInputViewModel>(1, false);
  auto view = Scaling<CAnalogInputViewModel>(1, true);
  EXPECT_EQ(wizard->Candidates().size(), inputs.size());
  ASSERT_FALSE(view->Candidates().empty());
  for (CAnalogInput* input : view->Candidates()) EXPECT_NE(input, inputs[1].get());
  wizard->Deactivate();

  RecordingCallback recording(&view->Batch());
  Dictionary().AddCallbackToAll(&recording);
  ASSERT_TRUE(view->Activate());
  recording.log.clear();
  const int other = state_.GetCount() - 1;
  ASSERT_GT(other, 0);
  state_.SetCurSel(other);
  ASSERT_TRUE(view->AssignSelection());
  ASSERT_GE(recording.log.size(), 2U);
  for (const std::string& line : recording.log) EXPECT_EQ(line.substr(0, 4), "loud") << line;
  EXPECT_EQ(Function(inputs.front().get()), 0);
  EXPECT_EQ(Function(reinterpret_cast<CAnalogInput*>(state_.GetItemData(other))), 1);
  recording.log.clear();
  view->ClearAssignment();
  ASSERT_FALSE(recording.log.empty());
  EXPECT_EQ(recording.log.front().substr(0, 5), "quiet") << "its own release is quiet";
  Dictionary().RemoveCallbackFromAll(&recording);
  view->Deactivate();
}

// Leaving a page marks the chosen input fixed; a release clears the mark and frees the input.
TEST_F(ViewModelTest, FixedMarksAreSetAndReleased) {
  Open();
  if (HasFatalFailure()) return;
  auto model = Scaling<CAnalogInputViewModel>(1, false);
  ASSERT_TRUE(model->Activate());
  CParameterReference* chosen = Io().GetAnalogInputs().front()->GetParameterReference();
  EXPECT_TRUE(model->SetFixed(true));
  EXPECT_TRUE(chosen->IsFixed());
  EXPECT_TRUE(model->SetFixed(false));
  EXPECT_FALSE(chosen->IsFixed());
  EXPECT_TRUE(model->SetFixed(true));
  EXPECT_TRUE(model->ReleaseFixedMarks());
  EXPECT_FALSE(chosen->IsFixed());
  EXPECT_EQ(Function(Io().GetAnalogInputs().front().get()), 0);
  model->Deactivate();
}

// A PWM model gives its pin function 7 and the PWM member of 0x4130 its function (here the offset).
TEST_F(ViewModelTest, ThePwmModelAssignsThePinAndTheMember) {
  Open();
  if (HasFatalFailure()) return;
  auto model = Scaling<CPwmViewModel>(4, false, 7, true);
  EXPECT_EQ(model->MemberName(), Entry(0x4130, 0)->GetStructMemberName(2));
  ASSERT_TRUE(model->Activate());
  ASSERT_GT(state_.GetCount(), 0);
  auto* pin = reinterpret_cast<CDigitalInputOutput*>(state_.GetItemData(state_.GetCurSel()));
  ASSERT_NE(pin, nullptr);
  std::int64_t function = -1;
  pin->GetInputDirection().GetParameter().GetValue(function);
  EXPECT_EQ(function, 7);
  EXPECT_EQ(model->InputEntry(), Entry(0x3004, 0));
  ASSERT_TRUE(model->Apply());
  EXPECT_EQ(Member(0x4130, 2), 4);
  model->ClearAssignment();
  EXPECT_EQ(Member(0x4130, 2), 0);
  model->Deactivate();
}

// Two rows of digital pins: the enable and the direction.
class TwoRows : public CDigitalInputViewModel {
 public:
  TwoRows() : CDigitalInputViewModel(2, false) {}
  bool GetCandidateValues(std::vector<std::int64_t>& values) override {
    values = {0, 1, 2, 3, 4};
    return true;
  }
  bool GetRowFunctionValues(std::vector<std::int64_t>& values) override {
    values = rows;
    return true;
  }
  std::vector<std::int64_t> rows = {1, 4};
};

// Two rows that find the same pin: the later row takes another; choosing "DI1" clears the PWM and RC-servo
// members of 0x4130.
TEST_F(ViewModelTest, DigitalRowsTakeDistinctPinsAndTheFirstInputEndsPwm) {
  Open();
  if (HasFatalFailure()) return;
  CComboBox second;
  second.SubclassDlgItem(IDC_VALUE_INPUT, &dialog_);
  TwoRows model;
  model.SetRowCombo(0, &state_);
  model.SetRowCombo(1, &input_);
  model.SetEntries(Entry(0x4121, 0), Entry(0x4130, 0));
  std::vector<CDigitalInputOutput*> pins;
  for (const auto& pin : Io().GetDigitalInputOutputs()) pins.push_back(pin.get());
  ASSERT_GE(pins.size(), 3U);
  ASSERT_TRUE(model.Bind(pins, false));
  model.rows = {1, 1};  // both rows ask for the enable
  state_.ShowWindow(SW_SHOW);
  input_.ShowWindow(SW_SHOW);
  ASSERT_TRUE(model.Activate());
  ASSERT_NE(model.RowPin(0), nullptr);
  ASSERT_NE(model.RowPin(1), nullptr);
  EXPECT_NE(model.RowPin(0), model.RowPin(1));
  // PWM on member 2 and RC servo on member 7, then DI1 chosen for the enable.
  Entry(0x4130, 0)->SetStructMemberValue(Entry(0x4130, 0)->GetStructMemberName(2), 1);
  Entry(0x4130, 0)->SetStructMemberValue(Entry(0x4130, 0)->GetStructMemberName(7), 2);
  model.rows = {1, 0};
  for (int n = 0; n < state_.GetCount(); ++n) {
    if (reinterpret_cast<CDigitalInputOutput*>(state_.GetItemData(n))->GetId() == u"DI1") state_.SetCurSel(n);
  }
  ASSERT_EQ(model.RowPin(0)->GetId(), u"DI1");
  ASSERT_TRUE(model.OnRowInputChanged(0));
  EXPECT_EQ(PinFunction(0), 1);
  EXPECT_EQ(Member(0x4130, 2), 0);
  EXPECT_EQ(Member(0x4130, 7), 0);
  model.Deactivate();
}

// The two-fixed-values model needs two objects per mode; the fixed-value model needs no inputs and outputs.
TEST_F(ViewModelTest, FixedValueModelsNeedTheirObjectsOnly) {
  Open();
  if (HasFatalFailure()) return;
  C2FixedValuesViewModel two;
  two.SetEntryIdsMode1({{0x4140, 3}});
  two.SetEntryIdsOtherModes({{0x4141, 3}, {0x4141, 4}});
  two.SetPinFunctionValue(6);
  EXPECT_FALSE(two.Init(&Dictionary(), &Io(), false)) << "one id for the current mode";
  EXPECT_TRUE(two.ValueEntries().empty());
  two.SetEntryIdsMode1({{0x4140, 3}, {0x4140, 4}});
  EXPECT_FALSE(two.Init(&Dictionary(), nullptr, false)) << "no pins without inputs and outputs";
  ASSERT_TRUE(two.Init(&Dictionary(), &Io(), false));
  EXPECT_EQ(two.ValueEntries(), (std::vector<CParameterEntry*>{Entry(0x4141, 3), Entry(0x4141, 4)}));
  EXPECT_FALSE(two.Activate()) << "without edits";
  two.Deactivate();

  CFixedValueViewModel fixed;
  fixed.SetEntryIdsMode1({{0x4140, 3}});
  fixed.SetEntryIdsOtherModes({{0x4141, 3}});
  fixed.SetCaption(u"Set Value");
  fixed.AddLabel(dialog_.GetDlgItem(IDC_ROW_LABEL2));
  fixed.AddEdit(&edits_[1]);
  ASSERT_TRUE(fixed.Init(&Dictionary(), nullptr, false));
  ASSERT_TRUE(fixed.Activate());
  EXPECT_EQ(dialog_.GetDlgItemText(IDC_ROW_LABEL2), u"Set Value:");
  edits_[1].SetIntegerValue(1234);
  ASSERT_TRUE(fixed.Apply());
  EXPECT_EQ(Number(0x4141, 3), 1234);
  std::vector<CParameterEntry*> entries;
  fixed.CollectEntries(entries);
  EXPECT_EQ(entries, std::vector<CParameterEntry*>{Entry(0x4141, 3)});
  fixed.ClearAssignment();
  EXPECT_FALSE(edits_[1].IsWindowVisible());
  fixed.Deactivate();
}

}  // namespace
}  // namespace startup_tests
