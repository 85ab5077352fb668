// The polarity pages over the reference description: which pin each page takes, the polarity list and its
// write through the value's text, and the stop input's deceleration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardPolarityPages.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardDigitalInputPolarity;
using korvel::dtm_vantra::CStartupWizardDigitalOutputPolarity;
using korvel::dtm_vantra::CStartupWizardPage;
using korvel::dtm_vantra::CStartupWizardSummary;
using korvel::dtm_vantra::StartupPageRow;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

// The rows below and the FindPage calls share these numbers, and FindPage's result is cast to the
// page class without a check, so number and class must stay paired.
constexpr int kInputPage = 18;
constexpr int kOutputPage = 19;
// The two pages and the summary, as the wizard has them.
constexpr StartupPageRow kRows[] = {
    {kInputPage, IDD_STARTUP_INPUT_POLARITY, 5, &MakePage<CStartupWizardDigitalInputPolarity>},
    {kOutputPage, IDD_STARTUP_OUTPUT_POLARITY, 1, &MakePage<CStartupWizardDigitalOutputPolarity>},
    {24, IDD_STARTUP_SUMMARY, 0, &MakePage<CStartupWizardSummary>},
};

// Builds a real sheet from device text and keeps it in the base fixture's sheet_. InputPage and
// the dialog scripts therefore work only after Sheet has run.
class PolarityTest : public WizardTest {
 protected:
  // The controller with the pins' functions and their direction; the sheet over the two pages.
  CStartupWizardSheet& Sheet(const std::vector<std::int64_t>& functions, std::int64_t direction) {
    return Sheet(startup_pages::PinObjects(functions, direction));
  }
  // Both overloads end here. The vector form turns pin functions and a direction into object lines
  // first, while this form also takes text a test has edited by hand.
  CStartupWizardSheet& Sheet(const std::string& pins) {
    OpenDevice(startup_pages::kController + pins);
    MakeRealSheet(&result_, 0, kRows);
    // The pins' polarity as a value with named texts ("Normal", "Inverted").
    for (auto& pin : sheet_->GetInputsOutputs().GetDigitalInputOutputs()) {
      pin->GetPolarity().SetIds(u"P_SensorPolarity", u"V_TachoPolarity");
    }
    // Comes after the loop so that every pin already has both names when it is resolved against
    // the sheet's dictionary.
    sheet_->GetInputsOutputs().Resolve(&sheet_->GetDictionary());
    return *sheet_;
  }
  void Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    CParameterEntry* entry = sheet_->GetDictionary().FindEntry(index, subIndex);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->SetValue(value));
  }
  int Shown() { return ActiveNumber(); }
  // Valid only for a sheet made from kRows, where number 18 is built as exactly this class.
  CStartupWizardDigitalInputPolarity& InputPage() {
    return *static_cast<CStartupWizardDigitalInputPolarity*>(sheet_->FindPage(kInputPage));
  }
  // A member rather than a local of Sheet, because its address goes to MakeRealSheet and the
  // dialog runs only after Sheet has returned.
  LONG result_ = -1;
};

