// The frame's road to the simulated controller: the application in this process with the suite's DTMs
// registered, the virtual controller scan switched on in the user's settings and the shipped simulation
// file where Saldrow's port finds it. The start-up scan finds the simulated controller through Saldrow
// (the named-pipe driver starts the simulator), the project's network becomes Saldrow with DtmVantra below
// its channel, connected and refreshing; File > Exit saves that network and ends with nothing left behind,
// and a second start on the saved file loads the same network without rebuilding it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/Project.h"
#include "frame/shell/PlandekApp.h"
#include "frame/shell/StatusMonitor.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameAppDriver.h"
#include "testing/support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// The process's child processes (the simulators the named-pipe driver started), over all threads.
std::vector<std::string> ChildProcesses() {
  std::vector<std::string> children;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::ifstream file(task.path() / "children");
    for (std::string pid; file >> pid;) children.push_back(pid);
  }
  return children;
}

std::u16string ClsidText(const CLSID& clsid) {
  LPOLESTR text = nullptr;
  if (FAILED(StringFromCLSID(clsid, &text)) || text == nullptr) return {};
  std::u16string result(reinterpret_cast<const char16_t*>(text));
  CoTaskMemFree(text);
  return result;
}

// What one start found in the project's network.
struct Network {
  CLSID driverClass{}, deviceClass{};
  std::u16string driverTag, deviceTag;
  bool channelBetween = false, connected = false, refreshing = false;
};

Network NetworkOf(CMainFrame& frame) {
  Network network;
  CProjectManager* projects = frame.GetFramework().GetProjects();
  CProject* project = projects ? projects->GetProject() : nullptr;
  if (project == nullptr) return network;
  auto* driver = dynamic_cast<CNetworkDtmItem*>(project->GetCommDriverItem());
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  if (driver == nullptr || device == nullptr || !driver->GetDtmWrapper() || !device->GetDtmWrapper()) return network;
  network.driverClass = driver->GetDtmWrapper()->GetClsid();
  network.deviceClass = device->GetDtmWrapper()->GetClsid();
  network.driverTag = driver->GetDtmWrapper()->GetSystemTag();
  network.deviceTag = device->GetDtmWrapper()->GetSystemTag();
  network.channelBetween = device->GetParent() != nullptr && device->GetParent()->GetParent() == driver;
  network.connected = frame.IsConnected();
  network.refreshing = frame.IsRefreshing();
  return network;
}

class OnlineRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(KORVEL_REGSVR,
                                                                 {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE}));
    // The simulation files of this test only, and the pipes' sockets in a runtime folder of its own.
    fs::create_directories(temp_.Path() + "/simulation");
    fs::copy_file(SHIPPED_SIMULATION_FILE, temp_.Path() + "/simulation/Vantra.sim");
    ASSERT_EQ(::setenv("KORVEL_SIMULATION_DIR", (temp_.Path() + "/simulation").c_str(), 1), 0);
    const std::string runtime = temp_.Path() + "/run";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    if (const char* previous = std::getenv("XDG_RUNTIME_DIR")) previousRuntime_ = previous;
    ASSERT_EQ(::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1), 0);
    ASSERT_TRUE(ChildProcesses().empty());
  }
  void TearDown() override {
    ::unsetenv("KORVEL_SIMULATION_DIR");
    if (previousRuntime_.empty()) {
      ::unsetenv("XDG_RUNTIME_DIR");
    } else {
      ::setenv("XDG_RUNTIME_DIR", previousRuntime_.c_str(), 1);
    }
  }

  // The default settings with the scan of virtual controllers switched on, as the user's file.
  static void WriteSettings(const std::string& path) {
    std::string text = ReadText(DEFAULT_SETTINGS_FILE);
    const std::string name = "<Name>ScanVirtualControllers</Name>";
    const std::size_t at = text.find(name);
    ASSERT_NE(at, std::string::npos);
    const std::string off = "<Value>false</Value>";
    const std::size_t value = text.find(off, at);
    ASSERT_NE(value, std::string::npos);
    text.replace(value, off.size(), "<Value>true</Value>");
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  korvel::testing::TempFolder temp_;
  std::string previousRuntime_;
};

TEST_F(OnlineRoad, TheStartUpScanConnectsTheSimulatedControllerAndTheSavedNetworkComesBack) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver.SettingsFile());

  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  CControllerManager* controllers = frame->GetFramework().GetControllers();
  ASSERT_NE(controllers, nullptr);
  std::vector<CStdStr<WCHAR>> virtualNames;
  controllers->GetControllerNames(virtualNames, 2);
  ASSERT_EQ(virtualNames.size(), 1u) << "Saldrow's scan finds the simulated controller";
  ASSERT_NE(controllers->GetOnlineController(), nullptr);
  EXPECT_EQ(controllers->GetOnlineController()->GetName(), virtualNames[0]);
  EXPECT_EQ(ChildProcesses().size(), 1u) << "the named-pipe driver started the simulator";
  const Network first = NetworkOf(*frame);
  EXPECT_TRUE(IsEqualGUID(first.driverClass, CLSID_SaldrowDtm));
  EXPECT_TRUE(IsEqualGUID(first.deviceClass, CLSID_DtmVantraDtm));
  EXPECT_TRUE(first.channelBetween);
  EXPECT_TRUE(first.connected);
  EXPECT_TRUE(first.refreshing);
  EXPECT_TRUE(frame->GetFramework().GetStatusMonitor()->IsRunning());
  // The installation scan registered the build's package of the simulated controller.
  const auto& records = frame->GetFramework().GetFirmwarePool()->GetRecords();
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
    return record->GetPackagePath().find(u"VANTRA Firmware") != std::u16string::npos;
  }));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "online_connected"));

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000))
      << "the simulator ended and was reaped";
  // The saved file: both classes, both instances' parts.
  const std::string saved = ReadText(driver.SettingsFile());
  EXPECT_NE(saved.find(korvel::text::Utf16ToUtf8(ClsidText(CLSID_SaldrowDtm).substr(1, 36))), std::string::npos);
  EXPECT_NE(saved.find(korvel::text::Utf16ToUtf8(ClsidText(CLSID_DtmVantraDtm).substr(1, 36))), std::string::npos);
  EXPECT_NE(saved.find(korvel::text::Utf16ToUtf8(first.driverTag)), std::string::npos);
  EXPECT_NE(saved.find(korvel::text::Utf16ToUtf8(first.deviceTag)), std::string::npos);
  EXPECT_EQ(Count(saved, "<Dtm>"), 2u);
  EXPECT_EQ(Count(saved, "<WindowInformation"), 1u) << "the control windows' element (none was open)";

  // A second start on the saved file: the same network, not rebuilt, connected again.
  korvel::testing::FrameAppDriver again;
  fs::create_directories(fs::path(again.SettingsFile()).parent_path());
  fs::copy_file(driver.SettingsFile(), again.SettingsFile());
  ASSERT_TRUE(again.Start());
  const Network second = NetworkOf(*again.MainFrame());
  EXPECT_EQ(second.driverTag, first.driverTag);
  EXPECT_EQ(second.deviceTag, first.deviceTag);
  EXPECT_TRUE(second.connected);
  EXPECT_TRUE(again.MainFrame()->HasOnlineController()) << "the saved network stands for the scanned controller";
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*again.MainFrame(), "online_second_start"));
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
