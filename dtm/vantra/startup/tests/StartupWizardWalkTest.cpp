// Walks through the module's own wizard, whatever pages its table holds, over controllers that make
// different pages apply: forward from the safety instructions to the summary (every page with its title,
// each grabbed), then back through exactly the pages seen, each page showing the working values as its Next
// left them: every control it showed then shows the same text again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "platform/text/codec.h"

namespace startup_tests {
namespace {

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

constexpr int kSummary = 24;
constexpr int kSystemData = 5;
constexpr int kFunctionLists = 15;
// The pins with their functions, inputs or (DI1 to DI4) outputs.
std::string Pins(const std::vector<std::int64_t>& functions, int direction) {
  return startup_pages::PinObjects(functions, direction);
}

class WizardWalkTest : public WizardTest {
 protected:
  // What a page shows in its visible controls: the text of each by its id (a combo box its selection, a button
  // whether it is checked).
  static std::map<int, std::u16string> Shown(CWnd& page) {
    std::map<int, std::u16string> shown;
    for (int id = kFirstControl; id <= kLastControl; ++id) {
      CWnd* control = page.GetDlgItem(id);
      if (control == nullptr || !control->IsWindowVisible() || id == IDC_STARTUP_TITLE) continue;
      shown[id] = control->GetWindowText();
      if (auto* button = dynamic_cast<CButton*>(control))
        shown[id] += button->GetCheck() == BST_CHECKED ? u" [x]" : u" [ ]";
    }
    return shown;
  }
  // The control ids of the wizard's pages.
  static constexpr int kFirstControl = 400;
  static constexpr int kLastControl = 700;
};

TEST_F(WizardWalkTest, EveryPageThatAppliesIsWalkedForwardAndBackThroughTheSameHistory) {
  const std::string controller = startup_pages::kController;
  const struct {
    const char* name;
    std::string objects;
    const char* variant;
    // The analog outputs' functions through selections that allow them (the reference's have no allowed
    // values, so its list page sets them to none).
    bool outputFunctions;
    // DI1 to DI3 work as outputs: the enable page, which makes the pin it takes an input, takes a free pin
    // and leaves the outputs as they are.
    bool outputs;
    std::vector<int> expected;            // pages that must be among those seen
    std::vector<std::string> moreTitles;  // of the pages after the analog outputs' list, in order
  } cases[] = {
      {"reference", controller, "", false, false, {2, 3, 4, 5, 7, 8, kFunctionLists, 16, 17}, {}},
      {"stop_input", controller + Pins({1, 0, 5, 0, 0, 0}, 0), "", false, false, {18}, {"Input - 5"}},
      {"outputs",
       controller + Pins({1, 2, 4, 0, 0, 0}, 1),
       "",
       false,
       true,
       {9, 19, 20, 21},
       {"Output - 1", "Output - 2", "Output - 4"}},
      {"dc_motor", controller + "4000/00=1:01\n", "dc-motor", false, false, {3, 4, 5}, {}},
      // The encoder as speed sensor: the minimal speed applies.
      {"encoder", controller + "4010/02=1:01\n", "", false, false, {13}, {}},
      {"scaling", controller + "310A/00=1:04\n310B/00=1:04\n", "", true, false, {22, 23}, {"AO1 - 4", "AO2 - 4"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    OpenDevice(test.objects, true, test.variant);
    if (HasFatalFailure()) return;
    CStartupWizardSheet& sheet = MakeRealSheet();
    if (test.outputFunctions) {
      sheet.GetInputsOutputs().GetAnalogOutputs()[0]->GetFunctionalitySelection().SetIds(u"P_Dio5Function", u"");
      sheet.GetInputsOutputs().GetAnalogOutputs()[1]->GetFunctionalitySelection().SetIds(u"P_Dio6Function", u"");
      sheet.GetInputsOutputs().Resolve(&sheet.GetDictionary());
    }
    auto& pins = sheet.GetInputsOutputs().GetDigitalInputOutputs();
    CParameterEntry* maxSpeed = sheet.GetDictionary().FindEntry(0x4001, 4);
    ASSERT_NE(maxSpeed, nullptr);
    std::int64_t shipped = -1;
    ASSERT_TRUE(maxSpeed->GetValue(shipped));
    UiScript script;
    script.OnDialog([&](Driver& wizard) {
      Grab(wizard.Window(), std::string("walk_") + test.name + "_01");
      PassSafety(wizard);
      std::vector<int> forward;
      std::map<int, std::map<int, std::u16string>> left;  // what each page showed when its Next was pressed
      std::vector<std::string> titles;                    // each page's title, in the order the pages came
      while (ActiveNumber() != kSummary && forward.size() < 30) {
        const int number = ActiveNumber();
        ASSERT_NE(number, 0);
        if (!forward.empty()) {
          EXPECT_GT(number, forward.back()) << "forward in table order";
        }
        forward.push_back(number);
        auto* page = dynamic_cast<korvel::dtm_vantra::CStartupWizardPage*>(sheet.GetActivePage());
        ASSERT_NE(page, nullptr);
        titles.push_back(korvel::text::Utf16ToUtf8(page->GetDlgItem(IDC_STARTUP_TITLE)->GetWindowText()));
        char name[64];
        std::snprintf(name, sizeof name, "walk_%s_%02d", test.name, number);
        Grab(wizard.Window(), name);
        if (number == kSystemData) Driver(*page).Type(IDC_ROW_EDIT1, u"7777");
        left[number] = Shown(*page);
        Press(wizard, ID_WIZNEXT);
      }
      ASSERT_EQ(ActiveNumber(), kSummary);
      Grab(wizard.Window(), std::string("walk_") + test.name + "_24");
      // The titles in the order the pages came: the pages every set-up has (the rotor position's for an EC
      // motor only), then the pages of its pins and outputs.
      std::vector<std::string> expectedTitles = {"Introduction",
                                                 "Motor Type",
                                                 "Motor Data",
                                                 "System Data",
                                                 "Detection of Rotor Position",
                                                 "Speed Sensor",
                                                 "Mode of Operation",
                                                 "Enable",
                                                 "Set Value",
                                                 "Current Limit",
                                                 "Speed Ramp",
                                                 "Offset",
                                                 "Digital Inputs and Outputs",
                                                 "Analog Inputs",
                                                 "Analog Outputs"};
      if (std::string(test.variant) == "dc-motor") expectedTitles.erase(expectedTitles.begin() + 4);
      if (std::string(test.name) == "encoder") {
        expectedTitles.insert(std::find(expectedTitles.begin(), expectedTitles.end(), "Offset"), "Minimal Speed");
      }
      expectedTitles.insert(expectedTitles.end(), test.moreTitles.begin(), test.moreTitles.end());
      EXPECT_EQ(titles, expectedTitles);
      for (int number : test.expected) {
        EXPECT_NE(std::find(forward.begin(), forward.end(), number), forward.end()) << "page " << number;
      }
      if (test.outputs) {
        // The enable input came from the free inputs: the outputs kept their functions and their direction.
        const std::int64_t outputs[] = {1, 2, 4};
        for (std::size_t pin = 0; pin < std::size(outputs); ++pin) {
          std::int64_t function = -1;
          std::int64_t direction = -1;
          EXPECT_TRUE(pins[pin]->GetOutputDirection().GetParameter().GetValue(function));
          EXPECT_TRUE(pins[pin]->GetDirection().GetValue(direction));
          EXPECT_EQ(function, outputs[pin]) << "pin " << pin;
          EXPECT_EQ(direction, 1) << "pin " << pin;
        }
      }
      std::int64_t typed = -1;
      EXPECT_TRUE(maxSpeed->GetValue(typed));
      EXPECT_EQ(typed, 7777);
      // Back through the same pages, the last first.
      for (auto page = forward.rbegin(); page != forward.rend(); ++page) {
        Press(wizard, ID_WIZBACK);
        EXPECT_EQ(ActiveNumber(), *page);
        const std::map<int, std::u16string> shown = Shown(*sheet.GetActivePage());
        for (const auto& [id, text] : left[*page]) {
          const auto again = shown.find(id);
          EXPECT_TRUE(again != shown.end() && again->second == text)
              << "page " << *page << " control " << id << ": " << korvel::text::Utf16ToUtf8(text) << " then "
              << (again != shown.end() ? korvel::text::Utf16ToUtf8(again->second) : std::string("hidden"));
        }
        if (*page == kSystemData) {
          std::int64_t back = -1;
          EXPECT_TRUE(maxSpeed->GetValue(back));
          EXPECT_EQ(back, 7777) << "back on the page that was typed on: its value as it left it";
        }
      }
      // Each page entered again took its own snapshot: what its Next stored stays.
      std::int64_t kept = -1;
      EXPECT_TRUE(maxSpeed->GetValue(kept));
      EXPECT_EQ(kept, 7777);
      EXPECT_NE(kept, shipped);
      wizard.Click(IDCANCEL);
    });
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace startup_tests
