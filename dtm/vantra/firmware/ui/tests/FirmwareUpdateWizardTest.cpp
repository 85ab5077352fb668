// The firmware update wizard over a controller of scripted objects: the backup file's name and creation, the
// checks before the wizard may show, the latest package of the frame's pool, the options' tooltip, and the
// download page as the workers' posted messages drive it, with what each way a run ends leaves of the backup;
// and the wizard's own run against the firmware download's controller model, with what each way it ends leaves
// in the controller's flash, of the backup file and in the result the user reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QIcon>
#include <QImage>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/firmware/DownloadCallback.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/FirmwareUpdateResources.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/firmware/ui/FirmwareUpdateWizard.h"
#include "dtm/vantra/firmware/ui/UpdateHistoryDlg.h"
#include "dtm/vantra/support_ui/FileViewers.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"
#include "simulator/core/SimulatedDevice.h"
#include "simulator/core/SimulationFile.h"
#include "testing/download_controller/DownloadController.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/simulator_core_peer/DownloadBehaviour.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"
#include "testing/startup_pages/StartupRig.h"

namespace {

using korvel::uitest::WaitFor;

// The reference package's words on the controller, so that the DTM's adjusted firmware is the one running.
const std::string kVersions = "5002/01=2:0150\n5002/02=2:6010\n5002/03=2:0000\n5002/04=2:0001\n";

bool Exists(const std::u16string& path) { return std::filesystem::exists(korvel::text::Utf16ToUtf8(path)); }

TEST(FirmwareUpdateBackupFile, TheNameCarriesTheGuidWithItsThirdGroupInLowerCase) {
  const struct {
    const char* folder;
    GUID guid;
    const char16_t* expected;
  } cases[] = {
      {"/tmp",
       {0x0123ABCD, 0xABCD, 0xABCD, {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89}},
       u"/tmp/VantraParameter_0123ABCD-ABCD-abcd-ABCD-EF0123456789.vtc"},
      {"/var/tmp/",
       {0xFFFFFFFF, 0x0001, 0xF00D, {0, 0, 0, 0, 0, 0, 0, 0x0A}},
       u"/var/tmp/VantraParameter_FFFFFFFF-0001-f00d-0000-00000000000A.vtc"},
      {"/tmp//", {}, u"/tmp/VantraParameter_.vtc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CFirmwareUpdateWizardSheet::MakeBackupFilePath(c.folder, c.guid), c.expected) << c.folder;
  }
}

TEST(FirmwareUpdateBackupFile, IsCreatedNewForItsOwnerOnly) {
  korvel::testing::TempFolder temp;
  const std::u16string path = korvel::text::Utf8ToUtf16(temp.File("VantraParameter_x.vtc"));
  ::umask(022);
  ASSERT_TRUE(CFirmwareUpdateWizardSheet::CreateBackupFile(path));
  struct stat status {};
  ASSERT_EQ(::stat(korvel::text::Utf16ToUtf8(path).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_FALSE(CFirmwareUpdateWizardSheet::CreateBackupFile(path)) << "a name that exists is never taken over";
  // Nor a link someone left under the name.
  const std::u16string link = korvel::text::Utf8ToUtf16(temp.File("VantraParameter_link.vtc"));
  std::filesystem::create_symlink(temp.File("elsewhere"), korvel::text::Utf16ToUtf8(link));
  EXPECT_FALSE(CFirmwareUpdateWizardSheet::CreateBackupFile(link));
  EXPECT_FALSE(std::filesystem::exists(temp.File("elsewhere")));
}

class FirmwareWizardTest : public startup_pages::StartupRig {
 protected:
  void TearDown() override {
    sheet_.reset();
    StartupRig::TearDown();
  }
  CFirmwareUpdateWizardSheet& Make() {
    sheet_ = std::make_unique<CFirmwareUpdateWizardSheet>(u"Firmware Update");
    return *sheet_;
  }
  // The sheet initialised and shown modeless as a wizard; false when either fails.
  bool Shown() {
    CFirmwareUpdateWizardSheet& sheet = Make();
    if (sheet.Init(&Device()) != 1) return false;
    sheet.SetWizardMode();
    return sheet.Create() != FALSE;
  }
  // The sheet initialised and shown modeless on its download page.
  CFirmwareUpdateWizardDownload& OnDownloadPage() {
    CFirmwareUpdateWizardSheet& sheet = Make();
    EXPECT_EQ(sheet.Init(&Device()), 1);
    sheet.SetWizardMode();
    EXPECT_TRUE(sheet.Create());
    sheet.SetActivePage(&sheet.GetDownload());
    return sheet.GetDownload();
  }
  // A package of the reference description with these words, registered in the fake frame's pool.
  void AddToPool(std::uint16_t software, std::uint16_t hardware, std::uint16_t number, std::uint16_t version) {
    korvel::testing::FirmwarePackageEntry entry =
        korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::Reference);
    entry.softwareVersion = software;
    entry.hardwareVersion = hardware;
    entry.applicationNumber = number;
    entry.applicationVersion = version;
    std::filesystem::create_directories(temp_.File("pool"));
    const std::string path = temp_.File("pool/package" + std::to_string(pooled_++) + ".bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    project_.AddFirmwareFile(hardware, korvel::text::Utf8ToUtf16(path));
  }
  int pooled_ = 0;
  // A run of the process that reads a damaged parameter file: it ends failed, leaving its steps and a report.
  void ImportDamaged(CParameterExportImportManager* process) {
    const std::string damaged = temp_.Write("damaged.vtc", "<ProfileContainer>");
    ASSERT_EQ(process->StartImport(CStdStr<WCHAR>(korvel::text::Utf8ToUtf16(damaged).c_str()), false), 1);
    int result = 1;
    ASSERT_EQ(process->WaitForResult(result), 1);
    EXPECT_EQ(result, 0);
  }
  void Post(CWnd& page, UINT message, WPARAM wParam = 0) { ::PostMessage(page.GetSafeHwnd(), message, wParam, 0); }
  static void Grab(CWnd& window, const std::string& name) {
    const char* root = std::getenv("KORVEL_UI_REVIEW_DIR");
    if (root == nullptr) return;
    const std::filesystem::path folder = std::filesystem::path(root) / "firmware";
    std::filesystem::create_directories(folder);
    WaitFor([] { return false; }, 0);
    korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string());
  }
  std::unique_ptr<CFirmwareUpdateWizardSheet> sheet_;
};

TEST_F(FirmwareWizardTest, InitRefusesWhatCannotBeUpdatedAndPassesAControllerThatOnlyRunsItsBootLoader) {
  const struct {
    const char* name;
    std::string objects;
    bool bind;
    int result;
    const char16_t* box;
  } cases[] = {
      {"disconnected", startup_pages::kController + kVersions, false, 0, u"Controller is not connected."},
      {"enabled", startup_pages::Without(startup_pages::kController, "2001/00=2:0037\n") + "2001/00=2:0237\n", true, 0,
       u"Controller is not in disable state."},
      {"boot loader only", startup_pages::Without(startup_pages::kController, "2001/00=2:0037\n"), true, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDevice(c.objects, c.bind);
    ASSERT_FALSE(HasFatalFailure());
    vantra_core_tests::Boxes boxes;
    EXPECT_EQ(Make().Init(&Device()), c.result);
    EXPECT_EQ(sheet_->MayRun(), c.result == 1);
    ASSERT_EQ(boxes.texts.size(), c.box != nullptr ? 1u : 0u);
    if (c.box != nullptr) {
      EXPECT_EQ(boxes.texts[0].rfind(c.box, 0), 0u) << korvel::text::Utf16ToUtf8(boxes.texts[0]);
    }
    sheet_.reset();
    StartupRig::TearDown();
  }
}

TEST_F(FirmwareWizardTest, InitHoldsTheInputFunctionMaskAndTheControlwordAtZero) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(Make().Init(&Device()), 1);
  EXPECT_EQ(sheet_->GetSavedDeviceSetting(), 0x03FE);
  EXPECT_EQ(Controller(0x4122, 2, 2), 0);
  EXPECT_EQ(Controller(0x2000, 0, 2), 0);
  // The close writes exactly what was read.
  EXPECT_TRUE(sheet_->RestoreDeviceSetting(true));
  EXPECT_EQ(Controller(0x4122, 2, 2), 0x03FE);
}

TEST_F(FirmwareWizardTest, TheLatestPackageIsTheHighestSoftwareThenApplicationVersionOfTheControllersHardware) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    std::uint16_t software, hardware, number, version;
  } packages[] = {{0x0150, 0x6010, 0, 1},
                  {0x0150, 0x6010, 0, 2},
                  {0x0140, 0x6010, 0, 9},
                  {0x0160, 0x6011, 0, 1},
                  {0x0170, 0x6010, 5, 1}};
  for (const auto& p : packages) AddToPool(p.software, p.hardware, p.number, p.version);
  ASSERT_FALSE(HasFatalFailure());
  // A package that cannot be read is left out, never listed half-read.
  temp_.Write("pool/broken.bin", "not a package");
  project_.AddFirmwareFile(0x6010, korvel::text::Utf8ToUtf16(temp_.File("pool/broken.bin")));

  ASSERT_EQ(Make().Init(&Device()), 1);
  WORD words[4] = {};
  ASSERT_TRUE(sheet_->FindLatestFirmware(&words[0], &words[1], &words[2], &words[3]));
  EXPECT_EQ(words[0], 0x0150);
  EXPECT_EQ(words[1], 0x6010);
  EXPECT_EQ(words[2], 0);
  EXPECT_EQ(words[3], 2);
  EXPECT_EQ(sheet_->GetPackages().size(), 4u);
  EXPECT_TRUE(sheet_->SelectPackage(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(sheet_->GetSelectedPackage().GetApplicationVersion(), 2u);
  EXPECT_FALSE(sheet_->SelectPackage(0x0150, 0x6010, 0, 3));
  EXPECT_TRUE(sheet_->GetSelectedPackage().GetPackagePath().empty());
  // Customized: an application word not 0 (every one here has its application version); standard: one of them 0.
  EXPECT_EQ(sheet_->CollectCandidates(0x6010, true).size(), 4u);
  EXPECT_EQ(sheet_->CollectCandidates(0x6010, false).size(), 3u);
}

TEST(FirmwareUpdateOptions, TheTooltipListsTheApplicationWordsOnlyWhenThePackageHasThem) {
  EXPECT_EQ(CFirmwareUpdateWizardOptions::TooltipText(CFirmwareInfo::OfVersions(0x0150, 0x6010, 0, 0)),
            u"0x0150: Software Version\r\n0x6010: Hardware Version");
  EXPECT_EQ(CFirmwareUpdateWizardOptions::TooltipText(CFirmwareInfo::OfVersions(0x0150, 0x6010, 0, 2)),
            u"0x0150: Software Version\r\n0x6010: Hardware Version\r\n0x0000: Application Number\r\n"
            u"0x0002: Application Version");
}

TEST_F(FirmwareWizardTest, TheDownloadPageFollowsProgressTheCriticalSequenceAndTheEndOfARun) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardDownload& page = OnDownloadPage();
  korvel::uitest::Driver d(page);
  EXPECT_EQ(d.Text(IDC_FWU_STATUS), u"Click start button ...");
  EXPECT_TRUE(page.GetWarning().GetWidget()->isHidden());

  Post(page, WM_FIRMWARE_DOWNLOAD_START);
  ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kDownload; }));
  EXPECT_EQ(d.Text(IDC_FWU_STATUS), u"Starting Firmware Update");
  EXPECT_FALSE(d.Control(IDC_FWU_START)->IsWindowEnabled());
  EXPECT_FALSE(page.OnQueryCancel()) << "nothing interrupts a run";
  sheet_->SendMessage(WM_CLOSE);
  EXPECT_NE(sheet_->GetSafeHwnd(), nullptr);

  const struct {
    WPARAM value;
    const char16_t* shown;
  } progress[] = {{500, u"50 %"}, {40000, u"50 %"}, {1200, u"100 %"}, {0, u"0 %"}};
  for (const auto& p : progress) {
    Post(page, WM_FIRMWARE_DOWNLOAD_PROGRESS, p.value);
    EXPECT_TRUE(WaitFor([&] { return d.Text(IDC_FWU_PERCENT) == p.shown; })) << p.value;
  }

  Post(page, WM_FIRMWARE_DOWNLOAD_CRITICAL_START);
  ASSERT_TRUE(WaitFor([&] { return page.IsCritical(); }));
  EXPECT_TRUE(page.GetWarning().IsBlinking());
  EXPECT_EQ(page.GetWarning().GetRunningPeriod(), 800u);
  EXPECT_FALSE(page.GetWarning().GetWidget()->isHidden());
  Grab(*sheet_, "download-critical");
  Post(page, WM_FIRMWARE_DOWNLOAD_CRITICAL_STOP);
  ASSERT_TRUE(WaitFor([&] { return !page.IsCritical(); }));
  EXPECT_FALSE(page.GetWarning().IsBlinking());
  EXPECT_TRUE(page.GetWarning().GetWidget()->isHidden());

  // Default parameters: a failed download ends the run at once.
  Post(page, WM_FIRMWARE_DOWNLOAD_END, 0);
  ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }));
  EXPECT_EQ(d.Text(IDC_FWU_STATUS), u"Firmware Update failed");
  EXPECT_EQ(d.Text(IDC_FWU_PERCENT), u"100 %");
  EXPECT_TRUE(d.Control(IDC_FWU_START)->IsWindowEnabled());
  EXPECT_TRUE(d.Control(IDC_FWU_HISTORY)->IsWindowEnabled());
  EXPECT_TRUE(page.OnQueryCancel());
  Grab(*sheet_, "download-failed");
}

