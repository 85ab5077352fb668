#pragma once
// The set-up the end-to-end roads share (the frame's and the controls'): the suite's DTMs registered, the
// shipped simulation file where Saldrow's port finds it, the pipes' sockets in a runtime folder of the test's
// own, and what a road looks at afterwards (the project's network, the simulators the process started, the
// saved file, the tools window's entries and the control windows). The registration tool, the DTM modules
// and the simulation file are the build's (the KORVEL_ROAD_* definitions of testing_frame_app).
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "fdt/option_keys/OptionKeyTable.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "fdt/wrappers/DtmWrapper.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "frame/shell/PlandekApp.h"
#include "frame/shell/StatusBarPanes.h"
#include "frame/shell/StatusMonitor.h"
#include "frame/shell/StatusWindow.h"
#include "frame/shell/ToolsBar.h"
#include "platform/com/runtime.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/frame_app/FrameAppDriver.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/FastClock.h"
#include "testing/support/TempFolder.h"

namespace korvel::testing::road {

namespace fs = std::filesystem;

inline std::string ReadText(const std::string& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

inline std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Pixels of the picture in this colour (COLORREF 0x00BBGGRR): how much of a curve a chart drew.
inline int CountColour(const QImage& picture, COLORREF colour) {
  const QRgb wanted = qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  int count = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) count += (picture.pixel(x, y) & 0xFFFFFF) == (wanted & 0xFFFFFF) ? 1 : 0;
  }
  return count;
}

// The process's child processes not yet reaped (the simulators the named-pipe driver started).
inline std::vector<std::string> ChildProcesses() { return korvel::testing::ChildProcessIds(); }

