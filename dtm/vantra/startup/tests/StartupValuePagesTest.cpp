// The wizard's set value, current limit and offset pages in the module's sheet: which of them apply for the
// mode and the analog inputs' functions, the sources each offers and preselects, the scaling's caption, what
// Next commits and registers, and the offset's clean-up when no input carries the set value. (The analog
// inputs' functions are members of 0x4130 in the description these pages need.)
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupValuePages.h"
#include "dtm/vantra/startup/StartupWizardPage.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardValuePage;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;
using startup_pages::kValueObjects;

constexpr int kEnable = 9;
constexpr int kSetValue = 10;
constexpr int kCurrentLimit = 11;
constexpr int kRamp = 12;
constexpr int kMinimalSpeed = 13;
constexpr int kOffset = 14;
constexpr int kDigitalList = 15;

// A DC motor with an encoder in mode `mode`, the value pages' objects, the analog inputs' functions
// `analog` (four bits a member, A1 the lowest) and the pins' `pins` (likewise, DI1 the lowest); DI2 enables.
std::string Objects(int mode, unsigned analog, unsigned pins) {
  char operation[120];
  std::snprintf(operation, sizeof operation, "4020/02=1:%02X\n4130/00=4:%08X\n4121/00=4:%08X\n", mode, analog, pins);
  return startup_pages::Without(kController, "4020/02=1:02\n") + operation + kValueObjects +
         "4000/00=1:01\n4010/01=1:00\n4010/02=1:01\n4010/03=2:01F4\n4010/04=2:0208\n4010/05=1:00\n"
         "4001/01=2:04B0\n4001/02=2:0960\n4001/03=1:01\n4001/04=2:1388\n4001/05=2:0028\n4001/08=2:00C8\n"
         "4020/03=1:00\n4020/04=1:00\n4120/00=4:00000000\n4123/00=4:00000000\n3104/00=1:01\n";
}

class ValuePagesTest : public WizardTest {
 protected:
  void Open(int mode, unsigned analog = 0, unsigned pins = 0, const std::string& variant = "analog-inputs-in-4130") {
    OpenDevice(Objects(mode, analog, pins), true, variant);
    if (HasFatalFailure()) return;
    MakeRealSheet();
  }
  // A1's set value fixed, as the set value page leaves it when it goes on.
  void FixA1() {
    ASSERT_TRUE(sheet_->GetInputsOutputs().GetAnalogInputs().front()->GetParameterReference()->SetFixed());
  }
  void WalkTo(Driver& wizard, int number) {
    if (ActivePage() == 1) PassSafety(wizard);
    for (int step = 0; step < 14 && ActivePage() != number; ++step) Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), number);
  }
  // The pages Next shows from the mode of operation on, up to the function lists.
  std::vector<int> Forward(Driver& wizard) {
    WalkTo(wizard, 8);
    std::vector<int> shown;
    while (!HasFatalFailure() && ActivePage() != kDigitalList && shown.size() < 8) {
      // The value pages with their fixed value (the last source).
      if (auto* page = dynamic_cast<CStartupWizardValuePage*>(sheet_->GetActivePage())) {
        Driver(*page).Select(IDC_CHOICE_TYPE, page->TypeCombo().GetCount() - 1);
      }
      Press(wizard, ID_WIZNEXT);
      shown.push_back(ActivePage());
    }
    return shown;
  }
  CStartupWizardValuePage& Page(int number) {
    return dynamic_cast<CStartupWizardValuePage&>(*sheet_->FindPage(number));
  }
  CParameterEntry* Entry(std::uint16_t index, std::uint8_t subIndex) {
    return sheet_->GetDictionary().FindEntry(index, subIndex);
  }
  // Member `member` of 0x4130 (the analog inputs' functions) or 0x4121 (the pins' functions).
  std::int64_t Member(std::uint16_t index, int member) {
    CParameterEntry* entry = Entry(index, 0);
    std::int64_t value = -1;
    entry->GetStructMemberValue(entry->GetStructMemberName(member), value);
    return value;
  }
  void SetMember(std::uint16_t index, int member, std::int64_t value) {
    CParameterEntry* entry = Entry(index, 0);
    ASSERT_TRUE(entry->SetStructMemberValue(entry->GetStructMemberName(member), value));
  }
  // DI1's input function.
  std::int64_t FirstPin() {
    std::int64_t value = -1;
    sheet_->GetInputsOutputs().GetDigitalInputOutputs().front()->GetInputDirection().GetParameter().GetValue(value);
    return value;
  }
  double Number(std::uint16_t index, std::uint8_t subIndex) {
    double value = -1;
    Entry(index, subIndex)->GetValueAsDouble(value);
    return value;
  }
  std::vector<std::u16string> Types(int number) {
    std::vector<std::u16string> items;
    CComboBox& combo = Page(number).TypeCombo();
    for (int n = 0; n < combo.GetCount(); ++n) items.push_back(combo.GetLBText(n));
    return items;
  }
  std::u16string SelectedType(int number) {
    CComboBox& combo = Page(number).TypeCombo();
    return combo.GetCurSel() < 0 ? u"" : combo.GetLBText(combo.GetCurSel());
  }
  bool Visible(int number, int control) {
    CWnd* window = sheet_->FindPage(number)->GetDlgItem(control);
    return window != nullptr && window->IsWindowVisible();
  }
  void Run(const std::function<void(Driver&)>& body) {
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      body(wizard);
      Press(wizard, IDCANCEL);
    });
    sheet_->DoModal();
    EXPECT_EQ(script.Pending(), 0U);
  }
};

