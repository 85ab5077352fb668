// The options provider: the keys it answers itself (role, label and validity of the current user level,
// the online switches by role, absolute paths), path expansion and collapse on a temporary program folder
// and home with both separators, the installed languages of a temporary language tree, the user-level
// change with the password dialog answered by script, the import of the device DTM's user levels, the
// restoring of the defaults and the firmware registrations of the pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "frame/options/OptionsProvider.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/frame_fakes/FrameFakes.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::FakeApplicationAdjustment;
using korvel::testing::FakeNetworkDtmItem;
using korvel::testing::MakeUserLevelsImage;
using korvel::testing::TestUserLevel;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using Names = std::vector<std::u16string>;

// Registering counts as a call here too. Tests that care only about later changes set the count
// back to zero right after it.
class CountingObserver : public CObserver {
 public:
  void OnOptionChanged() override { ++calls; }
  int calls = 0;
};

// A provider that follows its user level (as after loading the settings), with a program folder and a
// home of the test's own.
class ProviderTest : public ::testing::Test {
 protected:
  // The home folder and the program file are set before the options are loaded, so whatever the
  // provider derives from them during loading already belongs to the temporary tree.
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    root_ = temp_.Path() + "/Program Files/Korvel";
    program_ = korvel::testing::MakeLanguageTree(root_, "VantraPlandek", {});
    home_ = temp_.Path() + "/home/ada";
    std::filesystem::create_directories(home_);
    // The text is copied because the pointer from `getenv` may no longer be usable once `setenv`
    // has changed the variable. It is null when the variable is not set, and a string must not be
    // built from that.
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    setenv("HOME", home_.c_str(), 1);
    provider_.SetProgramFile(Utf8ToUtf16(program_));
    CXmlReader container;
    container.AddElement(u"Container");
    // The provider's own defaults are written out and loaded again at once. The values stay the
    // same; what the round trip adds is the state the provider has after loading.
    ASSERT_TRUE(provider_.GetOptionsManager().WriteOptions(container));
    ASSERT_TRUE(provider_.LoadOptions(container));
  }
  // The environment belongs to the whole process, so tests that run later would otherwise look for
  // a home in a folder that is gone.
  void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

  // The image stays in the item after the call. A test that imports by hand afterwards has to
  // replace it or starts from the last one.
  bool Import(const std::vector<TestUserLevel>& levels) {
    item_.image = MakeUserLevelsImage(levels);
    return provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_);
  }
  std::u16string Text(const char16_t* group, const char16_t* name) {
    // A text no option holds, so a getter that reports success without writing shows up in the
    // comparison.
    std::u16string value = u"(unread)";
    EXPECT_TRUE(provider_.GetStringOption(group, name, value));
    return value;
  }
  std::u16string Level() { return Text(u"Advanced", u"SetUserLevel"); }
  bool Flag(const char16_t* group, const char16_t* name) {
    bool value = false;
    EXPECT_TRUE(provider_.GetBooleanOption(group, name, value));
    return value;
  }
  Names Entries(const char16_t* group, const char16_t* name) {
    Names entries;
    EXPECT_TRUE(provider_.GetOptionEntries(group, name, entries));
    return entries;
  }

  // Members are destroyed in reverse order: the folder goes last, and the adjustment, whose
  // address the provider is given, outlives the provider.
  korvel::testing::TempFolder temp_;
  std::string root_, program_, home_, savedHome_;
  FakeApplicationAdjustment adjustment_;
  COptionsProvider provider_{&adjustment_};
  FakeNetworkDtmItem item_;
};

// None of the three has a password, so changing between them opens no dialog. "None" has an empty
// role and stands last on purpose: an import falls back to the last level when the current one is
// not in the list.
const std::vector<TestUserLevel> kRoles{{u"Dev", u"Developer", u"developer", "", false, false, u"Builds things"},
                                        {u"Op", u"Operator", u"operator", "", false, false, u"Runs things"},
                                        {u"None", u"Nobody", u"", "", false}};

