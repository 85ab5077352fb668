// What the controls' parts share besides the framework: the monitor's text table and its equality, the
// options client's notification, and the option keys, user-level names and placeholders the controls compile
// (the suite's one key table).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/framework/MonitorTextTable.h"
#include "controls/framework/OptionsClient.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "platform/com/runtime.h"

namespace {

// Equality takes three things together: a tag that is set, the same tag, and the same texts under
// the same keys. The test shows one case that holds, then breaks it one part at a time.
TEST(MonitorTextTable, EqualOnlyWithTheSameSetTagAndTheSameTextsInAnyOrder) {
  CMonitorTextTable cleared, alsoCleared;
  EXPECT_FALSE(cleared == alsoCleared) << "two cleared tables differ: the first filled one is a change";
  EXPECT_EQ(cleared.GetTag(), CMonitorTextTable::kUnset);

  // The two tables hold the same two entries, put in from opposite ends. Both need the same tag,
  // and one other than kUnset, or the comparison below would fail whatever the texts are.
  CMonitorTextTable forward, backward;
  forward.SetTag(3);
  backward.SetTag(3);
  forward.SetTexts(u"AI1", u"Analog input 1", u"0.00 V");
  forward.SetTexts(u"AI2", u"Analog input 2", u"1.25 V");
  backward.SetTexts(u"AI2", u"Analog input 2", u"1.25 V");
  backward.SetTexts(u"AI1", u"Analog input 1", u"0.00 V");
  EXPECT_TRUE(forward == backward) << "key order does not matter";

  // One way in which a table can differ. The change is a plain function pointer, so the lambdas in
  // the rows cannot capture anything and work only on the table passed to them.
  struct Row {
    const char* change;
    void (*apply)(CMonitorTextTable&);
  };
  // Each row alters a single part of the forward table, such as tag 3 to 4 or the second text of
  // AI1 from 0.00 V to 0.01 V. SetTexts takes both texts at once, so a row that changes one
  // repeats the other unchanged. The AI3 row adds empty texts: the mere presence of a key has to
  // count.
  const Row rows[] = {
      {"another tag", [](CMonitorTextTable& t) { t.SetTag(4); }},
      {"another first text", [](CMonitorTextTable& t) { t.SetTexts(u"AI1", u"Input 1", u"0.00 V"); }},
      {"another second text", [](CMonitorTextTable& t) { t.SetTexts(u"AI1", u"Analog input 1", u"0.01 V"); }},
      {"one more key", [](CMonitorTextTable& t) { t.SetTexts(u"AI3", u"", u""); }},
      {"cleared", [](CMonitorTextTable& t) { t.Clear(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    // Every row starts from a fresh copy, so changes do not add up and a failure belongs to the
    // row named in the trace.
    CMonitorTextTable changed = forward;
    row.apply(changed);
    EXPECT_FALSE(changed == forward);
    // Both operators are asked, so one that did not mirror the other would show.
    EXPECT_TRUE(changed != forward);
  }
  // The copy starts with the texts of AI1 and AI2, so the empty results at the end come from Clear
  // and not from a table that was never filled.
  CMonitorTextTable copy = forward;
  EXPECT_TRUE(copy == forward);
  copy.Clear();
  EXPECT_TRUE(copy.GetFirst().empty() && copy.GetSecond().empty());
}

// Counts the calls in a plain integer without a lock, which is enough because the test makes the
// calls and reads the count on one thread.
struct CountingObserver : CObserver {
  void OnOptionChanged() override { ++changes; }
  int changes = 0;
};

// The result of OnOptionChanged tells whether an owner was there to be told: E_FAIL before
// SetOwner, S_OK after it.
TEST(OptionsClient, TellsItsOwnerAndFailsWithoutOne) {
  korvel::com::CComPtr<COptionsClient> client;
  // Attach takes the pointer over without adding a reference, so the one that Create hands out is
  // the one the smart pointer gives back.
  client.Attach(COptionsClient::Create());
  ASSERT_TRUE(client);
  EXPECT_EQ(client->OnOptionChanged(), E_FAIL);
  CountingObserver observer;
  client->SetOwner(&observer);
  EXPECT_EQ(client->OnOptionChanged(), S_OK);
  EXPECT_EQ(client->OnOptionChanged(), S_OK);
  // Two calls must give a count of two: notifications are not merged, and the earlier call that
  // failed is not made up for once the owner is set.
  EXPECT_EQ(observer.changes, 2);
  korvel::com::CComPtr<IOptionsClient> asInterface;
  EXPECT_EQ(client->QueryInterface(IID_IOptionsClient, reinterpret_cast<void**>(&asInterface)), S_OK);
}

// The expected side spells every string out instead of using the constants. A changed value in the
// key table would still compile everywhere, but it fails here.
TEST(OptionKeys, TheControlsKnowTheSuitesGroupsKeysLevelsAndPlaceholders) {
  namespace keys = OptionKeyTable;
  // The keys are compared as a vector, so their number and order matter as well as their spelling.
  struct Group {
    std::u16string name;
    std::vector<std::u16string> keys;
  };
  const Group groups[] = {
      {keys::Paths::kGroup,
       {keys::Paths::kProject, keys::Paths::kProjectAbsolute, keys::Paths::kProjectTemp, keys::Paths::kParameter,
        keys::Paths::kParameterAbsolute, keys::Paths::kFirmware, keys::Paths::kFirmwareAbsolute,
        keys::Paths::kDataRecorder, keys::Paths::kDataRecorderAbsolute}},
      {keys::ProgramStart::kGroup,
       {keys::ProgramStart::kShowStartupWizard, keys::ProgramStart::kShowRegulationTuning,
        keys::ProgramStart::kScanControllersAtStart, keys::ProgramStart::kShowStartPage, keys::ProgramStart::kCheckNews,
        keys::ProgramStart::kShowSafetyInstructions}},
      {keys::Language::kGroup,
       {keys::Language::kActiveLanguage, keys::Language::kLanguageFolderFormat,
        keys::Language::kLanguageResourceExtension}},
      {keys::Online::kGroup,
       {keys::Online::kRefreshRate, keys::Online::kStartRefreshOnConnect, keys::Online::kConnectControllerAtStart,
        keys::Online::kConnectControllerOnSelect, keys::Online::kConnectControllerWhenCreated,
        keys::Online::kConnectControllerWhenLoaded}},
      {keys::Advanced::kGroup,
       {keys::Advanced::kSetUserLevel, keys::Advanced::kSetUserLevelLabel, keys::Advanced::kSetUserRole,
        keys::Advanced::kSetUserLevelDescription, keys::Advanced::kSetUserLevelValid,
        keys::Advanced::kApplyToExistingControllers, keys::Advanced::kRememberPasswords}},
      {keys::DataRecorder::kGroup, {keys::DataRecorder::kBlackBackground}},
      {keys::FirmwareRegistration::kGroup,
       {keys::FirmwareRegistration::kAutoScanPath, keys::FirmwareRegistration::kAutoScanPathAbsolute}},
      {keys::Controller::kGroup, {keys::Controller::kScanControllers}},
      {keys::VirtualController::kGroup, {keys::VirtualController::kScanVirtualControllers}},
  };
  // The groups stand in the same order as above, because the two arrays are matched by index and
  // not by name.
  const Group expected[] = {
      {u"Paths",
       {u"Project", u"ProjectAbsolute", u"ProjectTemp", u"Parameter", u"ParameterAbsolute", u"Firmware",
        u"FirmwareAbsolute", u"DataRecorder", u"DataRecorderAbsolute"}},
      {u"ProgramStart",
       {u"ShowStartupWizard", u"ShowRegulationTuning", u"ScanControllersAtStart", u"ShowStartPage", u"CheckNews",
        u"ShowSafetyInstructions"}},
      {u"Language", {u"ActiveLanguage", u"LanguageFolderFormat", u"LanguageResourceExtension"}},
      {u"Online",
       {u"RefreshRate", u"StartRefreshOnConnect", u"ConnectControllerAtStart", u"ConnectControllerOnSelect",
        u"ConnectControllerWhenCreated", u"ConnectControllerWhenLoaded"}},
      {u"Advanced",
       {u"SetUserLevel", u"SetUserLevelLabel", u"SetUserRole", u"SetUserLevelDescription", u"SetUserLevelValid",
        u"ApplyToExistingControllers", u"RememberPasswords"}},
      {u"DataRecorder", {u"BlackBackground"}},
      {u"FirmwareRegistration", {u"AutoScanPath", u"AutoScanPathAbsolute"}},
      {u"Controller", {u"ScanControllers"}},
      {u"VirtualController", {u"ScanVirtualControllers"}},
  };
  // This has to stop the test rather than just record a failure: the loop runs over the size of
  // the first array and would read past the end of a shorter second one.
  ASSERT_EQ(std::size(groups), std::size(expected));
  for (std::size_t i = 0; i < std::size(groups); ++i) {
    EXPECT_EQ(groups[i].name, expected[i].name);
    EXPECT_EQ(groups[i].keys, expected[i].keys);
  }
  // Vectors of strings compare the characters, where bare pointers would compare addresses. The
  // extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::u16string>{keys::kRoleOperator, keys::kRoleDeveloper, keys::kRoleEngineer}),
            (std::vector<std::u16string>{u"operator", u"developer", u"engineer"}));
  EXPECT_EQ((std::vector<std::u16string>{keys::kKindString, keys::kKindBoolean, keys::kKindRange, keys::kKindEnum}),
            (std::vector<std::u16string>{u"so", u"bo", u"ro", u"eo"}));
  // The angle brackets are part of the placeholders, and the spelling differs between them:
  // capitals inside one, underscores in the other two.
  EXPECT_EQ((std::vector<std::u16string>{keys::kLangCode, keys::kAppPath, keys::kPersonalPath}),
            (std::vector<std::u16string>{u"<langCode>", u"<app_path>", u"<personal_path>"}));
}

}  // namespace