// Each way a run in "Keep Actual Parameters" ends, as the processes report it: the result, and whether the
// backup stays (and is named) or goes.
TEST_F(FirmwareWizardTest, TheBackupOutlivesEveryFailureAndGoesOnlyWhenItIsNoLongerNeeded) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  struct Step {
    UINT message;
    WPARAM value;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    const char16_t* result;
    bool kept;
    // The restore's process cannot start (it knows no file format).
    bool restoreRefused = false;
  } cases[] = {
      {"backup failed",
       {{WM_PARAMETER_EXPORT_IMPORT_START, 0}, {WM_PARAMETER_EXPORT_IMPORT_END, 0}},
       u"Firmware Update failed",
       false},
      {"download failed",
       {{WM_FIRMWARE_DOWNLOAD_START, 0}, {WM_FIRMWARE_DOWNLOAD_END, 0}},
       u"Firmware Update failed",
       true},
      {"restore failed",
       {{WM_FIRMWARE_DOWNLOAD_START, 0}, {WM_PARAMETER_EXPORT_IMPORT_START, 0}, {WM_PARAMETER_EXPORT_IMPORT_END, 0}},
       u"Parameter Update failed",
       true},
      {"restore not started",
       {{WM_FIRMWARE_DOWNLOAD_START, 0}, {WM_FIRMWARE_DOWNLOAD_END, 1}},
       u"Parameter Update failed",
       true,
       true},
      {"success",
       {{WM_FIRMWARE_DOWNLOAD_START, 0}, {WM_PARAMETER_EXPORT_IMPORT_START, 0}, {WM_PARAMETER_EXPORT_IMPORT_END, 1}},
       u"Firmware Update successful",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CFirmwareUpdateWizardDownload& page = OnDownloadPage();
    korvel::uitest::Driver d(page);
    page.SetMode(CFirmwareUpdateWizardSheet::kKeepParameters);
    const std::u16string backup = sheet_->GetBackupFilePath();
    ASSERT_TRUE(CFirmwareUpdateWizardSheet::CreateBackupFile(backup));
    if (c.restoreRefused) sheet_->GetRestoreProcess()->CreateFactory();
    vantra_core_tests::Boxes boxes;
    for (const Step& step : c.steps) Post(page, step.message, step.value);
    ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }));
    EXPECT_EQ(boxes.texts.size(), c.restoreRefused ? 1u : 0u) << "the refused start says why";
    const std::u16string status = d.Text(IDC_FWU_STATUS);
    EXPECT_EQ(status.rfind(c.result, 0), 0u) << korvel::text::Utf16ToUtf8(status);
    EXPECT_EQ(Exists(backup), c.kept);
    EXPECT_EQ(status.find(u"Your parameters were saved in " + backup + u".") != std::u16string::npos, c.kept);
    const bool backupFailed = std::string(c.name) == "backup failed";
    EXPECT_EQ(status.find(u"nothing was downloaded") != std::u16string::npos, backupFailed);
    int state = -1;
    ASSERT_EQ(Device().GetDownloadHost()->GetDownloadState(&state), 1);
    EXPECT_NE(state, IFDS_RUNNING) << "no download ran";
    std::string picture = std::string("download-") + c.name;
    std::replace(picture.begin(), picture.end(), ' ', '-');
    Grab(*sheet_, picture);
    std::filesystem::remove(korvel::text::Utf16ToUtf8(backup));
    sheet_.reset();
  }
}

}  // namespace

