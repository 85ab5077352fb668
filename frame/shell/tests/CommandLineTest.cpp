#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "common/about/ApplicationInformation.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/CommandLine.h"
#include "frame/shell/SettingsCleanUp.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"
#include "platform/version/version.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The main window as the command line sees it: records what it was asked.
struct RecordingOwner : ICommandLineOwner {
  void HideMainWindow() override { ++hidden; }
  bool CleanUp(const std::u16string& argument) override {
    arguments.push_back(argument);
    return result;
  }
  int hidden = 0;
  std::vector<std::u16string> arguments;
  bool result = true;
};

TEST(CommandLine, FindSwitchTakesTheTextUpToTheNextDash) {
  struct Row {
    std::u16string commandLine, switchText;
    bool found;
    std::u16string argument;
  };
  const Row rows[] = {
      {u"-cleanup [all] -showGui", u"-cleanup", true, u"all"},
      {u"-cleanup [all] -showGui", u"-showGui", true, u""},
      {u"-cleanup all", u"-cleanup", true, u"all"},
      {u"-cleanup", u"-cleanup", true, u""},
      {u"  -cleanup   ", u"-cleanup", true, u""},
      {u"-cleanup [all-users]", u"-cleanup", true, u"all"},       // cut at the dash, then the bracket goes
      {u"-cleanup ]x[", u"-cleanup", true, u"x"},                 // the first of each bracket, anywhere
      {u"-cleanup [[all]]", u"-cleanup", true, u"[all]"},         // only the first of each
      {u"-cleanupEverything", u"-cleanup", true, u"Everything"},  // a longer word counts
      {u"-showGUI", u"-showGui", false, u""},                     // case-sensitive
      {u"-Cleanup", u"-cleanup", false, u""},
      {u"", u"-cleanup", false, u""},
      {u"/Embedding", u"-showGui", false, u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.commandLine + u" / " + row.switchText));
    CCommandLine commandLine;
    commandLine.Set(nullptr, row.commandLine);
    std::u16string argument = u"untouched";
    EXPECT_EQ(commandLine.FindSwitch(row.switchText, &argument), row.found);
    EXPECT_EQ(argument, row.found ? row.argument : u"untouched");
    EXPECT_EQ(commandLine.FindSwitch(row.switchText, nullptr), row.found);
  }
}

TEST(CommandLine, ProcessDecidesWhetherTheProgramGoesOn) {
  struct Row {
    std::u16string commandLine;
    bool cleanUpResult;
    bool result, endProgram;
    int hidden;
    std::vector<std::u16string> arguments;
  };
  const Row rows[] = {
      {u"", true, false, false, 0, {}},
      {u"-showGui", true, false, false, 1, {}},
      {u"-cleanup", true, true, true, 1, {u""}},
      {u"-cleanup", false, false, true, 1, {u""}},  // a failed clean-up still ends the program
      {u"-cleanup [all] -showGui", true, true, false, 1, {u"all"}},
      {u"-cleanup all", true, true, true, 1, {u"all"}},
      {u"/Embedding", true, false, true, 1, {}},
      {u"/Automation -showGui", true, false, false, 1, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(row.commandLine));
    RecordingOwner owner;
    owner.result = row.cleanUpResult;
    CCommandLine commandLine;
    commandLine.Set(&owner, row.commandLine);
    bool endProgram = !row.endProgram;
    EXPECT_EQ(commandLine.Process(&endProgram), row.result);
    EXPECT_EQ(endProgram, row.endProgram);
    EXPECT_EQ(owner.hidden, row.hidden);
    EXPECT_EQ(owner.arguments, row.arguments);
  }
  // Without owner nothing is cleaned up; without out-flag "-showGui" is not looked at.
  CCommandLine orphan;
  orphan.Set(nullptr, u"-cleanup");
  EXPECT_FALSE(orphan.HandleCleanup());
  EXPECT_FALSE(orphan.HandleShowGui(nullptr));
  bool endProgram = false;
  EXPECT_FALSE(orphan.Process(&endProgram));
  EXPECT_TRUE(endProgram);
}

// The maker's key in the test's own registry.
class SettingsCleanUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey));
    ASSERT_FALSE(temp_.Path().empty());
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
      if (const char* value = std::getenv(variable)) saved_[variable] = value;
    }
    setenv("HOME", temp_.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (temp_.Path() + "/.local/share").c_str(), 1);
    std::u16string folder;
    ASSERT_TRUE(persistence_.GetSettingsFolder(folder));
    settings_ = korvel::text::Utf16ToUtf8(folder) + "/Settings.xml";
  }
  void TearDown() override {
    for (const char* variable : {"HOME", "XDG_DATA_HOME"}) {
      unsetenv(variable);
      if (saved_.count(variable) != 0) setenv(variable, saved_[variable].c_str(), 1);
    }
    RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey));
  }
  static void AddSubkey(const std::u16string& name) {
    const std::u16string path = std::u16string(kMakerRegistryKey) + u"\\" + name + u"\\Settings";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(path.c_str()), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD value = 1;
    RegSetValueExW(key, reinterpret_cast<LPCWSTR>(u"Value"), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
    RegCloseKey(key);
  }
  static bool MakerKeyExists() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return false;
    }
    RegCloseKey(key);
    return true;
  }
  void WriteSettings() const {
    fs::create_directories(fs::path(settings_).parent_path());
    temp_.Write(fs::relative(settings_, temp_.Path()).string(), "<settings/>");
  }

  korvel::testing::TempFolder temp_;
  std::map<std::string, std::string> saved_;
  CPersistenceManager persistence_;
  std::string settings_;
};