// The current limit and the ramp only in the speed modes; the offset only while an analog input carries the set value.
// Without one the offset page is passed over: an offset on the PWM member goes, and with it the PWM function of
// the first pin, and the objects that held them are registered.
TEST_F(ValuePagesTest, ThePagesApplyForTheModeAndTheSetValuesInput) {
  struct Case {
    const char* name;
    int mode;
    bool setValueOnA1;
    std::vector<int> forward;
  };
  const Case kCases[] = {
      {"current control", 1, true, {kEnable, kSetValue, kMinimalSpeed, kOffset, kDigitalList}},
      {"closed-loop speed", 2, true, {kEnable, kSetValue, kCurrentLimit, kRamp, kMinimalSpeed, kOffset, kDigitalList}},
      {"open-loop speed", 3, true, {kEnable, kSetValue, kCurrentLimit, kRamp, kMinimalSpeed, kOffset, kDigitalList}},
      {"no analog set value", 2, false, {kEnable, kSetValue, kCurrentLimit, kRamp, kMinimalSpeed, kDigitalList}},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    // The offset on the PWM member, which takes its input from the first pin.
    Open(test.mode, test.setValueOnA1 ? 0x401 : 0x400, 7);
    if (HasFatalFailure()) return;
    if (test.setValueOnA1) FixA1();
    Run([&](Driver& wizard) {
      EXPECT_EQ(Forward(wizard), test.forward);
      EXPECT_EQ(Member(0x4130, 2), test.setValueOnA1 ? 4 : 0);
      EXPECT_EQ(Member(0x4121, 0), test.setValueOnA1 ? 7 : 0);
      EXPECT_TRUE(Registered(0x4120, 0) && Registered(0x4121, 0) && Registered(0x4130, 0));
    });
    TearDown();
    SetUp();
  }
}

