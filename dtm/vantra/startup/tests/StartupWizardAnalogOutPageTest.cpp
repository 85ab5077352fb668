// The analog output scaling: its arithmetic over plain numbers (the points a slope and offset give, the
// slope through two points, the limits, the point text), and the page over the reference description.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardAnalogOutPage.h"
#include "dtm/vantra/startup/StartupWizardPages.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardAnalogOutConfig;
using korvel::dtm_vantra::CStartupWizardIntroduction;
using korvel::dtm_vantra::CStartupWizardPage;
using korvel::dtm_vantra::CStartupWizardSummary;
using korvel::dtm_vantra::StartupPageRow;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
namespace scaling = korvel::dtm_vantra::scaling;

// --- the arithmetic -----------------------------------------------------------------------------------------

TEST(Scaling, ThePointsOfASlopeAndOffsetStayWithinTheQuantitysLimits) {
  // A value comes from (voltage - offset) / slope, and a clamped value pulls the voltage with it.
  // At a slope of 0.0005, 10 V would give 20000; that is cut to 10000 and the voltage becomes
  // 0.0005 * 10000 = 5 V. At slope 0.004 and offset 1, 0 V would give -250; the value becomes 0
  // and the voltage 1 V. With the falling slope -0.004 and offset 4, the result of -1000 stays as
  // it is.
  const scaling::Limits speed{0, 10000};
  const struct {
    const char* name;
    double s, o, voltage;
    double voltageAfter;
    std::optional<double> value;
  } cases[] = {
      {"0 V at 0.004 V per rpm", 0.004, 0, 0, 0, 0.0},
      {"10 V at 0.004 V per rpm", 0.004, 0, 10, 10, 2500.0},
      {"10 V at 0.0005 V per rpm: pulled back to the speed's maximum", 0.0005, 0, 10, 5, 10000.0},
      {"below the minimum with a rising slope", 0.004, 1, 0, 1, 0.0},
      {"below the minimum with a falling slope: no lower clamp", -0.004, 0, 4, 4, -1000.0},
      {"a slope of 0: no value, the voltage the offset", 0, 2.5, 7, 2.5, std::nullopt},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // The voltage goes in and comes back corrected, so each case works on a copy of its const
    // table entry.
    double voltage = test.voltage;
    const std::optional<double> value = scaling::ValueAtVoltage(test.s, test.o, voltage, speed, 0.01, 1);
    EXPECT_DOUBLE_EQ(voltage, test.voltageAfter);
    // Fatal, because the value comparison below dereferences test.value after testing value alone;
    // both must agree on being empty first.
    ASSERT_EQ(value.has_value(), test.value.has_value());
    if (value) EXPECT_DOUBLE_EQ(*value, *test.value);
    // Matters for the slope of 0: the voltage has to come back as the offset, 2.5, and not as the
    // infinity or NaN a division would give.
    EXPECT_TRUE(std::isfinite(voltage));
  }
}

TEST(Scaling, TheSlopeThroughTwoPointsIsAlwaysFinite) {
  // Two points give (v2 - v1) / (q2 - q1), here 10 / 2500 = 0.004. Equal values would divide by 0,
  // so a slope limit is taken according to the order of the voltages: 0.01 when the second is
  // higher, -0.01 when it is lower. The points then move as well, the first value to 0 and the
  // second voltage to its maximum of 10.
  const scaling::Limits slope{-0.01, 0.01};
  const scaling::Limits voltage{-10, 10};
  const struct {
    const char* name;
    double v1, q1, v2, q2;
    double s, q1After, v2After;
  } cases[] = {
      {"two points", 0, 0, 10, 2500, 0.004, 0, 10},
      {"equal values, rising", 1, 300, 8, 300, 0.01, 0, 10},
      {"equal values, the second voltage lower", 8, 300, 1, 300, -0.01, 0, 10},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // These two are copied because the call may change them; v1 and q2 go in straight from the
    // table.
    double q1 = test.q1, v2 = test.v2;
    const double s = scaling::SlopeFromPoints(test.v1, q1, v2, test.q2, slope, voltage);
    EXPECT_DOUBLE_EQ(s, test.s);
    EXPECT_DOUBLE_EQ(q1, test.q1After);
    EXPECT_DOUBLE_EQ(v2, test.v2After);
  }
  // CheckLimits corrects both arguments in place and returns false when it had to change one. Here
  // the slope is within its limits and the offset goes from 12 to 10.
  double s = 0.004, o = 12;
  EXPECT_FALSE(scaling::CheckLimits(s, o, slope, {-10, 10})) << "the offset brought to its maximum";
  EXPECT_DOUBLE_EQ(o, 10);
  s = 0.5;
  o = 0;
  EXPECT_FALSE(scaling::CheckLimits(s, o, slope, {-10, 10}));
  EXPECT_DOUBLE_EQ(s, 0.01);
  // The pair corrected by the call before passes unchanged, so one correction is enough to reach
  // accepted values.
  EXPECT_TRUE(scaling::CheckLimits(s, o, slope, {-10, 10}));
  // Rounding to a step of 0 (an entry missing) leaves the value.
  EXPECT_DOUBLE_EQ(scaling::RoundToStep(1.234, 0), 1.234);
  EXPECT_DOUBLE_EQ(scaling::RoundToStep(1.234, 0.01), 1.23);
}

