// The frame's road to the simulated controller: the application in this process with the suite's DTMs
// registered, the virtual controller scan switched on in the user's settings and the shipped simulation
// file where Saldrow's port finds it. The start-up scan finds the simulated controller through Saldrow
// (the named-pipe driver starts the simulator), the project's network becomes Saldrow with DtmVantra below
// its channel, connected and refreshing; File > Exit saves that network and ends with nothing left behind,
// and a second start on the saved file loads the same network without rebuilding it and restores the bar
// layout. The device's control window (the test control served under the class DtmVantra names for its
// function) opens from the tools window in an MDI child, is saved with the settings and shows again at the
// second start.
#include "testing/frame_app/FrameRoad.h"

#include <QApplication>
#include <cstdio>

#include "SuiteTestControls.h"
#include "frame/shell/HelpManager.h"
#include "frame/shell/HelpWindow.h"
#include "platform/ui/help.h"

namespace {

using namespace korvel::testing::road;

class OnlineRoad : public FrameRoad {};

TEST_F(OnlineRoad, TheStartUpScanConnectsTheSimulatedControllerAndTheSavedNetworkComesBack) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  ASSERT_TRUE(RegisterSuiteControls());
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver);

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
  ExpectStatusAndToolsWindowsFed(*frame);
  ExpectStatusBarPanes(*frame, u"Controller Online");
  // The simulated controller's firmware is sound (no message), and the help pages learn about it.
  EXPECT_FALSE(frame->GetFramework().CheckCorruptFirmware(true));
  CStdStr<WCHAR> typeName, typeVersion;
  WORD words[4] = {};
  EXPECT_TRUE(controllers->GetActiveControllerInfo(typeName, typeVersion, words));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "online_status_window"));

  // The tools window's Controller Monitor: its control opens in an MDI child over the online device, and
  // was initialised with the function's invoke id (its widget shows it).
  const int children = frame->GetChildCount();
  ASSERT_TRUE(WaitForAdjustment(*frame));
  ASSERT_TRUE(RunToolOfFunction(*frame, 102));
  const std::vector<ShownControlWindow> shown = ControlWindowsOf(*frame);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].functionId, 102);
  EXPECT_EQ(shown[0].systemTag, first.deviceTag);
  EXPECT_FALSE(shown[0].invokeId.empty());
  EXPECT_EQ(shown[0].controlText, shown[0].invokeId);
  EXPECT_EQ(frame->GetChildCount(), children + 1);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "online_control_window"));

  // The user's own bar layout: View > Tools.
  ASSERT_TRUE(frame->RunCommand(kToolsBarId));
  const bool toolsShown = frame->IsControlBarVisible(kToolsBarId) != FALSE;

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
  EXPECT_EQ(Count(saved, "<WindowInformation"), 1u) << "the control windows' element";
  EXPECT_EQ(Count(saved, "<ControlWindow "), 1u) << "the open control window";
  EXPECT_NE(saved.find("InvokeId=\"" + korvel::text::Utf16ToUtf8(shown[0].invokeId) + "\""), std::string::npos);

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
  ExpectStatusBarPanes(*again.MainFrame(), u"Controller Online");
  EXPECT_EQ(again.MainFrame()->IsControlBarVisible(kToolsBarId) != FALSE, toolsShown) << "the bar layout came back";
  // The control window came back under its invoke id, its control initialised again.
  const std::vector<ShownControlWindow> reopened = ControlWindowsOf(*again.MainFrame());
  ASSERT_EQ(reopened.size(), 1u);
  EXPECT_EQ(reopened[0].functionId, 102);
  EXPECT_EQ(reopened[0].invokeId, shown[0].invokeId);
  EXPECT_EQ(reopened[0].systemTag, first.deviceTag);
  EXPECT_EQ(reopened[0].controlText, shown[0].invokeId);
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*again.MainFrame(), "online_second_start"));
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