TEST_F(PolarityTest, EachPageTakesTheLastPinThatCarriesItsKeyOnItsSide) {
  using startup_pages::PinObjects;
  // DI1 holds the stop input's function on its input side while it works as an output.
  std::string stopOnAnOutput = PinObjects({0, 0, 0, 0, 0, 0}, 0);
  // Each replacement has the length of the text it replaces and changes only the final digits:
  // DI1's function becomes 05 and the direction object becomes 01.
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"3103/00=1:00", "3103/00=1:05"},
                                 std::pair<std::string, std::string>{"3102/01=1:00", "3102/01=1:01"}}) {
    // A replace at npos would throw, so text that no longer holds the expected line stops the test
    // here and names that line.
    ASSERT_NE(stopOnAnOutput.find(from), std::string::npos) << from;
    stopOnAnOutput.replace(stopOnAnOutput.find(from), from.size(), to);
  }
  // In the first case positions 0 and 2 both hold function 5, and position 2 is expected. The last
  // two cases have the same functions and differ only in direction: 1 leads to the output page, 0
  // straight to the summary. A pin of -1 goes with page 24 and is never used as an index.
  const struct {
    const char* name;
    std::string pins;
    int first;          // the first page shown (24: the summary)
    const char* title;  // of that page
    int pin;            // the selected pin's position
  } cases[] = {
      {"two stop inputs: the later one", PinObjects({5, 0, 5, 0, 0, 0}, 0), kInputPage, "Input - 5", 2},
      {"a stop input on an input-only pin", PinObjects({0, 0, 0, 0, 0, 5}, 0), kInputPage, "Input - 5", 5},
      {"a stop function on a pin working as output", stopOnAnOutput, 24, "", -1},
      {"an output with function 1", PinObjects({0, 1, 0, 0, 0, 0}, 1), kOutputPage, "Output - 1", 1},
      {"function 1 on an input", PinObjects({0, 1, 0, 0, 0, 0}, 0), 24, "", -1},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    CStartupWizardSheet& sheet = Sheet(test.pins);
    // Sheet returns a reference, so a fatal failure in its helpers does not end this test by
    // itself.
    if (HasFatalFailure()) return;
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      // A failed ASSERT leaves only this lambda; the loop around it goes on.
      ASSERT_EQ(Shown(), test.first);
      if (test.first != 24) {
        auto* page = static_cast<korvel::dtm_vantra::CStartupWizardPolarityPage*>(sheet.FindPage(test.first));
        // Compares addresses: the page must point to the sheet's own pin object, not to an equal
        // one.
        EXPECT_EQ(page->GetSelectedIo(), sheet.GetInputsOutputs().GetDigitalInputOutputs()[test.pin].get());
        EXPECT_EQ(korvel::text::Utf16ToUtf8(page->GetTitle()), test.title);
        EXPECT_EQ(korvel::text::Utf16ToUtf8(page->GetDlgItem(IDC_STARTUP_TITLE)->GetWindowText()), test.title);
        Grab(wizard.Window(), test.first == kInputPage ? "input_polarity" : "output_polarity");
      }
      Press(wizard, IDCANCEL);
    });
    sheet.DoModal();
    // The expectations sit in the lambda, so without this check a dialog that never appeared would
    // let the case pass.
    EXPECT_EQ(script.Pending(), 0U);
    // GoogleTest calls these once per test, so the loop calls them itself to give the next case a
    // fresh fixture. The last SetUp is matched by the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(PolarityTest, ThePolarityListShowsTheValueTextsAndNextWritesTheChoiceThroughItsText) {
  CStartupWizardSheet& sheet = Sheet({0, 1, 0, 0, 0, 0}, 1);
  CParameterEntry* polarity = sheet.GetDictionary().FindEntry(0x4010, 5);
  ASSERT_NE(polarity, nullptr);
  std::vector<std::u16string> texts;
  ASSERT_TRUE(polarity->GetMemberValueTexts(u"V_TachoPolarity", texts, korvel::parameters::kFormatNamed));
  // Item 1 is selected further down, so the list needs at least two texts.
  ASSERT_GE(texts.size(), 2u);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ASSERT_EQ(Shown(), kOutputPage);
    auto* page = static_cast<CStartupWizardDigitalOutputPolarity*>(sheet.FindPage(kOutputPage));
    CComboBox& combo = page->Polarity();
    // Must be an ASSERT, since the loop below indexes texts by the combo's count.
    ASSERT_EQ(combo.GetCount(), static_cast<int>(texts.size()));
    for (int item = 0; item < combo.GetCount(); ++item) EXPECT_EQ(combo.GetLBText(item), texts[item]);
    EXPECT_EQ(combo.GetCurSel(), 0) << "the current value";
    Driver(*page).Select(IDC_POLARITY_COMBO, 1);
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(Shown(), 24);
    // Starts at neither 0, the current choice, nor 1, the new one, so a read that writes nothing
    // is noticed.
    std::int64_t written = -1;
    EXPECT_TRUE(polarity->GetStructMemberValue(u"V_TachoPolarity", written));
    EXPECT_EQ(written, 1);
    EXPECT_TRUE(Registered(0x4120, 0));
    EXPECT_TRUE(Registered(0x4010, 5)) << "the object the polarity lies in is written with the page's";
    EXPECT_FALSE(Registered(0x4110, 3)) << "the output page has no deceleration";
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(PolarityTest, TheStopInputsDecelerationIsAnIntegerWhoseRangeBlocksNext) {
  CStartupWizardSheet& sheet = Sheet({0, 0, 5, 0, 0, 0}, 0);
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        ASSERT_EQ(Shown(), kInputPage);
        Driver page(InputPage());
        CWnd* label = InputPage().GetDlgItem(IDC_POLARITY_DECELERATION_LABEL);
        CWnd* edit = InputPage().GetDlgItem(IDC_POLARITY_DECELERATION);
        ASSERT_TRUE(label->IsWindowVisible());
        ASSERT_TRUE(edit->IsWindowVisible());
        EXPECT_EQ(label->GetWindowText(), u"Deceleration:");
        EXPECT_EQ(page.Text(IDC_POLARITY_DECELERATION).substr(0, 4), u"2000") << "the integer, then its unit";
        CParameterEntry* deceleration = sheet.GetDictionary().FindEntry(0x4110, 3);
        // Reads the entry anew on each call; -1 lies outside 1 to 65000 and so cannot pass for a
        // stored value.
        const auto stored = [&] {
          std::int64_t value = -1;
          deceleration->GetValue(value);
          return value;
        };
        // Enter in the edit: a valid value reaches the working dictionary at once, an invalid one never.
        page.Type(IDC_POLARITY_DECELERATION, u"1800");
        static_cast<korvel::dtm_vantra::CStartupWizardEdit*>(edit)->PostCommit();
        // The commit is posted, not run in place, so the value has to be waited for.
        EXPECT_TRUE(korvel::uitest::WaitFor([&] { return stored() == 1800; }));
        page.Type(IDC_POLARITY_DECELERATION, u"70000");
        static_cast<korvel::dtm_vantra::CStartupWizardEdit*>(edit)->PostCommit();
        // No change is expected that could be waited for, hence a condition that is never true and
        // a time of 0.
        korvel::uitest::WaitFor([] { return false; }, 0);  // the posted commit handled
        EXPECT_EQ(stored(), 1800);
        // The edit still holds 70000, so Next brings up the scripted range message and the page
        // stays.
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(Shown(), kInputPage) << "outside 1 to 65000";
        // No PostCommit this time: Next alone has to carry 1500 over the stored 1800.
        page.Type(IDC_POLARITY_DECELERATION, u"1500");
        Press(wizard, ID_WIZNEXT);
        ASSERT_EQ(Shown(), 24);
        EXPECT_EQ(stored(), 1500);
        EXPECT_TRUE(Registered(0x4110, 3));
        EXPECT_TRUE(Registered(0x4120, 0));
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Range check error");
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

TEST_F(PolarityTest, WithoutTheDecelerationEntryItsCaptionAndEditAreHiddenAndNextGoesOn) {
  CStartupWizardSheet& sheet = Sheet({5, 0, 0, 0, 0, 0}, 0);
  // Removed after the sheet has its dictionary but before DoModal, so the page first opens without
  // the entry.
  ASSERT_TRUE(sheet.GetDictionary().RemoveEntry(sheet.GetDictionary().FindEntry(0x4110, 3)));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    ASSERT_EQ(Shown(), kInputPage);
    EXPECT_FALSE(InputPage().GetDlgItem(IDC_POLARITY_DECELERATION_LABEL)->IsWindowVisible());
    EXPECT_FALSE(InputPage().GetDlgItem(IDC_POLARITY_DECELERATION)->IsWindowVisible());
    EXPECT_EQ(InputPage().GetDecelerationEntry(), nullptr);
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(Shown(), 24);
    // The polarity's own object is still registered; only the deceleration drops out.
    EXPECT_TRUE(Registered(0x4120, 0));
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

}  // namespace
}  // namespace startup_tests
