// The installed suite: this build installed into a temporary prefix (stripped, as a package would), checked
// for what it holds, and its program started headless by two users with homes of their own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/runtime.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/FolderWatch.h"
#include "testing/support/SettingsText.h"
#include "testing/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using korvel::testing::ReadFile;
using korvel::testing::RunChild;

// The modules the frame loads by their CLSIDs, and its program, in the installation's private folder.
const char* const kDtmModules[] = {"lib/libTrennick.so", "lib/libSaldrow.so", "lib/libDtmVantra.so"};
// Every module the installation registers: the DTM modules and the controls the frame makes by the classes
// the device DTM names (loaded only when a control window opens).
const char* const kRegisteredModules[] = {"lib/libTrennick.so", "lib/libSaldrow.so", "lib/libDtmVantra.so",
                                          "lib/libVantraControls.so"};

// Every file below a folder (links not followed), with its content.
std::map<std::string, std::string> FilesBelow(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && !it->is_symlink()) files[it->path().string()] = ReadFile(it->path().string());
  }
  return files;
}

bool IsElf(const std::string& content) {
  return content.compare(0, 4,
                         "\x7f"
                         "ELF") == 0;
}

// The RUNPATH and RPATH entries of an ELF file as readelf shows them.
std::vector<std::string> RunPaths(const std::string& file) {
  const korvel::testing::ChildResult result = RunChild({"/usr/bin/readelf", "-d", file});
  std::vector<std::string> paths;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(RUNPATH)") == std::string::npos && line.find("(RPATH)") == std::string::npos) continue;
    const std::size_t open = line.find('['), close = line.rfind(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string list = line.substr(open + 1, close - open - 1);
    for (std::size_t start = 0;;) {
      const std::size_t colon = list.find(':', start);
      paths.push_back(list.substr(start, colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return paths;
}

// What a running process has mapped from files.
std::set<std::string> MappedFiles(pid_t pid) {
  std::set<std::string> files;
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos) files.insert(line.substr(slash));
  }
  return files;
}

// Whether a child process has ended (it is a zombie until it is waited for).
bool HasEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X';
}

// Waits (up to a minute, or `limit`) until `done` holds or the process has ended; whether it holds.
bool AwaitWhileRunning(pid_t pid, const std::function<bool()>& done,
                       std::chrono::seconds limit = std::chrono::minutes(1)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    if (HasEnded(pid)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::string ClsidText(const CLSID& clsid) {
  LPOLESTR text = nullptr;
  if (FAILED(StringFromCLSID(clsid, &text)) || text == nullptr) return {};
  std::string result;
  for (const auto* c = reinterpret_cast<const char16_t*>(text); *c != 0; ++c) result += static_cast<char>(*c);
  CoTaskMemFree(text);
  return result.size() == 38 ? result.substr(1, 36) : std::string();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// A user of the machine: a home with empty XDG folders of its own and a private runtime folder.
struct User {
  explicit User(const fs::path& home) : home(home) {
    for (const char* sub : {".config", ".local/share", ".cache", "runtime"}) fs::create_directories(home / sub);
    fs::permissions(home / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  }

  // The environment the installed program sees: nothing of the test's registry, drivers or simulations.
  std::vector<std::string> Environment() const {
    return {"HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_RUNTIME_DIR=" + (home / "runtime").string(),
            "KORVEL_REGISTRY_DIR=",
            "KORVEL_DRIVER_PATH=",
            "KORVEL_SIMULATION_DIR=",
            "KORVEL_SIMULATOR_PROGRAM=",
            "LD_LIBRARY_PATH=",
            "QT_QPA_PLATFORM=offscreen"};
  }

  fs::path SettingsFile() const { return home / ".local/share/Korvel/Vantra Plandek/Settings.xml"; }
  fs::path Registry() const { return home / ".config/korvel/registry"; }
  // Where the simulators' pipes are served: made private beforehand, so a test can watch it from the start.
  fs::path PipeFolder() const {
    const fs::path folder = home / "runtime/korvel/pipe";
    for (const fs::path& made : {folder.parent_path(), folder}) {
      fs::create_directories(made);
      fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace);
    }
    return folder;
  }

  fs::path home;
};

class InstallTreeTest : public ::testing::Test {
 protected:
  // One installation for every case: what they check does not change it.
  static void SetUpTestSuite() {
    temp_ = new korvel::testing::TempFolder;
    prefix_ = fs::path(temp_->Path()) / "prefix";
    install_ = RunChild({CMAKE_COMMAND, "--install", BUILD_TREE, "--prefix", prefix_.string(), "--strip"});
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }

  void SetUp() override { ASSERT_EQ(install_.exitCode, 0) << install_.output << install_.errors; }

  static fs::path Private() { return prefix_ / PRIVATE_FOLDER; }
  static fs::path MachineRegistry() { return prefix_ / REGISTRY_FOLDER; }

  static std::string Command() { return (prefix_ / COMMAND_FOLDER / "VantraPlandek").string(); }

  // Starts the installed program as `user` by its command, waits until it has started (its settings written
  // at the first start, the three DTM modules loaded), hands the process's mapped files to `check`, and ends
  // the program.
  static void RunFrame(const User& user, const std::function<void(const std::set<std::string>&)>& check) {
    const std::string errors = (user.home / "errors.txt").string();
    const pid_t pid = korvel::testing::StartChildWritingErrorsTo(errors, {Command()}, user.Environment());
    ASSERT_GT(pid, 0);
    std::set<std::string> mapped;
    const bool started = AwaitWhileRunning(pid, [&] {
      mapped = MappedFiles(pid);
      for (const char* module : kDtmModules)
        if (mapped.count((Private() / module).string()) == 0) return false;
      return fs::exists(user.SettingsFile());
    });
    // The first start's wizard is up: the end asked for with SIGTERM waits for its answer, a second request
    // ends the program at once.
    kill(pid, SIGTERM);
    kill(pid, SIGINT);
    const int exitCode = korvel::testing::WaitChild(pid);
    ASSERT_TRUE(started) << "the installed frame did not start with its three DTMs; it wrote:\n" << ReadFile(errors);
    EXPECT_EQ(exitCode, -1) << "ended by the signal";
    check(mapped);
  }

  static korvel::testing::TempFolder* temp_;
  static fs::path prefix_;
  static korvel::testing::ChildResult install_;
};

korvel::testing::TempFolder* InstallTreeTest::temp_ = nullptr;
fs::path InstallTreeTest::prefix_;
korvel::testing::ChildResult InstallTreeTest::install_;

TEST_F(InstallTreeTest, EverythingTheSuiteNeedsIsInItsPlace) {
  const struct {
    fs::path path;
    fs::file_type type;
  } rows[] = {
      {Private() / "bin/VantraPlandek", fs::file_type::regular},
      {Private() / "bin/korvel_regsvr", fs::file_type::regular},
      {Private() / "bin/Help", fs::file_type::directory},
      {Private() / "bin/Help/Plandek_en.xml", fs::file_type::regular},
      {Private() / "bin/Help/Plandek/toc.html", fs::file_type::regular},
      {Private() / "bin/Help/en/Help/DynamicHelp.xsl", fs::file_type::regular},
      {Private() / "lib/libTrennick.so", fs::file_type::regular},
      {Private() / "lib/libSaldrow.so", fs::file_type::regular},
      {Private() / "lib/libDtmVantra.so", fs::file_type::regular},
      {Private() / "lib/libVantraControls.so", fs::file_type::regular},
      {Private() / "lib/libplatform_com.so", fs::file_type::regular},
      {Private() / "lib/libplatform_registry.so", fs::file_type::regular},
      {Private() / "lib/Simulator/VantraSimulator", fs::file_type::regular},
      {Private() / "lib/Simulator/Vantra.sim", fs::file_type::regular},
      {Private() / "lib/Simulator/Vantra.png", fs::file_type::regular},
      {Private() / "lib/Languages/de/DtmVantra.lng", fs::file_type::regular},
      {Private() / "lib/drivers", fs::file_type::directory},
      {Private() / "VantraFirmware", fs::file_type::directory},
      // The simulated controller's package: the installed frame adjusts to the installed simulator's firmware.
      {Private() / "VantraFirmware/VantraSimulator.bin", fs::file_type::regular},
      {MachineRegistry() / "HKCR.hive", fs::file_type::regular},
      {prefix_ / DATA_FOLDER / "applications/VantraPlandek.desktop", fs::file_type::regular},
      {prefix_ / COMMAND_FOLDER / "VantraPlandek", fs::file_type::symlink},
  };
  for (const auto& row : rows) EXPECT_EQ(fs::symlink_status(row.path).type(), row.type) << row.path;
  // The icon at each size of the theme, each picture as big as its folder says (PNG header: width, height).
  for (unsigned size : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::string png =
        ReadFile((prefix_ / DATA_FOLDER / "icons/hicolor" / folder / "apps/VantraPlandek.png").string());
    ASSERT_GE(png.size(), 24u) << folder;
    const auto word = [&](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24 |
             static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16 |
             static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8 |
             static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
    };
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << folder;
    EXPECT_EQ(word(16), size) << folder;
    EXPECT_EQ(word(20), size) << folder;
  }
  // The command is a relative link, so the installation can be moved and the program still finds itself.
  const fs::path command = prefix_ / COMMAND_FOLDER / "VantraPlandek";
  EXPECT_TRUE(fs::read_symlink(command).is_relative());
  EXPECT_EQ(fs::canonical(command), fs::canonical(Private() / "bin/VantraPlandek"));
  // The machine's folder holds the machine's hives only, readable by every user.
  for (const auto& entry : fs::directory_iterator(MachineRegistry())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "HKCR.hive" || name == "HKLM.hive") << name;
    EXPECT_NE(fs::status(entry.path()).permissions() & fs::perms::others_read, fs::perms::none) << name;
  }
  EXPECT_NE(fs::status(MachineRegistry()).permissions() & fs::perms::others_exec, fs::perms::none);
  // Registration names the installed modules.
  const std::string hkcr = ReadFile((MachineRegistry() / "HKCR.hive").string());
  for (const char* module : kRegisteredModules)
    EXPECT_NE(hkcr.find("\"" + (Private() / module).string() + "\\0\""), std::string::npos) << module;
}

TEST_F(InstallTreeTest, NothingInstalledNamesTheSourceOrBuildTree) {
  const std::string trees[] = {fs::canonical(SOURCE_TREE).string() + "/", fs::canonical(BUILD_TREE).string() + "/"};
  const auto files = FilesBelow(prefix_);
  ASSERT_GT(files.size(), 20u);
  std::size_t binaries = 0;
  for (const auto& [path, content] : files) {
    // A sanitizer build's programs carry the source file of every check they make (its reports name it):
    // that build is for testing, never shipped, so only its other files are held to the rule.
    const bool sanitizerMetadata = SANITIZED_BUILD && IsElf(content);
    for (const std::string& tree : trees) {
      if (!sanitizerMetadata) {
        EXPECT_EQ(content.find(tree), std::string::npos) << path << " names " << tree;
      }
    }
    if (!IsElf(content)) continue;
    ++binaries;
    for (const std::string& entry : RunPaths(path)) {
      // A sanitizer build links its programs and modules to the compiler's runtime folder (a system folder).
      if (!std::string(SANITIZER_RUNTIME_FOLDER).empty() && entry == SANITIZER_RUNTIME_FOLDER) continue;
      EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << path << " searches " << entry;
    }
  }
  EXPECT_GE(binaries, 11u) << "programs, modules, libraries, simulator and driver";
}

// A staged install makes an installation of its own, so it runs without the suite's installation (which
// took as long again).
class StagedInstallTest : public ::testing::Test {
 protected:
  korvel::testing::TempFolder temp_;
};

TEST_F(StagedInstallTest, AStagedInstallRegistersThePathsOfTheFinalPlace) {
  const fs::path staging = fs::path(temp_.Path()) / "staging";
  const std::string prefix = "/opt/korvel-staged";
  const korvel::testing::ChildResult staged = RunChild(
      {CMAKE_COMMAND, "--install", BUILD_TREE, "--prefix", prefix, "--strip"}, {"DESTDIR=" + staging.string()});
  ASSERT_EQ(staged.exitCode, 0) << staged.output << staged.errors;
  const std::string hkcr = ReadFile((staging / ("." + prefix) / REGISTRY_FOLDER / "HKCR.hive").string());
  ASSERT_FALSE(hkcr.empty());
  EXPECT_EQ(hkcr.find(staging.string()), std::string::npos) << "the staging folder is not where the suite runs";
  for (const char* module : kRegisteredModules)
    EXPECT_NE(hkcr.find("\"" + (fs::path(prefix) / PRIVATE_FOLDER / module).string() + "\\0\""), std::string::npos)
        << module;
  EXPECT_FALSE(fs::exists(prefix)) << "nothing written outside the staging folder";
}

TEST_F(InstallTreeTest, TheDesktopEntryIsValidAndNamesTheInstalledCommandAndIcon) {
  const fs::path entry = prefix_ / DATA_FOLDER / "applications/VantraPlandek.desktop";
  const korvel::testing::ChildResult result = RunChild({"/usr/bin/desktop-file-validate", entry.string()});
  EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
  const std::string text = ReadFile(entry.string());
  for (const char* line : {"\nExec=VantraPlandek\n", "\nIcon=VantraPlandek\n",
                           "\nCategories=Development;Engineering;\n", "\nName=Vantra Plandek\n", "\nComment="})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(InstallTreeTest, TwoUsersStartTheInstalledFrameWithTheMachinesDtmsAndSettingsOfTheirOwn) {
  const auto machineBefore = FilesBelow(MachineRegistry());
  const User first(fs::path(temp_->Path()) / "first");
  const User second(fs::path(temp_->Path()) / "second");
  const std::string trees[] = {fs::canonical(SOURCE_TREE).string() + "/", fs::canonical(BUILD_TREE).string() + "/"};
  const auto fromInstallationOnly = [&](const std::set<std::string>& mapped) {
    for (const std::string& file : mapped)
      for (const std::string& tree : trees) EXPECT_NE(file.rfind(tree, 0), 0u) << "the frame loaded " << file;
    EXPECT_EQ(mapped.count((Private() / "bin/VantraPlandek").string()), 1u);
    EXPECT_EQ(mapped.count((Private() / "lib/libplatform_registry.so").string()), 1u);
  };

  RunFrame(first, fromInstallationOnly);
  const std::string firstSettings = ReadFile(first.SettingsFile().string());
  RunFrame(second, fromInstallationOnly);

  EXPECT_FALSE(firstSettings.empty());
  EXPECT_EQ(ReadFile(first.SettingsFile().string()), firstSettings) << "the second user's start left these alone";
  EXPECT_TRUE(fs::exists(second.SettingsFile()));
  for (const User* user : {&first, &second}) {
    for (const char* hive : {"HKCR.hive", "HKLM.hive"})
      EXPECT_FALSE(fs::exists(user->Registry() / hive)) << user->home << ": the machine's hives are not the user's";
  }
  EXPECT_EQ(FilesBelow(MachineRegistry()), machineBefore) << "the frame wrote into the machine's hives";
}

// A user past the first start (the first-start wizard off) with the scan of virtual controllers on: the
// installed frame's start-up scan finds the simulated controller through Saldrow, whose named-pipe driver
// starts the installed simulator with the installed simulation file, and takes it online. SIGTERM then
// closes the program as File > Exit does: it ends with 0, the simulator is ended with it, and the user's
// settings hold the saved network (Saldrow, its channel on the port of the simulator's pipe, DtmVantra).
TEST_F(InstallTreeTest, TheInstalledFrameTakesTheSimulatedControllerOnlineWithTheInstalledSimulator) {
  const User user(fs::path(temp_->Path()) / "online");
  ASSERT_TRUE(korvel::testing::WriteChangedSettings(
      (fs::path(SOURCE_TREE) / "resources/plandek/DefaultSettings.xml").string(), user.SettingsFile().string(),
      {{"ScanVirtualControllers", "false", "true"}, {"ShowStartupWizard", "true", "false"}}));
  korvel::testing::FolderWatch pipes(user.PipeFolder());
  const std::string errors = (user.home / "errors.txt").string();
  const pid_t pid = korvel::testing::StartChildWritingErrorsTo(errors, {Command()}, user.Environment());
  ASSERT_GT(pid, 0);

  // The simulator serves its pipe: it is the frame's child, started from the installation.
  const std::string pipe = pipes.AwaitEntry();
  const std::vector<pid_t> children = korvel::testing::ChildrenOf(pid);
  std::vector<fs::path> programs;
  for (const pid_t child : children) {
    std::error_code ec;
    programs.push_back(fs::read_symlink("/proc/" + std::to_string(child) + "/exe", ec));
  }
  kill(pid, SIGTERM);
  const int exitCode = korvel::testing::WaitChild(pid);
  const std::string written = ReadFile(errors);
  std::vector<pid_t> left;
  for (const pid_t child : children) {
    if (fs::exists("/proc/" + std::to_string(child))) left.push_back(child);
  }
  for (const pid_t child : left) kill(child, SIGTERM);  // not left running after a failed case

  ASSERT_FALSE(pipe.empty()) << "no simulator served its pipe; the frame wrote:\n" << written;
  EXPECT_EQ(programs, std::vector<fs::path>{Private() / "lib/Simulator/VantraSimulator"});
  EXPECT_EQ(exitCode, 0) << written;
  EXPECT_TRUE(left.empty()) << "the simulator ended with the frame";
  const std::string saved = ReadFile(user.SettingsFile().string());
  for (const CLSID* clsid : {&CLSID_SaldrowDtm, &CLSID_DtmVantraDtm}) {
    const std::string text = ClsidText(*clsid);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(saved.find(text), std::string::npos) << text << " in the saved network";
  }
  EXPECT_EQ(Count(saved, "<Dtm>"), 2u);
  // The simulator's pipe is the channel's port, named for the frame that started it.
  const std::size_t dot = pipe.rfind('.');
  ASSERT_NE(dot, std::string::npos) << pipe;
  EXPECT_EQ(pipe.substr(dot + 1), std::to_string(pid)) << pipe;
  EXPECT_NE(saved.find("<Port>" + pipe.substr(0, dot) + "</Port>"), std::string::npos)
      << "the channel names the simulator's pipe";
  for (const char* hive : {"HKCR.hive", "HKLM.hive"}) EXPECT_FALSE(fs::exists(user.Registry() / hive));
}

// A fresh user's first start of the installed program, its first-start wizard driven as the user drives it
// (by the plug-in of WizardRoadPlugin.cpp, inside the program): "Use Virtual Controller" finds the simulated
// controller, Next connects it, the device DTM adjusts to the installed simulator's firmware by the installed
// package (its user levels keep the default standard level), and after Cancel in the device's startup wizard
// and in the first-start wizard the controller stays
// online: the status bar's controller pane shows it online and the controller box names it by the adjusted
// firmware. SIGTERM then ends the program as File > Exit does.
TEST_F(InstallTreeTest, AfterTheFirstStartWizardsCancelTheInstalledFrameKeepsTheConnectedControllerOnline) {
  const User user(fs::path(temp_->Path()) / "wizard");
  const fs::path report = user.home / "wizard-road.txt";
  std::vector<std::string> environment = user.Environment();
  environment.push_back("QT_PLUGIN_PATH=" + fs::path(INSTALL_WIZARD_ROAD_PLUGIN_DIR).parent_path().string());
  environment.push_back("QT_QPA_GENERIC_PLUGINS=korvelwizardroad");
  environment.push_back("KORVEL_WIZARD_ROAD_REPORT=" + report.string());
  const std::string errors = (user.home / "errors.txt").string();
  const pid_t pid = korvel::testing::StartChildWritingErrorsTo(errors, {Command()}, environment);
  ASSERT_GT(pid, 0);
  const bool reported = AwaitWhileRunning(
      pid, [&] { return fs::exists(report); }, std::chrono::seconds(105));
  const std::vector<pid_t> children = korvel::testing::ChildrenOf(pid);
  kill(pid, SIGTERM);
  const int exitCode = korvel::testing::WaitChild(pid);
  for (const pid_t child : children) {
    if (fs::exists("/proc/" + std::to_string(child))) kill(child, SIGTERM);  // not left running after a failure
  }
  ASSERT_TRUE(reported) << "the road did not reach the main window; the frame wrote:\n" << ReadFile(errors);
  EXPECT_EQ(exitCode, 0) << ReadFile(errors);

  const std::string road = ReadFile(report.string());
  SCOPED_TRACE("the road saw:\n" + road);
  std::map<std::string, std::string> seen;
  std::istringstream lines(road);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) seen[line.substr(0, equals)] = line.substr(equals + 1);
  }
  EXPECT_EQ(seen["wizard"], "shown") << "the first start shows the first-start wizard";
  EXPECT_EQ(seen["cable"].rfind("No controller found on a cable", 0), 0u) << seen["cable"];
  EXPECT_EQ(seen["found"], "Controller found.");
  EXPECT_FALSE(seen["handover"].empty()) << "the device DTM's startup wizard was handed over";
  EXPECT_EQ(seen["controllerPane"], "Controller Online");
  EXPECT_EQ(seen["controllerBox"], "Vantra - IPC0") << "the controller named by its adjusted firmware";
  EXPECT_EQ(seen["userLevelPane"], "Standard") << "the default level, which asks for no password";
}

}  // namespace