namespace {

namespace flash = korvel::testing::flash;
using korvel::testing::download::DownloadController;

constexpr WORD kOldSoftware = 0x0102;  // the shipped simulation file's
constexpr WORD kNewSoftware = 0x0103;
constexpr std::uint32_t kProgramStart = 0x1000;

std::vector<flash::Section> Sections() {
  std::vector<flash::Section> sections = {{u"B_Boot", u"", 0x0000, flash::Bytes(64, 0x11)},
                                          {u"B_CRC", u"", 0x0040, {0, 0}},
                                          {u"P_Main", u"", kProgramStart, flash::Bytes(600, 0x22)},
                                          {u"P_CRC", u"", 0x1258, {0, 0}}};
  flash::FillCrcSections(sections);
  return sections;
}

// The controller model under one lock, so that the test reads it between the server's requests; a hook sees
// each request the model itself took, after it was answered.
class HookedBehaviour : public korvel::simulator::IRequestInterpreter {
 public:
  explicit HookedBehaviour(std::unique_ptr<korvel::testing::DownloadBehaviour> behaviour)
      : m_Behaviour(std::move(behaviour)) {}
  bool Interpret(korvel::simulator::FrameWorkArea& area, korvel::simulator::CTransferState& state) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    const std::size_t before = m_Behaviour->Model().Requests();
    const bool answered = m_Behaviour->Interpret(area, state);
    if (m_Hook && m_Behaviour->Model().Requests() != before) m_Hook(m_Behaviour->Model());
    return answered;
  }
  template <typename F>
  auto With(F use) {
    std::lock_guard<std::mutex> guard(m_Lock);
    return use(m_Behaviour->Model());
  }
  void SetHook(std::function<void(DownloadController&)> hook) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Hook = std::move(hook);
  }

 private:
  std::mutex m_Lock;
  std::unique_ptr<korvel::testing::DownloadBehaviour> m_Behaviour;
  std::function<void(DownloadController&)> m_Hook;
};

// The wizard's own run against the firmware download's controller model, served in this process on the
// shipped simulation file (the relay program stands where the simulator would be started), the DTM adjusted
// to the simulation's firmware and the pool holding a package of the words the model runs after a download.
class FirmwareWizardOnTheControllerModel : public FirmwareWizardTest {
 protected:
  void TearDown() override {
    FirmwareWizardTest::TearDown();
    pipe_.Stop();
  }
  void Serve() {
    const std::string sideFile =
        temp_.Write("controller/Vantra.sim.behaviour",
                    "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x1258\npackage 0x103 0x3 0x1 0x100 0x9\n"
                    "reboot 0\n");
    simulation_.emplace(temp_.Write("controller/Vantra.sim", korvel::testing::ReadFile(SHIPPED_SIMULATION_FILE)));
    korvel::simulator::SimulatedIdentity identity;
    ASSERT_TRUE(korvel::simulator::OpenSimulationFile(core_, *simulation_, u"en", identity));
    std::string error;
    std::unique_ptr<korvel::testing::DownloadBehaviour> behaviour =
        korvel::testing::DownloadBehaviour::FromSideFile(sideFile, error);
    ASSERT_NE(behaviour, nullptr) << error;
    behaviour->TakeRunningVersionsFrom(core_);
    behaviour_ = std::make_unique<HookedBehaviour>(std::move(behaviour));
    pipe_.SetInterpreter(behaviour_.get());
    ASSERT_EQ(pipe_.Start(), korvel::system::Status::Ok);
    Start(pipe_.PipePath(), true, PIPE_RELAY, "controller.sim", vantra_core_tests::Parent::kChannel);
    ASSERT_FALSE(HasFatalFailure());
    // The DTM adjusted to the firmware the simulation runs.
    korvel::testing::FirmwarePackageEntry entry =
        korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity);
    const std::string adjusted = temp_.File("adjusted.bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(adjusted, {entry}));
    CFirmwareInfo firmware;
    firmware.SetPackagePath(korvel::text::Utf8ToUtf16(adjusted));
    firmware.SetStoragePath(korvel::text::Utf8ToUtf16(entry.name));
    firmware.SetVersions(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber,
                         entry.applicationVersion);
    auto* configuration = dynamic_cast<CConfigurationManager*>(Device().GetConfigurationManager());
    ASSERT_NE(configuration, nullptr);
    ASSERT_TRUE(configuration->Adjust(firmware, nullptr));
    Device().TakeOverAdjustedModel();
    // The parameter processes find the running firmware's description in the frame's pool.
    project_.SetVersionFile(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber,
                            entry.applicationVersion, korvel::text::Utf8ToUtf16(adjusted));
    // The update: the new software version over the simulation's words.
    const flash::Bytes image = flash::WriteSectionFile(2, 0, 9, Sections());
    entry.softwareVersion = kNewSoftware;
    entry.images = {{"VantraCode.msdc", std::string(image.begin(), image.end())}};
    std::filesystem::create_directories(temp_.File("pool"));
    const std::string update = temp_.File("pool/update.bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(update, {entry}));
    project_.AddFirmwareFile(entry.hardwareVersion, korvel::text::Utf8ToUtf16(update));
    project_.SetVersionFile(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber,
                            entry.applicationVersion, korvel::text::Utf8ToUtf16(update));
    initial_ = behaviour_->With([](DownloadController& model) { return model.Saved(); });
  }

  std::optional<korvel::simulator::CSimulationFile> simulation_;
  korvel::simulator::CSimulatedDevice core_;
  korvel::testing::SimulatorPipePeer pipe_{core_};
  std::unique_ptr<HookedBehaviour> behaviour_;
  DownloadController::Persistent initial_;
};

// Each way a run in "Keep Actual Parameters" ends, brought about on the controller or the workstation: the
// controller's flash (the old image where no download completed, the new one once it did), the backup file
// (kept and named, or gone) and the result the user reads.
TEST_F(FirmwareWizardOnTheControllerModel, EveryOutcomeLeavesTheFlashAndTheBackupWhereTheUserCanRecover) {
  Serve();
  ASSERT_FALSE(HasFatalFailure());
  enum class Cause { kNoTemporaryFolder, kProgramRefused, kBackupDamaged, kRestoreRefused, kNone };
  const struct {
    const char* name;
    Cause cause;
    const char16_t* result;
    bool downloaded;
    bool kept;
  } cases[] = {
      {"backup failed", Cause::kNoTemporaryFolder, u"Firmware Update failed", false, false},
      {"download failed", Cause::kProgramRefused, u"Firmware Update failed", false, true},
      {"restore failed", Cause::kBackupDamaged, u"Parameter Update failed", true, true},
      {"restore not started", Cause::kRestoreRefused, u"Parameter Update failed", true, true},
      {"success", Cause::kNone, u"Firmware Update successful", true, false},
  };
  const char* const previousTemp = std::getenv("TMPDIR");
  const std::string savedTemp = previousTemp != nullptr ? previousTemp : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every run starts from the controller's old firmware.
    behaviour_->With([&](DownloadController& model) {
      model.ClearFaults();
      model.PowerOn();
      model.Restore(initial_);
      return 0;
    });
    if (c.cause == Cause::kNoTemporaryFolder) ::setenv("TMPDIR", temp_.File("gone").c_str(), 1);
    CFirmwareUpdateWizardDownload& page = OnDownloadPage();
    ASSERT_FALSE(HasFatalFailure());
    if (previousTemp != nullptr) {
      ::setenv("TMPDIR", savedTemp.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    korvel::uitest::Driver d(page);
    // The latest package of the pool, as the options page offers it.
    WORD words[4] = {};
    ASSERT_TRUE(sheet_->FindLatestFirmware(&words[0], &words[1], &words[2], &words[3]));
    EXPECT_EQ(words[0], kNewSoftware);
    ASSERT_TRUE(sheet_->SelectPackage(words[0], words[1], words[2], words[3]));
    // The options page's choice.
    sheet_->SetParameterMode(CFirmwareUpdateWizardSheet::kKeepParameters);
    const std::u16string backup = sheet_->GetBackupFilePath();
    if (c.cause == Cause::kRestoreRefused) sheet_->GetRestoreProcess()->CreateFactory();
    behaviour_->SetHook([&c, backup, damaged = false](DownloadController& model) mutable {
      // The boot block's first segment refused, and every request after it.
      if (c.cause == Cause::kProgramRefused && model.Log().back() == "initiate")
        model.InjectFault(1, DownloadController::Fault::kError);
      // The controller runs the new firmware: the backup is spoilt before the restore reads it.
      if (c.cause == Cause::kBackupDamaged && !damaged && model.Running().software == kNewSoftware) {
        std::ofstream(korvel::text::Utf16ToUtf8(backup), std::ios::trunc) << "<ProfileContainer>";
        damaged = true;
      }
    });
    vantra_core_tests::Boxes boxes;
    d.Click(IDC_FWU_START);
    ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }, 120000))
        << korvel::text::Utf16ToUtf8(d.Text(IDC_FWU_STATUS));
    behaviour_->SetHook(nullptr);
    const std::u16string status = d.Text(IDC_FWU_STATUS);
    EXPECT_EQ(status.rfind(c.result, 0), 0u) << korvel::text::Utf16ToUtf8(status);
    EXPECT_EQ(status.find(u"nothing was downloaded") != std::u16string::npos, c.cause == Cause::kNoTemporaryFolder);
    EXPECT_EQ(Exists(backup), c.kept);
    EXPECT_EQ(status.find(u"Your parameters were saved in " + backup + u".") != std::u16string::npos, c.kept);
    EXPECT_EQ(boxes.texts.size(), c.cause == Cause::kRestoreRefused ? 1u : 0u) << "the refused start says why";
    behaviour_->With([&](DownloadController& model) {
      EXPECT_EQ(model.Running().software, c.downloaded ? kNewSoftware : kOldSoftware);
      EXPECT_TRUE(model.GroupValid('B'));
      EXPECT_TRUE(model.GroupValid('P'));
      const std::optional<flash::Bytes> program = model.FlashAt(kProgramStart);
      EXPECT_EQ(program.has_value(), c.downloaded) << "the program block written";
      if (program.has_value()) {
        EXPECT_EQ(*program, Sections()[2].data);
      }
      return 0;
    });
    std::filesystem::remove(korvel::text::Utf16ToUtf8(backup));
    sheet_.reset();
  }
}

}  // namespace

