// The comparator pages over the description variant with signed limits and the structured configuration:
// what each mode shows of the limits, the direction or sign and the polarity, what Next stores, the range
// check, the edits' commits and Back.
#include <gtest/gtest.h>

#include <cstdio>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardComparatorPage.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardSpeedCurrentComparator;
using korvel::dtm_vantra::CStartupWizardSummary;
using korvel::dtm_vantra::StartupPageRow;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

constexpr int kSpeedPage = 20;
constexpr int kCurrentPage = 21;
constexpr int kSummary = 24;
// The third column is the output function the page looks for among the pins: 2 for speed, 4 for
// current. A page is shown when an output pin carries its key, and is passed over otherwise.
constexpr StartupPageRow kRows[] = {
    {kSpeedPage, IDD_STARTUP_COMPARATOR, 2, &MakePage<CStartupWizardSpeedCurrentComparator>},
    {kCurrentPage, IDD_STARTUP_COMPARATOR, 4, &MakePage<CStartupWizardSpeedCurrentComparator>},
    {kSummary, IDD_STARTUP_SUMMARY, 0, &MakePage<CStartupWizardSummary>},
};

constexpr std::uint16_t kSpeed = 0x4125;
constexpr std::uint16_t kCurrent = 0x4126;

// What a comparator holds: the mode and the both-directions flag (X/4), X/1, X/2 and X/3.
struct Comparator {
  std::int64_t mode = 0;
  std::int64_t both = 0;
  // The mode decides which limits count: mode 1 uses upper, mode 2 lower and upper, mode 3 below.
  // Mode 0 uses none of them.
  double lower = 0, upper = 0, below = 0;
};

// Sheet() prepares pins and comparators before the dialog runs; Stored() then reads back from the
// dictionary what the pages wrote, so that fields and stored values can be checked apart from each
// other.
class ComparatorTest : public WizardTest {
 protected:
  // The pins' output functions (direction 1), the comparators' values; the sheet over the two pages.
  CStartupWizardSheet& Sheet(const std::vector<std::int64_t>& functions, const Comparator& speed,
                             const Comparator& current) {
    OpenDevice(startup_pages::kController + startup_pages::PinObjects(functions, 1), true);
    // Remote-controlled as step 1 and on: the first page of the table has no Back, the others have.
    MakeRealSheet(&result_, 1, kRows);
    // The polarity names are set before Resolve is given the dictionary, so that they are in place
    // when the pins are tied to it. A test can then set a pin's polarity as soon as Sheet()
    // returns.
    for (auto& pin : sheet_->GetInputsOutputs().GetDigitalInputOutputs()) {
      pin->GetPolarity().SetIds(u"P_SensorPolarity", u"V_TachoPolarity");
    }
    sheet_->GetInputsOutputs().Resolve(&sheet_->GetDictionary());
    // Stored before DoModal, so that the pages find these values when they are entered.
    Store(kSpeed, speed);
    Store(kCurrent, current);
    return *sheet_;
  }
  CParameterEntry* Entry(std::uint16_t index, std::uint8_t subIndex) {
    return sheet_->GetDictionary().FindEntry(index, subIndex);
  }
  // Returns void because the ASSERT macros need it. A failure here ends Store() but not Sheet(),
  // which goes on and returns the sheet; a caller that has to stop asks HasFatalFailure().
  void Store(std::uint16_t object, const Comparator& values) {
    CParameterEntry* configuration = Entry(object, 4);
    ASSERT_NE(configuration, nullptr);
    // Mode and flag are two members of the one entry at subindex 4 and are written by name; the
    // limits are entries of their own.
    ASSERT_TRUE(configuration->SetStructMemberValue(u"V_CompareMode", values.mode));
    ASSERT_TRUE(configuration->SetStructMemberValue(u"V_CompareBoth", values.both));
    ASSERT_TRUE(Entry(object, 1)->SetValueDouble(values.lower));
    ASSERT_TRUE(Entry(object, 2)->SetValueDouble(values.upper));
    ASSERT_TRUE(Entry(object, 3)->SetValueDouble(values.below));
  }
  Comparator Stored(std::uint16_t object) {
    Comparator values;
    Entry(object, 4)->GetStructMemberValue(u"V_CompareMode", values.mode);
    Entry(object, 4)->GetStructMemberValue(u"V_CompareBoth", values.both);
    Entry(object, 1)->GetValueAsDouble(values.lower);
    Entry(object, 2)->GetValueAsDouble(values.upper);
    Entry(object, 3)->GetValueAsDouble(values.below);
    return values;
  }
  CStartupWizardSpeedCurrentComparator& PageOf(int number) {
    return *static_cast<CStartupWizardSpeedCurrentComparator*>(sheet_->FindPage(number));
  }
  // Parses the field's text, so it sees what the user sees: a magnitude where a direction or sign
  // is shown beside it, a signed number in mode 3.
  static double FieldValue(korvel::dtm_vantra::CStartupWizardEdit& field) {
    double value = -1;
    EXPECT_TRUE(field.GetFloatValue(value));
    return value;
  }
  static bool Visible(CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowVisible(); }
  LONG result_ = -1;
};

