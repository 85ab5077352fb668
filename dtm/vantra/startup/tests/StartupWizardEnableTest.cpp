// The wizard's enable page in the module's sheet: the types offered for the pins there are, the type read
// from the pins' functions, the rows' pins and what Next registers, and the warning that blinks when the first
// digital input is chosen (the test delivers the blink's timer ticks).
#include <gtest/gtest.h>

#include <functional>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardEnable.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardEnable;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;

constexpr int kEnable = 9;

class EnablePageTest : public WizardTest {
 protected:
  // The controller with `pins` (lines "3103/00=1:01" and the like: the pins' functions).
  void Open(const std::string& pins, const std::string& variant = "") {
    OpenDevice(std::string(kController) + startup_pages::kValueObjects + pins, true, variant);
    if (HasFatalFailure()) return;
    MakeRealSheet();
  }
  CStartupWizardEnable& Page() { return dynamic_cast<CStartupWizardEnable&>(*sheet_->FindPage(kEnable)); }
  std::vector<std::u16string> Types() {
    std::vector<std::u16string> items;
    for (int n = 0; n < Page().TypeCombo().GetCount(); ++n) items.push_back(Page().TypeCombo().GetLBText(n));
    return items;
  }
  std::u16string Selected(int control) {
    auto* combo = static_cast<CComboBox*>(Page().GetDlgItem(control));
    return combo->GetCurSel() < 0 ? u"" : combo->GetLBText(combo->GetCurSel());
  }
  bool Visible(int control) { return Page().GetDlgItem(control)->IsWindowVisible(); }
  std::int64_t Function(int pin) {
    std::int64_t value = -1;
    sheet_->GetInputsOutputs()
        .GetDigitalInputOutputs()[static_cast<std::size_t>(pin)]
        ->GetInputDirection()
        .GetParameter()
        .GetValue(value);
    return value;
  }
  std::int64_t Member(std::uint16_t index, int member) {
    CParameterEntry* entry = sheet_->GetDictionary().FindEntry(index, 0);
    std::int64_t value = -1;
    entry->GetStructMemberValue(entry->GetStructMemberName(member), value);
    return value;
  }
  void Run(const std::function<void(Driver&)>& body) {
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      PassSafety(wizard);
      for (int step = 0; step < 8 && ActivePage() != kEnable; ++step) Press(wizard, ID_WIZNEXT);
      ASSERT_EQ(ActivePage(), kEnable);
      body(wizard);
      Press(wizard, IDCANCEL);
    });
    sheet_->DoModal();
    EXPECT_EQ(script.Pending(), 0U);
  }
};

// The type is read from the pins' functions; a type of two pins is offered only with more than one pin.
TEST_F(EnablePageTest, TheTypeFollowsThePinsAndTwoPinTypesNeedTwoPins) {
  struct Case {
    const char* name;
    std::string pins, variant;
    std::vector<std::u16string> types;
    std::u16string selected;
    WORD picture;
  };
  const std::vector<std::u16string> all = {u"Enable", u"Enable & Direction", u"Enable CW", u"Enable CCW",
                                           u"Enable CW & CCW"};
  const Case kCases[] = {
      {"enable and direction", "3103/00=1:01\n3104/00=1:04\n", "", all, u"Enable & Direction", IDB_ENABLE_DIRECTION},
      {"clockwise and counter-clockwise", "3104/00=1:02\n3105/00=1:03\n", "", all, u"Enable CW & CCW",
       IDB_ENABLE_CW_CCW},
      {"counter-clockwise", "3106/00=1:03\n", "", all, u"Enable CCW", IDB_ENABLE_CCW},
      {"no function: enable", "", "", all, u"Enable", IDB_ENABLE},
      // A pin working as an output: what its input side holds is no input function.
      {"an output's input side: enable", "3103/00=1:01\n3105/00=1:04\n3102/03=1:01\n", "", all, u"Enable", IDB_ENABLE},
      {"one candidate pin", "", "one-candidate-pin", {u"Enable", u"Enable CW", u"Enable CCW"}, u"Enable", IDB_ENABLE},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    Open(test.pins, test.variant);
    if (HasFatalFailure()) return;
    Run([&](Driver& wizard) {
      EXPECT_EQ(Types(), test.types);
      EXPECT_EQ(Page().TypeCombo().GetLBText(Page().TypeCombo().GetCurSel()), test.selected);
      EXPECT_EQ(Page().Picture().GetImageId(), test.picture);
      const bool twoRows = test.selected == u"Enable & Direction" || test.selected == u"Enable CW & CCW";
      EXPECT_TRUE(Visible(IDC_VALUE_INPUT));
      EXPECT_EQ(Visible(IDC_ENABLE_INPUT2), twoRows);
      if (std::string(test.name) == "clockwise and counter-clockwise") {
        EXPECT_EQ(Selected(IDC_VALUE_INPUT), u"DI2");
        EXPECT_EQ(Selected(IDC_ENABLE_INPUT2), u"DI3");
        EXPECT_EQ(Page().GetDlgItemText(IDC_ROW_LABEL1), u"Enable CW:") << "the row named by its function";
        EXPECT_EQ(Page().GetDlgItemText(IDC_ROW_LABEL2), u"Enable CCW:");
        Grab(wizard.Window(), "enable_cw_ccw");
      }
    });
    TearDown();
    SetUp();
  }
}