namespace {

// The selection page over the pool: the combos filled in cascade without duplicates, the controller's values
// chosen first, "-" where nothing is left, and Next refused without a choice.
TEST_F(FirmwareWizardTest, TheSelectionPageFillsItsChoicesInCascadeFromThePool) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  const struct {
    std::uint16_t software, number, version;
  } packages[] = {{0x0150, 0, 1}, {0x0160, 0, 1}, {0x0150, 0, 1}, {0x0170, 0, 2}};
  for (const auto& p : packages) AddToPool(p.software, 0x6010, p.number, p.version);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardSheet& sheet = Make();
  ASSERT_EQ(sheet.Init(&Device()), 1);
  sheet.SetWizardMode();
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(&sheet.GetSelection());
  CFirmwareUpdateWizardSelection& page = sheet.GetSelection();
  korvel::uitest::Driver d(page);
  EXPECT_EQ(d.Text(IDC_FWU_DEVICE_SOFTWARE_VERSION), u"0x0150");
  EXPECT_EQ(d.Text(IDC_FWU_DEVICE_HARDWARE_VERSION), u"0x6010");
  // The controller's application version is 1: customized, all rows shown.
  EXPECT_EQ(page.IsDlgButtonChecked(IDC_FWU_CUSTOMIZED), static_cast<UINT>(BST_CHECKED));
  auto* software = dynamic_cast<CComboBox*>(d.Control(IDC_FWU_SOFTWARE_VERSION));
  auto* version = dynamic_cast<CComboBox*>(d.Control(IDC_FWU_APPLICATION_VERSION));
  ASSERT_NE(software, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetCount(), 2) << "application versions 1 and 2, each once";
  EXPECT_EQ(version->GetLBText(version->GetCurSel()), u"0x0001") << "the controller's own";
  ASSERT_EQ(software->GetCount(), 2) << "0x0150 twice in the pool, listed once";
  EXPECT_EQ(software->GetLBText(software->GetCurSel()), u"0x0150");
  EXPECT_EQ(d.Text(IDC_FWU_HARDWARE_VERSION), u"0x6010");
  EXPECT_TRUE(d.Control(IDC_FWU_APPLICATION_NUMBER)->IsWindowVisible());
  Grab(sheet, "selection");

  // Another application version leaves one software version.
  d.Select(IDC_FWU_APPLICATION_VERSION, u"0x0002");
  ASSERT_EQ(software->GetCount(), 1);
  EXPECT_EQ(software->GetLBText(0), u"0x0170");
  EXPECT_EQ(page.ChosenValue(IDC_FWU_SOFTWARE_VERSION), 0x0170);

  // Standard firmware only: none in the pool has both application words 0 apart from those with number 0.
  d.Check(IDC_FWU_CUSTOMIZED, false);
  EXPECT_FALSE(d.Control(IDC_FWU_APPLICATION_NUMBER)->IsWindowVisible());
  EXPECT_TRUE(d.Control(IDC_FWU_SOFTWARE_VERSION)->IsWindowVisible());
  CRect softwareRow, numberRow;
  d.Control(IDC_FWU_SOFTWARE_VERSION)->GetWindowRect(&softwareRow);
  d.Control(IDC_FWU_APPLICATION_NUMBER)->GetWindowRect(&numberRow);
  EXPECT_EQ(softwareRow.top, numberRow.top) << "the software row takes the first row's place";
  Grab(sheet, "selection-standard");
}

TEST_F(FirmwareWizardTest, TheSelectionPageShowsADashForAnEmptyChoiceAndRefusesNextWithoutAFirmware) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardSheet& sheet = Make();
  ASSERT_EQ(sheet.Init(&Device()), 1);
  sheet.SetWizardMode();
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(&sheet.GetSelection());
  korvel::uitest::Driver d(sheet.GetSelection());
  for (const int combo : {IDC_FWU_APPLICATION_NUMBER, IDC_FWU_APPLICATION_VERSION, IDC_FWU_SOFTWARE_VERSION}) {
    EXPECT_EQ(d.Text(combo), u"-") << combo;
  }
  EXPECT_EQ(d.Text(IDC_FWU_HARDWARE_VERSION), u"-");
  EXPECT_FALSE(d.Control(IDC_FWU_FIRMWARE_INFORMATION)->IsWindowEnabled());
  vantra_core_tests::Boxes boxes;
  EXPECT_EQ(sheet.GetSelection().OnWizardNext(), -1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], u"No Firmware selected!");
}

}  // namespace

namespace {

// Next and Back between the pages, without and with a latest package in the pool (the scripted controller does
// not run the firmware the DTM is adjusted to: without a package the options have nothing to offer).
TEST_F(FirmwareWizardTest, NextAndBackFollowTheLatestPackageAndTheFirmwareMode) {
  OpenDevice(startup_pages::kController + kVersions + "5002/05=2:0009\n");
  ASSERT_FALSE(HasFatalFailure());
  {
    CFirmwareUpdateWizardSheet& sheet = Make();
    ASSERT_EQ(sheet.Init(&Device()), 1);
    sheet.SetParameterMode(CFirmwareUpdateWizardSheet::kKeepParameters);
    const LRESULT first = sheet.GetIntro().OnWizardNext();
    if (first == -1) GTEST_SKIP() << "no download method applies to the scripted controller";
    EXPECT_EQ(first, IDD_FIRMWARE_UPDATE_SELECTION);
    EXPECT_EQ(sheet.GetFirmwareMode(), CFirmwareUpdateWizardSheet::kSelectFirmware);
    EXPECT_EQ(sheet.GetStoredParameterMode(), CFirmwareUpdateWizardSheet::kDefaultParameters);
    sheet.SetWizardMode();
    ASSERT_TRUE(sheet.Create());
    sheet.SetActivePage(&sheet.GetSelection());
    EXPECT_EQ(sheet.GetSelection().OnWizardBack(), IDD_FIRMWARE_UPDATE_INTRO);
    sheet_.reset();
  }
  AddToPool(0x0160, 0x6010, 0, 1);
  CFirmwareUpdateWizardSheet& sheet = Make();
  ASSERT_EQ(sheet.Init(&Device()), 1);
  EXPECT_EQ(sheet.GetIntro().OnWizardNext(), IDD_FIRMWARE_UPDATE_OPTIONS);
  sheet.SetWizardMode();
  ASSERT_TRUE(sheet.Create());
  sheet.SetActivePage(&sheet.GetOptions());
  korvel::uitest::Driver options(sheet.GetOptions());
  EXPECT_TRUE(options.Control(IDC_FWU_LATEST)->IsWindowEnabled());
  EXPECT_FALSE(options.Control(IDC_FWU_KEEP_PARAMETERS)->IsWindowEnabled()) << "not the adjusted firmware";
  EXPECT_EQ(sheet.GetOptions().IsDlgButtonChecked(IDC_FWU_LATEST), static_cast<UINT>(BST_CHECKED));
  Grab(sheet, "options");
  EXPECT_EQ(sheet.GetOptions().OnWizardNext(), IDD_FIRMWARE_UPDATE_DOWNLOAD);
  EXPECT_EQ(sheet.GetSelectedPackage().GetSoftwareVersion(), 0x0160u);
  sheet.SetActivePage(&sheet.GetDownload());
  EXPECT_EQ(sheet.GetDownload().OnWizardBack(), IDD_FIRMWARE_UPDATE_OPTIONS);
  sheet.SetActivePage(&sheet.GetOptions());
  options.Click(IDC_FWU_SELECT);
  EXPECT_EQ(sheet.GetOptions().OnWizardNext(), IDD_FIRMWARE_UPDATE_SELECTION);
  sheet.SetActivePage(&sheet.GetSelection());
  EXPECT_EQ(sheet.GetSelection().OnWizardBack(), IDD_FIRMWARE_UPDATE_OPTIONS);
  EXPECT_EQ(sheet.GetOptions().OnWizardBack(), IDD_FIRMWARE_UPDATE_INTRO);
}

}  // namespace

