// The frame's road to the simulated controller: the application in this process with the suite's DTMs
// registered, the virtual controller scan switched on in the user's settings and the shipped simulation
// file where Saldrow's port finds it. The start-up scan finds the simulated controller through Saldrow
// (the named-pipe driver starts the simulator), the project's network becomes Saldrow with DtmVantra below
// its channel, connected and refreshing; File > Exit saves that network and ends with nothing left behind,
// and a second start on the saved file loads the same network without rebuilding it.
#include "OnlineRoadFixture.h"

namespace {

using namespace korvel::testing::road;

class OnlineRoad : public FrameRoad {};

TEST_F(OnlineRoad, TheStartUpScanConnectsTheSimulatedControllerAndTheSavedNetworkComesBack) {
  korvel::uitest::UiScript script;  // nothing may ask the user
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
  ExpectStatusBarPanes(*again.MainFrame(), u"Controller Online");
  EXPECT_TRUE(korvel::testing::FrameAppDriver::Grab(*again.MainFrame(), "online_second_start"));
  again.CloseWith(57665);
  EXPECT_EQ(again.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
