// The settings file on temporary folders: the first start, files replaced by the defaults, read-only
// files, the active language, the removals (with links planted in other users' homes), saves that fail at
// every step of the write, and a save-and-load round trip through the fakes of the frame objects.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_fakes/FrameFakes.h"
#include "testing/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using korvel::testing::ReadFile;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using korvel::uitest::UiScript;
using Calls = std::vector<std::string>;

// The environment these tests change. SetUp saves and unsets each name and TearDown puts it back,
// so a test that sets another variable has to add it here or the value leaks into the tests that
// follow.
const char* const kVariables[] = {"HOME", "XDG_DATA_HOME", "LANG", "LC_ALL", "LC_MESSAGES"};
// Both tags must match the DTMs of the built-in document, USB first. They build the expected call
// texts and, converted to UTF-16, select one DTM in the project fake.
constexpr char kUsbTag[] = "3c1f6a52-8d0e-4b7a-a5c4-2f9e71b04d11";
constexpr char kVantraTag[] = "3c1f6a52-8d0e-4b7a-a5c4-2f9e71b04d12";

// Uses lstat, so a symbolic link counts as existing even when its target is gone, and the link
// itself is examined rather than what it points to.
bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The built-in document as the program writes it: without the line break that ends the resource.
std::string DefaultDocument() {
  // Exactly one character is dropped, so the resource has to end in a single line feed; the check
  // keeps pop_back off an empty string.
  std::string text = ReadFile(DEFAULT_SETTINGS_DOCUMENT);
  if (!text.empty()) text.pop_back();
  return text;
}

// Replaces the first occurrence only, so "<Value>100</Value>" changes the first option with that
// value and leaves later ones alone. A text that is not found fails the test and comes back
// unchanged, so a changed default document is noticed here.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The frame objects of one program run: framework, project, firmware pool, options and persistence.
struct Frame {
  // The objects are wired by address, and the framework fake points at the provider of this same
  // Frame, so a Frame must stay where it was built and not be copied. Two Frames on the same
  // program path stand for two runs that share only the files on disk.
  explicit Frame(const std::string& program) {
    provider.SetProgramFile(Utf8ToUtf16(program));
    framework.provider = &provider;
    framework.adjustment = &adjustment;
    persistence.SetFramework(&framework);
    persistence.SetProjectManager(&project);
    persistence.SetStatusManager(&status);
  }
  // Reads back the option that most tests use as their marker: 100 in the built-in document, and
  // any other number shows where the loaded value came from.
  std::int64_t RefreshRate() {
    std::int64_t rate = 0;
    EXPECT_TRUE(provider.GetRangeValue(u"Online", u"RefreshRate", rate));
    return rate;
  }
  std::u16string Language() {
    std::u16string language;
    provider.GetStringOption(u"Language", u"ActiveLanguage", language);
    return language;
  }

  // Declaration order matters: the provider's initializer takes the address of the adjustment, and
  // destruction runs in reverse, so the persistence manager goes first while the objects it was
  // given still exist.
  korvel::testing::FakeApplicationAdjustment adjustment;
  korvel::testing::FakeFramework framework;
  korvel::testing::FakeProjectManager project;
  korvel::testing::FakeStatusManager status;
  COptionsProvider provider{&adjustment};
  CPersistenceManager persistence;
};