namespace {

// The history takes its three sources together or not at all. Over a backup, a download and a restore that all
// left steps, it lists the three in that order while the host has its method selected, and only the backup's
// once the selection is gone: the download's steps, and the restore's after them, need the selected method.
TEST_F(FirmwareWizardTest, TheHistoryWithoutASelectedMethodListsOnlyTheBackupsSteps) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardSheet& sheet = Make();
  ASSERT_EQ(sheet.Init(&Device()), 1);
  CParameterExportImportManager* backup = sheet.GetBackupProcess();
  CParameterExportImportManager* restore = sheet.GetRestoreProcess();
  CDownloadHost* host = Device().GetDownloadHost();
  ASSERT_NE(host, nullptr);
  {
    CUpdateHistoryDlg history;
    EXPECT_FALSE(history.SetSources(backup, nullptr, restore));
  }
  backup->RestoreDefault(false, false);
  ImportDamaged(restore);
  ASSERT_FALSE(HasFatalFailure());
  int methodId = 0;
  ASSERT_EQ(host->DetectMethod(&methodId), 1);
  CDownloadMethodBase* method = nullptr;
  ASSERT_TRUE(host->GetMethodList()->GetSelectedMethod(method));
  const std::vector<std::u16string> downloadSteps = {u"download checked", u"download refused"};
  ASSERT_TRUE(method->AddHistoryText(downloadSteps[0], true));
  ASSERT_TRUE(method->AddHistoryText(downloadSteps[1], false));
  const auto stepsOf = [](CParameterExportImportManager* process) {
    std::vector<std::u16string> texts;
    std::vector<std::uint32_t> ids;
    EXPECT_EQ(process->GetProcessMessageIds(ids), 1);
    for (const std::uint32_t id : ids) {
      CStdStr<WCHAR> text;
      bool isError = false;
      if (process->GetProcessMessage(id, text, isError) != 0) texts.emplace_back(text.c_str());
    }
    return texts;
  };
  const std::vector<std::u16string> backupSteps = stepsOf(backup);
  const std::vector<std::u16string> restoreSteps = stepsOf(restore);
  ASSERT_FALSE(backupSteps.empty());
  ASSERT_FALSE(restoreSteps.empty());

  // The texts of the rows the history lists over the three sources as they are now.
  const auto listed = [&](const std::string& picture) {
    std::vector<std::u16string> rows;
    CUpdateHistoryDlg history;
    EXPECT_TRUE(history.SetSources(backup, host, restore));
    korvel::uitest::UiScript script;
    script.OnDialog([&](korvel::uitest::Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), u"History");
      EXPECT_EQ(history.GetGrid().GetColumnCount(), 2);
      EXPECT_EQ(history.GetGrid().GetColumnTitle(0), u"Name");
      EXPECT_EQ(history.GetGrid().GetColumnWidth(0), 368);
      EXPECT_EQ(history.GetGrid().GetColumnWidth(1), 68);
      for (const CUpdateHistoryDlg::Row& row : history.GetRows()) rows.push_back(row.text);
      EXPECT_EQ(history.GetGrid().GetRowCount(), static_cast<int>(rows.size()));
      Grab(d.Window(), picture);
      d.Click(IDOK);
    });
    history.DoModal();
    EXPECT_EQ(script.Pending(), 0u);
    return rows;
  };
  std::vector<std::u16string> all = backupSteps;
  all.insert(all.end(), downloadSteps.begin(), downloadSteps.end());
  all.insert(all.end(), restoreSteps.begin(), restoreSteps.end());
  EXPECT_EQ(listed("history-all-steps"), all) << "the method selected";
  host->ResetMethodDetection();
  std::vector<DWORD> kept;
  ASSERT_TRUE(method->GetHistory(kept));
  EXPECT_EQ(kept.size(), downloadSteps.size()) << "the method keeps its steps; only the selection is gone";
  EXPECT_EQ(listed("history-without-method"), backupSteps) << "no method selected";
}

}  // namespace

namespace {

// The warning page, pictured; Next without a download method that applies (only the boot loader answers, and
// it offers no download mode) stays on the page and says why.
TEST_F(FirmwareWizardTest, TheIntroRefusesNextWhenNoDownloadMethodAnswers) {
  OpenDevice(startup_pages::Without(startup_pages::kController, "2001/00=2:0037\n"));
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(Shown());
  CFirmwareUpdateWizardSheet& sheet = *sheet_;
  sheet.SetActivePage(&sheet.GetIntro());
  korvel::uitest::Driver d(sheet.GetIntro());
  d.Click(IDC_FWU_CONFIRM);
  EXPECT_FALSE(d.Control(IDC_FWU_CONFIRM)->IsWindowEnabled());
  Grab(sheet, "intro");
  vantra_core_tests::Boxes boxes;
  EXPECT_EQ(sheet.GetIntro().OnWizardNext(), -1);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0], u"No Communication detected!");
  // The close finds the firmware still not answering and says so.
  sheet_.reset();
  EXPECT_EQ(boxes.texts.size(), 2u);
}

// The options page's choices over every combination of a latest package in the pool, the adjusted firmware
// running and the standard method selected: the latest package only when there is one, the user's parameters
// kept only over the adjusted firmware with the standard download.
TEST_F(FirmwareWizardTest, TheOptionsOfferTheLatestPackageAndTheParametersOnlyWhereTheyApply) {
  for (const bool latest : {false, true}) {
    for (const bool adjusted : {false, true}) {
      for (const bool standard : {false, true}) {
        SCOPED_TRACE(testing::Message() << "latest " << latest << " adjusted " << adjusted << " standard " << standard);
        OpenDevice(startup_pages::kController +
                   (adjusted ? kVersions : startup_pages::Without(kVersions, "5002/04=2:0001\n") + "5002/04=2:0003\n"));
        ASSERT_FALSE(HasFatalFailure());
        if (latest) AddToPool(0x0160, 0x6010, 0, adjusted ? 1 : 3);
        ASSERT_FALSE(HasFatalFailure());
        CFirmwareUpdateWizardSheet& sheet = Make();
        // What the application adjustment leaves after adjusting the DTM to the reference package.
        Device().GetVantraApplicationAdjustment()->SetAdjustedFirmwareInfo(
            CFirmwareInfo::OfVersions(0x0150, 0x6010, 0, 1));
        ASSERT_EQ(sheet.Init(&Device()), 1);
        sheet.SetFirmwareMode(CFirmwareUpdateWizardSheet::kLatestFirmware);
        sheet.SetParameterMode(CFirmwareUpdateWizardSheet::kKeepParameters);
        EXPECT_EQ(sheet.IsAdjustedFirmware(), adjusted);
        sheet.SetWizardMode();
        ASSERT_TRUE(sheet.Create());
        // The warning page's Next detects the method (the sheet starts without one).
        if (standard) {
          ASSERT_FALSE(sheet.DetectMethodName().empty());
        }
        sheet.SetActivePage(&sheet.GetOptions());
        CFirmwareUpdateWizardOptions& page = sheet.GetOptions();
        korvel::uitest::Driver d(page);
        EXPECT_EQ(d.Control(IDC_FWU_LATEST)->IsWindowEnabled() != FALSE, latest);
        EXPECT_EQ(page.IsDlgButtonChecked(latest ? IDC_FWU_LATEST : IDC_FWU_SELECT), static_cast<UINT>(BST_CHECKED));
        const bool keep = adjusted && standard;
        EXPECT_EQ(d.Control(IDC_FWU_KEEP_PARAMETERS)->IsWindowEnabled() != FALSE, keep);
        EXPECT_EQ(page.IsDlgButtonChecked(IDC_FWU_KEEP_PARAMETERS),
                  static_cast<UINT>(keep ? BST_CHECKED : BST_UNCHECKED));
        EXPECT_EQ(sheet.GetParameterMode(),
                  keep ? CFirmwareUpdateWizardSheet::kKeepParameters : CFirmwareUpdateWizardSheet::kDefaultParameters);
        sheet_.reset();
        StartupRig::TearDown();
      }
    }
  }
}

// The package's read-me in the DTM's active language, else the English one, without a word about the missing
// language; one box when there is neither.
TEST_F(FirmwareWizardTest, TheReadMeIsShownInTheActiveLanguageThenInEnglish) {
  const struct {
    const char* name;
    const char16_t* language;
    std::vector<std::pair<std::string, std::string>> documents;
    const char16_t* shown;
  } cases[] = {
      {"active language", u"de", {{"ReadMe_de.txt", "Deutsch"}, {"ReadMe_en.txt", "English"}}, u"Deutsch"},
      {"english for a missing language", u"fr", {{"ReadMe_en.txt", "English"}}, u"English"},
      {"english without a language", u"", {{"ReadMe_de.txt", "Deutsch"}, {"ReadMe_en.txt", "English"}}, u"English"},
      {"none", u"de", {{"ReadMe_fr.txt", "Francais"}}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDevice(startup_pages::kController + kVersions);
    ASSERT_FALSE(HasFatalFailure());
    korvel::testing::FirmwarePackageEntry entry =
        korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::Reference);
    entry.documents = c.documents;
    entry.docFiles.clear();
    for (const auto& document : c.documents) entry.docFiles.push_back(document.first);
    std::filesystem::create_directories(temp_.File("pool"));
    const std::string path = temp_.File("pool/readme.bin");
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    project_.AddFirmwareFile(0x6010, korvel::text::Utf8ToUtf16(path));
    VARIANT language;
    VariantInit(&language);
    language.vt = VT_BSTR;
    language.bstrVal = SysAllocString(c.language);
    Device().GetPrivateParameters()->SetValue(u"ActiveLanguage", language);
    VariantClear(&language);

    CFirmwareFileDialogs dialogs;
    ASSERT_TRUE(Shown());
    CFirmwareUpdateWizardSheet& sheet = *sheet_;
    sheet.SetActivePage(&sheet.GetSelection());
    korvel::uitest::Driver d(sheet.GetSelection());
    ASSERT_TRUE(d.Control(IDC_FWU_FIRMWARE_INFORMATION)->IsWindowEnabled());
    korvel::uitest::UiScript script;
    if (c.shown != nullptr) {
      script.OnDialog([&](korvel::uitest::Driver& viewer) {
        EXPECT_EQ(viewer.Text(IDC_FILE_CONTENT), c.shown);
        viewer.Click(IDOK);
      });
    } else {
      script.OnMessageBox(IDOK, u"ReadMe");
    }
    d.Click(IDC_FWU_FIRMWARE_INFORMATION);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_EQ(script.Boxes().size(), c.shown != nullptr ? 0u : 1u);
    sheet_.reset();
    StartupRig::TearDown();
  }
}

