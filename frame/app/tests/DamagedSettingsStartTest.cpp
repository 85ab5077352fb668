// The frame's start on a settings file it cannot use: the file is the user's network, options and windows,
// so the start keeps it beside under a new name, tells the user once which name that is, and goes on with
// the defaults (a new file, the user's alone). A file in UTF-16 with its byte-order mark is no damage: it
// is read as the XML it is. The network loads in the frame's own layout, in the layout of earlier files
// and empty; a file whose content does not load is reported, the start's later steps still run, and the
// save at the end keeps that file beside. The shipped default settings open their control window again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "frame/project_file/XmlProjectFile.h"
#include "frame/shell/HelpManager.h"
#include "frame/shell/PlandekApp.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameAppDriver.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using korvel::testing::FrameAppDriver;
using korvel::testing::ReadFile;

class DtmModules : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(FrameAppDriver::RegisterModules(
        KORVEL_REGSVR, {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE, FDT_SUITE_TEST_CONTROLS}));
  }
};
const auto* const kModules = ::testing::AddGlobalTestEnvironment(new DtmModules);

constexpr UINT kFileExit = 57665;

std::string Defaults() { return ReadFile(DEFAULT_SETTINGS_FILE); }

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::string RandomBytes() {
  std::mt19937 random(77);
  std::string bytes(4096, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

std::string DeeplyNested() {
  std::string text = "<?xml version=\"1.0\"?><VantraPlandek file=\"Vantra Plandek.exe\" version=\"1.0.0.0\">";
  for (int i = 0; i < 100000; ++i) text += "<a>";
  for (int i = 0; i < 100000; ++i) text += "</a>";
  return text + "</VantraPlandek>";
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in the settings folder besides the settings file.
std::vector<std::string> Beside(const std::string& settings) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(settings).parent_path())) {
    if (entry.path().filename() != "Settings.xml") names.push_back(entry.path().filename().string());
  }
  return names;
}

std::int64_t RefreshRate(FrameAppDriver& driver) {
  COptionsProvider* options = nullptr;
  std::int64_t rate = 0;
  EXPECT_TRUE(driver.MainFrame()->GetFramework().GetOptionsProvider(options));
  if (options != nullptr) {
    EXPECT_TRUE(options->GetRangeValue(u"Online", u"RefreshRate", rate));
  }
  return rate;
}

TEST(DamagedSettingsStart, AnUnusableFileIsKeptBesideAndTheUserToldOnce) {
  const std::string defaults = Defaults();
  ASSERT_FALSE(defaults.empty());
  const struct {
    const char* damage;
    std::string bytes;
  } rows[] = {
      {"half a file", defaults.substr(0, defaults.size() / 2)},
      {"the last 20 bytes cut", defaults.substr(0, defaults.size() - 20)},
      {"empty", ""},
      {"random bytes", RandomBytes()},
      {"plain text", "my notes on the controller: gain 12, limit 3 A\n"},
      {"a root without version", Replaced(defaults, " version=\"1.0.0.0\"", "")},
      {"100,000 nested elements", DeeplyNested()},
      {"a reference to the zero character", Replaced(defaults, "<Value>100</Value>", "<Value>1&#0;00</Value>")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.damage);
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"The settings file could not be read.");
    FrameAppDriver::CancelStartupWizard(script);
    FrameAppDriver driver;
    const std::string settings = driver.SettingsFile();
    WriteFile(settings, row.bytes);
    ASSERT_TRUE(driver.Start());

    const std::vector<std::string> kept = Beside(settings);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].rfind("Settings.xml.damaged-", 0), 0u) << kept[0];
    const std::string keptPath = fs::path(settings).parent_path() / kept[0];
    EXPECT_EQ(ReadFile(keptPath), row.bytes) << "kept byte for byte";
    ASSERT_EQ(script.Boxes().size(), 1u) << "told once";
    EXPECT_NE(script.Boxes()[0].text.find(korvel::text::Utf8ToUtf16(keptPath)), std::u16string::npos);
    // The start went on with the defaults, in a file of the user's alone.
    EXPECT_EQ(RefreshRate(driver), 100);
    EXPECT_TRUE(CXmlProjectFile::IsValidXmlFile(korvel::text::Utf8ToUtf16(settings)));
    struct stat info {};
    ASSERT_EQ(stat(settings.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    driver.CloseWith(kFileExit);
    EXPECT_EQ(driver.Exit(), 0);
    EXPECT_EQ(Beside(settings), kept) << "the kept file stays through the save";
    EXPECT_EQ(script.Pending(), 0u);
  }
}