// With the simulated controller online, help requests that name no product are the device's: the dynamic
// help pane shows the controller's page, the device having no assembly of its own the frame's; F1 on a status row opens
// the help window on the page the device's assembly gives the row's id, which a help folder found only by the device's
// name and version words reaches.
TEST_F(OnlineRoad, HelpOfTheStatusListGoesToTheOnlineControllersDevice) {
  korvel::uitest::UiScript script;  // nothing may ask the user
  korvel::testing::FrameAppDriver driver;
  WriteSettings(driver);
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetFramework().GetControllers()->GetOnlineController(), nullptr);
  ExpectStatusAndToolsWindowsFed(*frame);
  korvel::frame::CHelpManager* help = frame->GetFramework().GetHelpManager();
  ASSERT_NE(help, nullptr);

  // The device as its DTM tells it: device type name and version, the four version words.
  CProject* project = frame->GetFramework().GetProjects()->GetProject();
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_TRUE(device && device->GetDtmWrapper() && device->GetDtmWrapper()->GetDeviceType());
  const CVersionInformation* information = device->GetDtmWrapper()->GetDeviceType()->GetVersionInformation();
  ASSERT_NE(information, nullptr);
  ASSERT_FALSE(information->GetName().empty());
  WORD words[4] = {0, 0, 0, 0};
  if (!device->GetDtmWrapper()->GetVersion(&words[0], &words[1], &words[2], &words[3])) {
    std::fill(std::begin(words), std::end(words), WORD{0});
  }
  CStdStr<WCHAR> assembly = information->GetName() + u"_" + information->GetVersion();
  for (WORD word : words) assembly += u"_" + korvel::frame::FormatHelpNumber(word);
  assembly += u"_" + help->GetLanguage();

  // The status list with the focus on its first row.
  frame->ShowWindow(SW_SHOW);
  QApplication::setActiveWindow(frame->GetWidget());
  CStatusListCtrl& statusList = frame->GetFramework().GetStatusWindowBar()->GetContainer()->GetList();
  HGRIDROW row = statusList.GetRow(0);
  ASSERT_NE(row, nullptr);
  const CStatusEntry* entry = statusList.GetRowEntry(row);
  ASSERT_NE(entry, nullptr);
  korvel::ui::GridFocusRow(&statusList, row);
  statusList.SetFocus();
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return CWnd::GetFocus() == &statusList; }))
      << "the status list has the focus";
  // The page's "Topic" link: the topic of the id the pane was last asked for.
  auto topic = [help] {
    const std::u16string& page = help->GetDynamicPageText();
    const std::size_t link = page.find(u">Topic</a>");
    const std::size_t href = link == std::u16string::npos ? link : page.rfind(u"href=\"", link);
    if (href == std::u16string::npos) return std::u16string();
    const std::size_t end = page.find(u'"', href + 6);
    return page.substr(href + 6, end - href - 6);
  };
  // The start chose the online controller from the project and told the framework: the pane shows the
  // controller's page, the frame's as the device has no assembly of its own.
  EXPECT_TRUE(topic().ends_with(u"Help/Plandek.chm::/status.html")) << korvel::text::Utf16ToUtf8(topic());
  // The controller list's entry selects the controller (already online): the pane shows its page again.
  ASSERT_TRUE(frame->RunCommand(40000));
  ASSERT_TRUE(korvel::uitest::WaitFor([&] { return topic().ends_with(u"Help/Plandek.chm::/status.html"); }))
      << korvel::text::Utf16ToUtf8(topic());
  EXPECT_TRUE(topic().starts_with(u"its:"));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*frame, "online_dynamic_help"));

  // F1 in the status list while the device has no help of its own: the frame's page of the row's id.
  korvel::uitest::PressKey(VK_F1);
  ASSERT_TRUE(korvel::uitest::WaitFor([] { return korvel::frame::CHelpWindow::Current() != nullptr; }));
  const CStdStr<WCHAR> frameHelp = korvel::frame::CHelpWindow::Current()->GetFolder();
  EXPECT_TRUE(frameHelp.ends_with(u"/tests/Help/Plandek/")) << korvel::text::Utf16ToUtf8(frameHelp);
  const CStdStr<WCHAR> framePage = korvel::frame::CHelpWindow::Current()->TopicPane().GetUrl();
  EXPECT_TRUE(framePage == frameHelp + u"device_errors.html" || framePage == frameHelp + u"status.html")
      << korvel::text::Utf16ToUtf8(framePage);
  korvel::frame::CHelpWindow::CloseAll();

  // The device's assembly, in a help folder of its own: the row's id (type 0x60, the entry's number as
  // target) names a page there.
  const std::string folder = temp_.Path() + "/DeviceHelp/Help/";
  fs::create_directories(folder);
  const DWORD id = 0x60000000u | (static_cast<DWORD>(entry->GetHelpNumber()) << 8);
  char target[16];
  std::snprintf(target, sizeof target, "0x%04X", static_cast<unsigned>(entry->GetHelpNumber()));
  {
    std::ofstream table(folder + korvel::text::Utf16ToUtf8(assembly) + ".xml", std::ios::binary);
    table << "<?xml version=\"1.0\"?>\n<helpAssembly><helpType value=\"0x60\"><url>device.html</url>"
          << "<helpTarget value=\"" << target
          << "\"><url>device_row.html</url></helpTarget></helpType></helpAssembly>\n";
    std::ofstream(folder + "device.html") << "<html><body><p>The device</p></body></html>\n";
    std::ofstream(folder + "toc.html") << "<html><body><ul><li><a href=\"device.html\">The device</a></li>"
                                       << "<li><a href=\"device_row.html\">Status entry</a></li></ul></body></html>\n";
    std::ofstream(folder + "device_row.html") << "<html><body><p>The device's status entry</p></body></html>\n";
  }
  auto directories = help->GetHelpDirectories();
  directories.push_back(Utf8ToWide(CStdStr<char>(folder)));
  help->SetHelpDirectories(directories);

  // F1 in the status list: the help window on the device's page of the row.
  korvel::uitest::PressKey(VK_F1);
  ASSERT_TRUE(korvel::uitest::WaitFor([] { return korvel::frame::CHelpWindow::Current() != nullptr; }))
      << "no help window for id " << std::hex << id << " and assembly " << korvel::text::Utf16ToUtf8(assembly);
  korvel::frame::CHelpWindow* window = korvel::frame::CHelpWindow::Current();
  EXPECT_EQ(window->GetFolder(), Utf8ToWide(CStdStr<char>(folder)));
  EXPECT_EQ(window->TopicPane().GetUrl(), Utf8ToWide(CStdStr<char>(folder + "device_row.html")));
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*window, "online_status_help"));

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_EQ(korvel::frame::CHelpWindow::Current(), nullptr) << "closed at shutdown";
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