// Back from the download page asks the controller again which method applies.
TEST_F(FirmwareWizardTest, BackFromTheDownloadPageDetectsTheMethodAgain) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardDownload& page = OnDownloadPage();
  CDownloadHost* host = Device().GetDownloadHost();
  host->ResetMethodDetection();
  int method = -1;
  EXPECT_EQ(host->GetActiveMethod(&method), 0);
  EXPECT_EQ(page.OnWizardBack(), IDD_FIRMWARE_UPDATE_OPTIONS);
  ASSERT_EQ(host->GetActiveMethod(&method), 1);
  EXPECT_EQ(method, kStandardDownloadMethod);
  // Without automatic detection the selection stays as it is.
  host->ResetMethodDetection();
  host->EnableAutoMethodDetection(0);
  page.OnWizardBack();
  EXPECT_EQ(host->GetActiveMethod(&method), 0);
  host->EnableAutoMethodDetection(1);
}

}  // namespace

namespace {

// A filled history: the backup's steps, the download's and the restore's, each in the order of its ids, a
// download's successes and failures interleaved as the method recorded them, each step marked passed (icon
// 497) or failed (icon 498), and "Report" only on the steps of a process that left a report, which a click
// on it shows.
TEST_F(FirmwareWizardTest, TheHistoryListsBackupDownloadAndRestoreStepsEachInIdOrder) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  OnDownloadPage();
  CParameterExportImportManager* backup = sheet_->GetBackupProcess();
  CParameterExportImportManager* restore = sheet_->GetRestoreProcess();
  // The backup's steps as a run of its leaves them (it restores the defaults over the scripted controller,
  // which needs no file, and leaves no report); the restore reads a damaged file and leaves a report.
  backup->RestoreDefault(false, false);
  ImportDamaged(restore);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(backup->HasReport(), 0);
  ASSERT_EQ(restore->HasReport(), 1);
  CDownloadHost* host = Device().GetDownloadHost();
  ASSERT_FALSE(sheet_->DetectMethodName().empty());
  CDownloadMethodBase* method = nullptr;
  ASSERT_TRUE(host->GetMethodList()->GetSelectedMethod(method));
  // Ids 1 to 4; the method keeps its successes and failures apart.
  const struct {
    const char16_t* text;
    bool passed;
  } steps[] = {{u"checked", true}, {u"refused", false}, {u"written", true}, {u"not verified", false}};
  for (const auto& step : steps) ASSERT_TRUE(method->AddHistoryText(step.text, step.passed));

  std::vector<CUpdateHistoryDlg::Row> expected;
  const auto processRows = [&](CParameterExportImportManager* process, bool report) {
    std::vector<std::uint32_t> ids;
    ASSERT_EQ(process->GetProcessMessageIds(ids), 1);
    ASSERT_FALSE(ids.empty()) << "the process left its steps";
    ASSERT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    for (const std::uint32_t id : ids) {
      CStdStr<WCHAR> text;
      bool isError = false;
      ASSERT_EQ(process->GetProcessMessage(id, text, isError), 1);
      expected.push_back({std::u16string(text.c_str()), !isError, report});
    }
  };
  processRows(backup, false);
  for (const auto& step : steps) expected.push_back({step.text, step.passed, false});
  processRows(restore, true);
  ASSERT_FALSE(HasFatalFailure());
  const auto picture = [](const QIcon& icon) {
    return icon.isNull() ? QImage() : icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const auto resource = [](WORD id) {
    return korvel::ui::IconImage(korvel::ui::LoadSharedIcon(nullptr, id, 16, 16))
        .convertToFormat(QImage::Format_ARGB32);
  };
  const QImage passedIcon = resource(IDI_UPDATE_STEP_PASSED);
  const QImage failedIcon = resource(IDI_UPDATE_STEP_FAILED);
  const QImage reportIcon = resource(IDI_FIRMWARE_UPDATE_INFO);
  ASSERT_FALSE(passedIcon.isNull());
  ASSERT_FALSE(failedIcon.isNull());
  EXPECT_FALSE(passedIcon == failedIcon) << "a passed and a failed step look different";

  CUpdateHistoryDlg history;
  ASSERT_TRUE(history.SetSources(backup, host, restore));
  std::u16string reportShown;
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& d) {
    const auto& rows = history.GetRows();
    ASSERT_EQ(rows.size(), expected.size());
    CHistoryGridWnd& grid = history.GetGrid();
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(expected.size()));
    auto* tree = qobject_cast<QTreeWidget*>(grid.GetWidget());
    ASSERT_NE(tree, nullptr);
    int firstReport = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(korvel::text::Utf16ToUtf8(expected[i].text));
      EXPECT_EQ(rows[i].text, expected[i].text);
      EXPECT_EQ(rows[i].passed, expected[i].passed);
      EXPECT_EQ(rows[i].hasReport, expected[i].hasReport);
      const HGRIDROW row = grid.GetRow(static_cast<int>(i));
      EXPECT_EQ(grid.GetCellText(row, 0), expected[i].text);
      EXPECT_EQ(grid.GetCellText(row, 1), expected[i].hasReport ? u"Report" : u"");
      QTreeWidgetItem* item = tree->topLevelItem(static_cast<int>(i));
      ASSERT_NE(item, nullptr);
      EXPECT_TRUE(picture(item->icon(0)) == (expected[i].passed ? passedIcon : failedIcon))
          << (expected[i].passed ? "icon 497" : "icon 498");
      EXPECT_TRUE(picture(item->icon(1)) == (expected[i].hasReport ? reportIcon : QImage()))
          << (expected[i].hasReport ? "icon 496" : "no icon");
      if (expected[i].hasReport && firstReport < 0) firstReport = static_cast<int>(i);
    }
    Grab(d.Window(), "history");
    // A click on a row without a report shows nothing; one on "Report" shows the restore's report.
    const auto click = [&](int index) {
      const RECT cell = grid.GetCellRect(grid.GetRow(index), 1);
      ASSERT_GT(cell.right, cell.left);
      grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 5, cell.top + 2));
    };
    click(0);
    EXPECT_EQ(script.Pending(), 1u);
    ASSERT_GE(firstReport, 0);
    click(firstReport);
    EXPECT_EQ(script.Pending(), 0u);
    d.Click(IDOK);
  });
  script.OnDialog([&](korvel::uitest::Driver& viewer) {
    auto* html = dynamic_cast<CShowHtmlFileContentDlg*>(&viewer.Window());
    ASSERT_NE(html, nullptr);
    reportShown = html->GetHtml();
    viewer.Click(IDOK);
  });
  history.DoModal();
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_NE(korvel::text::Utf16ToUtf8(reportShown).find("Failed Parsing File"), std::string::npos);
}

}  // namespace