// Every source whose model can serve is offered (no pin of the reference description takes the switch of two
// fixed values); without one in use the last is preselected, with A1 holding the set value the analog one.
// The scaling's caption follows the mode on the set value page only.
TEST_F(ValuePagesTest, TheTypesOfferedAndPreselected) {
  struct Case {
    const char* name;
    int mode;
    bool setValueOnA1;
    std::u16string selected;
    std::u16string caption;
  };
  const Case kCases[] = {
      {"current control", 1, false, u"Fixed Set Value", u"Current at"},
      {"speed, A1 the set value", 2, true, u"Analog Set Value", u"Speed at"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    Open(test.mode, test.setValueOnA1 ? 1 : 0);
    if (HasFatalFailure()) return;
    Run([&](Driver& wizard) {
      WalkTo(wizard, kSetValue);
      EXPECT_EQ(Types(kSetValue),
                (std::vector<std::u16string>{u"Analog Set Value", u"PWM Set Value", u"RC Servo Set Value",
                                             u"2 Fixed Set Values", u"Fixed Set Value"}));
      EXPECT_EQ(SelectedType(kSetValue), test.selected);
      Driver page(*sheet_->FindPage(kSetValue));
      page.Select(IDC_CHOICE_TYPE, 0);
      EXPECT_EQ(sheet_->FindPage(kSetValue)->GetDlgItemText(IDC_ROW_LABEL2), test.caption);
      EXPECT_TRUE(Visible(kSetValue, IDC_VALUE_STATE)) << "the analog input's combo";
      EXPECT_FALSE(Visible(kSetValue, IDC_VALUE_INPUT));
      EXPECT_EQ(Member(0x4130, 0), 1) << "A1 takes the set value";
      if (test.mode == 2) {
        // Each type opens with values its fields take: a PWM or RC-servo input's range gives the points.
        const auto fieldsValid = [&](CWnd& shown) {
          for (int id : {IDC_ROW_EDIT1, IDC_ROW_EDIT2, IDC_ROW_EDIT3, IDC_ROW_EDIT4}) {
            auto* field = dynamic_cast<korvel::dtm_vantra::CStartupWizardEdit*>(shown.GetDlgItem(id));
            if (field != nullptr && field->IsWindowVisible() && !field->IsValueValid()) return false;
          }
          return true;
        };
        for (int type = 0; type < 5; ++type) {
          page.Select(IDC_CHOICE_TYPE, type);
          EXPECT_TRUE(fieldsValid(*sheet_->FindPage(kSetValue))) << "set value type " << type;
          Grab(wizard.Window(), "set_value_" + std::to_string(type));
        }
        EXPECT_EQ(Member(0x4130, 0), 0) << "the analog input freed by another source";
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(ActivePage(), kCurrentLimit);
        EXPECT_EQ(Types(kCurrentLimit).back(), u"Fixed Current Limit");
        Driver limit(*sheet_->FindPage(kCurrentLimit));
        limit.Select(IDC_CHOICE_TYPE, 0);
        EXPECT_EQ(sheet_->FindPage(kCurrentLimit)->GetDlgItemText(IDC_ROW_LABEL2), u"Current at")
            << "the current in every mode";
        EXPECT_EQ(Types(kCurrentLimit).size(), 5u) << "the two fixed current limits among them";
        for (int type = 0; type < 5; ++type) {
          limit.Select(IDC_CHOICE_TYPE, type);
          EXPECT_TRUE(fieldsValid(*sheet_->FindPage(kCurrentLimit))) << "current limit type " << type;
          Grab(wizard.Window(), "current_limit_" + std::to_string(type));
        }
      }
    });
    TearDown();
    SetUp();
  }
}

// A fixed value typed and Next: written and registered with every source's objects; out of range it keeps
// the page. A PWM source gives its pin the PWM function; Back undoes it.
TEST_F(ValuePagesTest, NextCommitsTheSourceShownAndBackUndoesIt) {
  Open(2);
  if (HasFatalFailure()) return;
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    WalkTo(wizard, kSetValue);
    Driver page(*sheet_->FindPage(kSetValue));
    page.Select(IDC_CHOICE_TYPE, u"Fixed Set Value");
    EXPECT_EQ(sheet_->FindPage(kSetValue)->GetDlgItemText(IDC_ROW_LABEL2), u"Set Value:");
    page.Type(IDC_ROW_EDIT2, u"20000");
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(ActivePage(), kSetValue) << "out of range";
    page.Type(IDC_ROW_EDIT2, u"3000");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), kCurrentLimit);
    EXPECT_EQ(Number(0x4141, 3), 3000);
    EXPECT_TRUE(Registered(0x4141, 3));
    EXPECT_TRUE(Registered(0x4141, 1)) << "every source's objects";
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActivePage(), kSetValue);
    page.Select(IDC_CHOICE_TYPE, 1);  // PWM
    EXPECT_TRUE(Visible(kSetValue, IDC_VALUE_STATE));
    EXPECT_EQ(FirstPin(), 7) << "the first pin reads the PWM signal";
    EXPECT_EQ(Member(0x4130, 2), 1) << "the PWM member carries the set value";
    Press(wizard, ID_WIZBACK);
    EXPECT_EQ(FirstPin(), 0) << "Back frees the pin";
    EXPECT_EQ(Member(0x4130, 2), 0);
    // Chosen again and Next: the first pin's function is sent with the rest.
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), kSetValue);
    page.Select(IDC_CHOICE_TYPE, 1);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), kCurrentLimit);
    EXPECT_EQ(FirstPin(), 7);
    EXPECT_TRUE(Registered(0x3103, 0));
    Press(wizard, IDCANCEL);
  });
  script.OnMessageBox(IDOK, u"Range check error");
  sheet_->DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// Two fixed values switched by a pin: the set value's in speed control and the current limit's, each on a free