// GoogleTest builds a new fixture for each test, so each one starts with its own home folder and
// program tree and without a settings file.
class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: with an empty temporary path the names below would turn into real absolute
    // ones such as "/home/me" and "/opt/korvel".
    ASSERT_FALSE(temp_.Path().empty());
    for (const char* variable : kVariables) {
      // The value is copied into a string before unsetenv, because the pointer from getenv need
      // not stay valid after the environment changes.
      if (const char* value = std::getenv(variable)) saved_[variable] = value;
      unsetenv(variable);
    }
    home_ = temp_.Path() + "/home/me";
    fs::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);  // not there yet
    // German is the only language installed beside the program. English has no folder here and is
    // still the language the tests expect when nothing else fits.
    program_ = korvel::testing::MakeLanguageTree(temp_.Path() + "/opt/korvel", "VantraPlandek", {{"_de", "de"}});
    // The location the manager is expected to work out by itself from XDG_DATA_HOME; the tests
    // only look there and do not pass it in.
    maker_ = home_ + "/.local/share/Korvel";
    folder_ = maker_ + "/Vantra Plandek";
    settings_ = folder_ + "/Settings.xml";
  }
  // Unsets first and then sets only what was saved, so a variable that was absent before the test
  // ends up absent again and not empty.
  void TearDown() override {
    for (const char* variable : kVariables) {
      unsetenv(variable);
      if (saved_.count(variable) != 0) setenv(variable, saved_[variable].c_str(), 1);
    }
  }
  // The stream is a temporary that is closed at the end of the statement, so the text is in the
  // file before the next call reads it. An existing file is truncated.
  void WriteSettings(const std::string& text) {
    fs::create_directories(folder_);
    std::ofstream(settings_, std::ios::binary) << text;
  }
  // What is left in the settings folder besides the file (a save's temporary file would show here).
  std::vector<std::string> Strays() {
    // The folder has to exist, since directory_iterator throws otherwise. The iteration order is
    // unspecified, so callers compare whole lists only when at most one entry is expected.
    std::vector<std::string> strays;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (entry.path().filename() != "Settings.xml") strays.push_back(entry.path().filename().string());
    }
    return strays;
  }

  korvel::testing::TempFolder temp_;
  // Holds just the variables that were set when the test began; a missing key tells TearDown to
  // leave that variable unset.
  std::map<std::string, std::string> saved_;
  std::string home_, program_, maker_, folder_, settings_;
  UiScript script_;  // any message box nobody expects fails the test
};

TEST_F(PersistenceTest, FirstStartCreatesFoldersAndTheDefaultDocument) {
  Frame frame(program_);
  EXPECT_FALSE(frame.persistence.SettingsFileExists());
  EXPECT_TRUE(fs::is_directory(folder_));  // asking made the folders
  EXPECT_FALSE(Exists(settings_));
  EXPECT_EQ(frame.persistence.GetFilePath(), u"");

  // A value the default document does not contain: reading 100 further down then proves that the
  // load replaced it, and not that the provider started with it.
  frame.provider.SetRangeValue(u"Online", u"RefreshRate", 777);
  ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(true));
  EXPECT_TRUE(frame.persistence.SettingsFileExists());
  EXPECT_EQ(frame.persistence.GetFilePath(), Utf8ToUtf16(settings_));
  // The resource's text without its last line break, so the file ends with the root's end tag.
  const std::string written = ReadFile(settings_);
  EXPECT_EQ(written, DefaultDocument());
  // "</VantraPlandek>" has 16 characters, so a line break left at the end would shift the cut and
  // fail the comparison.
  EXPECT_EQ(written.substr(written.size() - 16), "</VantraPlandek>");
  EXPECT_EQ(written.rfind("<?xml", 0), 0u);
  EXPECT_TRUE(Strays().empty());

  EXPECT_EQ(frame.RefreshRate(), 100);
  EXPECT_EQ(frame.framework.appliedLanguages, std::vector<std::u16string>{u"en"});
  // The wait cursor may be shown more than once during a load, but each start needs its end: the
  // depth is back at zero and never fell out of balance.
  EXPECT_EQ(frame.framework.waitDepth, 0);
  EXPECT_GE(frame.framework.waitCursors, 1);
  EXPECT_FALSE(frame.framework.unbalancedWait);
  // The installed languages became the entries.
  std::vector<std::u16string> entries;
  // The entries come from the language tree made in SetUp, so only "de" is listed although the
  // active language is "en".
  frame.provider.GetOptionEntries(u"Language", u"ActiveLanguage", entries);
  EXPECT_EQ(entries, std::vector<std::u16string>{u"de"});
}

TEST_F(PersistenceTest, LoadingEverythingHandsThePartsOverInOrder) {
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadSettings(true));
  // The project is opened before its DTMs are listed and filled, and the modified mark is cleared
  // last, so a freshly loaded project does not count as changed.
  EXPECT_EQ(frame.project.calls, (Calls{"OpenProject", "GetDtmList", std::string("LoadDtmData ") + kUsbTag,
                                        std::string("LoadDtmData ") + kVantraTag, "FinishLoading", "ClearModified"}));
  EXPECT_EQ(frame.adjustment.calls, Calls{"ReadRegisteredFirmware"});
  ASSERT_EQ(frame.project.dtms.size(), 2u);
  EXPECT_EQ(frame.project.dtms[0].name, u"USB");
  EXPECT_NE(frame.project.dtms[0].configuration.find("File=\"Trennick.dll\""), std::string::npos);
  EXPECT_EQ(frame.project.dtms[1].name, u"VANTRA");
  EXPECT_NE(frame.project.dtms[1].configuration.find("<SelectedParameterFilter"), std::string::npos);
  // 0x66 is 102 in decimal; the round trip test expects the same number after a save and a new
  // load.
  EXPECT_EQ(frame.project.windowFunctionIds, std::vector<std::int32_t>{0x66});
  EXPECT_NE(frame.project.network.find("<NetworkHost>"), std::string::npos);
  EXPECT_FALSE(frame.project.modified);
}