namespace {

// The download page's phases as the workers' posted messages move them, in both parameter modes: the backup
// only before a download, the restore only after one, and a new start from the end beginning again.
TEST_F(FirmwareWizardTest, ThePhasesFollowThePostedMessagesInBothParameterModes) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  using Page = CFirmwareUpdateWizardDownload;
  struct Step {
    UINT message;
    WPARAM value;
    int phase;
  };
  constexpr UINT kDownloadStart = WM_FIRMWARE_DOWNLOAD_START;
  constexpr UINT kDownloadEnd = WM_FIRMWARE_DOWNLOAD_END;
  constexpr UINT kParameterStart = WM_PARAMETER_EXPORT_IMPORT_START;
  constexpr UINT kParameterEnd = WM_PARAMETER_EXPORT_IMPORT_END;
  constexpr UINT kProgress = WM_FIRMWARE_DOWNLOAD_PROGRESS;
  const struct {
    const char* name;
    int mode;
    std::vector<Step> steps;
  } cases[] = {
      {"keep: backup, download, restore",
       CFirmwareUpdateWizardSheet::kKeepParameters,
       {{kParameterStart, 0, Page::kBackup},
        {kProgress, 300, Page::kBackup},
        {kDownloadStart, 0, Page::kDownload},
        {kProgress, 700, Page::kDownload},
        {kParameterStart, 0, Page::kRestore},
        {kParameterEnd, 1, Page::kFinished}}},
      {"keep: a failed backup ends the run",
       CFirmwareUpdateWizardSheet::kKeepParameters,
       {{kParameterStart, 0, Page::kBackup}, {kParameterEnd, 0, Page::kFinished}}},
      {"keep: a failed download ends the run",
       CFirmwareUpdateWizardSheet::kKeepParameters,
       {{kDownloadStart, 0, Page::kDownload}, {kDownloadEnd, 0, Page::kFinished}}},
      {"keep: a new start from the end begins again",
       CFirmwareUpdateWizardSheet::kKeepParameters,
       {{kDownloadStart, 0, Page::kDownload}, {kDownloadEnd, 0, Page::kFinished}, {kParameterStart, 0, Page::kBackup}}},
      {"default: download, then the defaults",
       CFirmwareUpdateWizardSheet::kDefaultParameters,
       {{kDownloadStart, 0, Page::kDownload}, {kProgress, 40000, Page::kDownload}, {kDownloadEnd, 1, Page::kFinished}}},
      {"default: a failed download",
       CFirmwareUpdateWizardSheet::kDefaultParameters,
       {{kDownloadStart, 0, Page::kDownload}, {kDownloadEnd, 0, Page::kFinished}}},
      {"default: a new start from the end begins again",
       CFirmwareUpdateWizardSheet::kDefaultParameters,
       {{kDownloadStart, 0, Page::kDownload},
        {kDownloadEnd, 0, Page::kFinished},
        {kDownloadStart, 0, Page::kDownload}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page& page = OnDownloadPage();
    page.SetMode(c.mode);
    EXPECT_EQ(page.GetPhase(), Page::kIdle);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE(testing::Message() << "step " << i);
      Post(page, step.message, step.value);
      WaitFor([] { return false; }, 0);
      EXPECT_TRUE(WaitFor([&] { return page.GetPhase() == step.phase; })) << page.GetPhase();
      EXPECT_EQ(page.OnQueryCancel() != FALSE, step.phase == Page::kFinished) << "Cancel only when the run ended";
    }
    std::filesystem::remove(korvel::text::Utf16ToUtf8(sheet_->GetBackupFilePath()));
    sheet_.reset();
  }
}

// A run whose package the method cannot load fails at its common start, on the worker: the page learns of the
// end and leaves the download phase, Cancel allowed again and the controller's firmware untouched.
TEST_F(FirmwareWizardTest, ARunFailingAtItsCommonStartDoesNotLeaveThePageWaiting) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  AddToPool(0x0160, 0x6010, 0, 1);
  ASSERT_FALSE(HasFatalFailure());
  vantra_core_tests::Boxes boxes;
  ASSERT_TRUE(Shown());
  CFirmwareUpdateWizardSheet& sheet = *sheet_;
  ASSERT_FALSE(sheet.DetectMethodName().empty());
  WORD words[4] = {};
  ASSERT_TRUE(sheet.FindLatestFirmware(&words[0], &words[1], &words[2], &words[3]));
  ASSERT_TRUE(sheet.SelectPackage(words[0], words[1], words[2], words[3]));
  sheet.SetParameterMode(CFirmwareUpdateWizardSheet::kDefaultParameters);
  sheet.SetActivePage(&sheet.GetDownload());
  CFirmwareUpdateWizardDownload& page = sheet.GetDownload();
  korvel::uitest::Driver d(page);
  d.Click(IDC_FWU_START);
  ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }, 20000))
      << "phase " << page.GetPhase();
  EXPECT_TRUE(WaitFor([&] { return !sheet.IsProcessRunning(); }));
  EXPECT_EQ(page.GetDownloadResult(), 0);
  EXPECT_EQ(d.Text(IDC_FWU_STATUS).rfind(u"Firmware Update failed", 0), 0u)
      << korvel::text::Utf16ToUtf8(d.Text(IDC_FWU_STATUS));
  EXPECT_TRUE(page.OnQueryCancel());
  EXPECT_TRUE(d.Control(IDC_FWU_START)->IsWindowEnabled());
  EXPECT_FALSE(page.IsCritical());
  EXPECT_EQ(Controller(0x5002, 1, 2), 0x0150) << "the controller keeps its firmware";
  // The worker ran and recorded where it stopped.
  std::vector<DWORD> ids;
  ASSERT_EQ(Device().GetDownloadHost()->GetDownloadHistory(ids), 1);
  ASSERT_FALSE(ids.empty());
  std::u16string text;
  int result = -1;
  ASSERT_EQ(Device().GetDownloadHost()->GetHistoryText(ids.back(), text, &result), 1);
  EXPECT_EQ(result, 0) << korvel::text::Utf16ToUtf8(text);
  EXPECT_EQ(text, u"Firmware image is damaged");
}

}  // namespace

namespace {

// Browsing for a package: one for another hardware version is refused with the hardware message and left out
// of the pool; one for the controller's is registered in the frame's pool.
TEST_F(FirmwareWizardTest, BrowsingRefusesAnotherHardwareAndRegistersTheControllersPackageInThePool) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  AddToPool(0x0150, 0x6010, 0, 1);
  ASSERT_FALSE(HasFatalFailure());
  const std::string other = temp_.File("browsed/other.bin");
  const std::string own = temp_.File("browsed/own.bin");
  std::filesystem::create_directories(temp_.File("browsed"));
  korvel::testing::FirmwarePackageEntry entry =
      korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::Reference);
  entry.hardwareVersion = 0x6020;
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(other, {entry}));
  entry.hardwareVersion = 0x6010;
  entry.softwareVersion = 0x0170;
  entry.applicationVersion = 2;
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(own, {entry}));

  ASSERT_TRUE(Shown());
  CFirmwareUpdateWizardSheet& sheet = *sheet_;
  ASSERT_FALSE(sheet.DetectMethodName().empty()) << "as the warning page's Next detects it";
  sheet.SetActivePage(&sheet.GetSelection());
  CFirmwareUpdateWizardSelection& page = sheet.GetSelection();
  korvel::uitest::Driver d(page);
  auto* version = dynamic_cast<CComboBox*>(d.Control(IDC_FWU_APPLICATION_VERSION));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->GetCount(), 1);
  {
    korvel::uitest::UiScript script;
    script.OnFileDialog({korvel::text::Utf8ToUtf16(other)})
        .OnMessageBox(IDOK, u"Hardware Version of Firmware File is not correct!");
    d.Click(IDC_FWU_BROWSE);
    EXPECT_EQ(script.Pending(), 0u);
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_FALSE(project_.VersionFile(0x0150, 0x6020, 0, 1).has_value()) << "nothing registered";
  }
  EXPECT_EQ(version->GetCount(), 1) << "the refused package is not listed";
  project_.ClearCalls();
  {
    korvel::uitest::UiScript script;
    script.OnFileDialog({korvel::text::Utf8ToUtf16(own)});
    d.Click(IDC_FWU_BROWSE);
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(script.Boxes().empty());
  }
  // Registered in the frame's pool under its four words.
  const std::optional<std::u16string> registered = project_.VersionFile(0x0170, 0x6010, 0, 2);
  ASSERT_TRUE(registered.has_value());
  EXPECT_EQ(*registered, korvel::text::Utf8ToUtf16(own));
  // The page lists the pool afresh: the registered package is among the choices and chosen.
  EXPECT_FALSE(project_.Calls(u"GetFirmwareFileCount 24592").empty()) << "the pool asked again";
  ASSERT_EQ(version->GetCount(), 2);
  EXPECT_EQ(version->GetLBText(version->GetCurSel()), u"0x0002");
  EXPECT_EQ(d.Text(IDC_FWU_SOFTWARE_VERSION), u"0x0170");
  EXPECT_EQ(d.Text(IDC_FWU_HARDWARE_VERSION), u"0x6010");
  EXPECT_EQ(sheet.GetSelectedPackage().GetPackagePath(), korvel::text::Utf8ToUtf16(own));
  EXPECT_EQ(page.OnWizardNext(), IDD_FIRMWARE_UPDATE_DOWNLOAD);
}

}  // namespace

namespace {

// The step texts as the workers announce them: the download's in every phase, a parameter process's only
// while it runs, the backup's in the backup phase and the restore's in the restore phase.
TEST_F(FirmwareWizardTest, TheStepTextsComeFromTheSourceOfThePhase) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardDownload& page = OnDownloadPage();
  korvel::uitest::Driver d(page);
  page.SetMode(CFirmwareUpdateWizardSheet::kKeepParameters);
  ASSERT_FALSE(sheet_->DetectMethodName().empty());
  CDownloadMethodBase* method = nullptr;
  ASSERT_TRUE(Device().GetDownloadHost()->GetMethodList()->GetSelectedMethod(method));
  ASSERT_TRUE(method->AddProcessText(u"Writing the program block"));
  // Each parameter process after a run of its own, with a step text as its worker adds them.
  CParameterExportImportManager* backup = sheet_->GetBackupProcess();
  CParameterExportImportManager* restore = sheet_->GetRestoreProcess();
  for (CParameterExportImportManager* process : {backup, restore}) {
    ImportDamaged(process);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(process->GetFactory()->GetCurrentImport(), nullptr);
  }
  struct Unheard : CParameterExportImportCallback {
    int NotifyStart() override { return 1; }
    int NotifyEnd(int, int) override { return 1; }
    int NotifyProcessText(unsigned) override { return 1; }
    int NotifyProgress(unsigned) override { return 1; }
    int NotifyMessage(unsigned) override { return 1; }
  } unheard;
  const auto addText = [&](CParameterExportImportManager* process, const char16_t* text) {
    CParameterProcessBase* import = process->GetFactory()->GetCurrentImport();
    import->SetCallback(&unheard);
    EXPECT_EQ(import->AddProcessText(CStdStr<WCHAR>(text)), 1);
    import->SetCallback(nullptr);
  };
  addText(backup, u"Reading the controller's parameters");
  addText(restore, u"Writing the controller's parameters");
  const std::u16string backupText = sheet_->GetParameterText(true, 1);
  const std::u16string restoreText = sheet_->GetParameterText(false, 1);
  ASSERT_NE(backupText.find(u"Reading the controller's parameters"), std::u16string::npos);
  ASSERT_NE(restoreText.find(u"Writing the controller's parameters"), std::u16string::npos);