// pin that takes the page's switch function; the values typed are written on Next. Every free pin of the
// reference can be the PWM input, so the last free one is taken and DI1 stays free for it.
TEST_F(ValuePagesTest, TwoFixedValuesAreSwitchedByAFreePin) {
  Open(2);
  if (HasFatalFailure()) return;
  const auto pin = [&](int n) {
    std::int64_t value = -1;
    sheet_->GetInputsOutputs()
        .GetDigitalInputOutputs()[static_cast<std::size_t>(n)]
        ->GetInputDirection()
        .GetParameter()
        .GetValue(value);
    return value;
  };
  const struct {
    int page;
    const char16_t* type;
    std::int64_t function;
    std::uint16_t index;
  } kCases[] = {{kSetValue, u"2 Fixed Set Values", 6, 0x4141}, {kCurrentLimit, u"2 Fixed Current Limit", 8, 0x4140}};
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    for (const auto& test : kCases) {
      SCOPED_TRACE(test.page);
      WalkTo(wizard, test.page);
      Driver page(*sheet_->FindPage(test.page));
      page.Select(IDC_CHOICE_TYPE, test.type);
      EXPECT_TRUE(Visible(test.page, IDC_VALUE_INPUT)) << "the switching pin";
      EXPECT_TRUE(Visible(test.page, IDC_VALUE_STATE)) << "its active level";
      EXPECT_EQ(page.Text(IDC_VALUE_INPUT), u"DI6");
      EXPECT_EQ(pin(5), test.function);
      EXPECT_EQ(pin(0), 0) << "DI1 kept for the PWM input";
      EXPECT_EQ(pin(1), 1) << "DI2 still enables";
      EXPECT_EQ(sheet_->FindPage(test.page)->GetDlgItemText(IDC_ROW_LABEL1), u"Input:");
      EXPECT_EQ(sheet_->FindPage(test.page)->GetDlgItemText(IDC_ROW_LABEL2), u"Inactive State:");
      EXPECT_EQ(sheet_->FindPage(test.page)->GetDlgItemText(IDC_ROW_LABEL3), u"Active State:");
      page.Type(IDC_ROW_EDIT2, u"1000");
      page.Type(IDC_ROW_EDIT4, u"4000");
      Grab(wizard.Window(), std::string("two_fixed_") + (test.function == 6 ? "set_values" : "current_limits"));
      Press(wizard, ID_WIZNEXT);
      ASSERT_NE(ActivePage(), test.page);
      EXPECT_EQ(Number(test.index, 3), 1000);
      EXPECT_EQ(Number(test.index, 4), 4000);
      EXPECT_TRUE(Registered(0x4120, 0));
      EXPECT_TRUE(Registered(0x4121, 0));
      EXPECT_TRUE(Registered(0x310B, 0)) << "the pin's function";
      EXPECT_TRUE(Registered(0x3101, 6)) << "and its active level";
      EXPECT_TRUE(sheet_->GetInputsOutputs().GetDigitalInputOutputs()[5]->GetInputDirection().GetParameter().IsFixed());
      if (test.page == kSetValue) {
        Press(wizard, ID_WIZBACK);
        ASSERT_EQ(ActivePage(), kSetValue);
        page.Select(IDC_CHOICE_TYPE, u"Fixed Set Value");
        EXPECT_EQ(pin(5), 0) << "another source frees the pin";
        Press(wizard, ID_WIZNEXT);
      }
    }
    Press(wizard, IDCANCEL);
  });
  sheet_->DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// The offset from an analog input: the points typed give the gain and offset written on Next, and the input
// stays fixed while the wizard goes on.
TEST_F(ValuePagesTest, TheOffsetsScalingIsWrittenFromItsPoints) {
  Open(2, 1);
  if (HasFatalFailure()) return;
  FixA1();
  Run([&](Driver& wizard) {
    Forward(wizard);
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActivePage(), kOffset);
    EXPECT_EQ(Types(kOffset),
              (std::vector<std::u16string>{u"Analog Offset", u"PWM Offset", u"RC Servo Offset", u"Fixed Offset"}));
    EXPECT_EQ(SelectedType(kOffset), u"Fixed Offset");
    Driver page(*sheet_->FindPage(kOffset));
    page.Select(IDC_CHOICE_TYPE, 0);
    EXPECT_TRUE(Visible(kOffset, IDC_VALUE_INPUT));
    EXPECT_EQ(Member(0x4130, 0), 1) << "the set value's input is not offered";
    ASSERT_EQ(Member(0x4130, 1), 4) << "the first other input takes the offset";
    page.Type(IDC_ROW_EDIT1, u"0");
    page.Type(IDC_ROW_EDIT2, u"-500");
    page.Type(IDC_ROW_EDIT3, u"5000");
    page.Type(IDC_ROW_EDIT4, u"500");
    Grab(wizard.Window(), "offset_analog");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), kDigitalList);
    EXPECT_EQ(Number(0x4144, 1), 0) << "0.2 rounded to the gain's step";
    EXPECT_NEAR(Number(0x4144, 2), -500, 1e-9);
    EXPECT_EQ(Number(0x4144, 7), 500);
    EXPECT_TRUE(Registered(0x4144, 2));
    EXPECT_TRUE(Registered(0x4130, 0));
    EXPECT_TRUE(sheet_->GetInputsOutputs().GetAnalogInputs()[1]->GetParameterReference()->IsFixed());
    Press(wizard, ID_WIZBACK);
    EXPECT_FALSE(sheet_->GetInputsOutputs().GetAnalogInputs()[1]->GetParameterReference()->IsFixed());
    // The other types as the user sees them.
    const struct {
      int index;
      const char16_t* type;
      const char* picture;
    } others[] = {{1, u"PWM Offset", "offset_pwm"},
                  {2, u"RC Servo Offset", "offset_rc_servo"},
                  {3, u"Fixed Offset", "offset_fixed"}};
    for (const auto& other : others) {
      page.Select(IDC_CHOICE_TYPE, other.index);
      EXPECT_EQ(SelectedType(kOffset), other.type);
      Grab(wizard.Window(), other.picture);
    }
  });
}