// An unusable file is the user's all the same: it is kept beside under a new name, the user is told that
// name (without the report, only kept), and the defaults take its place.
TEST_F(PersistenceTest, UnusableFilesAreKeptBesideAndReplacedByTheDefaults) {
  const std::string defaults = DefaultDocument();
  const std::string cases[] = {
      "<VantraPlandek file=\"Vantra Plandek.exe\" version=\"1.0\"><Container>",  // cut off: does not parse
      Replaced(defaults, " version=\"1.0.0.0\"", ""),                            // no "version"
      "",                                                                        // empty
  };
  // Three texts in two rounds. In the round without report no message box is announced to the
  // script, so one that appeared would fail the test.
  for (const bool report : {true, false}) {
    for (const std::string& text : cases) {
      SCOPED_TRACE(text.substr(0, 60));
      // Clears the file kept by the previous case; otherwise the count of exactly one kept file
      // below would not hold.
      fs::remove_all(folder_);
      WriteSettings(text);
      Frame frame(program_);
      frame.provider.SetRangeValue(u"Online", u"RefreshRate", 777);
      if (report) script_.OnMessageBox(IDOK, u"The settings file could not be read.");
      ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(report));
      EXPECT_EQ(frame.RefreshRate(), 100);
      EXPECT_EQ(ReadFile(settings_), defaults);
      const std::vector<std::string> kept = Strays();
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(kept[0].rfind("Settings.xml.damaged-", 0), 0u) << kept[0];
      // The kept file has to be byte for byte what the user had, including the empty case, where
      // an empty file is kept.
      EXPECT_EQ(ReadFile(folder_ + "/" + kept[0]), text);
      if (report) {
        ASSERT_FALSE(script_.Boxes().empty());
        EXPECT_NE(script_.Boxes().back().text.find(Utf8ToUtf16(folder_ + "/" + kept[0])), std::u16string::npos);
      }
    }
  }
  // Three boxes in all: one for each text in the round with report and none from the round without
  // it.
  EXPECT_EQ(script_.Boxes().size(), std::size(cases));
}

TEST_F(PersistenceTest, ACopyOfTheDefaultsBesideTheProgramComesFirst) {
  const std::string copy = temp_.Path() + "/opt/korvel/bin/DefaultSettings.xml";
  // Only the refresh rate differs from the built-in document, so reading 250 instead of 100 shows
  // which of the two sources was used.
  std::ofstream(copy) << Replaced(DefaultDocument(), "<Value>100</Value>", "<Value>250</Value>");
  // A plain copy of a read-only file would take over its mode, and the program could then never
  // save its settings. The mode check below guards against that.
  chmod(copy.c_str(), 0444);
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(true));
  EXPECT_EQ(frame.RefreshRate(), 250);
  struct stat info {};
  ASSERT_EQ(stat(settings_.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IWUSR, 0u);  // the copy is writable
  EXPECT_FALSE(frame.persistence.GetSettingsFile()->IsReadOnly());
}