inline std::u16string ClsidText(const CLSID& clsid) {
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

inline Network NetworkOf(CMainFrame& frame) {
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

// The status window and the tools window of an online controller are fed: the status passes list the
// device's status (the simulated controller reports at least one entry), the tools tree shows the device.
inline void ExpectStatusAndToolsWindowsFed(CMainFrame& frame) {
  CStatusControlBar* statusWindow = frame.GetFramework().GetStatusWindowBar();
  ASSERT_NE(statusWindow, nullptr);
  CStatusListCtrl& statusList = statusWindow->GetContainer()->GetList();
  CStatusManager* status = frame.GetFramework().GetStatusManager();
  // Fed: a pass has published the device's status and the list shows rows. A restart of the monitor (the
  // frame's refresh started again) empties what is published before the list hears of it.
  EXPECT_TRUE(korvel::uitest::WaitFor(
      [&] {
        StatusEntries entries;
        return statusList.GetRowCount() > 0 && status->CopyPublished(&entries) && !entries.empty();
      },
      10000));
  StatusEntries published;
  ASSERT_TRUE(status->CopyPublished(&published));
  EXPECT_EQ(statusList.GetRowCount(), static_cast<int>(published.size()));
  WORD errors = 0, warnings = 0;
  statusList.GetCounts(errors, warnings);
  EXPECT_EQ(errors + warnings, static_cast<int>(published.size()));
  CToolsTreeCtrl& tools = frame.GetFramework().GetToolsBar()->GetTree();
  EXPECT_NE(tools.GetRootItem(), nullptr) << "the tools tree shows the device's entries";
}

// The status bar: the online device item's state in the controller pane, the user level option's label
// (or "No User Level" while it has none) in the user level pane.
inline void ExpectStatusBarPanes(CMainFrame& frame, const std::u16string& controllerText) {
  EXPECT_TRUE(korvel::uitest::WaitFor(
      [&] { return frame.GetPaneText(CWndStatusControlBar::kControllerPane) == controllerText; }, 10000))
      << korvel::text::Utf16ToUtf8(frame.GetPaneText(CWndStatusControlBar::kControllerPane));
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(frame.GetFramework().GetOptionsProvider(options));
  std::u16string label;
  ASSERT_TRUE(
      options->GetStringOption(OptionKeyTable::Advanced::kGroup, OptionKeyTable::Advanced::kSetUserLevelLabel, label));
  EXPECT_EQ(frame.GetPaneText(CWndStatusControlBar::kUserLevelPane), label.empty() ? u"No User Level" : label);
}

// The device DTM adjusts to the firmware of the controller it went online on a little after the connection:
// while the adjustment is pending its controls refuse to open (and say so), as they do for a user who is
// quicker than the adjustment. True once the frame handed the controller's package to the DTM.
inline bool WaitForAdjustment(CMainFrame& frame) {
  CControllerManager* controllers = frame.GetFramework().GetControllers();
  return controllers != nullptr && korvel::uitest::WaitFor([&] { return controllers->IsFirmwareAdjusted(); }, 20000);
}

// Runs the tools window's entry of the device function as the user's double-click does (the entry
// selected, then run); false when the tree shows no such entry.
inline bool RunToolOfFunction(CMainFrame& frame, LONG functionId) {
  CToolsTreeCtrl& tree = frame.GetFramework().GetToolsBar()->GetTree();
  for (HTREEITEM group = tree.GetRootItem(); group != nullptr; group = tree.GetNextSiblingItem(group)) {
    for (HTREEITEM node = tree.GetChildItem(group); node != nullptr; node = tree.GetNextSiblingItem(node)) {
      auto* tool = dynamic_cast<CItemToolBase*>(reinterpret_cast<CItemNode*>(tree.GetItemData(node)));
      if (tool == nullptr || tool->GetFunctionId() != functionId) continue;

      return tree.SelectItem(node) && tree.RunSelected();
    }
  }
  return false;
}

// The registration tool of the build.
inline const char* Regsvr() { return KORVEL_ROAD_REGSVR; }

// One control window the frame shows.
struct ShownControlWindow {
  LONG functionId = 0;
  std::u16string invokeId, systemTag, controlText;
};

// The control windows of the frame's document manager, in their order, with the text the control's own
// window shows (the test control paints its invoke id).
inline std::vector<ShownControlWindow> ControlWindowsOf(CMainFrame& frame) {
  std::vector<ShownControlWindow> windows;
  CDocManagerEx* documents = frame.GetFramework().GetDocumentManager();
  CControlContainerDocTemplate* list = documents ? documents->GetTemplate() : nullptr;
  for (int i = 0; list != nullptr && i < list->GetDocumentCount(); ++i) {
    CControlContainerDoc* document = list->GetDocument(i);
    IControlWrapper* wrapper = document->GetWrapper();
    ShownControlWindow shown;
    shown.functionId = wrapper ? wrapper->GetFunctionId() : 0;
    shown.invokeId = wrapper ? wrapper->GetInvokeId() : CStdStr<WCHAR>();
    shown.systemTag = wrapper ? wrapper->GetSystemTag() : CStdStr<WCHAR>();
    if (document->GetFrame()) shown.controlText = document->GetFrame()->GetView().GetControlWindow().GetWindowText();
    windows.push_back(shown);
  }
  return windows;
}

// The frame and its DTMs run in this process on a process clock ten times faster than the real one: the
// device DTM's refresh periods and the adjustment's settle, the status monitor's steps and the wizard's
// pauses pass in a tenth of their time; the simulator and the communication stacks keep real time.
class FrameRoad : public ::testing::Test {
 protected:
  // Never destroyed: whatever took it may outlive a test.
  static korvel::testing::FastClock& FastTime() {
    static auto* clock = new korvel::testing::FastClock(10);
    return *clock;
  }

  void SetUp() override {
    clockScope_.emplace(FastTime());
    ASSERT_TRUE(korvel::testing::FrameAppDriver::RegisterModules(
        KORVEL_ROAD_REGSVR, {KORVEL_ROAD_TRENNICK, KORVEL_ROAD_SALDROW, KORVEL_ROAD_DTMVANTRA}));
    // The simulation files of this test only, and the pipes' sockets in a runtime folder of its own.
    fs::create_directories(temp_.Path() + "/simulation");
    fs::copy_file(KORVEL_ROAD_SIMULATION_FILE, temp_.Path() + "/simulation/Vantra.sim");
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
    clockScope_.reset();
  }

  // The default settings of a user past the first start (the first-start wizard off) with the scan of
  // virtual controllers switched on, as the user's file. The default user level is the first of the
  // simulated controller's description, which needs no password: its adjustment keeps it and asks nothing.
  static void WriteSettings(const korvel::testing::FrameAppDriver& driver) {
    ASSERT_TRUE(
        driver.WriteSettings({{"ScanVirtualControllers", "false", "true"}, {"ShowStartupWizard", "true", "false"}}));
  }

  korvel::testing::TempFolder temp_;
  std::string previousRuntime_;
  std::optional<korvel::testing::ProcessClockScope> clockScope_;
  // The device DTM's adjustment shows its progress window whenever the controller goes online; its worker
  // ends it, whatever the road's script is answering then.
  korvel::uitest::LetDialogsRun adjustmentProgress_{u"Application Adjustment"};
};

}  // namespace korvel::testing::road