// A ramp of 0 both ways opens as "No Ramp active"; "Fixed Ramp" then starts from the description's defaults
// and an acceleration typed there is copied into the deceleration, not the other way. Next with no ramp
// registers both values as 0.
TEST_F(ValuePagesTest, TheRampIsNoneFixedOrScaled) {
  OpenDevice(
      startup_pages::Without(Objects(2, 0, 0), "4110/01=2:03E8\n4110/02=2:03E8\n") + "4110/01=2:0000\n4110/02=2:0000\n",
      true, "analog-inputs-in-4130");
  if (HasFatalFailure()) return;
  MakeRealSheet();
  Run([&](Driver& wizard) {
    WalkTo(wizard, kRamp);
    EXPECT_EQ(Types(kRamp), (std::vector<std::u16string>{u"Analog Ramp", u"Fixed Ramp", u"No Ramp active"}));
    EXPECT_EQ(SelectedType(kRamp), u"No Ramp active");
    EXPECT_FALSE(Visible(kRamp, IDC_ROW_EDIT2));
    Grab(wizard.Window(), "speed_ramp_none");
    Driver page(*sheet_->FindPage(kRamp));
    page.Select(IDC_CHOICE_TYPE, 1);
    EXPECT_EQ(Number(0x4110, 1), 1000) << "the default acceleration";
    EXPECT_EQ(Number(0x4110, 2), 1000);
    EXPECT_EQ(page.Text(IDC_ROW_LABEL2), u"Acceleration:");
    EXPECT_EQ(page.Text(IDC_ROW_LABEL3), u"Deceleration:");
    page.Type(IDC_ROW_EDIT2, u"2500");
    EXPECT_EQ(page.Text(IDC_ROW_EDIT4).substr(0, 4), u"2500") << "the deceleration follows";
    page.Type(IDC_ROW_EDIT4, u"3000");
    EXPECT_EQ(page.Text(IDC_ROW_EDIT2).substr(0, 4), u"2500") << "but not the other way";
    Grab(wizard.Window(), "speed_ramp_fixed");
    page.Select(IDC_CHOICE_TYPE, 0);
    EXPECT_TRUE(Visible(kRamp, IDC_VALUE_INPUT));
    EXPECT_EQ(page.Text(IDC_ROW_LABEL2), u"Ramp at");
    page.Type(IDC_ROW_EDIT2, u"2000");
    EXPECT_EQ(page.Text(IDC_ROW_EDIT4).substr(0, 4), u"1000") << "no copy for a scaled ramp";
    Grab(wizard.Window(), "speed_ramp_analog");
    page.Select(IDC_CHOICE_TYPE, 2);
    EXPECT_EQ(Number(0x4110, 1), 0);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActivePage(), kMinimalSpeed);
    EXPECT_TRUE(Registered(0x4110, 1));
    EXPECT_TRUE(Registered(0x4110, 2));
    EXPECT_EQ(Number(0x4110, 2), 0);
  });
}

// Without inputs and outputs only the fixed ramp and no ramp are offered.
TEST_F(ValuePagesTest, WithoutInputsAndOutputsTheRampIsFixedOrNone) {
  Open(2, 1);
  if (HasFatalFailure()) return;
  sheet_->GetInputsOutputs().GetAnalogInputs().clear();
  sheet_->GetInputsOutputs().GetDigitalInputOutputs().clear();
  Run([&](Driver& wizard) {
    WalkTo(wizard, kRamp);
    EXPECT_EQ(Types(kRamp), (std::vector<std::u16string>{u"Fixed Ramp", u"No Ramp active"}));
    EXPECT_EQ(SelectedType(kRamp), u"Fixed Ramp");
  });
}

}  // namespace
}  // namespace startup_tests