TEST_F(PersistenceTest, DocumentsThatCannotBeReadAreReported) {
  // The path cannot be set up: the application data folder lies below a file.
  const std::string file = temp_.Write("plain-file", "x");
  // No folder can be created below a regular file, so setting up the path fails whatever the
  // user's rights are.
  setenv("XDG_DATA_HOME", (file + "/share").c_str(), 1);
  {
    Frame frame(program_);
    // One box for three calls: only the load with report may speak, while the silent load and the
    // question whether the file exists must not.
    script_.OnMessageBox(IDOK, u"Failed creating Vantra ini file.");
    EXPECT_FALSE(frame.persistence.LoadOptionsFromSettings(true));
    EXPECT_FALSE(frame.persistence.LoadOptionsFromSettings(false));  // silent without report
    EXPECT_FALSE(frame.persistence.SettingsFileExists());
  }
  setenv("XDG_DATA_HOME", (home_ + "/.local/share").c_str(), 1);
  // A valid header without "Container": the document is the user's, so it is not replaced.
  const std::string broken = "<VantraPlandek file=\"x\" version=\"1.0\"><Options/></VantraPlandek>";
  WriteSettings(broken);
  Frame frame(program_);
  script_.OnMessageBox(IDOK, u"Failed loading Vantra ini file.\nWrong or corrupted File Format.");
  EXPECT_FALSE(frame.persistence.LoadSettings(true));
  EXPECT_EQ(ReadFile(settings_), broken);
  EXPECT_EQ(frame.framework.appliedLanguages.size(), 1u);  // the language step ran all the same
  // The load gives up before the project is opened, so a broken document leaves no half-loaded
  // project behind.
  EXPECT_EQ(frame.project.calls, Calls{});
}

// A file whose header is sound but whose content does not load (its options are missing here) is left as it
// is at the load; the next save keeps it beside under a new name before it writes, once.
TEST_F(PersistenceTest, AFileWhoseContentDidNotLoadIsKeptBesideBeforeTheSave) {
  const std::string defaults = DefaultDocument();
  const std::size_t options = defaults.find("<Options>");
  const std::size_t end = defaults.find("</Options>") + std::string("</Options>").size();
  ASSERT_NE(options, std::string::npos);
  // Joins the text before "<Options>" to the text after "</Options>". The rest stays well formed
  // with its header intact, so the file gets past the header check and fails only on its content.
  const std::string broken = defaults.substr(0, options) + defaults.substr(end);
  WriteSettings(broken);
  Frame frame(program_);
  script_.OnMessageBox(IDOK, u"Failed loading Vantra ini file.");
  EXPECT_FALSE(frame.persistence.LoadSettings(true));
  EXPECT_EQ(ReadFile(settings_), broken);
  EXPECT_TRUE(Strays().empty());
  // Saving works although the load failed, and writes the options the provider holds at that
  // moment. This is why the user's text has to be moved aside first.
  ASSERT_TRUE(frame.persistence.SaveSettings(true));
  const std::vector<std::string> kept = Strays();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rfind("Settings.xml.damaged-", 0), 0u) << kept[0];
  EXPECT_EQ(ReadFile(folder_ + "/" + kept[0]), broken);
  EXPECT_NE(ReadFile(settings_).find("<Options>"), std::string::npos);
  // The next save writes over its own file only.
  ASSERT_TRUE(frame.persistence.SaveSettings(true));
  // The list is unchanged, so the first save also ended the need to keep anything: what it wrote
  // is the program's own file.
  EXPECT_EQ(Strays(), kept);
  // A file that loaded is written over without keeping anything.
  Frame next(program_);
  ASSERT_TRUE(next.persistence.LoadSettings(true));
  ASSERT_TRUE(next.persistence.SaveSettings(true));
  EXPECT_EQ(Strays(), kept);
  // Only the failed load spoke. The saves were called with report and still showed no box, so
  // moving the file aside happens silently.
  EXPECT_EQ(script_.Boxes().size(), 1u);
}

TEST_F(PersistenceTest, AReadOnlyFileIsLoadedButNeverWritten) {
  WriteSettings(Replaced(DefaultDocument(), "<Value>100</Value>", "<Value>300</Value>"));
  const std::string before = ReadFile(settings_);
  chmod(settings_.c_str(), 0444);
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadSettings(true));
  EXPECT_EQ(frame.RefreshRate(), 300);
  // Changes a value so that there is something to lose; the comparison with the earlier text at
  // the end shows that 400 never reached the file.
  frame.provider.SetRangeValue(u"Online", u"RefreshRate", 400);

  // The script is given only the start of the message. The box itself goes on with a line break
  // and the path of the file, which is checked separately below.
  script_.OnMessageBox(IDOK, u"The Vantra ini file is read only.");
  EXPECT_FALSE(frame.persistence.SaveSettings(true));
  EXPECT_EQ(script_.Boxes().back().text, u"The Vantra ini file is read only.\n" + Utf8ToUtf16(settings_));

  // Closing asks; No keeps the program running, Yes ends it without saving.
  int answer = 0;
  script_.OnMessageBox(IDNO, u"The Vantra ini file is read only.");
  EXPECT_FALSE(frame.persistence.CloseSettings(&answer, true));
  // CloseSettings reports through both channels: false with 2 in the answer means the user chose
  // to stay, true with 0 means the program may end. The answer is reset before the second call so
  // that the 0 is not a leftover 2.
  EXPECT_EQ(answer, 2);
  EXPECT_TRUE(frame.project.hasProject);
  EXPECT_NE(script_.Boxes().back().text.find(u"Do you want to continue?"), std::u16string::npos);
  answer = 0;
  script_.OnMessageBox(IDYES, u"The Vantra ini file is read only.");
  EXPECT_TRUE(frame.persistence.CloseSettings(&answer, true));
  EXPECT_EQ(answer, 0);
  EXPECT_FALSE(frame.project.hasProject);
  // Closing lets go of the settings file object, so a pointer taken from GetSettingsFile earlier
  // must not be used after a successful close.
  EXPECT_EQ(frame.persistence.GetSettingsFile(), nullptr);
  EXPECT_EQ(ReadFile(settings_), before);
  chmod(settings_.c_str(), 0644);
}