TEST_F(ProviderTest, UserLevelKeysWithoutAList) {
  // Without a list of levels these keys are still answered: the call succeeds with an empty text,
  // and the level counts as valid.
  EXPECT_EQ(Text(u"Advanced", u"SetUserLevelLabel"), u"");
  EXPECT_EQ(Text(u"Advanced", u"SetUserLevelDescription"), u"");
  EXPECT_EQ(Text(u"Advanced", u"SetUserRole"), u"operator");  // the stored role
  EXPECT_TRUE(Flag(u"Advanced", u"SetUserLevelValid"));
  EXPECT_TRUE(Entries(u"Advanced", u"SetUserLevelLabel").empty());
  bool flag = false;
  // Failing here is different from an empty answer: the provider neither answers this key itself
  // nor finds an option for it.
  EXPECT_FALSE(provider_.GetBooleanOption(u"Advanced", u"RememberPasswords", flag));  // a key without option
  std::u16string text;
  EXPECT_FALSE(provider_.GetStringOption(u"Paths", u"Project", text));
}

TEST_F(ProviderTest, SpecialKeysFollowTheRoleOfTheCurrentLevel) {
  ASSERT_TRUE(Import(kRoles));
  EXPECT_EQ(Level(), u"None");  // the old level is not in the list: the last one
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevel"), (Names{u"Dev", u"Op", u"None"}));
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevelLabel"), (Names{u"Developer", u"Operator", u"Nobody"}));
  // The entries are added behind what the vector already holds, so a caller that wants only the
  // list has to pass an empty one. A level without a description gives an empty text, which keeps
  // the positions in step with the names.
  Names descriptions{u"appended to"};
  EXPECT_TRUE(provider_.GetOptionEntries(u"Advanced", u"SetUserLevelDescription", descriptions));
  EXPECT_EQ(descriptions, (Names{u"appended to", u"Builds things", u"Runs things", u""}));

  const char16_t* switches[] = {u"StartRefreshOnConnect", u"ConnectControllerAtStart", u"ConnectControllerOnSelect"};
  // Stored as false so that the two kinds of reading can be told apart: a developer sees this
  // false, while another role gets true without the stored value being changed.
  for (const char16_t* name : switches) ASSERT_TRUE(provider_.SetBooleanOption(u"Online", name, false));

  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"Dev"));
  EXPECT_EQ(Text(u"Advanced", u"SetUserRole"), u"developer");
  EXPECT_EQ(Text(u"Advanced", u"SetUserLevelLabel"), u"Developer");
  EXPECT_EQ(Text(u"Advanced", u"SetUserLevelDescription"), u"Builds things");
  for (const char16_t* name : switches) EXPECT_FALSE(Flag(u"Online", name));  // the developer reads what is stored

  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"Op"));
  EXPECT_EQ(Text(u"Advanced", u"SetUserRole"), u"operator");
  for (const char16_t* name : switches) EXPECT_TRUE(Flag(u"Online", name));  // everyone else gets true

  // A level without a role takes the stored role; storing the role writes the current level's.
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserRole", u"engineer"));
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"None"));
  EXPECT_EQ(Text(u"Advanced", u"SetUserRole"), u"engineer");
  EXPECT_TRUE(Flag(u"Advanced", u"SetUserLevelValid"));
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"Dev"));
  CXmlReader saved;
  saved.AddElement(u"Container");
  // The stored role is still "engineer" before this call. Saving replaces it with the role of the
  // level current at that moment, which is "Dev".
  ASSERT_TRUE(provider_.SaveOptions(saved));
  std::u16string stored;
  // Asks the manager directly, since the provider would answer this key from the current level and
  // hide what is really stored.
  provider_.GetOptionsManager().GetString(u"Advanced", u"SetUserRole", stored);
  EXPECT_EQ(stored, u"developer");
}