// A row that finds no pin of its own takes a free one and leaves the other pins' functions alone: over the
// types the user picks in turn the stop input on DI1 stays, and each function is held by the row's pin only.
TEST_F(EnablePageTest, ARowWithoutAPinOfItsOwnTakesAFreePinAndKeepsTheOthersFunctions) {
  Open("3103/00=1:05\n");
  if (HasFatalFailure()) return;
  Run([&](Driver& wizard) {
    Driver page(Page());
    const auto holders = [&](std::int64_t function) {
      int count = 0;
      for (int pin = 0; pin < 6; ++pin) count += Function(pin) == function ? 1 : 0;
      return count;
    };
    const char16_t* types[] = {u"Enable", u"Enable & Direction", u"Enable CW & CCW", u"Enable CCW"};
    for (std::size_t n = 0; n < std::size(types); ++n) {
      SCOPED_TRACE(testing::Message() << "type item " << n);
      page.Select(IDC_CHOICE_TYPE, types[n]);
      EXPECT_EQ(Function(0), 5) << "the stop input on DI1";
      EXPECT_NE(Selected(IDC_VALUE_INPUT), u"DI1");
      const std::int64_t functions[] = {1, 2, 3, 4};
      for (std::int64_t function : functions) EXPECT_LE(holders(function), 1) << "function " << function;
    }
    Grab(wizard.Window(), "enable_free_pins");
  });
}

// A row without a pin takes a free pin that cannot be the PWM input before one that can, so that the PWM
// input keeps its pin; when every free pin can be, the last of them.
TEST_F(EnablePageTest, AFreePinThatCannotBeThePwmInputIsTakenFirst) {
  const struct {
    const char* variant;
    int pin;
    std::u16string text;
  } kCases[] = {{"pwm-on-first-pin", 1, u"DI2"}, {"", 5, u"DI6"}};
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.variant);
    Open("", test.variant);
    if (HasFatalFailure()) return;
    Run([&](Driver&) {
      EXPECT_EQ(Selected(IDC_VALUE_INPUT), test.text);
      for (int pin = 0; pin < 6; ++pin) EXPECT_EQ(Function(pin), pin == test.pin ? 1 : 0) << "pin " << pin;
    });
    TearDown();
    SetUp();
  }
}

// Choosing DI1 shows the warning and blinks it twice, ending visible; another pin hides it, and Next registers
// the pins' objects with the chosen pin fixed. The PWM and RC-servo inputs lose their member of 0x4130.
TEST_F(EnablePageTest, TheFirstInputBlinksTheWarningAndEndsThePwmInput) {
  Open("3104/00=1:01\n4130/00=4:10000100\n");
  if (HasFatalFailure()) return;
  Run([&](Driver& wizard) {
    EXPECT_EQ(Selected(IDC_VALUE_INPUT), u"DI2");
    EXPECT_FALSE(Visible(IDC_ENABLE_WARNING));
    EXPECT_FALSE(Page().IsBlinking());
    Driver page(Page());
    page.Select(IDC_VALUE_INPUT, u"DI1");
    EXPECT_EQ(Function(0), 1);
    EXPECT_EQ(Function(1), 0) << "DI2 freed";
    EXPECT_EQ(Member(0x4130, 2), 0) << "no PWM input any more";
    EXPECT_EQ(Member(0x4130, 7), 0) << "nor an RC servo input";
    EXPECT_TRUE(Visible(IDC_ENABLE_WARNING));
    ASSERT_TRUE(Page().IsBlinking());
    const bool shown[] = {false, true, false, true};
    for (bool expected : shown) {
      Page().SendMessage(WM_TIMER, CStartupWizardEnable::kBlinkTimer, 0);
      EXPECT_EQ(Visible(IDC_ENABLE_WARNING), expected);
    }
    EXPECT_FALSE(Page().IsBlinking()) << "two blinks";
    Grab(wizard.Window(), "enable_warning");
    page.Select(IDC_VALUE_INPUT, u"DI3");
    EXPECT_FALSE(Visible(IDC_ENABLE_WARNING));
    page.Select(IDC_VALUE_INPUT, u"DI1");
    ASSERT_TRUE(Page().IsBlinking());
    Press(wizard, ID_WIZNEXT);
    EXPECT_FALSE(Page().IsBlinking()) << "no tick reaches the hidden page";
    EXPECT_TRUE(Registered(0x4121, 0));
    EXPECT_TRUE(Registered(0x4120, 0));
    // The pins' own objects the rows set, or the controller keeps DI2's enable under masks without it.
    for (std::uint16_t index : {0x3103, 0x3104}) EXPECT_TRUE(Registered(index, 0)) << std::hex << index;
    // DI1's and DI2's mask, polarity and direction.
    for (std::uint16_t index : {0x3100, 0x3101, 0x3102}) {
      for (std::uint8_t pin : {1, 2}) EXPECT_TRUE(Registered(index, pin)) << std::hex << index << "/" << int{pin};
    }
    EXPECT_TRUE(sheet_->GetInputsOutputs().GetDigitalInputOutputs()[0]->GetInputDirection().GetParameter().IsFixed());
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActivePage(), kEnable);
    EXPECT_FALSE(sheet_->GetInputsOutputs().GetDigitalInputOutputs()[0]->GetInputDirection().GetParameter().IsFixed())
        << "released when the page shows again";
  });
}

}  // namespace
// The two rows swap their pins: a pin the other row shows stays that row's, so neither function is lost.
TEST_F(EnablePageTest, RowsThatSwapTheirPinsKeepBothFunctions) {
  Open("3103/00=1:01\n3104/00=1:04\n");
  if (HasFatalFailure()) return;
  Run([&](Driver&) {
    Driver page(Page());
    page.Select(IDC_VALUE_INPUT, u"DI2");
    page.Select(IDC_ENABLE_INPUT2, u"DI1");
    EXPECT_EQ(Function(1), 1) << "DI2 the enable input";
    EXPECT_EQ(Function(0), 4) << "DI1 the direction input";
  });
}

}  // namespace startup_tests