TEST_F(PersistenceTest, ClosingSavesWithoutAsking) {
  Frame frame(program_);
  int answer = 0;
  EXPECT_FALSE(frame.persistence.SaveSettings(true));  // nothing loaded: false, and no message
  // CloseSettings needs both a project and a place for the answer; each is taken away in turn, and
  // either one missing gives false without a message.
  frame.project.hasProject = false;
  EXPECT_FALSE(frame.persistence.CloseSettings(&answer, true));
  frame.project.hasProject = true;
  EXPECT_FALSE(frame.persistence.CloseSettings(nullptr, true));

  ASSERT_TRUE(frame.persistence.LoadSettings(false));
  frame.provider.SetRangeValue(u"Online", u"RefreshRate", 1500);
  // No box is announced, so this close has to save 1500 without a question. The second Frame then
  // reads it from disk.
  EXPECT_TRUE(frame.persistence.CloseSettings(&answer, true));
  EXPECT_EQ(answer, 0);
  Frame next(program_);
  ASSERT_TRUE(next.persistence.LoadOptionsFromSettings(false));
  EXPECT_EQ(next.RefreshRate(), 1500);

  // A save that fails asks whether to end anyway.
  ASSERT_TRUE(next.persistence.LoadSettings(false));
  // The hook is asked at each step of a save: true lets the step go on, false makes it fail.
  // Returning false throughout stops the save at its first step.
  next.persistence.GetSettingsFile()->SetFaultHook([](CXmlProjectFile::SaveStep) { return false; });
  script_.OnMessageBox(IDNO, u"Failed saving Vantra ini file.");
  EXPECT_FALSE(next.persistence.CloseSettings(&answer, true));
  EXPECT_EQ(answer, 2);
}