TEST(DamagedSettingsStart, AUtf16FileWithItsByteOrderMarkIsReadAsTheUsersSettings) {
  std::string text = Replaced(Defaults(), "<Value>100</Value>", "<Value>250</Value>");
  text = Replaced(text, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : korvel::text::Utf8ToUtf16(text)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  korvel::uitest::UiScript script;  // no message: nothing is damaged
  FrameAppDriver::CancelStartupWizard(script);
  FrameAppDriver driver;
  const std::string settings = driver.SettingsFile();
  WriteFile(settings, bytes);
  ASSERT_TRUE(driver.Start());
  EXPECT_EQ(RefreshRate(driver), 250);
  EXPECT_TRUE(Beside(settings).empty());
  EXPECT_TRUE(script.Boxes().empty());
  driver.CloseWith(kFileExit);
  EXPECT_EQ(driver.Exit(), 0);
  // Saved as UTF-8, the option as it was.
  const std::string saved = ReadFile(settings);
  EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
  EXPECT_NE(saved.find("<Value>250</Value>"), std::string::npos);
}

// The shipped defaults in the frame's own layout: the items' elements right below "ActiveController" and
// the class identifiers braced.
std::string InOwnLayout(std::string text) {
  text = Replaced(text, "<NetworkHost>", "");
  text = Replaced(text, "<Name>LocalHost</Name>", "");
  text = Replaced(text, "</NetworkHost>", "");
  for (const char* clsid : {"5A3E1C20-7B41-4F0D-9C62-1E8A4D7B2F01", "5A3E1C20-7B41-4F0D-9C62-1E8A4D7B2F03"}) {
    text = Replaced(text, std::string("<CLSID>") + clsid, std::string("<CLSID>{") + clsid + "}");
  }
  return text;
}

// The names of the DTM items of the open project, depth first.
std::vector<std::u16string> NetworkNames(CMainFrame& frame) {
  std::vector<std::u16string> names;
  CProjectManager* projects = frame.GetFramework().GetProjects();
  CNetworkTopology* topology = projects && projects->GetProject() ? projects->GetProject()->GetTopology() : nullptr;
  const std::function<void(CNetworkItem*)> walk = [&](CNetworkItem* item) {
    if (dynamic_cast<CNetworkDtmItem*>(item) != nullptr) names.push_back(item->CItemInformation::GetText());
    for (CNetworkItem* child : item->GetChildren()) walk(child);
  };
  if (topology != nullptr && topology->GetHost() != nullptr) walk(topology->GetHost());
  return names;
}

// The steps after the settings ran: the installation's firmware packages are registered (the build's
// simulator package) and the help folders beside the program are known.
void ExpectLaterStartStepsRan(CMainFrame& frame) {
  EXPECT_FALSE(frame.GetFramework().GetFirmwarePool()->GetRecords().empty()) << "the firmware scan ran";
  EXPECT_FALSE(frame.GetFramework().GetHelpManager()->GetHelpDirectories().empty()) << "the help folders were found";
}

TEST(SettingsLayoutStart, TheNetworkLoadsInTheFramesLayoutInThatOfEarlierFilesAndEmpty) {
  const std::string defaults = Replaced(Defaults(), "<Name>ShowStartupWizard</Name>\n          <Value>true</Value>",
                                        "<Name>ShowStartupWizard</Name>\n          <Value>false</Value>");
  const std::string empty =
      Replaced(defaults,
               defaults.substr(defaults.find("<ActiveController>"),
                               defaults.find("</ActiveController>") + 19 - defaults.find("<ActiveController>")),
               "<ActiveController/>");
  const struct {
    const char* layout;
    std::string text;
    std::vector<std::u16string> network;
  } rows[] = {
      {"the frame's own layout", InOwnLayout(defaults), {u"USB", u"VANTRA"}},
      {"the layout of earlier files", defaults, {u"USB", u"VANTRA"}},
      {"an empty network", empty, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.layout);
    korvel::uitest::UiScript script;  // nothing to report
    FrameAppDriver driver;
    WriteFile(driver.SettingsFile(), row.text);
    ASSERT_TRUE(driver.Start());
    EXPECT_TRUE(script.Boxes().empty());
    ASSERT_NE(driver.MainFrame()->GetFramework().GetProjects()->GetProject(), nullptr);
    EXPECT_EQ(NetworkNames(*driver.MainFrame()), row.network);
    ExpectLaterStartStepsRan(*driver.MainFrame());
    driver.CloseWith(kFileExit);
    EXPECT_EQ(driver.Exit(), 0);
    // Saved in the frame's own layout.
    const std::string saved = ReadFile(driver.SettingsFile());
    EXPECT_EQ(saved.find("<NetworkHost>"), std::string::npos);
    if (!row.network.empty()) {
      EXPECT_NE(saved.find("<CLSID>{5A3E1C20-7B41-4F0D-9C62-1E8A4D7B2F01}</CLSID>"), std::string::npos);
      const std::size_t network = saved.find("<ActiveController>") + std::string("<ActiveController>").size();
      const std::size_t driverItem = saved.find("<CommDriverItem>");
      ASSERT_NE(driverItem, std::string::npos);
      EXPECT_EQ(saved.substr(network, driverItem - network).find_first_not_of(" \t\r\n"), std::string::npos)
          << "the driver item right below the network's element";
    }
    EXPECT_TRUE(Beside(driver.SettingsFile()).empty());
  }
}

// A file whose header is sound but whose content does not load (here its options are missing) is reported
// and left as it is; the start goes on, and the save at the end keeps the file beside before it writes.
TEST(SettingsLayoutStart, AFileWhoseContentDoesNotLoadIsReportedTheStartGoesOnAndTheSaveKeepsIt) {
  const std::string defaults = Defaults();
  const std::size_t options = defaults.find("<Options>");
  const std::size_t end = defaults.find("</Options>") + std::string("</Options>").size();
  ASSERT_NE(options, std::string::npos);
  const std::string text = defaults.substr(0, options) + defaults.substr(end);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Failed loading Vantra ini file.");
  FrameAppDriver::CancelStartupWizard(script);
  FrameAppDriver driver;
  WriteFile(driver.SettingsFile(), text);
  ASSERT_TRUE(driver.Start());
  EXPECT_EQ(script.Boxes().size(), 1u) << "told once";
  EXPECT_EQ(ReadFile(driver.SettingsFile()), text) << "left as it is";
  ExpectLaterStartStepsRan(*driver.MainFrame());
  driver.CloseWith(kFileExit);
  EXPECT_EQ(driver.Exit(), 0);
  const std::vector<std::string> kept = Beside(driver.SettingsFile());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].rfind("Settings.xml.damaged-", 0), 0u) << kept[0];
  EXPECT_EQ(ReadFile((fs::path(driver.SettingsFile()).parent_path() / kept[0]).string()), text);
  EXPECT_TRUE(CXmlProjectFile::IsValidXmlFile(korvel::text::Utf8ToUtf16(driver.SettingsFile())));
  EXPECT_NE(ReadFile(driver.SettingsFile()).find("<Options>"), std::string::npos);
  EXPECT_EQ(script.Pending(), 0u);
}