TEST_F(ComparatorTest, EachModeShowsItsLimitsAndNextStoresThemWithTheDirectionOrSign) {
  // Direction index 0 is positive, 1 negative and 2 both. In modes 1 and 2 the fields show
  // magnitudes and the index carries the sign: -1500 appears as 1500 with index 1, and choosing 0
  // stores +1500.
  const struct {
    const char* name;
    int key;
    Comparator before;
    int direction;         // shown (-1: hidden)
    // In mode 2 the larger magnitude comes first. For -3000 to -1000 the fields show 3000 and
    // 1000, and Next puts -3000 back into lower, so lower stays the smaller number.
    double first, second;  // shown (second: -1 hidden)
    const char* firstCaption;
    int choose;  // the direction chosen before Next (-1: none)
    // With the both flag set the magnitudes are stored, so a lower limit of -100 comes back as
    // 100. Limits the mode does not use keep their values, as 5 and 6 do in mode 3.
    Comparator after;
  } cases[] = {
      {"speed above -1500: CW, stored positive after CCW",
       2,
       {1, 0, 0, -1500, 0},
       1,
       1500,
       -1,
       "Limit:",
       0,
       {1, 0, 0, 1500, 0}},
      {"current in -1000 to -3000: the sign, the larger magnitude first",
       4,
       {2, 0, -3000, -1000, 0},
       1,
       3000,
       1000,
       "Upper Limit:",
       -1,
       {2, 0, -3000, -1000, 0}},
      {"current in range for both signs", 4, {2, 0, 200, 900, 0}, 0, 900, 200, "Upper Limit:", 2, {2, 1, 200, 900, 0}},
      {"speed in range with both flagged",
       2,
       {2, 1, -100, 800, 0},
       2,
       800,
       100,
       "Upper Limit:",
       -1,
       {2, 1, 100, 800, 0}},
      {"speed below -700: the sign kept", 2, {3, 0, 5, 6, -700}, -1, -700, -1, "Limit:", -1, {3, 0, 5, 6, -700}},
      {"mode 0: only the mode, the flag written as 0", 2, {0, 1, 5, 6, 7}, -1, -1, -1, "", -1, {0, 0, 5, 6, 7}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const int number = test.key == 2 ? kSpeedPage : kCurrentPage;
    const std::uint16_t object = test.key == 2 ? kSpeed : kCurrent;
    // Both comparators get the same values, but a single pin carries a key, so one page is shown
    // and Next leads straight from it to the summary.
    CStartupWizardSheet& sheet = Sheet({0, test.key, 0, 0, 0, 0}, test.before, test.before);
    // Catches a failed Store(), whose ASSERT could not end this test by itself.
    if (HasFatalFailure()) return;
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      ASSERT_EQ(ActiveNumber(), number);
      CStartupWizardSpeedCurrentComparator& page = PageOf(number);
      EXPECT_EQ(page.GetSelectedIo(), sheet.GetInputsOutputs().GetDigitalInputOutputs()[1].get());
      EXPECT_EQ(page.Mode().GetCount(), 4) << "the mode member's value texts";
      // The list index is the mode's value, which works because the modes run from 0 to 3 without
      // a gap.
      EXPECT_EQ(page.Mode().GetCurSel(), test.before.mode);
      EXPECT_TRUE(Visible(page, IDC_COMPARATOR_MODE));
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_DIRECTION), test.direction >= 0);
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_DIRECTION_LABEL), test.direction >= 0);
      if (test.direction >= 0) {
        EXPECT_EQ(page.Direction().GetCurSel(), test.direction);
        EXPECT_EQ(page.GetDlgItem(IDC_COMPARATOR_DIRECTION_LABEL)->GetWindowText(),
                  test.key == 2 ? u"Direction:" : u"Sign:");
      }
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_POLARITY), test.before.mode != 0);
      // -1 marks a hidden field in the table, so no case may expect a shown value of -1.
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_FIRST), test.first != -1);
      if (test.first != -1) {
        EXPECT_DOUBLE_EQ(FieldValue(page.FirstValue()), test.first);
        EXPECT_EQ(korvel::text::Utf16ToUtf8(page.GetDlgItem(IDC_COMPARATOR_FIRST_LABEL)->GetWindowText()),
                  test.firstCaption);
      }
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_SECOND), test.second != -1);
      EXPECT_EQ(Visible(page, IDC_COMPARATOR_SECOND_LABEL), test.second != -1);
      if (test.second != -1) {
        EXPECT_DOUBLE_EQ(FieldValue(page.SecondValue()), test.second);
        EXPECT_EQ(page.GetDlgItem(IDC_COMPARATOR_SECOND_LABEL)->GetWindowText(), u"Lower Limit:");
      }
      Grab(wizard.Window(),
           std::string("comparator_") + std::to_string(test.key) + "_mode" + std::to_string(test.before.mode));
      // Chosen after the checks above, which are about the page as it was filled from the stored
      // values.
      if (test.choose >= 0) Driver(page).Select(IDC_COMPARATOR_DIRECTION, test.choose);
      Press(wizard, ID_WIZNEXT);
      ASSERT_EQ(ActiveNumber(), kSummary);
      const Comparator stored = Stored(object);
      EXPECT_EQ(stored.mode, test.after.mode);
      EXPECT_EQ(stored.both, test.after.both);
      EXPECT_DOUBLE_EQ(stored.lower, test.after.lower);
      EXPECT_DOUBLE_EQ(stored.upper, test.after.upper);
      EXPECT_DOUBLE_EQ(stored.below, test.after.below);
      // All four entries are registered in every mode, including the limits the mode leaves
      // untouched.
      for (std::uint8_t subIndex = 1; subIndex <= 4; ++subIndex) EXPECT_TRUE(Registered(object, subIndex));
      EXPECT_TRUE(Registered(0x4120, 0));
      Press(wizard, IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    // Each case needs a device and sheet of its own, which the framework would set up just once
    // for the whole loop.
    TearDown();
    SetUp();
  }
}