TEST_F(ProviderTest, PathsExpandAndCollapseWithBothSeparators) {
  const std::u16string application = Utf8ToUtf16(root_ + "/bin");
  const std::u16string home = Utf8ToUtf16(home_);
  EXPECT_EQ(provider_.GetApplicationFolder(), application);
  EXPECT_EQ(provider_.GetPersonalFolder(), home);
  // The default "<app_path>\.." is the program folder's parent.
  EXPECT_EQ(Text(u"Paths", u"FirmwareAbsolute"), Utf8ToUtf16(root_));
  EXPECT_EQ(Text(u"FirmwareRegistration", u"AutoScanPathAbsolute"), Utf8ToUtf16(root_));
  EXPECT_EQ(Text(u"Paths", u"ParameterAbsolute"), home);
  EXPECT_EQ(Text(u"Paths", u"DataRecorderAbsolute"), home);

  struct Case {
    const char16_t* name;
    std::u16string given;
    std::u16string stored;
    std::u16string absolute;
  };
  // A path below one of the two folders gets its placeholder, forward slashes, and loses its "."
  // steps when it is stored. A path elsewhere is stored exactly as given and only tidied when read
  // as absolute, so C:\Recordings keeps its backslash in the settings but is returned as
  // C:/Recordings.
  const Case cases[] = {
      {u"FirmwareAbsolute", application, u"<app_path>", application},
      {u"FirmwareAbsolute", application + u"\\firmware\\.\\packages", u"<app_path>/firmware/packages",
       application + u"/firmware/packages"},
      {u"ParameterAbsolute", home + u"\\Documents\\params", u"<personal_path>/Documents/params",
       home + u"/Documents/params"},
      {u"ParameterAbsolute", u"/srv/shared/./parameters", u"/srv/shared/./parameters", u"/srv/shared/parameters"},
      {u"DataRecorderAbsolute", u"C:\\Recordings", u"C:\\Recordings", u"C:/Recordings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.given));
    ASSERT_TRUE(provider_.SetStringOption(u"Paths", c.name, c.given));
    std::u16string base = c.name;
    // Cuts the ending to get the key of the stored text: "FirmwareAbsolute" has 16 characters,
    // minus 8 leaves "Firmware".
    base.resize(base.size() - std::u16string(u"Absolute").size());
    EXPECT_EQ(Text(u"Paths", base.c_str()), c.stored);
    EXPECT_EQ(Text(u"Paths", c.name), c.absolute);
  }
  // Stored data with backslashes, as the default document writes it.
  ASSERT_TRUE(provider_.SetStringOption(u"Paths", u"Firmware", u"<app_path>\\sub\\..\\lib"));
  EXPECT_EQ(Text(u"Paths", u"FirmwareAbsolute"), application + u"/lib");
  std::u16string middle = u"/x/<app_path>";  // a placeholder elsewhere stays
  EXPECT_TRUE(provider_.ExpandPath(middle));
  EXPECT_EQ(middle, u"/x/<app_path>");
  // Replacing only the placeholder keeps the relative steps the caller still needs.
  std::u16string above = u"<app_path>\\..";
  EXPECT_TRUE(provider_.ReplacePlaceholder(above));
  EXPECT_EQ(above, application + u"\\..");
}

TEST_F(ProviderTest, LanguagesOfTheLanguageTree) {
  // "_de", "_pt-BR" and "_es" fit the folder format, and "_it" does so one level deeper. "_abc"
  // has a code of three letters and "fr" lacks the underscore, so neither appears in the result.
  korvel::testing::MakeLanguageTree(
      root_, "VantraPlandek",
      {{"_de", "de"}, {"_pt-BR", "pt-BR"}, {"_abc", "abc"}, {"fr", "fr"}, {"lang/_it", "it"}, {"_es", "es"}});
  std::filesystem::create_directories(root_ + "/bin/_nl");
  std::ofstream(root_ + "/bin/_nl/OtherProgram_nl.dll") << "pack";  // another program's file
  // The languages found are added behind the present content. The refresh below, in contrast,
  // replaces the option's entries: the default "en" is gone from them.
  Names languages{u"before"};
  ASSERT_TRUE(provider_.GetAvailableLanguages(languages));
  // Subfolders' files come before a folder's own; names in order ignoring case.
  EXPECT_EQ(languages, (Names{u"before", u"de", u"es", u"pt-BR", u"it"}));
  ASSERT_TRUE(provider_.RefreshLanguageEntries());
  EXPECT_EQ(Entries(u"Language", u"ActiveLanguage"), (Names{u"de", u"es", u"pt-BR", u"it"}));

  // An empty code marks a path that has to be refused. The code comes from the folder name, with
  // either separator; the first file is called "Vantra_de.dll", not after the program, and is
  // accepted all the same.
  const std::pair<std::u16string, std::u16string> paths[] = {
      {u"C:\\Program Files\\Korvel\\_de\\Vantra_de.dll", u"de"},
      {u"/opt/korvel/bin/_pt-BR/VantraPlandek_pt-BR.dll", u"pt-BR"},
      {u"/opt/korvel/bin/__de/VantraPlandek_de.dll", u""},  // the folder is one character too long
      {u"/opt/korvel/bin/_abc/VantraPlandek_abc.dll", u""},
      {u"/opt/korvel/bin/xde/VantraPlandek_de.dll", u""},
      {u"_de/VantraPlandek_de.dll", u""},  // fewer than two separators
      {u"VantraPlandek_de.dll", u""},
  };
  for (const auto& [path, code] : paths) {
    // The call works in place: the path turns into the code on success and stays as it was on
    // failure. That is why a copy is passed and checked in both cases.
    std::u16string text = path;
    EXPECT_EQ(provider_.GetLanguageCodeFromPath(text), !code.empty()) << Utf16ToUtf8(path);
    EXPECT_EQ(text, code.empty() ? path : code);
  }
  // Another folder format: "lang-<langCode>.res" folders.
  provider_.SetStringOption(u"Language", u"LanguageFolderFormat", u"lang-<langCode>.res");
  std::u16string text = u"/opt/bin/lang-fr.res/VantraPlandek_fr.dll";
  EXPECT_TRUE(provider_.GetLanguageCodeFromPath(text));
  EXPECT_EQ(text, u"fr");
}

TEST_F(ProviderTest, ProtectedLevelAsksForItsPassword) {
  // The current level comes from the defaults. Since it is in this list and unprotected, the
  // import itself opens no dialog, and the script is only needed afterwards.
  ASSERT_TRUE(Import({{u"USR_Standard", u"Standard", u"operator", "", false},
                      {u"USR_Expert", u"Expert", u"engineer", "expert!", true}}));
  EXPECT_EQ(Level(), u"USR_Standard");  // kept: it is in the list and has no password
  UiScript script;
  // One dialog step covers both attempts, because the dialog stays open after a wrong password.
  // The message box comes up in between and is answered while the first click on OK is still
  // running.
  script
      .OnDialog([](Driver& driver) {
        EXPECT_EQ(driver.Text(IDC_USER_LEVEL), u"Expert");
        driver.Type(IDC_PASSWORD, u"wrong");
        driver.Click(IDOK);
        driver.Type(IDC_PASSWORD, u"expert!");
        driver.Click(IDOK);
      })
      .OnMessageBox(IDOK, u"The password is incorrect.");
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"USR_Expert"));
  // Nothing pending means that both the dialog and the message box really appeared.
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(Level(), u"USR_Expert");  // decided before the call that set it returned
  EXPECT_EQ(Text(u"Advanced", u"SetUserLevelLabel"), u"Expert");
}