TEST_F(PersistenceTest, TheActiveLanguage) {
  // For the three variables nullptr means unset and "" means set but empty; the loop below keeps
  // the two apart.
  struct Case {
    const char16_t* stored;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char16_t* expected;
  };
  // A stored language decides alone: "fr" is not installed, so "en" is used without looking at
  // LANG. With nothing stored, the first non-empty of LC_ALL, LC_MESSAGES and LANG counts, cut to
  // its language part: "de_AT@euro" in LC_MESSAGES gives "de" although LANG says "fr_FR". If that
  // language is not installed, the result is "en", and later variables are not tried.
  const Case cases[] = {
      {u"fr", nullptr, nullptr, "de_DE.UTF-8", u"en"},  // stored but not installed
      {u"de", nullptr, nullptr, nullptr, u"de"},
      {u"", nullptr, nullptr, "de_DE.UTF-8", u"de"},
      {u"", nullptr, nullptr, "de", u"de"},
      {u"", nullptr, "de_AT@euro", "fr_FR", u"de"},
      {u"", "fr_FR.UTF-8", "de_DE", "de_DE", u"en"},  // LC_ALL first: French is not installed
      {u"", "", nullptr, "de_CH", u"de"},             // an empty variable counts as unset
      {u"", nullptr, nullptr, "C", u"en"},
      {u"", nullptr, nullptr, "POSIX", u"en"},
      {u"", nullptr, nullptr, nullptr, u"en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.stored) + " " + (c.lcAll ? c.lcAll : "-") + " " + (c.lang ? c.lang : "-"));
    const std::pair<const char*, const char*> variables[] = {
        {"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}};
    // Each variable is either set or removed in each round, so no row inherits the environment of
    // the row before it.
    for (const auto& [name, value] : variables) {
      if (value != nullptr) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
    // Written anew for each row, because a load can change the active language and the next row
    // must start from its own stored value. For an empty language this leaves an empty Value
    // element.
    WriteSettings(Replaced(DefaultDocument(), "<Value>en</Value>", "<Value>" + Utf16ToUtf8(c.stored) + "</Value>"));
    Frame frame(program_);
    ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(true));
    EXPECT_EQ(frame.Language(), c.expected);
    EXPECT_EQ(frame.framework.appliedLanguages, std::vector<std::u16string>{c.expected});
  }
}

TEST_F(PersistenceTest, RemovingTheSettingsKeepsOtherProgramsOfTheMaker) {
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(false));
  // A second program of the same maker, next to the settings folder. Its presence is what must
  // keep the maker folder from being deleted.
  const std::string other = temp_.Write("home/me/.local/share/Korvel/Vantra Simulator/Vantra.sim", "sim");
  EXPECT_TRUE(frame.persistence.RemoveSettings());
  EXPECT_FALSE(Exists(folder_));
  EXPECT_EQ(ReadFile(other), "sim");
  // False also stands for "there was nothing to remove", so callers can't take it as a sign that
  // files are left.
  EXPECT_FALSE(frame.persistence.RemoveSettings());  // nothing left to delete

  fs::remove_all(maker_ + "/Vantra Simulator");
  // The same manager can load again after a removal; it creates the folders and the default file
  // anew.
  ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(false));
  EXPECT_TRUE(frame.persistence.RemoveSettings());
  EXPECT_FALSE(Exists(maker_));  // empty: gone with it
}

TEST_F(PersistenceTest, RemovingTheSettingsOfAllUsersFollowsNoLink) {
  const std::string homes = temp_.Path() + "/home";
  // The path of the settings below a home. The same relative path is looked for in the other
  // users' homes, so it has to match what SetUp builds for "me".
  const std::string relative = "/.local/share/Korvel/Vantra Plandek";
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadOptionsFromSettings(false));
  temp_.Write("home/bob" + relative + "/Settings.xml", "bob");
  temp_.Write("home/bob/.local/share/Korvel/Other/keep", "bob's other program");
  fs::create_directories(homes + "/carol");  // no settings at all
  // Links planted at every level: the home's folder, the maker folder, the program folder itself.
  const std::string victims[] = {temp_.Write("victim1/share/Korvel/Vantra Plandek/Settings.xml", "1"),
                                 temp_.Write("victim2/Vantra Plandek/Settings.xml", "2"),
                                 temp_.Write("victim3/Settings.xml", "3")};
  fs::create_directories(homes + "/eve");
  fs::create_directory_symlink(temp_.Path() + "/victim1", homes + "/eve/.local");
  fs::create_directories(homes + "/mallory/.local/share");
  fs::create_directory_symlink(temp_.Path() + "/victim2", homes + "/mallory/.local/share/Korvel");
  fs::create_directories(homes + "/trudy/.local/share/Korvel");
  fs::create_directory_symlink(temp_.Path() + "/victim3", homes + "/trudy" + relative);
  // Bob's folder can also be reached through this home. It is removed by way of his own entry, and
  // the link must not be used as a second way in.
  fs::create_directory_symlink(homes + "/bob", homes + "/linked");  // a home that is itself a link

  const std::string database =
      korvel::testing::WritePasswordDatabase(temp_.Path() + "/passwd", {{"me", home_},
                                                                        {"bob", homes + "/bob"},
                                                                        {"carol", homes + "/carol"},
                                                                        {"eve", homes + "/eve"},
                                                                        {"mallory", homes + "/mallory"},
                                                                        {"trudy", homes + "/trudy"},
                                                                        {"linked", homes + "/linked"},
                                                                        {"nobody", "/nonexistent"}});
  frame.persistence.SetPasswordDatabase(database);
  // One home that cannot be handled turns the result to false but does not stop the others: the
  // folders of "me" and "bob" are gone all the same.
  EXPECT_FALSE(frame.persistence.RemoveSettingsOfAllUsers());  // the planted links could not be removed
  EXPECT_FALSE(Exists(folder_));
  EXPECT_FALSE(Exists(maker_));
  EXPECT_FALSE(Exists(homes + "/bob" + relative));
  EXPECT_EQ(ReadFile(homes + "/bob/.local/share/Korvel/Other/keep"), "bob's other program");
  // Files behind the links must survive, whichever level of the path the link replaces.
  for (const std::string& victim : victims) EXPECT_TRUE(Exists(victim)) << victim;
  EXPECT_TRUE(fs::is_symlink(homes + "/trudy" + relative));

  // Without the planted links every user's folder could be removed.
  temp_.Write("home/bob" + relative + "/Settings.xml", "bob");
  // Carol has no settings and the result is still true, so a home without the folder is no failure
  // as long as there are profiles to go through.
  frame.persistence.SetPasswordDatabase(korvel::testing::WritePasswordDatabase(
      temp_.Path() + "/passwd2", {{"me", home_}, {"bob", homes + "/bob"}, {"carol", homes + "/carol"}}));
  EXPECT_TRUE(frame.persistence.RemoveSettingsOfAllUsers());
  EXPECT_FALSE(Exists(homes + "/bob" + relative));
  frame.persistence.SetPasswordDatabase(temp_.Write("empty-passwd", ""));
  EXPECT_FALSE(frame.persistence.RemoveSettingsOfAllUsers());  // no profile at all

  // Settings that do not lie below the home match no profile.
  setenv("XDG_DATA_HOME", (temp_.Path() + "/elsewhere").c_str(), 1);
  frame.persistence.SetPasswordDatabase(database);
  EXPECT_FALSE(frame.persistence.RemoveSettingsOfAllUsers());
}