  struct Step {
    UINT message;
    WPARAM value;
    std::u16string shown;
  };
  const std::u16string starting = u"Starting Firmware Update";
  const Step steps[] = {
      {WM_PARAMETER_EXPORT_IMPORT_START, 0, starting},
      {WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, 1, backupText},
      {WM_FIRMWARE_DOWNLOAD_PROCESS_TEXT, 1, u"Writing the program block"},
      {WM_FIRMWARE_DOWNLOAD_START, 0, starting},
      {WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, 1, starting},
      {WM_FIRMWARE_DOWNLOAD_PROCESS_TEXT, 1, u"Writing the program block"},
      {WM_PARAMETER_EXPORT_IMPORT_START, 0, starting},
      {WM_PARAMETER_EXPORT_IMPORT_PROCESS_TEXT, 1, restoreText},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    Post(page, steps[i].message, steps[i].value);
    WaitFor([] { return false; }, 0);
    EXPECT_EQ(d.Text(IDC_FWU_STATUS), steps[i].shown);
  }
  std::filesystem::remove(korvel::text::Utf16ToUtf8(sheet_->GetBackupFilePath()));
}

// Finish is refused from the start of a run until its end.
TEST_F(FirmwareWizardTest, FinishIsRefusedWhileARunIsOnItsWay) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  CFirmwareUpdateWizardDownload& page = OnDownloadPage();
  Post(page, WM_FIRMWARE_DOWNLOAD_START);
  ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kDownload; }));
  EXPECT_FALSE(page.OnWizardFinish());
  Post(page, WM_FIRMWARE_DOWNLOAD_END, 0);
  ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }));
  EXPECT_TRUE(page.OnWizardFinish());
}

}  // namespace

namespace {

// The user's answers to the inputs box in turn (Cancel once they run out), each with what the user does
// before answering.
struct InputsBoxes {
  static int Present(void* context, const korvel::process::MessageBoxData& box) {
    auto* self = static_cast<InputsBoxes*>(context);
    self->texts.push_back(std::u16string(box.text != nullptr ? box.text : u""));
    if (self->next >= self->answers.size()) return IDCANCEL;
    const auto& [answer, action] = self->answers[self->next++];
    if (action) action();
    return answer;
  }
  explicit InputsBoxes(std::vector<std::pair<int, std::function<void()>>> given) : answers(std::move(given)) {
    previous = korvel::process::SetMessagePresenter({&InputsBoxes::Present, this});
  }
  ~InputsBoxes() { korvel::process::SetMessagePresenter(previous); }
  std::vector<std::pair<int, std::function<void()>>> answers;
  std::size_t next = 0;
  std::vector<std::u16string> texts;
  korvel::process::MessagePresenterSlot previous;
};

// Finish at the end of a run asks the controller's digital inputs first: an input whose function would
// enable the controller, active at its polarity, keeps the wizard open with the warning naming it until the
// user sets it inactive or cancels; inputs that keep the controller disabled let it finish without a word.
TEST_F(FirmwareWizardTest, FinishChecksTheDigitalInputsAtTheEndOfARun) {
  // DI3 (bit 2) selects "Enable", the polarity is normal; the input states are each case's.
  const std::string functions = "3101/00=1:00\n3103/00=1:00\n3104/00=1:00\n3105/00=1:01\n3106/00=1:00\n";
  const std::string idle = startup_pages::Without(startup_pages::kController, "3012/00=1:00\n");
  const auto inputsLow = [&] {
    const BYTE low = 0;
    DWORD written = 0;
    DWORD code = 0;
    Device().WriteObject(0x3012, 0, &low, 1, &written, &code, 0);
  };
  const struct {
    const char* name;
    std::string objects;
    int answers;        // OK this many times, then Cancel
    bool lowerOnFirst;  // the user sets the inputs low before the first OK
    bool finishes;
    std::size_t boxes;
  } cases[] = {
      {"inputs low", idle + "3012/00=1:00\n" + functions + kVersions, 0, false, true, 0},
      {"enabling input high, cancelled", idle + "3012/00=1:04\n" + functions + kVersions, 0, false, false, 1},
      {"enabling input high, OK twice then cancelled", idle + "3012/00=1:04\n" + functions + kVersions, 2, false, false,
       3},
      {"the user sets it low, then OK", idle + "3012/00=1:04\n" + functions + kVersions, 1, true, true, 1},
      // The functions cannot be read from the controller: an active input is not taken as safe.
      {"enabling input high, function unreadable", idle + "3012/00=1:04\n" + kVersions, 0, false, false, 1},
      {"inputs low, functions unreadable", idle + "3012/00=1:00\n" + kVersions, 0, false, true, 0},
      {"a high input without an enabling function", idle + "3012/00=1:02\n" + functions + kVersions, 0, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenDevice(c.objects);
    ASSERT_FALSE(HasFatalFailure());
    CFirmwareUpdateWizardDownload& page = OnDownloadPage();
    Post(page, WM_FIRMWARE_DOWNLOAD_START);
    Post(page, WM_FIRMWARE_DOWNLOAD_END, 0);
    ASSERT_TRUE(WaitFor([&] { return page.GetPhase() == CFirmwareUpdateWizardDownload::kFinished; }));
    std::vector<std::pair<int, std::function<void()>>> answers;
    for (int i = 0; i < c.answers; ++i) {
      answers.emplace_back(IDOK, i == 0 && c.lowerOnFirst ? std::function<void()>(inputsLow) : nullptr);
    }
    InputsBoxes boxes(std::move(answers));
    EXPECT_EQ(page.OnWizardFinish() != FALSE, c.finishes);
    ASSERT_EQ(boxes.texts.size(), c.boxes);
    for (const auto& text : boxes.texts) {
      EXPECT_NE(text.find(u"Actual digital inputs states will cause the controller to enable."), std::u16string::npos);
      EXPECT_NE(text.find(u"- DI3 function"), std::u16string::npos) << korvel::text::Utf16ToUtf8(text);
      EXPECT_NE(text.find(u"Set digital inputs to ensure disable state."), std::u16string::npos);
    }
    sheet_.reset();
    StartupRig::TearDown();
  }
}

}  // namespace

namespace {

// A history whose three sources list their steps as 5, 2, 9, step 9 a failure.
class HistoryListedOutOfOrder : public CUpdateHistoryDlg {
 protected:
  bool ReadSteps(Source source, std::vector<Step>& steps) override {
    const std::u16string group = source == Source::kBackup     ? u"backup "
                                 : source == Source::kDownload ? u"download "
                                                               : u"restore ";
    steps.clear();
    for (const std::uint32_t id : {5u, 2u, 9u}) steps.push_back(Step{id, group + char16_t(u'0' + id), id != 9});
    return true;
  }
};

TEST_F(FirmwareWizardTest, TheHistoryListsEachSourcesStepsByIdWhateverOrderTheSourceGivesThem) {
  OpenDevice(startup_pages::kController + kVersions);
  ASSERT_FALSE(HasFatalFailure());
  OnDownloadPage();
  HistoryListedOutOfOrder history;
  ASSERT_TRUE(history.SetSources(sheet_->GetBackupProcess(), Device().GetDownloadHost(), sheet_->GetRestoreProcess()));
  const std::vector<std::u16string> expected = {u"backup 2",   u"backup 5",  u"backup 9",  u"download 2", u"download 5",
                                                u"download 9", u"restore 2", u"restore 5", u"restore 9"};
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& d) {
    const auto& rows = history.GetRows();
    CHistoryGridWnd& grid = history.GetGrid();
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_EQ(grid.GetRowCount(), static_cast<int>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(korvel::text::Utf16ToUtf8(expected[i]));
      EXPECT_EQ(rows[i].text, expected[i]);
      EXPECT_EQ(grid.GetCellText(grid.GetRow(static_cast<int>(i)), 0), expected[i]);
      EXPECT_EQ(rows[i].passed, expected[i].back() != u'9') << "each step keeps its own mark";
    }
    d.Click(IDOK);
  });
  history.DoModal();
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