TEST_F(ProviderTest, CancelFallsBackToTheFirstLevel) {
  ASSERT_TRUE(Import({{u"USR_Internal", u"Internal", u"developer", "internal", true},
                      {u"USR_Expert", u"Expert", u"engineer", "expert!", true},
                      {u"USR_Standard", u"Standard", u"operator", "", false}}));
  // The starting level is the last in the list and has no password. Falling back to the first
  // level is therefore a real change and not a return to where the test began.
  ASSERT_EQ(Level(), u"USR_Standard");
  UiScript script;
  // The expert's question is cancelled; then the first level's own question, also cancelled: the first
  // level stays without a third question, since its value does not change again.
  script
      .OnDialog([](Driver& driver) {
        EXPECT_EQ(driver.Text(IDC_USER_LEVEL), u"Expert");
        driver.Click(IDCANCEL);
      })
      .OnDialog([](Driver& driver) {
        EXPECT_EQ(driver.Text(IDC_USER_LEVEL), u"Internal");
        driver.Click(IDCANCEL);
      });
  // Both questions are asked inside this one call: the refusal of the expert level sets
  // "USR_Internal", and that change asks for its own password in turn.
  provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"USR_Expert");
  EXPECT_EQ(script.Pending(), 0u);
  // The level stays although its password was never given. The role follows it, as for any other
  // level.
  EXPECT_EQ(Level(), u"USR_Internal");
  EXPECT_EQ(Text(u"Advanced", u"SetUserRole"), u"developer");
}

