// The summary page: its rows for the configuration, and Finish with each of its failures (the page stays,
// nothing is reported as finished) and its success (entries in index order, the new masks, the store).
#include <gtest/gtest.h>

#include "WizardTestRig.h"
#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/startup/StartupWizardSummary.h"
#include "testing/startup_pages/StartupPagesIds.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardSummary;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using startup_pages::kController;
using startup_pages::Without;

constexpr int kCaptions[] = {IDC_SUMMARY_CAPTION1, IDC_SUMMARY_CAPTION2, IDC_SUMMARY_CAPTION3, IDC_SUMMARY_CAPTION4,
                             IDC_SUMMARY_CAPTION5, IDC_SUMMARY_CAPTION6, IDC_SUMMARY_CAPTION7};
constexpr int kValues[] = {IDC_SUMMARY_VALUE1, IDC_SUMMARY_VALUE2, IDC_SUMMARY_VALUE3, IDC_SUMMARY_VALUE4,
                           IDC_SUMMARY_VALUE5, IDC_SUMMARY_VALUE6, IDC_SUMMARY_VALUE7};
constexpr int kSummary = korvel::dtm_vantra::kSummaryPageNumber;

class SummaryTest : public WizardTest {
 protected:
  // A wizard of one scripted page before the summary.
  CStartupWizardSheet& MakeWizard() {
    CStartupWizardSheet& sheet = MakeSheet({2, kSummary}, true);
    EXPECT_TRUE(sheet.AttachDeviceType(&Device()));
    return sheet;
  }
  void Set(std::uint16_t index, std::uint8_t subIndex, std::int64_t value) {
    CParameterEntry* entry = sheet_->GetDictionary().FindEntry(index, subIndex);
    ASSERT_NE(entry, nullptr) << std::hex << index;
    ASSERT_TRUE(entry->SetValue(value));
  }
  CStartupWizardSummary& Summary() { return *dynamic_cast<CStartupWizardSummary*>(sheet_->FindPage(kSummary)); }
  std::vector<std::u16string> Rows() {
    std::vector<std::u16string> rows;
    Driver page(Summary());
    for (std::size_t i = 0; i < std::size(kCaptions); ++i) {
      rows.push_back(page.Text(kCaptions[i]) + u"|" + page.Text(kValues[i]));
    }
    return rows;
  }
  std::vector<std::u16string> FinishTexts(UiScript& script) {
    std::vector<std::u16string> texts;
    for (const auto& box : script.Boxes()) texts.push_back(box.text);
    return texts;
  }
};

TEST_F(SummaryTest, TheRowsShowTheConfigurationOfAnEcAndOfADcMotor) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeWizard();
  Set(0x4000, 0, 0);  // EC motor
  Set(0x3040, 0, 1);  // every analog input gives the set value
  Set(0x3103, 0, 1);  // DI1 enables
  Set(0x3104, 0, 4);  // DI2 gives the direction
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), kSummary);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(wizard, ID_WIZFINISH) && Enabled(wizard, ID_WIZBACK); }));
    const auto ec = Rows();
    EXPECT_EQ(ec[2].substr(0, 15), u"Rotor Position:") << "an EC motor has its rotor position row";
    EXPECT_EQ(ec[4], u"Set Value:|A1");
    EXPECT_EQ(ec[5].substr(ec[5].find(u'|')), u"|Input") << "DI1's input direction";
    Grab(wizard.Window(), "summary_ec_motor");
    Press(wizard, ID_WIZBACK);
    Set(0x4000, 0, 1);  // DC motor
    Set(0x3040, 0, 0);  // no set value source
    Set(0x3104, 0, 0);
    Press(wizard, ID_WIZNEXT);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(wizard, ID_WIZFINISH); }));
    const auto dc = Rows();
    EXPECT_EQ(dc[2], ec[3]) << "the speed sensor moves up to row 3";
    EXPECT_EQ(dc[3].substr(dc[3].find(u'|')), u"|Input") << "the enabling input follows";
    for (std::size_t row = 4; row < dc.size(); ++row) EXPECT_EQ(dc[row], u"|") << "row " << row + 1 << " empty";
    Grab(wizard.Window(), "summary_dc_motor");
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
}

// Finish writes the registered entries in index order, then the masks of the new configuration, then stores.
TEST_F(SummaryTest, FinishWritesTheEntriesTheMasksAndStores) {
  OpenDevice(kController + std::string("4001/03=1:01\n4001/05=2:0001\n"));
  if (HasFatalFailure()) return;
  LONG result = 1;
  CStartupWizardSheet& sheet = MakeSheet({2, kSummary}, true);
  korvel::dtm_vantra::StartupRemoteRun run;
  run.stepOffset = 2;
  run.result = &result;
  sheet.SetRemoteControlData(run);
  Page(2)->shown = {{0x4001, 5}, {0x4001, 3}};
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  Set(0x3103, 0, 1);
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Driver page(*Page(2));
    page.Type(IDC_SCRIPTED_EDIT1, u"120");
    page.Type(IDC_SCRIPTED_EDIT2, u"4");
    Press(wizard, ID_WIZNEXT);
    RecordWrites();
    Press(wizard, ID_WIZFINISH);
  });
  EXPECT_EQ(sheet.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(result, 2) << "finished";
  using Write = std::pair<std::uint16_t, std::uint8_t>;
  // The input check's fault reset writes the controlword first.
  auto writes = Writes();
  std::erase(writes, Write{0x2000, 0});
  EXPECT_EQ(writes, (std::vector<Write>{{0x4001, 3}, {0x4001, 5}, {0x4122, 2}, {0x4131, 0}, {0x2005, 1}}));
  EXPECT_EQ(Controller(0x4001, 3, 1), 4);
  EXPECT_EQ(Controller(0x4001, 5, 2), 120);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x01) << "DI1 enables";
  EXPECT_EQ(Controller(0x2005, 1, 4), 0x65766173) << "the store";
}