TEST_F(SettingsCleanUpTest, ThisVersionRemovesItsOwnSubkeyAndTheFirstRuzOne) {
  for (const char16_t* name : {u"Vantra Plandek 2.2", u"Vantra Plandek 2.3", u"Ruz A", u"Ruz B", u"Other Tool"})
    AddSubkey(name);
  WriteSettings();
  EXPECT_TRUE(CleanUpSettings(u"", u"Vantra Plandek 2.2", persistence_));
  EXPECT_EQ(MakerSubkeys(), (std::vector<std::u16string>{u"Other Tool", u"Ruz B", u"Vantra Plandek 2.3"}));
  EXPECT_FALSE(fs::exists(settings_));

  // The maker's key goes once nothing is left below it, values and all.
  RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey));
  AddSubkey(u"Vantra Plandek 2.2");
  HKEY maker = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey), 0, KEY_ALL_ACCESS, &maker),
            ERROR_SUCCESS);
  RegSetValueExW(maker, reinterpret_cast<LPCWSTR>(u"Installed"), 0, REG_SZ, reinterpret_cast<const BYTE*>(u"1"), 4);
  RegCloseKey(maker);
  EXPECT_TRUE(CleanUpRegistrySettings(u"Vantra Plandek 2.2"));
  EXPECT_FALSE(MakerKeyExists());

  // Nothing there: nothing to delete, still true for the registry; the missing file fails the file half.
  EXPECT_TRUE(CleanUpRegistrySettings(u"Vantra Plandek 2.2"));
  EXPECT_FALSE(CleanUpSettings(u"", u"Vantra Plandek 2.2", persistence_));
}

TEST_F(SettingsCleanUpTest, AllRemovesEveryFamilySubkeyAndKeepsOtherProducts) {
  for (const char16_t* name : {u"VANTRA Setup", u"Vantra Plandek 2.2", u"Vantra Simulator 1.0", u"Ruz Tools",
                               u"Old Ruz", u"Other Tool", u"vantra lower"})
    AddSubkey(name);
  WriteSettings();
  // The settings of every profile the user owns: the password database lists no one here, so the file
  // half reports failure, yet the registry half ran whole.
  persistence_.SetPasswordDatabase(temp_.Write("passwd", ""));
  EXPECT_FALSE(CleanUpSettings(u"all", u"Vantra Plandek 2.2", persistence_));
  EXPECT_EQ(MakerSubkeys(), (std::vector<std::u16string>{u"Other Tool", u"vantra lower"}));
  EXPECT_TRUE(MakerKeyExists());
  EXPECT_TRUE(fs::exists(settings_));
  // With the running user in the database the user's own settings file goes too.
  persistence_.SetPasswordDatabase(temp_.Write("passwd", "me:x:1000:1000::" + temp_.Path() + ":/bin/sh\n"));
  EXPECT_TRUE(CleanUpSettings(u"all", u"Vantra Plandek 2.2", persistence_));
  EXPECT_FALSE(fs::exists(settings_));

  RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<LPCWSTR>(kMakerRegistryKey));
  AddSubkey(u"Vantra Plandek 2.2");
  AddSubkey(u"Ruz");
  EXPECT_TRUE(CleanUpAllRegistrySettings());
  EXPECT_FALSE(MakerKeyExists());
}

TEST(ProfileName, NamesTheVersionWithoutItsRevision) {
  auto profile = [](std::initializer_list<WORD> version) {
    korvel::version::VersionInfo info;
    std::copy(version.begin(), version.end(), info.fileVersion);
    korvel::version::VersionInfo::StringTable table;
    table.key = u"040904b0";
    table.values.emplace_back(u"InternalName", u"Vantra Plandek");
    info.stringTables.push_back(table);
    info.translations = {{0x0409, 1200}};
    return ProfileNameOf(CApplicationInformation(korvel::version::BuildVersionBlock(info), u"Vantra Plandek"));
  };
  EXPECT_EQ(profile({2, 2, 4, 0}), u"Vantra Plandek 2.2");
  EXPECT_EQ(profile({2, 2, 4, 0}), profile({2, 2, 5, 0}));
  EXPECT_EQ(profile({2, 3, 0, 0}), u"Vantra Plandek 2.3");
  EXPECT_EQ(profile({2, 2, 4, 1}), u"Vantra Plandek 2.2.4.1");
  // The test program is not "Vantra Plandek.exe": without its block the profile is the plain name.
  EXPECT_EQ(ProgramProfileName(), u"Vantra Plandek");
}

}  // namespace