// The first start: the shipped default settings' Controller Monitor window (its values as element texts)
// opens again over the default network's device.
TEST(SettingsLayoutStart, TheShippedDefaultsOpenTheirControllerMonitorWindowAgain) {
  korvel::uitest::UiScript script;
  FrameAppDriver::CancelStartupWizard(script);
  FrameAppDriver driver;
  ASSERT_TRUE(driver.Start());
  CDocManagerEx* documents = driver.MainFrame()->GetFramework().GetDocumentManager();
  ASSERT_NE(documents, nullptr);
  CControlContainerDocTemplate* windows = documents->GetTemplate();
  ASSERT_NE(windows, nullptr);
  ASSERT_EQ(windows->GetDocumentCount(), 1);
  IControlWrapper* wrapper = windows->GetDocument(0)->GetWrapper();
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->GetFunctionId(), 0x66);
  EXPECT_EQ(wrapper->GetSystemTag(), u"3c1f6a52-8d0e-4b7a-a5c4-2f9e71b04d12");
  EXPECT_EQ(wrapper->GetInvokeId(), u"7E24B1C9-5D3A-4f86-9B2E-61A0C4D7E853");
  EXPECT_TRUE(FrameAppDriver::Grab(*driver.MainFrame(), "default_settings_controller_monitor"));
  driver.CloseWith(kFileExit);
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