TEST_F(ProviderTest, WithoutAListEveryLevelIsAccepted) {
  UiScript script;  // any dialog would fail the test
  ASSERT_TRUE(provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"USR_Internal"));
  EXPECT_EQ(Level(), u"USR_Internal");
  // With no levels to look in, the check has nothing to confirm and returns false, even though the
  // level above was accepted.
  EXPECT_FALSE(provider_.CheckCurrentUserLevel({}));
}

TEST_F(ProviderTest, ImportingTheDtmUserLevels) {
  const std::vector<TestUserLevel> levels{{u"USR_Standard", u"Standard", u"operator", "", false},
                                          {u"USR_Expert", u"Expert", u"engineer", "expert!", true}};
  ASSERT_TRUE(Import(levels));
  CountingObserver observer;
  ASSERT_TRUE(provider_.RegisterObserver(u"Advanced", u"SetUserLevel", &observer));
  // Takes out the call made by registering, so that the zeros below speak only of the imports.
  observer.calls = 0;

  // An equal list (other labels, other order) changes nothing.
  EXPECT_TRUE(Import({{u"USR_Expert", u"Fachmann", u"engineer", "expert!", true},
                      {u"USR_Standard", u"Standard", u"operator", "", false}}));
  EXPECT_EQ(observer.calls, 0);
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevel"), (Names{u"USR_Standard", u"USR_Expert"}));

  // A damaged image (cut short, or with a count far beyond its bytes) is refused and changes nothing.
  std::vector<std::uint8_t> image = MakeUserLevelsImage({{u"Other", u"", u"", "", false}});
  item_.image.assign(image.begin(), image.end() - 3);
  EXPECT_FALSE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_));
  // These four bytes are the whole image, so whatever count they announce, no level follows them.
  // A reader has to compare the count with the bytes left before it relies on it.
  item_.image = {0xFF, 0xFF, 0xFF, 0x7F};
  EXPECT_FALSE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_));
  item_.hasDtm = false;
  // The complete image again, so that the next three refusals have one reason each: no DTM, a key
  // that is not the user level, and no item.
  item_.image = image;
  EXPECT_FALSE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", &item_));
  item_.hasDtm = true;
  EXPECT_FALSE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserRole", &item_));
  EXPECT_FALSE(provider_.ImportDtmUserLevels(u"Advanced", u"SetUserLevel", nullptr));
  EXPECT_EQ(observer.calls, 0);
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevel"), (Names{u"USR_Standard", u"USR_Expert"}));
  // The provider's own list is checked besides the option's entries, because an import fills both
  // and a refusal has to leave both alone.
  EXPECT_EQ(provider_.GetUserLevels().GetLevels().size(), 2u);

  // A list without the current level makes its last level the current one (which asks for its password).
  UiScript script;
  script.OnDialog([](Driver& driver) {
    driver.Type(IDC_PASSWORD, u"admin");
    driver.Click(IDOK);
  });
  EXPECT_TRUE(Import(
      {{u"USR_Internal", u"Internal", u"operator", "", false}, {u"USR_Admin", u"Admin", u"developer", "admin", true}}));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(Level(), u"USR_Admin");
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevel"), (Names{u"USR_Internal", u"USR_Admin"}));
  // The observer lives only as long as the test body, while the provider is a member of the
  // fixture and lives on after it.
  provider_.UnregisterObserver(u"Advanced", u"SetUserLevel", &observer);
}