TEST(Scaling, APointTextTakesItsDecimalsAsAnArgumentClampedToFifteen) {
  EXPECT_EQ(scaling::PointText(u"Speed at", 5, 2, u"V", 10000, 0, u"rpm"), u"Speed at 5.00 V :  10000 rpm");
  // Decimals of -3 count as 0. Both numbers are exact ties in binary and the expected text takes
  // the even digit: 1.5 becomes 2, and 0.25 at one decimal becomes 0.2, not 0.3.
  EXPECT_EQ(scaling::PointText(u"Current at", 1.5, -3, u"V", 0.25, 1, u"A"), u"Current at 2 V :  0.2 A");
  const std::u16string wide = scaling::PointText(u"x", 1, 99, u"V", 1, 99, u"V");
  EXPECT_EQ(wide, u"x 1.000000000000000 V :  1.000000000000000 V");
}

// --- the page ---------------------------------------------------------------------------------------------

constexpr int kFirst = 22;
constexpr int kSecond = 23;
// The third column tells the two scaling rows apart: one page class and one dialog serve both
// outputs, with 0 for the first and 1 for the second.
constexpr StartupPageRow kRows[] = {
    {2, IDD_STARTUP_INTRODUCTION, 0, &MakePage<CStartupWizardIntroduction>},
    {kFirst, IDD_STARTUP_ANALOG_OUT_SCALING, 0, &MakePage<CStartupWizardAnalogOutConfig>},
    {kSecond, IDD_STARTUP_ANALOG_OUT_SCALING, 1, &MakePage<CStartupWizardAnalogOutConfig>},
    {24, IDD_STARTUP_SUMMARY, 0, &MakePage<CStartupWizardSummary>},
};

class ScalingPageTest : public WizardTest {
 protected:
  // The controller with the analog outputs' function (both outputs share it in the reference description).
  CStartupWizardSheet& Sheet(int function, const std::string& more = {}) {
    char line[32];
    // An object line reads index/subindex=size:hex value, so the one-byte function takes two
    // digits: 200 is written as C8. The buffer has room for the line with any int.
    std::snprintf(line, sizeof line, "3050/00=1:%02X\n", function);
    OpenDevice(std::string(startup_pages::kController) + line + more);
    MakeRealSheet(&result_, 0, kRows);
    return *sheet_;
  }
  int Shown() { return ActiveNumber(); }
  // The cast is unchecked, so the number has to be kFirst or kSecond; the other rows hold other
  // page classes.
  CStartupWizardAnalogOutConfig& Page(int number) {
    return *static_cast<CStartupWizardAnalogOutConfig*>(sheet_->FindPage(number));
  }
  // Reads the dictionary and not the page's field, so it tells what has been stored so far. The
  // entry has to exist, since the lookup's result is used at once.
  double Value(std::uint16_t index, std::uint8_t subIndex) {
    double value = -1;
    EXPECT_TRUE(sheet_->GetDictionary().FindEntry(index, subIndex)->GetValueAsDouble(value));
    return value;
  }
  // The ids come back in the order of the list below, so a test can compare them with a literal
  // vector; a size of 8 means that all the listed controls are shown.
  std::vector<int> Visible(int number) {
    std::vector<int> shown;
    for (int id : {IDC_SCALING_CAPTION1, IDC_SCALING_VOLTAGE1, IDC_SCALING_SEPARATOR1, IDC_SCALING_VALUE1,
                   IDC_SCALING_CAPTION2, IDC_SCALING_VOLTAGE2, IDC_SCALING_SEPARATOR2, IDC_SCALING_VALUE2}) {
      if (Page(number).GetDlgItem(id)->IsWindowVisible()) shown.push_back(id);
    }
    return shown;
  }
  // A member, so that the address given to MakeRealSheet stays valid after Sheet() has returned
  // and while DoModal runs.
  LONG result_ = -1;
};