TEST_F(PersistenceTest, ASaveFailingAtAnyStepKeepsThePreviousFile) {
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadSettings(false));
  frame.provider.SetRangeValue(u"Online", u"RefreshRate", 300);
  ASSERT_TRUE(frame.persistence.SaveSettings(false));
  // The reference text holds 300. The loop changes the value in memory before each attempt, so a
  // partly or wrongly written file would differ from it.
  const std::string good = ReadFile(settings_);
  for (const auto step :
       {CXmlProjectFile::SaveStep::CreateTemporary, CXmlProjectFile::SaveStep::WriteText,
        CXmlProjectFile::SaveStep::Flush, CXmlProjectFile::SaveStep::Close, CXmlProjectFile::SaveStep::Rename}) {
    SCOPED_TRACE(static_cast<int>(step));
    frame.provider.SetRangeValue(u"Online", u"RefreshRate", 400 + static_cast<int>(step));
    // Lets the steps before the chosen one succeed, so a failure at Rename, for example, comes
    // when the temporary file is already complete and must still be cleaned up.
    frame.persistence.GetSettingsFile()->SetFaultHook([step](CXmlProjectFile::SaveStep at) { return at != step; });
    script_.OnMessageBox(IDOK, u"Failed saving Vantra ini file.");
    EXPECT_FALSE(frame.persistence.SaveSettings(true));
    EXPECT_EQ(ReadFile(settings_), good);
    EXPECT_TRUE(Strays().empty());
    // A new run reads the file from disk, which shows that it is not only unchanged but still
    // loads.
    Frame next(program_);
    ASSERT_TRUE(next.persistence.LoadOptionsFromSettings(false));
    EXPECT_EQ(next.RefreshRate(), 300);
  }
  // A DTM that cannot give its part fails the save; the others are still asked.
  frame.persistence.GetSettingsFile()->SetFaultHook(nullptr);
  frame.project.failSaveFor.insert(Utf8ToUtf16(kUsbTag));
  frame.project.calls.clear();
  EXPECT_FALSE(frame.persistence.SaveSettings(false));
  // USB comes first and fails, VANTRA is asked after it. As this is the last call, ClearModified
  // was not reached, and the project keeps its modified mark after a failed save.
  EXPECT_EQ(frame.project.calls.back(), std::string("SaveDtmData ") + kVantraTag);
  EXPECT_EQ(ReadFile(settings_), good);
}