TEST_F(ComparatorTest, ThePolarityIndexSurvivesAModeChangeAndIsWrittenAsTheValue) {
  CStartupWizardSheet& sheet = Sheet({0, 0, 2, 0, 0, 0}, {1, 0, 0, 300, 0}, {});
  // Set before DoModal, because the page takes its selection from the pin when it is entered. The
  // value 1 differs from the first list entry, so a selection reset to 0 would show.
  ASSERT_TRUE(sheet.GetInputsOutputs().GetDigitalInputOutputs()[2]->GetPolarity().SetValue(1));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ASSERT_EQ(ActiveNumber(), kSpeedPage);
    CStartupWizardSpeedCurrentComparator& page = PageOf(kSpeedPage);
    ASSERT_EQ(page.Polarity().GetCount(), 2);
    EXPECT_EQ(page.Polarity().GetLBText(0), u"High - Above Limit");
    EXPECT_EQ(page.Polarity().GetCurSel(), 1) << "the pin's polarity";
    const struct {
      int mode;
      const char16_t* high;
      const char16_t* low;
    } modes[] = {{2, u"High - In Range", u"Low - In Range"}, {3, u"High - Below Limit", u"Low - Below Limit"}};
    for (const auto& mode : modes) {
      // A change of mode replaces both polarity texts. Index 0 remains the High entry and 1 the
      // Low entry, so keeping the index keeps the meaning.
      Driver(page).Select(IDC_COMPARATOR_MODE, mode.mode);
      ASSERT_EQ(page.Polarity().GetCount(), 2);
      EXPECT_EQ(page.Polarity().GetLBText(0), mode.high);
      EXPECT_EQ(page.Polarity().GetLBText(1), mode.low);
      EXPECT_EQ(page.Polarity().GetCurSel(), 1);
    }
    EXPECT_FALSE(Visible(page, IDC_COMPARATOR_DIRECTION)) << "mode 3";
    // Back to 0, the opposite of the pin's starting value, so that the check after Next proves a
    // write.
    Driver(page).Select(IDC_COMPARATOR_POLARITY, 0);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kSummary);
    std::int64_t polarity = -1;
    EXPECT_TRUE(sheet.GetInputsOutputs().GetDigitalInputOutputs()[2]->GetPolarity().GetValue(polarity));
    EXPECT_EQ(polarity, 0);
    EXPECT_EQ(Stored(kSpeed).mode, 3);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(ComparatorTest, ACommittedLimitReachesTheDictionaryAndAnInvalidOneBlocksNext) {
  CStartupWizardSheet& sheet = Sheet({0, 0, 0, 2, 0, 0}, {1, 0, 0, -1500, 0}, {});
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        ASSERT_EQ(ActiveNumber(), kSpeedPage);
        CStartupWizardSpeedCurrentComparator& page = PageOf(kSpeedPage);
        Driver fields(page);
        fields.Type(IDC_COMPARATOR_FIRST, u"1800");
        // The commit is posted and not carried out at once, so the result has to be waited for.
        // The field holds 1800; the direction still shown from -1500 makes it -1800.
        page.FirstValue().PostCommit();
        EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Stored(kSpeed).upper == -1800; })) << "still CW";
        fields.Type(IDC_COMPARATOR_FIRST, u"30000");
        page.FirstValue().PostCommit();
        // A wait on a condition that is never true, with a time of 0: it gives the posted commit
        // its turn. Without it the next check could pass just because nothing had been handled
        // yet.
        korvel::uitest::WaitFor([] { return false; }, 0);
        EXPECT_EQ(Stored(kSpeed).upper, -1800) << "beyond 25000: not written";
        // The field still holds 30000, so Next stays on the page and the dictionary keeps the last
        // accepted limit.
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActiveNumber(), kSpeedPage);
        EXPECT_EQ(Stored(kSpeed).upper, -1800);
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Range check error");
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(ComparatorTest, BackUnregistersTheFourEntriesAndRestoresTheDictionary) {
  // Pin 1 carries 2 and pin 2 carries 4, so both pages are shown and Back has a comparator page to
  // return to.
  CStartupWizardSheet& sheet = Sheet({2, 4, 0, 0, 0, 0}, {1, 0, 0, 500, 0}, {1, 0, 0, 700, 0});
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ASSERT_EQ(ActiveNumber(), kSpeedPage);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kCurrentPage);
    // The first nine characters are the fixed part, "Output - "; the rest of the title is left
    // open.
    EXPECT_EQ(korvel::text::Utf16ToUtf8(PageOf(kCurrentPage).GetTitle()).substr(0, 9), "Output - ");
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kSummary);
    for (std::uint8_t subIndex = 1; subIndex <= 4; ++subIndex) ASSERT_TRUE(Registered(kCurrent, subIndex));
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActiveNumber(), kCurrentPage);
    Driver(PageOf(kCurrentPage)).Type(IDC_COMPARATOR_FIRST, u"900");
    PageOf(kCurrentPage).FirstValue().PostCommit();
    // The edit has to reach the dictionary before Back is pressed; otherwise there would be
    // nothing to restore and the check for 700 would prove little.
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Stored(kCurrent).upper == 900; }));
    Press(wizard, ID_WIZBACK);
    ASSERT_EQ(ActiveNumber(), kSpeedPage);
    for (std::uint8_t subIndex = 1; subIndex <= 4; ++subIndex) {
      // Back undoes the page being left and no other: the current comparator's entries go, while
      // those of the speed page, registered by its own Next, remain.
      EXPECT_FALSE(Registered(kCurrent, subIndex));
      EXPECT_TRUE(Registered(kSpeed, subIndex)) << "the first page's stay";
    }
    EXPECT_EQ(Stored(kCurrent).upper, 700) << "the dictionary as the page was entered";
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(ComparatorTest, WithoutAPinCarryingTheKeyBothPagesArePassedOver) {
  // DI5 and DI6 work as inputs only: their function 2 or 4 has no output side.
  CStartupWizardSheet& sheet = Sheet({1, 3, 0, 0, 2, 4}, {}, {});
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    // No button is pressed first: both pages are passed over as the dialog opens. Functions 1 and
    // 3 on the first two pins match neither key.
    EXPECT_EQ(ActiveNumber(), kSummary);
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace startup_tests