TEST_F(ProviderTest, RestoringTheDefaultsKeepsLanguageAndLevels) {
  ASSERT_TRUE(Import(kRoles));
  // The entries are set before the language, so "de" is one of them when it becomes the active
  // one.
  provider_.SetOptionEntries(u"Language", u"ActiveLanguage", {u"en", u"de"});
  provider_.SetStringOption(u"Language", u"ActiveLanguage", u"de");
  provider_.SetRangeValue(u"Online", u"RefreshRate", 500);
  provider_.SetStringOption(u"Paths", u"Firmware", u"/elsewhere");
  provider_.SetStringOption(u"Advanced", u"SetUserLevel", u"Dev");
  CountingObserver observer;
  provider_.RegisterObserver(u"Online", u"RefreshRate", &observer);
  observer.calls = 0;

  EXPECT_TRUE(provider_.RestoreDefaults());
  std::int64_t rate = 0;
  EXPECT_TRUE(provider_.GetRangeValue(u"Online", u"RefreshRate", rate));
  EXPECT_EQ(rate, 100);
  // One change, from 500 to the default of 100. The observer registered before the restoring still
  // hears of it.
  EXPECT_EQ(observer.calls, 1);
  EXPECT_EQ(Text(u"Paths", u"Firmware"), u"<app_path>\\..");
  // The default would be "en", so this value was held back from the restoring, while the path
  // above went back to its default.
  EXPECT_EQ(Text(u"Language", u"ActiveLanguage"), u"de");
  EXPECT_EQ(Entries(u"Advanced", u"SetUserLevel"), (Names{u"Dev", u"Op", u"None"}));
  // The level itself does go back to the default, although the kept list has no level of that
  // name; restoring does not apply the fallback to the last level that an import does.
  EXPECT_EQ(Level(), u"USR_Standard");
  provider_.UnregisterObserver(u"Online", u"RefreshRate", &observer);
}

TEST_F(ProviderTest, ForwardsToTheManager) {
  std::int64_t value = 0;
  EXPECT_TRUE(provider_.SetRangeMinimum(u"Online", u"RefreshRate", 50));
  EXPECT_TRUE(provider_.SetRangeMaximum(u"Online", u"RefreshRate", 5000));
  EXPECT_TRUE(provider_.GetRangeMinimum(u"Online", u"RefreshRate", value));
  EXPECT_EQ(value, 50);
  EXPECT_TRUE(provider_.GetRangeMaximum(u"Online", u"RefreshRate", value));
  EXPECT_EQ(value, 5000);
  EXPECT_FALSE(provider_.GetRangeValue(u"Online", u"Missing", value));
  std::u16string group, name, type;
  EXPECT_TRUE(provider_.GetParentKey(u"ProgramStart", u"CheckNews", group, name, type));
  EXPECT_EQ(name, u"ShowStartPage");
  CountingObserver observer;
  EXPECT_TRUE(provider_.RegisterObserver(u"Controller", u"ScanControllers", &observer));
  EXPECT_TRUE(provider_.SetBooleanOption(u"Controller", u"ScanControllers", false));
  EXPECT_TRUE(provider_.UnregisterObserver(u"Controller", u"ScanControllers", &observer));
  // The second removal finds nothing and says so, so the result tells whether the observer was
  // registered.
  EXPECT_FALSE(provider_.UnregisterObserver(u"Controller", u"ScanControllers", &observer));
  EXPECT_EQ(observer.calls, 2);
}