TEST_F(PersistenceTest, SaveAndLoadRoundTrip) {
  Frame frame(program_);
  ASSERT_TRUE(frame.persistence.LoadSettings(false));
  frame.provider.SetRangeValue(u"Online", u"RefreshRate", 1234);
  frame.provider.SetBooleanOption(u"ProgramStart", u"CheckNews", false);
  // A path below the home folder, chosen so that the save has to replace the home part with its
  // placeholder.
  frame.provider.SetStringOption(u"Paths", u"FirmwareAbsolute", Utf8ToUtf16(home_ + "/firmware"));
  frame.adjustment.pool = {{u"Vantra 1.2", 0x0102, 0x0010, 0x0001, 0x0003, u"/fw/vantra-1.2.bin"},
                           {u"Vantra 2.0", 0x0200, 0x0020, 0x0001, 0x0001, u"/fw/vantra-2.0.bin"}};
  frame.project.FindDtm(Utf8ToUtf16(kVantraTag))->configuration =
      "<Configuration File=\"DtmVantra.dll\" Version=\"1.1\"><Controls/></Configuration>";
  // Drops the calls recorded by the load, so that the lists compared below contain the save alone.
  frame.project.calls.clear();
  frame.adjustment.calls.clear();
  ASSERT_TRUE(frame.persistence.SaveSettings(true));
  // The network and the container content are written before the DTMs, and the modified mark is
  // cleared only after the last part was given.
  EXPECT_EQ(frame.project.calls,
            (Calls{"WriteNetwork", "WriteContainerContent", "GetDtmList", std::string("SaveDtmData ") + kUsbTag,
                   std::string("SaveDtmData ") + kVantraTag, "ClearModified"}));
  EXPECT_EQ(frame.adjustment.calls, Calls{"WriteRegisteredFirmware"});
  const std::string written = ReadFile(settings_);
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  // The program file has no version block.
  EXPECT_NE(written.find("<VantraPlandek file=\"\" version=\"No data\">"), std::string::npos);
  const auto container = written.find("<Container>"), options = written.find("<Options>"),
             firmware = written.find("<RegisteredFirmware>"), dtm = written.find("<Dtm>");
  EXPECT_LT(container, written.find("<ActiveController>"));
  EXPECT_LT(written.find("<WindowInformation>"), options);
  EXPECT_LT(options, firmware);
  EXPECT_LT(firmware, dtm);
  // In the file the home folder becomes "<personal_path>", escaped as XML text. The next run turns
  // it back: "<personal_path>/firmware" is read as the home path plus "/firmware", so the setting
  // still fits if the home folder moves.
  EXPECT_NE(written.find("<Value>&lt;personal_path&gt;/firmware</Value>"), std::string::npos);

  Frame next(program_);
  ASSERT_TRUE(next.persistence.LoadSettings(false));
  EXPECT_EQ(next.RefreshRate(), 1234);
  bool news = true;
  EXPECT_TRUE(next.provider.GetBooleanOption(u"ProgramStart", u"CheckNews", news));
  EXPECT_FALSE(news);
  std::u16string firmwarePath;
  next.provider.GetStringOption(u"Paths", u"FirmwareAbsolute", firmwarePath);
  EXPECT_EQ(firmwarePath, Utf8ToUtf16(home_ + "/firmware"));
  ASSERT_EQ(next.adjustment.pool.size(), 2u);
  // The second entry is checked because its name, path and version differ from the first, so a
  // load that repeated one entry would be noticed.
  EXPECT_EQ(next.adjustment.pool[1].name, u"Vantra 2.0");
  EXPECT_EQ(next.adjustment.pool[1].path, u"/fw/vantra-2.0.bin");
  EXPECT_EQ(next.adjustment.pool[1].softwareVersion, 0x0200);
  EXPECT_EQ(next.project.network, frame.project.network);
  EXPECT_EQ(next.project.windowFunctionIds, std::vector<std::int32_t>{102});
  ASSERT_EQ(next.project.dtms.size(), 2u);
  EXPECT_EQ(next.project.dtms[1].name, u"VANTRA");
  // The configuration set by hand above came through the file, while the untouched USB one still
  // has the content of the default document.
  EXPECT_NE(next.project.dtms[1].configuration.find("Version=\"1.1\""), std::string::npos);
  EXPECT_NE(next.project.dtms[0].configuration.find("File=\"Trennick.dll\""), std::string::npos);
  // Saving what was loaded gives the same file.
  ASSERT_TRUE(next.persistence.SaveSettings(false));
  // Compares the whole text, so anything lost, reordered or escaped twice between load and save
  // shows up here even without a check of its own.
  EXPECT_EQ(ReadFile(settings_), written);
}

}  // namespace
