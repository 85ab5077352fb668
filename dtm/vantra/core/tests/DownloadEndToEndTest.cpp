// The device type's firmware download against the real simulator program under Saldrow: the host finds the
// standard method, the run opens the download, and the simulator, which takes no segmented write, ends the
// boot block's transfer at once. The run must end as a failure with the critical sequence closed, the
// connection's time-out given back and the DTM still reading its controller.
#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/SectionDownloader.h"
#include "testing/firmware_package/FirmwarePackage.h"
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

// The notifications of the run, in order; the texts are fetched from the host after the end.
class Events : public CDownloadCallback {
 public:
  int DownloadStart() override { return Add("start"); }
  int DownloadEnd(int result) override {
    Add("end " + std::to_string(result));
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bEnded = true;
    m_Ended.notify_all();
    return 1;
  }
  int CriticalDownloadSequenceStart() override { return Add("critical start"); }
  int CriticalDownloadSequenceStop() override { return Add("critical stop"); }
  int UpdateDownloadProcessText(DWORD) override { return 1; }
  int UpdateDownloadProgress(DWORD) override { return 1; }
  int UpdateDownloadHistoryText(DWORD) override { return 1; }
  std::vector<std::string> AwaitEnd() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Ended.wait(lock, [this] { return m_bEnded; });
    return m_Events;
  }

 private:
  int Add(const std::string& event) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Events.push_back(event);
    return 1;
  }
  std::mutex m_Lock;
  std::condition_variable m_Ended;
  bool m_bEnded = false;
  std::vector<std::string> m_Events;
};

class DownloadOnTheSimulator : public CoreRig {
 protected:
  void SetUp() override { Start(ShippedSimulation(), true, VANTRASIMULATOR, "Vantra.sim", Parent::kSaldrow); }

  // A package for the simulated controller's hardware whose image has another boot block than the
  // controller's, so that the run rewrites it.
  std::u16string Package() {
    std::vector<flash::Section> sections = {{u"B_Boot", u"", 0x0000, flash::Bytes(64, 0x11)},
                                            {u"B_CRC", u"", 0x0040, {0, 0}},
                                            {u"P_Main", u"", 0x1000, flash::Bytes(300, 0x22)},
                                            {u"P_CRC", u"", 0x112C, {0, 0}}};
    flash::FillCrcSections(sections);
    const flash::Bytes image = flash::WriteSectionFile(2, 0, 9, sections);
    korvel::testing::FirmwarePackageEntry entry =
        korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity);
    entry.images = {{"VantraCode.msdc", std::string(image.begin(), image.end())}};
    const std::string path = temp_.File("package.msdc");
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    return std::u16string(path.begin(), path.end());
  }
};

TEST_F(DownloadOnTheSimulator, AStandardDownloadFailsAtItsFirstSegmentedWriteAndLeavesTheDtmWorking) {
  CDownloadHost* host = Device().GetDownloadHost();
  ASSERT_NE(host, nullptr);
  CDownloadCommunicationWrapperBase* wrapper = host->GetCommunicationWrapper();
  int timeout = 0;
  ASSERT_EQ(wrapper->GetTimeout(&timeout), 1);

  Events events;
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