TEST(OptionsProviderFirmware, RegistrationsOfThePool) {
  FakeApplicationAdjustment adjustment;
  // The numbers are the software version, hardware version, application number and application
  // version, as the checks below show. "Vantra A" and "Vantra C" share their hardware version, so
  // the software version decides which of them comes first.
  adjustment.pool = {{u"Vantra A", 0x0102, 0x0010, 0x0001, 0x0003, u"/fw/a.bin"},
                     {u"Vantra B", 0x0200, 0x0020, 0x0001, 0x0001, u"/fw/b.bin"},
                     {u"Vantra C", 0x0103, 0x0010, 0x0002, 0x0000, u"/fw/c.bin"}};
  COptionsProvider provider(&adjustment);
  FirmwareRegistrationMap map;
  ASSERT_TRUE(provider.GetFirmwareRegistrations(map));
  ASSERT_EQ(map.size(), 3u);
  const FirmwareRegistrationEntry& first = map.begin()->second;  // keyed by hardware version first
  // The key puts the hardware version before the software version, unlike the order of the fields.
  // With four digits throughout, sorting these texts gives the order of the numbers.
  EXPECT_EQ(map.begin()->first, u"0x00100x01020x00010x0003");
  EXPECT_EQ(first.name, u"Vantra A");
  EXPECT_EQ(first.softwareVersion + first.hardwareVersion + first.applicationNumber + first.applicationVersion,
            u"0x01020x00100x00010x0003");
  EXPECT_EQ(first.path, u"/fw/a.bin");
  EXPECT_EQ(first.action, FirmwareRegistrationEntry::kNone);

  // The caller asks for work by marking entries; removing one from the map would not be the same.
  // "Vantra C" keeps its action of none, and no call is made for it.
  map.at(u"0x00100x01020x00010x0003").action = FirmwareRegistrationEntry::kRemove;
  map.at(u"0x00200x02000x00010x0001").action = FirmwareRegistrationEntry::kChangePath;
  map.at(u"0x00200x02000x00010x0001").path = u"/fw/b2.bin";
  // The application number is given as "7" and reaches the pool as 0x0007, so the texts are turned
  // into numbers before they are used.
  FirmwareRegistrationEntry added{
      u"Vantra D", u"0x0300", u"0x0030", u"7", u"0x0002", u"/fw/d.bin", FirmwareRegistrationEntry::kAdd};
  map[added.Key()] = added;
  // Leaves only what the applying does in the list compared below.
  adjustment.calls.clear();
  EXPECT_FALSE(provider.ApplyFirmwareRegistrations(map));  // false after doing the work
  EXPECT_EQ(adjustment.calls, (std::vector<std::string>{"Delete 0x0102 0x0010 0x0001 0x0003",
                                                        "Update 0x0200 0x0020 0x0001 0x0001 /fw/b2.bin",
                                                        "Add 0x0300 0x0030 0x0007 0x0002 /fw/d.bin"}));
  // Three entries, minus the one removed and plus the one added; the changed path does not alter
  // the count.
  ASSERT_EQ(adjustment.pool.size(), 3u);

  // The pool has three entries, so the failure comes in the middle of reading. The whole call then
  // reports false, whatever is in the map by that time.
  adjustment.failInfoAfter = 1;
  FirmwareRegistrationMap partial;
  EXPECT_FALSE(provider.GetFirmwareRegistrations(partial));
  // Without an adjustment object both calls return false instead of using the null pointer.
  COptionsProvider without(nullptr);
  EXPECT_FALSE(without.GetFirmwareRegistrations(partial));
  EXPECT_FALSE(without.ApplyFirmwareRegistrations(map));
}

}  // namespace