TEST_F(ScalingPageTest, AFunctionOfNoneOrOneTheScalingDoesNotKnowPassesOverThePages) {
  for (int function : {0, 9, 200}) {
    SCOPED_TRACE(function);
    CStartupWizardSheet& sheet = Sheet(function);
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      Press(wizard, ID_WIZNEXT);
      EXPECT_EQ(Shown(), 24);
      Press(wizard, IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    // GoogleTest calls these once per test, not once per loop pass, so the loop does it by hand to
    // give the next function a fresh device and sheet. Ending on SetUp leaves a fixture for the
    // framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(ScalingPageTest, TheFixedValueShowsOneFieldAndNextWritesItAlone) {
  CStartupWizardSheet& sheet = Sheet(1, "4133/03=2:03E8\n");
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), kFirst);
    EXPECT_EQ(Visible(kFirst), (std::vector<int>{IDC_SCALING_CAPTION1, IDC_SCALING_VALUE1}));
    EXPECT_EQ(Page(kFirst).GetDlgItem(IDC_SCALING_CAPTION1)->GetWindowText(), u"Fixed value:");
    Grab(wizard.Window(), "analog_out_fixed_value");
    Driver(Page(kFirst)).Type(IDC_SCALING_VALUE1, u"2500");
    // Taken before Next, to show afterwards that storing subindex 3 left subindex 1 alone.
    const double slope = Value(0x4133, 1);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), kSecond);
    EXPECT_DOUBLE_EQ(Value(0x4133, 3), 2500);
    EXPECT_DOUBLE_EQ(Value(0x4133, 1), slope) << "the slope is not the fixed value's";
    EXPECT_TRUE(Registered(0x4132, 0));
    // Registration covers the whole set of scaling entries, although subindex 3 alone was edited.
    for (std::uint8_t n = 1; n <= 7; ++n) EXPECT_TRUE(Registered(0x4133, n)) << int(n);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(ScalingPageTest, TheSecondOutputsPageIsPassedOverOnAControllerWithOneOutput) {
  CStartupWizardSheet& sheet = Sheet(1);
  // Function 1 shows both pages when there are two outputs, so the shorter list is what makes the
  // second page drop out. It is cut before DoModal, while no page has been entered yet.
  sheet.GetInputsOutputs().GetAnalogOutputs().resize(1);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), kFirst);
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(Shown(), 24);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(ScalingPageTest, WithPointObjectsThePageEditsThemAndAsksBeforeItCorrectsTheSlope) {
  // Speed: the points 0 mV : 0 and 10000 mV : 10 given as objects.
  CStartupWizardSheet& sheet = Sheet(4, "4133/04=2:0000\n4133/05=2:0000\n4133/06=2:2710\n4133/07=2:000A\n");
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(Shown(), kFirst);
        CStartupWizardAnalogOutConfig& page = Page(kFirst);
        EXPECT_TRUE(page.IsBound());
        EXPECT_EQ(Visible(kFirst).size(), 8u);
        EXPECT_EQ(page.GetDlgItem(IDC_SCALING_CAPTION1)->GetWindowText(), u"Speed at");
        Grab(wizard.Window(), "analog_out_scaling");
        // A falling slope, below the slope's minimum of 0: the user is asked, and No keeps the page.
        Driver(page).Type(IDC_SCALING_VOLTAGE1, u"10000");
        Driver(page).Type(IDC_SCALING_VOLTAGE2, u"0");
        const double slope = Value(0x4133, 1);
        const double offset = Value(0x4133, 2);
        // The slope would be (0 - 10000) / (10 - 0) = -1000. The question opens while this handler
        // is still running, and the script's second step answers it with No.
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(Shown(), kFirst);
        EXPECT_DOUBLE_EQ(Value(0x4133, 1), slope);
        EXPECT_DOUBLE_EQ(Value(0x4133, 2), offset);
        // Subindexes 4 and 6 are the voltages in mV, 5 and 7 the values. They keep the typed
        // numbers even after No; slope and offset do not change.
        EXPECT_DOUBLE_EQ(Value(0x4133, 4), 10000) << "the point objects hold the fields";
        EXPECT_FALSE(Registered(0x4132, 0));
        // A rising slope within the limits: slope and offset written, the objects registered.
        Driver(page).Type(IDC_SCALING_VOLTAGE1, u"0");
        Driver(page).Type(IDC_SCALING_VOLTAGE2, u"5000");
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(Shown(), kSecond);
        // (5000 - 0) / (10 - 0) = 500 mV per unit, and the line passes through 0, which gives the
        // offset of 0.
        EXPECT_DOUBLE_EQ(Value(0x4133, 1), 500);
        EXPECT_DOUBLE_EQ(Value(0x4133, 2), 0);
        EXPECT_DOUBLE_EQ(Value(0x4133, 6), 5000);
        EXPECT_TRUE(Registered(0x4132, 0));
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDNO, u"The scaling has to be changed to the following values:");
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
  ASSERT_FALSE(script.Boxes().empty());
  EXPECT_NE(script.Boxes()[0].text.find(u"Do you accept the changed values?"), std::u16string::npos);
}

TEST_F(ScalingPageTest, TwoPointsOfOneValueWriteAFiniteSlopeAndOffset) {
  CStartupWizardSheet& sheet = Sheet(4, "4133/04=2:0000\n4133/05=2:0005\n4133/06=2:2710\n4133/07=2:0005\n");
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), kFirst);
    // Both points have the value 5, so a plain division would be by 0. No message box is scripted:
    // the replacement slope is expected to be taken without a question.
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), kSecond);
    // The steepest rising slope the output allows, from point 1 at the lowest voltage.
    EXPECT_DOUBLE_EQ(Value(0x4133, 1), 10000);
    EXPECT_TRUE(std::isfinite(Value(0x4133, 2)));
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace startup_tests