struct FinishFailure {
  const char* name;
  std::string objects;      // the controller
  bool enableActive;        // DI1 enables and is active
  bool loseCommunication;   // the controller stops answering before Finish
  const char16_t* message;  // a part of the last message
  bool registerNothing = false;
  int failingCommand = 0;  // the command of Finish the controller answers with an error (1: the first); 0 none
};

// Finish's commands on the wire: the input check's and the connection check's come first, so the registered
// entry's write is the seventh and the digital mask's the eighth.
constexpr int kEntryWriteCommand = 7;
constexpr int kDigitalMaskWriteCommand = 8;

constexpr char16_t kProgramStart[] = u"ProgramStart";
constexpr char16_t kShowWizard[] = u"ShowStartupWizard";

TEST_F(SummaryTest, EveryFailureOfFinishKeepsThePageAndReportsNothingFinished) {
  const std::string registered = "4001/05=2:0001\n";
  const FinishFailure kCases[] = {
      {"unsafe inputs", std::string(kController) + registered + "3103/00=1:01\n", true, false,
       u"Actual digital inputs states will cause the controller to enable."},
      {"no communication", std::string(kController) + registered, false, true, u"No communication with controller."},
      {"refused entry", std::string(kController), false, false, u"Failed writing parameters!\nThermal time constant"},
      {"refused mask", Without(kController, "4131/00=1:3E\n") + registered, false, false,
       u"Failed enabling inputs and outputs!"},
      {"refused store", Without(kController, "2005/01=4:00000000\n") + registered, false, false,
       u"Failed store all parameters!"},
      {"nothing registered", std::string(kController) + registered, false, false, u"Failed writing parameters!", true},
      {"entry write answered with an error", std::string(kController) + registered, false, false,
       u"Failed writing parameters!\nThermal time constant", false, kEntryWriteCommand},
      {"mask write answered with an error", std::string(kController) + registered, false, false,
       u"Failed enabling inputs and outputs!", false, kDigitalMaskWriteCommand},
  };
  for (const FinishFailure& test : kCases) {
    SCOPED_TRACE(test.name);
    std::string objects = test.objects;
    if (test.enableActive) objects = Without(objects, "3012/00=1:00\n") + "3012/00=1:01\n";
    OpenDevice(objects);
    if (HasFatalFailure()) return;
    LONG result = 1;
    CStartupWizardSheet& sheet = MakeSheet({2, kSummary}, true);
    korvel::dtm_vantra::StartupRemoteRun run;
    run.result = &result;
    sheet.SetRemoteControlData(run);
    if (!test.registerNothing) Page(2)->shown = {{0x4001, 5}};
    ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
    project_.SetBooleanOption(kProgramStart, kShowWizard, true);
    UiScript script;
    script
        .OnDialog([&](Driver& wizard) {
          if (!test.registerNothing) Driver(*Page(2)).Type(IDC_SCRIPTED_EDIT1, u"120");
          Press(wizard, ID_WIZNEXT);
          EXPECT_EQ(Summary().IsDlgButtonChecked(IDC_SUMMARY_SHOW_WIZARD), BST_CHECKED) << "the frame's option";
          Driver(Summary()).Check(IDC_SUMMARY_SHOW_WIZARD, false);
          if (test.loseCommunication) Channel().SetAnswer(korvel::testing::CParentChannel::Answer::kNoAnswer);
          Channel().FailCommandAfter(test.failingCommand, korvel::testing::CParentChannel::Answer::kFailedStatus);
          Press(wizard, ID_WIZFINISH);
          Channel().FailCommandAfter(0, korvel::testing::CParentChannel::Answer::kFailedStatus);
          EXPECT_EQ(ActiveNumber(), kSummary) << "the page stays";
          Grab(wizard.Window(), std::string("summary_failure_") + test.name);
          Channel().SetAnswer(korvel::testing::CParentChannel::Answer::kNormal);
          sheet.EndDialog(IDCANCEL);
        })
        .OnMessageBox(IDCANCEL, test.message);
    sheet.DoModal();
    EXPECT_EQ(script.Pending(), 0U);
    EXPECT_NE(result, 2) << "nothing finished";
    // The options are stored once the inputs are safe, before anything is written.
    EXPECT_EQ(project_.GetBooleanOption(kProgramStart, kShowWizard), test.enableActive);
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace startup_tests
