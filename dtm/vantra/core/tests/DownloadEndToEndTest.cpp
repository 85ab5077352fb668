// The device type's firmware download under Saldrow. Against the real simulator program the host finds the
// standard method, the run opens the download, and the simulator, which takes no segmented write, ends the
// boot block's transfer at once: the run must end as a failure with the critical sequence closed, the
// connection's time-out given back and the DTM still reading its controller. Against the test controller
// program with its download model (started in the simulator's place) a download succeeds and the DTM finds
// the package's words, and a controller killed inside the program block comes back in download mode and is
// recovered by the recovery method.
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DownloadEvents.h"
#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/SectionDownloader.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/DownloadPackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/support/ChildProcess.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

using namespace vantra_core_tests;

namespace {

class SaldrowRegistration : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_EQ(korvel::testing::RunChild({KORVEL_REGSVR, DTM_SALDROW}).exitCode, 0); }
};
[[maybe_unused]] auto* const g_registration = ::testing::AddGlobalTestEnvironment(new SaldrowRegistration);

namespace flash = korvel::testing::flash;

std::string ShippedSimulation() {
  std::ifstream file(SHIPPED_SIMULATION_FILE, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

constexpr std::uint16_t kImageBootVersion = flash::kDownloadBootVersion;

// The end-to-end download package (software version `software`), whose boot block differs from the
// controller's, so that a standard run rewrites it.
std::u16string WritePackage(korvel::testing::TempFolder& temp, std::uint16_t software) {
  const std::string path = temp.File("package.msdc");
  EXPECT_TRUE(flash::WriteDownloadPackage(path, software));
  return std::u16string(path.begin(), path.end());
}

class DownloadOnTheSimulator : public CoreRig {
 protected:
  void SetUp() override { Start(ShippedSimulation(), true, VANTRASIMULATOR, "Vantra.sim", Parent::kSaldrow); }
  std::u16string Package() { return WritePackage(temp_, 0x0102); }
};

TEST_F(DownloadOnTheSimulator, AStandardDownloadFailsAtItsFirstSegmentedWriteAndLeavesTheDtmWorking) {
  CDownloadHost* host = Device().GetDownloadHost();
  ASSERT_NE(host, nullptr);
  CDownloadCommunicationWrapperBase* wrapper = host->GetCommunicationWrapper();
  int timeout = 0;
  ASSERT_EQ(wrapper->GetTimeout(&timeout), 1);

  DownloadEvents events;
  ASSERT_EQ(host->RunDownload(Package(), &events, false), 1);
  int methodId = 0;
  EXPECT_EQ(host->GetActiveMethod(&methodId), 1);
  EXPECT_EQ(methodId, kStandardDownloadMethod);
  const std::vector<std::string> seen = events.AwaitEnd();
  EXPECT_EQ(seen.front(), "start");
  EXPECT_EQ(seen.back(), "end 0");
  const auto start = std::find(seen.begin(), seen.end(), "critical start");
  ASSERT_NE(start, seen.end());
  EXPECT_NE(std::find(start, seen.end(), "critical stop"), seen.end());

  std::vector<DWORD> history;
  ASSERT_EQ(host->GetDownloadHistory(history), 1);
  ASSERT_FALSE(history.empty());
  std::u16string text;
  int result = -1;
  ASSERT_EQ(host->GetHistoryText(history.back(), text, &result), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(text, CStdStr<WCHAR>(IDS_DOWNLOAD_DOWNLOAD_FAILED) + BlockTextSuffix(DownloadBlockText(u'B')));

  // Once the worker has gone the state is the stored failure.
  CDownloadMethodBase* method = nullptr;
  ASSERT_TRUE(host->GetMethodList()->GetSelectedMethod(method));
  method->Stop();
  int state = -1;
  ASSERT_EQ(host->GetDownloadState(&state), 1);
  EXPECT_EQ(state, IFDS_ERROR);
  int after = 0;
  ASSERT_EQ(wrapper->GetTimeout(&after), 1);
  EXPECT_EQ(after, timeout);
  // The DTM reads its controller as before.
  BYTE software[2] = {};
  DWORD read = 0;
  EXPECT_TRUE(Device().ReadObject(0x5002, 1, software, 2, &read, nullptr, 0));
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(software[0] | (software[1] << 8), 0x0102);
}

}  // namespace

namespace {

constexpr std::uint16_t kNewSoftware = 0x0103;

// The shipped simulation file served by the test controller program with its download model, which the
// named-pipe driver starts in the simulator's place.
class DownloadOnTheControllerModel : public CoreRig {
 protected:
  void SetUp() override {
    ASSERT_EQ(::setenv("KORVEL_SIMULATOR_PROGRAM", SIMULATOR_CORE_PROGRAM, 1), 0);
    // The package's words after the restart: the simulated identity with the new software version.
    WriteSideFile("");
    Start(ShippedSimulation(), true, SIMULATOR_CORE_PROGRAM, "Vantra.sim", Parent::kSaldrow);
  }
  void TearDown() override {
    CoreRig::TearDown();
    ::unsetenv("KORVEL_SIMULATOR_PROGRAM");
  }
  void WriteSideFile(const std::string& extra) {
    std::ostringstream words;
    words << std::hex << "0x" << kNewSoftware << " 0x0003 0x0001 0x0100 0x" << kImageBootVersion;
    temp_.Write("simulation/Vantra.sim.behaviour",
                "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x112C\n"
                "package " +
                    words.str() + "\nreboot 300\n" + extra);
  }
  std::string SideFile() {
    std::ifstream file(temp_.File("simulation/Vantra.sim.behaviour"));
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // Runs a download of the package to its end: the events, and the method the host chose.
  std::vector<std::string> Run(DownloadEvents& events, int* methodId) {
    CDownloadHost* host = Device().GetDownloadHost();
    EXPECT_NE(host, nullptr);
    if (host == nullptr) return {};
    EXPECT_EQ(host->RunDownload(WritePackage(temp_, kNewSoftware), &events, false), 1);
    EXPECT_EQ(host->GetActiveMethod(methodId), 1);
    std::vector<std::string> seen = events.AwaitEnd();
    CDownloadMethodBase* method = nullptr;
    if (host->GetMethodList()->GetSelectedMethod(method)) method->Stop();
    return seen;
  }
  WORD ReadVersion(BYTE subIndex) {
    BYTE word[2] = {};
    DWORD read = 0;
    EXPECT_TRUE(Device().ReadObject(0x5002, subIndex, word, 2, &read, nullptr, 0));
    EXPECT_EQ(read, 2u);
    return static_cast<WORD>(word[0] | (word[1] << 8));
  }
};

TEST_F(DownloadOnTheControllerModel, AStandardDownloadWithItsBootBlockSucceedsAndTheDtmFindsTheNewWords) {
  DownloadEvents events;
  int methodId = 0;
  const std::vector<std::string> seen = Run(events, &methodId);
  EXPECT_EQ(methodId, kStandardDownloadMethod);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), "start");
  EXPECT_EQ(seen.back(), "end 1");
  const auto start = std::find(seen.begin(), seen.end(), "critical start");
  ASSERT_NE(start, seen.end());
  EXPECT_NE(std::find(start, seen.end(), "critical stop"), seen.end());
  int state = -1;
  ASSERT_EQ(Device().GetDownloadHost()->GetDownloadState(&state), 1);
  EXPECT_EQ(state, IFDS_SUCCEEDED);
  EXPECT_EQ(ReadVersion(1), kNewSoftware);
  EXPECT_EQ(ReadVersion(5), kImageBootVersion);
  // The flash state the controller keeps across a restart.
  EXPECT_NE(SideFile().find("running 0x103 0x3 0x1 0x100 0x9\n"), std::string::npos) << SideFile();
}

TEST_F(DownloadOnTheControllerModel, AControllerKilledInsideTheProgramBlockIsRecoveredInDownloadMode) {
  // Records: the boot block's section and CRC, then the program block's: killed before its CRC record. The
  // controller restarted on the new side file takes the kill.
  WriteSideFile("kill-at-record 4\n");
  Restart(SIMULATOR_CORE_PROGRAM);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  DownloadEvents events;
  int methodId = 0;
  std::vector<std::string> seen = Run(events, &methodId);
  EXPECT_EQ(methodId, kStandardDownloadMethod);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "end 0");
  EXPECT_NE(SideFile().find("valid P 0\n"), std::string::npos) << SideFile();
  EXPECT_EQ(SideFile().find("kill-at-record"), std::string::npos);

  // The driver starts the controller again; it is in download mode, and detection picks the recovery run.
  Restart(SIMULATOR_CORE_PROGRAM);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  seen = Run(events, &methodId);
  EXPECT_EQ(methodId, kRecoveryDownloadMethod);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), "end 1");
  EXPECT_EQ(ReadVersion(1), kNewSoftware);
  EXPECT_NE(SideFile().find("valid P 1\n"), std::string::npos) << SideFile();
}

}  // namespace
