// The download methods and the host against the Vantra controller model, with packages written for the
// test and a manual clock that moves by itself: what a run tells its callback, what it leaves in the
// controller, and that every run ends whatever the controller does.
#include "dtm/vantra/firmware/DownloadMethods.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/MessageDialog.h"
#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/SectionDownloader.h"
#include "dtm/vantra/firmware/VantraCommunicationModel.h"
#include "dtm/vantra/firmware/VantraDownloadCommunicationWrapper.h"
#include "testing/download_controller/DownloadController.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/stm32_bootloader/Stm32Bootloader.h"
#include "testing/stm32_bootloader/Stm32Wrapper.h"
#include "testing/support/TempFolder.h"

namespace {

namespace flash = korvel::testing::flash;
namespace download = korvel::testing::download;
using download::DownloadController;
using korvel::system::ManualClock;
using Bytes = flash::Bytes;

std::string Text(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::string Res(unsigned id, const std::u16string& suffix = {}) { return Text(CStdStr<WCHAR>(id) + suffix); }

const download::Versions kOld{0x0100, 0x6010, 0x0000, 0x0001, 7};
const download::Versions kNew{0x0150, 0x6010, 0x0000, 0x0002, 8};

Bytes Data(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return bytes;
}

std::vector<flash::Section> Sections() {
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x0000, Data(300, 1)},      {u"B_CRC", u"", 0x012C, {0, 0}},
      {u"P_Main", u"", 0x1000, Data(700, 2)},      {u"P_CRC", u"", 0x12BC, {0, 0}},
      {u"S_Calibr_Par", u"", 0x4000, Data(10, 4)},
  };
  flash::FillCrcSections(sections);
  return sections;
}

std::map<char, DownloadController::GroupLayout> Layout() {
  return {{'B', {0x0000, 0x1000, 0x012C}},
          {'P', {0x1000, 0x4000, 0x12BC}},
          {'S', {0x4000, 0x5000, 0xFFFFFFFF}},
          {'U', {0x6000, 0x7000, 0xFFFFFFFF}}};
}

std::string Image(WORD bootVersion, std::vector<flash::Section> sections = Sections()) {
  const Bytes bytes = flash::WriteSectionFile(2, 0, bootVersion, sections);
  return std::string(bytes.begin(), bytes.end());
}

// A package of the new firmware holding `images` (name, bytes).
std::u16string WritePackage(const korvel::testing::TempFolder& folder,
                            std::vector<std::pair<std::string, std::string>> images,
                            const std::string& name = "package.msdc") {
  korvel::testing::FirmwarePackageEntry entry;
  entry.softwareVersion = kNew.software;
  entry.hardwareVersion = kNew.hardware;
  entry.applicationNumber = kNew.applicationNumber;
  entry.applicationVersion = kNew.applicationVersion;
  entry.images = std::move(images);
  const std::string path = folder.File(name);
  EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
  return std::u16string(path.begin(), path.end());
}

// Records the notifications as the page would show them, texts looked up when their id arrives.
class Recorder : public CDownloadCallback {
 public:
  explicit Recorder(CDownloadMethodBase*& method) : m_pMethod(method) {}
  int DownloadStart() override { return Add("start"); }
  int DownloadEnd(int result) override {
    Add("end " + std::to_string(result));
    std::lock_guard<std::mutex> guard(m_Lock);
    m_bEnded = true;
    m_Ended.notify_all();
    return 1;
  }
  int CriticalDownloadSequenceStart() override {
    Add("critical start");
    if (onCritical) onCritical();
    return 1;
  }
  int CriticalDownloadSequenceStop() override {
    Add("critical stop");
    if (onCriticalStop) onCriticalStop();
    return 1;
  }
  int UpdateDownloadProcessText(DWORD id) override {
    std::u16string text;
    EXPECT_TRUE(m_pMethod->GetProcessText(id, text));
    return Add("process " + Text(text));
  }
  int UpdateDownloadProgress(DWORD perMille) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Events.empty() || m_Events.back() != "progress") m_Events.push_back("progress");
    last = perMille;
    return 1;
  }
  int UpdateDownloadHistoryText(DWORD id) override {
    std::u16string text;
    int result = -1;
    EXPECT_TRUE(m_pMethod->GetHistoryText(id, text, &result));
    return Add((result == 1 ? "+" : "-") + Text(text));
  }
  void AwaitEnd() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Ended.wait(lock, [this] { return m_bEnded; });
    m_bEnded = false;
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Events;
  }
  void Reset() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Events.clear();
  }
  std::function<void()> onCritical;
  std::function<void()> onCriticalStop;
  std::atomic<DWORD> last{0};

 private:
  int Add(const std::string& event) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Events.push_back(event);
    return 1;
  }
  CDownloadMethodBase*& m_pMethod;
  std::mutex m_Lock;
  std::condition_variable m_Ended;
  bool m_bEnded = false;
  std::vector<std::string> m_Events;
};

// The running flag as the worker's steps read it.
template <typename Method>
struct Visible : Method {
  using Method::Method;
  bool Flag() const { return this->m_bRunning.load() == TRUE; }
};

// A method list of one host over the controller model; the methods run on the rig's clock.
struct Rig {
  explicit Rig(download::Versions running = kOld, std::map<char, DownloadController::GroupLayout> layout = Layout())
      : clock(0, ManualClock::Stepping{}), controller(clock, running, std::move(layout)), recorder(current) {
    // The list refers to the recorder through its methods: it is made after it and goes first.
    controller.SetPackageVersions(kNew);
    list.SetCommunicationWrapper(&controller);
    list.SetHost(&host);
    list.Clear();
    list.AddMethod(std::make_unique<CStBootloaderDownloadMethod>(clock));
    list.AddMethod(std::make_unique<CTrimDataDownloadMethod>(clock));
    list.AddMethod(std::make_unique<Visible<CStandardDownloadMethod>>(clock));
    list.AddMethod(std::make_unique<CRecoveryDownloadMethod>(clock));
  }
  std::u16string Package(std::vector<std::pair<std::string, std::string>> images) {
    return WritePackage(folder, std::move(images));
  }
  CDownloadMethodBase* Method(int id) {
    CDownloadMethodBase* method = nullptr;
    EXPECT_TRUE(list.FindMethod(id, method));
    return method;
  }
  // Runs the method to its end; the result is DownloadEnd's.
  bool Run(int id, const std::u16string& package) {
    current = Method(id);
    current->SetPackagePath(package);
    current->SetCallback(&recorder);
    EXPECT_TRUE(current->Start());
    recorder.AwaitEnd();
    current->Stop();
    const std::vector<std::string> events = recorder.Events();
    return !events.empty() && events.back() == "end 1";
  }
  int State() {
    int state = -1;
    EXPECT_TRUE(list.GetState(&state));
    return state;
  }
  std::vector<std::string> History() {
    std::vector<std::string> texts;
    for (const std::string& event : recorder.Events()) {
      if (event[0] == '+' || event[0] == '-') texts.push_back(event);
    }
    return texts;
  }

  korvel::testing::TempFolder folder;
  ManualClock clock;
  DownloadController controller;
  CDownloadHost host;
  CDownloadMethodBase* current = nullptr;
  Recorder recorder;
  CDownloadMethodList list;
};

TEST(DownloadMethods, AStandardRunThatRewritesTheBootBlockReportsInOrderAndEndsWithTheNewWords) {
  Rig rig;
  const std::u16string package = rig.Package({{"VantraCode.msd", Image(8)}});
  const std::string packageBytes = korvel::testing::ReadFile(Text(package));
  ASSERT_FALSE(packageBytes.empty());
  EXPECT_TRUE(rig.Run(kStandardDownloadMethod, package));
  // The package stays as it was, so that the firmware can be written again.
  EXPECT_EQ(korvel::testing::ReadFile(Text(package)), packageBytes);
  const std::string boot = Text(BlockTextSuffix(DownloadBlockText(u'B')));
  const std::string program = Text(BlockTextSuffix(DownloadBlockText(u'P')));
  EXPECT_EQ(
      rig.recorder.Events(),
      (std::vector<std::string>{
          "start", "process " + Res(IDS_DOWNLOAD_INITIALIZING), "+" + Res(IDS_DOWNLOAD_INITIALIZED), "critical start",
          "process " + Res(IDS_DOWNLOAD_SECTION_COUNT), "+" + Res(IDS_DOWNLOAD_SECTION_COUNT_DONE),
          "process " + Res(IDS_DOWNLOAD_DOWNLOADING) + boot, "progress", "+" + Res(IDS_DOWNLOAD_DOWNLOADED) + boot,
          "critical stop", "process " + Res(IDS_DOWNLOAD_DOWNLOADING) + program, "progress",
          "+" + Res(IDS_DOWNLOAD_DOWNLOADED) + program, "process " + Res(IDS_DOWNLOAD_WAITING_FOR_REBOOT),
          "+" + Res(IDS_DOWNLOAD_REBOOT_DONE), "end 1"}));
  EXPECT_EQ(rig.controller.Mode(), 'b');
  EXPECT_EQ(rig.controller.GetState(), DownloadController::State::kFirmwareRunning);
  EXPECT_EQ(rig.controller.Running().software, kNew.software);
  EXPECT_EQ(rig.controller.Running().boot, kNew.boot);
  EXPECT_EQ(rig.State(), IFDS_SUCCEEDED);
  // The download time-out was raised for the run and given back.
  EXPECT_EQ(rig.controller.Timeout(), 500);
  // The run switched the host's automatic checks back on.
  EXPECT_TRUE(rig.host.IsAutoHardwareVersionCheck());
  // The history holds every text of the run, numbered apart from the process texts, ascending.
  std::vector<DWORD> ids;
  ASSERT_TRUE(rig.current->GetHistory(ids));
  EXPECT_EQ(ids, (std::vector<DWORD>{1, 2, 3, 4, 5}));
}

TEST(DownloadMethods, TheImageFileAndTheBootBlockDecideWhatIsWritten) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> images;
    WORD controllerBoot;
    char mode;
    bool critical;
  } cases[] = {
      {"boot block current: program only", {{"VantraCode.msd", Image(8)}}, 8, 'a', false},
      {"boot block version 0 is rewritten", {{"VantraCode.msd", Image(8)}}, 0, 'b', true},
      {"only the enciphered file: it is taken", {{"VantraCode.msdc", Image(8)}}, 8, 'a', false},
      {"the plain file is preferred", {{"VantraCode.msd", Image(8)}, {"VantraCode.msdc", "garbage"}}, 8, 'a', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    download::Versions running = kOld;
    running.boot = c.controllerBoot;
    Rig rig(running);
    EXPECT_TRUE(rig.Run(kStandardDownloadMethod, rig.Package(c.images)));
    EXPECT_EQ(rig.controller.Mode(), c.mode);
    const std::vector<std::string> events = rig.recorder.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "critical start"), c.critical ? 1 : 0);
    EXPECT_EQ(rig.controller.Running().applicationVersion, kNew.applicationVersion);
  }
}

TEST(DownloadMethods, ABadPackageOrImageEndsTheRunBeforeAnyDeviceRequest) {
  std::vector<flash::Section> damaged = Sections();
  damaged[2].data[5] ^= 0x01;  // P_Main no longer matches P_CRC
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> images;
    unsigned history;
  } cases[] = {
      {"no code image", {{"Other.bin", "x"}}, IDS_DOWNLOAD_FILE_WRONG},
      {"an image that does not parse", {{"VantraCode.msd", "not an image"}}, IDS_DOWNLOAD_IMAGE_DAMAGED},
      {"a CRC section that does not match", {{"VantraCode.msd", Image(8, damaged)}}, IDS_DOWNLOAD_IMAGE_DAMAGED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    EXPECT_FALSE(rig.Run(kStandardDownloadMethod, rig.Package(c.images)));
    EXPECT_EQ(rig.controller.Requests(), 0u);
    EXPECT_EQ(rig.recorder.Events(), (std::vector<std::string>{"start", "-" + Res(c.history), "end 0"}));
    EXPECT_EQ(rig.State(), IFDS_ERROR);
  }
  Rig rig;
  EXPECT_FALSE(rig.Run(kStandardDownloadMethod, u"/nonexistent/package.msdc"));
  EXPECT_EQ(rig.controller.Requests(), 0u);
  EXPECT_EQ(rig.State(), IFDS_ERROR);
}

TEST(DownloadMethods, AControllerThatBootsItsOldFirmwareFailsTheRun) {
  Rig rig;
  rig.controller.SetRejectsNewImage(true);
  const std::u16string package = rig.Package({{"VantraCode.msd", Image(8)}});
  const std::string packageBytes = korvel::testing::ReadFile(Text(package));
  EXPECT_FALSE(rig.Run(kStandardDownloadMethod, package));
  EXPECT_EQ(korvel::testing::ReadFile(Text(package)), packageBytes);
  const std::vector<std::string> history = rig.History();
  ASSERT_FALSE(history.empty());
  EXPECT_EQ(history.back(), "-" + Res(IDS_DOWNLOAD_VERSION_MISMATCH));
  EXPECT_EQ(rig.State(), IFDS_ERROR);
}

TEST(DownloadMethods, AStopInsideTheCriticalSequenceCompletesTheBootBlock) {
  Rig rig;
  auto* method = static_cast<Visible<CStandardDownloadMethod>*>(rig.Method(kStandardDownloadMethod));
  std::thread stopper;
  rig.recorder.onCritical = [&] {
    stopper = std::thread([method] { method->Stop(); });
    while (method->Flag()) std::this_thread::yield();
  };
  rig.current = method;
  method->SetPackagePath(rig.Package({{"VantraCode.msd", Image(8)}}));
  method->SetCallback(&rig.recorder);
  ASSERT_TRUE(method->Start());
  rig.recorder.AwaitEnd();
  stopper.join();
  const std::string boot = Text(BlockTextSuffix(DownloadBlockText(u'B')));
  const std::vector<std::string> events = rig.recorder.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "+" + Res(IDS_DOWNLOAD_DOWNLOADED) + boot), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "critical stop"), events.end());
  EXPECT_EQ(events.back(), "end 0");
  // The boot block is whole: the controller waits in its download mode, which the recovery method takes.
  EXPECT_TRUE(rig.controller.GroupValid('B'));
  EXPECT_EQ(rig.controller.GetState(), DownloadController::State::kDownloadMode);
  EXPECT_EQ(rig.controller.Timeout(), 500);
}

// Power lost at each request of a run: the run ends, and the controller after power-on is in one of the
// states that have a road back, the boot loader alone only when the loss came inside the critical sequence.
TEST(DownloadMethods, PowerLostAtEveryRequestLeavesAWayBack) {
  for (const WORD controllerBoot : {WORD{7}, WORD{8}}) {
    Rig probe([&] {
      download::Versions v = kOld;
      v.boot = controllerBoot;
      return v;
    }());
    ASSERT_TRUE(probe.Run(kStandardDownloadMethod, probe.Package({{"VantraCode.msd", Image(8)}})));
    const std::size_t requests = probe.controller.Requests();
    std::map<DownloadController::State, int> seen;
    for (std::size_t at = 1; at <= requests; ++at) {
      SCOPED_TRACE("boot " + std::to_string(controllerBoot) + ", power lost at request " + std::to_string(at));
      download::Versions running = kOld;
      running.boot = controllerBoot;
      Rig rig(running);
      const std::u16string package = rig.Package({{"VantraCode.msd", Image(8)}});
      rig.controller.InjectFault(at, DownloadController::Fault::kPowerLoss);
      // The requests the controller had seen when the critical sequence was signalled, and when it ended.
      std::size_t criticalStart = SIZE_MAX;
      std::size_t criticalStop = SIZE_MAX;
      rig.recorder.onCritical = [&] { criticalStart = rig.controller.Requests(); };
      rig.recorder.onCriticalStop = [&] { criticalStop = rig.controller.Requests(); };
      const bool done = rig.Run(kStandardDownloadMethod, package);
      if (!done) {
        EXPECT_EQ(rig.State(), IFDS_ERROR);
        const std::vector<std::string> history = rig.History();
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back()[0], '-');
      }
      rig.controller.PowerOn();
      const DownloadController::State state = rig.controller.GetState();
      ++seen[state];
      if (state == DownloadController::State::kBootLoaderOnly) {
        // Only a loss between the start and the stop of the critical sequence leaves the boot loader alone.
        EXPECT_GT(at, criticalStart);
        EXPECT_LE(at, criticalStop);
        continue;
      }
      // Detection finds the road back and the run ends with the package's words.
      rig.recorder.Reset();
      int methodId = 0;
      ASSERT_TRUE(rig.list.DetectMethod(&methodId));
      EXPECT_EQ(methodId,
                state == DownloadController::State::kDownloadMode ? kRecoveryDownloadMethod : kStandardDownloadMethod);
      if (rig.controller.Running().software == kNew.software && state == DownloadController::State::kFirmwareRunning) {
        continue;
      }
      EXPECT_TRUE(rig.Run(methodId, package));
      EXPECT_EQ(rig.controller.Running().software, kNew.software);
      EXPECT_EQ(rig.controller.Running().applicationVersion, kNew.applicationVersion);
    }
    // Both roads back were taken; the boot loader alone is left only by a run that rewrites the boot block.
    EXPECT_GT(seen[DownloadController::State::kDownloadMode], 0);
    EXPECT_GT(seen[DownloadController::State::kFirmwareRunning], 0);
    EXPECT_EQ(seen[DownloadController::State::kBootLoaderOnly] > 0, controllerBoot != 8);
  }
}

// --- the host and the list ----------------------------------------------------------------------------------

// A method whose applicability and run a test decides.
class Scripted : public CDownloadMethodBase {
 public:
  Scripted(int id, bool applies)
      : CDownloadMethodBase(id, IDS_DOWNLOAD_METHOD_STANDARD, korvel::system::Clock::Process()), m_bApplies(applies) {}
  ~Scripted() override {
    Release();
    Stop();
  }
  bool IsApplicable() override { return m_bApplies; }
  bool CheckFirmwareFile(const std::u16string&, bool) override { return fileOk; }
  bool CheckHardwareVersion(const std::u16string&, bool) override {
    ++hardwareChecks;
    return true;
  }
  bool CheckSoftwareVersion(const std::u16string&, bool) override { return softwareOk; }
  void Release() {
    std::lock_guard<std::mutex> guard(m_Lock2);
    m_bRelease = true;
    m_Go.notify_all();
  }
  bool Flag() const { return m_bRunning.load() == TRUE; }
  bool fileOk = true;
  bool softwareOk = true;
  bool hasDownloader = true;
  int hardwareChecks = 0;
  std::atomic<bool> inRun{false};

 protected:
  bool HasDownloader() const override { return hasDownloader; }
  bool LoadImage(CFile&, bool) override { return true; }
  bool RunSteps() override {
    // Nothing counted yet: the share reported is 0.
    ResetProgress();
    ReportProgress(5);
    AddHistoryText(u"failed", false);
    AddHistoryText(u"done", true);
    AddProcessText(u"working");
    inRun = true;
    std::unique_lock<std::mutex> lock(m_Lock2);
    m_Go.wait(lock, [this] { return m_bRelease; });
    RestoreHostOptions();
    return true;
  }

 private:
  bool m_bApplies;
  std::mutex m_Lock2;
  std::condition_variable m_Go;
  bool m_bRelease = false;
};

struct HostRig {
  HostRig() {
    host.Init();
    host.GetMethodList()->Clear();
  }
  Scripted* Add(int id, bool applies) {
    auto method = std::make_unique<Scripted>(id, applies);
    Scripted* raw = method.get();
    host.GetMethodList()->AddMethod(std::move(method));
    return raw;
  }
  korvel::testing::TempFolder folder;
  CDownloadHost host;
};

TEST(DownloadHost, DetectionAsksInListOrderAndKeepsTheSelectionWhenNothingApplies) {
  HostRig rig;
  rig.Add(kStBootloaderDownloadMethod, true);
  rig.Add(kStandardDownloadMethod, true);
  int id = 0;
  int active = -1;
  EXPECT_EQ(rig.host.GetActiveMethod(&active), 0);
  EXPECT_EQ(active, 0);
  ASSERT_EQ(rig.host.DetectMethod(&id), 1);
  EXPECT_EQ(id, kStBootloaderDownloadMethod);
  EXPECT_FALSE(rig.host.IsAutoMethodDetection());
  EXPECT_EQ(rig.host.GetActiveMethod(&active), 1);
  EXPECT_EQ(active, kStBootloaderDownloadMethod);

  HostRig none;
  none.Add(kStandardDownloadMethod, false);
  EXPECT_EQ(none.host.DetectMethod(&id), 0);
  EXPECT_EQ(id, 0);
  korvel::common::ScriptedMessagePresenter boxes;
  EXPECT_EQ(none.host.CheckedStart(u"x", true), 0);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(Text(boxes.Requests()[0].text), Res(IDS_DOWNLOAD_NO_METHOD));

  std::u16string name;
  EXPECT_EQ(rig.host.GetMethodName(kStandardDownloadMethod, name), 1);
  EXPECT_EQ(rig.host.GetMethodName(9, name), 0);
}

TEST(DownloadHost, TheRunningStateHoldsWhileTheThreadLivesAndASecondStartIsRefused) {
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  const std::u16string package = WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}});
  int state = -1;
  ASSERT_EQ(rig.host.GetDownloadState(&state), 1);
  EXPECT_EQ(state, IFDS_IDLE);
  ASSERT_EQ(rig.host.CheckedStart(package, false), 1);
  while (!method->inRun) std::this_thread::yield();
  EXPECT_EQ(rig.host.StartDownload(package), 0);
  // The result stored already says succeeded: the state still reads running while the thread lives.
  rig.host.GetMethodList()->SetResult(true);
  rig.host.GetDownloadState(&state);
  EXPECT_EQ(state, IFDS_RUNNING);
  EXPECT_EQ(rig.host.StartDownload(package), 0);
  // The texts: ids ascending over both maps, the success map first, 0x10000 refused.
  std::vector<DWORD> ids;
  ASSERT_EQ(rig.host.GetDownloadHistory(ids), 1);
  EXPECT_EQ(ids, (std::vector<DWORD>{1, 2}));
  std::u16string text;
  int result = -1;
  ASSERT_EQ(rig.host.GetHistoryText(1, text, &result), 1);
  EXPECT_EQ(text, u"failed");
  EXPECT_EQ(result, 0);
  ASSERT_EQ(rig.host.GetHistoryText(2, text, &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(rig.host.GetHistoryText(0x10000, text, &result), 0);
  EXPECT_EQ(rig.host.GetProcessText(1, text), 1);
  EXPECT_EQ(rig.host.GetProcessText(0x10000, text), 0);
  method->Release();
  method->Stop();
  rig.host.GetDownloadState(&state);
  EXPECT_EQ(state, IFDS_SUCCEEDED);
}

// A run that cannot begin (here: no downloader) still ends, so that the page lets the user go.
TEST(DownloadHost, ARunThatCannotBeginEndsAsAFailure) {
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  method->hasDownloader = false;
  CDownloadMethodBase* current = method;
  Recorder recorder(current);
  ASSERT_EQ(rig.host.RunDownload(WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}}), &recorder, false), 1);
  recorder.AwaitEnd();
  method->Stop();
  EXPECT_EQ(recorder.Events(), (std::vector<std::string>{"end 0"}));
  int state = -1;
  rig.host.GetDownloadState(&state);
  EXPECT_EQ(state, IFDS_ERROR);
}

TEST(DownloadHost, AProgressWithoutTotalIsZero) {
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  CDownloadMethodBase* current = method;
  Recorder recorder(current);
  ASSERT_EQ(rig.host.RunDownload(WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}}), &recorder, false), 1);
  while (!method->inRun) std::this_thread::yield();
  method->Release();
  recorder.AwaitEnd();
  method->Stop();
  EXPECT_EQ(recorder.last.load(), 0u);
  const std::vector<std::string> events = recorder.Events();
  EXPECT_NE(std::find(events.begin(), events.end(), "progress"), events.end());
}

TEST(DownloadHost, TheAutomaticChecksActOnceAndComeBackAfterATransfer) {
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  const std::u16string package = WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}});
  int id = 0;
  rig.host.DetectMethod(&id);
  rig.host.CheckHardwareVersion(package, false);
  EXPECT_EQ(method->hardwareChecks, 1);
  EXPECT_FALSE(rig.host.IsAutoHardwareVersionCheck());
  ASSERT_EQ(rig.host.CheckedStart(package, false), 1);
  EXPECT_EQ(method->hardwareChecks, 1);
  method->Release();
  method->Stop();
  EXPECT_TRUE(rig.host.IsAutoHardwareVersionCheck());
  EXPECT_TRUE(rig.host.IsAutoMethodDetection());

  // A file check that fails ends the guarded start with its message, and nothing runs.
  HostRig refused;
  Scripted* bad = refused.Add(kStandardDownloadMethod, true);
  bad->fileOk = false;
  korvel::common::ScriptedMessagePresenter boxes;
  EXPECT_EQ(refused.host.CheckedStart(package, true), 0);
  ASSERT_EQ(boxes.Requests().size(), 1u);
  EXPECT_EQ(Text(boxes.Requests()[0].text), Res(IDS_DOWNLOAD_FILE_WRONG));
  EXPECT_FALSE(bad->inRun);
}

// A run never writes through a model that has gone: the host ends it before it lets the model go.
TEST(DownloadHost, ARunEndsBeforeItsCommunicationModelGoes) {
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  CVantraCommunicationModel model;
  rig.host.SetCommunicationModel(&model);
  ASSERT_EQ(rig.host.CheckedStart(WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}}), false), 1);
  while (!method->inRun) std::this_thread::yield();
  // The run goes on until its thread has been told to stop.
  std::thread release([method] {
    while (method->Flag()) std::this_thread::yield();
    method->Release();
  });
  rig.host.SetCommunicationModel(nullptr);
  EXPECT_FALSE(method->IsThreadRunning());
  EXPECT_EQ(rig.host.GetCommunicationWrapper()->GetCommunicationModel(), nullptr);
  release.join();
}

TEST(DownloadHost, TheHostsWrapperFollowsTheCommunicationModel) {
  CDownloadHost host;
  ASSERT_EQ(host.Init(), 1);
  ASSERT_NE(host.GetCommunicationWrapper(), nullptr);
  EXPECT_EQ(host.GetMethodList()->GetCount(), 4u);
  CVantraCommunicationModel model;
  host.SetCommunicationModel(&model);
  EXPECT_EQ(host.GetCommunicationWrapper()->GetCommunicationModel(), &model);
  host.CreateCommunicationWrapper();
  EXPECT_EQ(host.GetCommunicationWrapper()->GetCommunicationModel(), &model);
  host.SetCommunicationModel(nullptr);
  EXPECT_EQ(host.GetCommunicationWrapper()->GetCommunicationModel(), nullptr);
}

}  // namespace

namespace {

// Inside the device DTM the port's serial mode is out of reach: the boot-loader run ends before any byte.
TEST(DownloadMethods, TheBootLoaderRunThroughTheDeviceDtmsWrapperEndsWithoutAByte) {
  Rig rig;
  CVantraCommunicationModel model;
  CVantraDownloadCommunicationWrapper wrapper;
  wrapper.SetCommunicationModel(&model);
  rig.list.SetCommunicationWrapper(&wrapper);
  EXPECT_FALSE(rig.Run(kStBootloaderDownloadMethod, rig.Package({{"VantraCode.msdc", Image(8)}})));
  EXPECT_EQ(rig.History(), (std::vector<std::string>{"-" + Res(IDS_BOOTLOADER_CONNECT_FAILED)}));
  const std::vector<std::string> events = rig.recorder.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "critical start"), 0);
  EXPECT_EQ(rig.State(), IFDS_ERROR);
}

}  // namespace

namespace {

namespace stm32 = korvel::testing::stm32;

// The boot-loader method made applicable, as no road of the system selects it by detection.
struct ForcedBootloader : CStBootloaderDownloadMethod {
  using CStBootloaderDownloadMethod::CStBootloaderDownloadMethod;
  bool IsApplicable() override { return true; }
};

// Detection prefers the boot-loader method over the standard one when both apply; its run writes the
// package's four groups through the processor's boot loader, the serial number into its section, and gives
// the port back.
TEST(DownloadMethods, TheBootLoaderMethodSelectedFirstWritesTheFourGroups) {
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x08000000, Data(700, 1)},     {u"B_CRC", u"", 0x080002BC, {0, 0, 0, 0}},
      {u"P_Program", u"", 0x08002000, Data(3001, 2)}, {u"P_CRC", u"", 0x08002BBC, {0, 0, 0, 0}},
      {u"S_Static", u"", 0x08010000, Data(256, 3)},   {u"S_CRC", u"", 0x08010100, {0, 0, 0, 0}},
      {u"W_Serial_Nr", u"", 0x08018000, Bytes(8, 0)}, {u"W_Static", u"", 0x08018008, Data(24, 4)},
      {u"W_CRC", u"", 0x08018020, {0, 0, 0, 0}},
  };
  const Bytes image = flash::WriteSectionFile(2, 0, 3, sections);
  ManualClock clock(0, ManualClock::Stepping{});
  stm32::Stm32Bootloader peer;
  stm32::Stm32Wrapper wrapper(peer);
  Rig rig;
  rig.list.Clear();
  rig.list.SetCommunicationWrapper(&wrapper);
  rig.list.AddMethod(std::make_unique<ForcedBootloader>(clock));
  auto standard = std::make_unique<Visible<CStandardDownloadMethod>>(clock);
  rig.list.AddMethod(std::move(standard));
  int id = 0;
  ASSERT_TRUE(rig.list.DetectMethod(&id));
  ASSERT_EQ(id, kStBootloaderDownloadMethod);
  CDownloadMethodBase* method = rig.Method(id);
  ASSERT_TRUE(method->SetSerialNumber(0x1122334455667788ull));

  EXPECT_TRUE(rig.Run(id, rig.Package({{"VantraCode.msdc", std::string(image.begin(), image.end())}})));
  const std::vector<std::string> events = rig.recorder.Events();
  EXPECT_EQ(std::count(events.begin(), events.end(), "critical start"), 0);
  EXPECT_EQ(rig.History().back(), "+" + Res(IDS_BOOTLOADER_DISCONNECTED));
  for (const flash::Section& section : sections) {
    if (section.name.find(u"CRC") != std::u16string::npos || section.name == u"W_Serial_Nr") continue;
    const std::size_t offset = section.address - 0x08000000;
    EXPECT_TRUE(std::equal(section.data.begin(), section.data.end(), peer.Flash().begin() + offset))
        << Text(section.name);
  }
  EXPECT_EQ(Bytes(peer.Flash().begin() + 0x18000, peer.Flash().begin() + 0x18008),
            (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(wrapper.PortModes(), (std::vector<WORD>{1, 0}));
  EXPECT_EQ(rig.State(), IFDS_SUCCEEDED);
}

}  // namespace

namespace {

// The trim data goes into the static block, written inside the critical sequence with the utility block after
// it; the download time-out is given back whether the utility block went or not.
TEST(DownloadMethods, TheTrimDataRunWritesTheStaticAndUtilityBlocksAndGivesTheTimeoutBack) {
  const std::vector<flash::Section> sections = {
      {u"S_Calibr_Par", u"", 0x4000, Bytes(10, 0)},
      {u"S_Security_Key", u"", 0x400A, Bytes(4, 0)},
      {u"U_Utility", u"", 0x6000, Data(100, 5)},
  };
  const Bytes trim = Data(10, 9);
  for (const bool utilityFails : {false, true}) {
    SCOPED_TRACE(utilityFails ? "the utility block fails" : "both blocks go");
    Rig rig;
    const std::u16string package = rig.Package({{"VantraCode.msd", Image(8, sections)}});
    CDownloadMethodBase* method = rig.Method(kTrimDataDownloadMethod);
    ASSERT_TRUE(method->SetTrimData(trim.data(), static_cast<DWORD>(trim.size())));
    if (utilityFails) {
      // Every request from the one that opens the utility block's transfer on is refused.
      Rig probe;
      probe.Method(kTrimDataDownloadMethod)->SetTrimData(trim.data(), static_cast<DWORD>(trim.size()));
      ASSERT_TRUE(probe.Run(kTrimDataDownloadMethod, probe.Package({{"VantraCode.msd", Image(8, sections)}})));
      const std::vector<std::string>& log = probe.controller.Log();
      const auto last = std::find(log.rbegin(), log.rend(), "initiate");
      ASSERT_NE(last, log.rend());
      const std::size_t at = static_cast<std::size_t>(log.rend() - last);
      for (std::size_t request = at; request <= log.size(); ++request) {
        rig.controller.InjectFault(request, DownloadController::Fault::kError);
      }
    }
    EXPECT_EQ(rig.Run(kTrimDataDownloadMethod, package), !utilityFails);
    EXPECT_EQ(rig.controller.Mode(), 'c');
    const std::vector<std::string> events = rig.recorder.Events();
    const auto start = std::find(events.begin(), events.end(), "critical start");
    ASSERT_NE(start, events.end());
    const auto stop = std::find(start, events.end(), "critical stop");
    ASSERT_NE(stop, events.end());
    const std::string utility = Text(BlockTextSuffix(DownloadBlockText(u'U')));
    EXPECT_NE(std::find(stop, events.end(), "process " + Res(IDS_DOWNLOAD_DOWNLOADING) + utility), events.end());
    EXPECT_EQ(rig.controller.FlashAt(0x4000), trim);
    EXPECT_EQ(rig.controller.Timeout(), 500);
  }
}

}  // namespace

namespace {

namespace stm32 = korvel::testing::stm32;

// A controller left with its boot loader only (power lost while the boot block was rewritten) has one road
// back: the processor's boot loader. After the boot-loader run and the restart it causes, the controller
// runs the package's words.
TEST(DownloadMethods, AControllerLeftWithItsBootLoaderOnlyIsRecoveredByTheBootLoaderRun) {
  // One image for both roads: the sections where the processor's flash lies, the CRC records word-sized.
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x08000000, Data(700, 1)},
      {u"B_CRC", u"", 0x080002BC, {0, 0, 0, 0}},
      {u"P_Program", u"", 0x08002000, Data(3000, 2)},
      {u"P_CRC", u"", 0x08002BB8, {0, 0, 0, 0}},
  };
  flash::FillCrcSections(sections);
  const std::map<char, DownloadController::GroupLayout> layout = {{'B', {0x08000000, 0x08002000, 0x080002BC}},
                                                                  {'P', {0x08002000, 0x08010000, 0x08002BB8}}};
  const std::string image = Image(8, sections);
  std::size_t requests = 0;
  std::size_t bootLoaderBytes = 0;
  {
    Rig probe(kOld, layout);
    ASSERT_TRUE(probe.Run(kStandardDownloadMethod, probe.Package({{"VantraCode.msdc", image}})));
    requests = probe.controller.Requests();
    // The bytes of a whole boot-loader run.
    stm32::Stm32Bootloader peer;
    stm32::Stm32Wrapper wrapper(peer);
    probe.Method(kStBootloaderDownloadMethod)->SetCommunicationWrapper(&wrapper);
    ASSERT_TRUE(probe.Run(kStBootloaderDownloadMethod, probe.Package({{"VantraCode.msdc", image}})));
    bootLoaderBytes = wrapper.Written().size();
  }
  int recovered = 0;
  for (std::size_t at = 1; at <= requests; ++at) {
    Rig rig(kOld, layout);
    const std::u16string package = rig.Package({{"VantraCode.msdc", image}});
    rig.controller.InjectFault(at, DownloadController::Fault::kPowerLoss);
    EXPECT_FALSE(rig.Run(kStandardDownloadMethod, package)) << at;
    rig.controller.PowerOn();
    if (rig.controller.GetState() != DownloadController::State::kBootLoaderOnly) continue;
    SCOPED_TRACE("boot loader only after a power loss at request " + std::to_string(at));
    // Neither the standard nor the recovery method reaches it.
    int methodId = 0;
    rig.list.DetectMethod(&methodId);
    EXPECT_NE(methodId, kStandardDownloadMethod);
    EXPECT_NE(methodId, kRecoveryDownloadMethod);

    stm32::Stm32Bootloader peer;
    stm32::Stm32Wrapper wrapper(peer);
    rig.Method(kStBootloaderDownloadMethod)->SetCommunicationWrapper(&wrapper);
    if (recovered == 0) {
      // The boot loader lives in the processor's ROM: a boot-loader run cut short (here by a processor gone
      // silent halfway) is recovered by running it again after a power cycle.
      peer.InjectFault(bootLoaderBytes / 2, stm32::Stm32Bootloader::Fault::kSilence);
      EXPECT_FALSE(rig.Run(kStBootloaderDownloadMethod, package));
      EXPECT_EQ(rig.History().back()[0], '-');
      EXPECT_EQ(wrapper.PortMode(), 0);
      peer.PowerOn();
    }
    rig.recorder.Reset();
    ASSERT_TRUE(rig.Run(kStBootloaderDownloadMethod, package));
    rig.controller.RestartFromFlash(peer.Flash(), peer.Config().flashBase);
    EXPECT_EQ(rig.controller.GetState(), DownloadController::State::kFirmwareRunning);
    EXPECT_EQ(rig.controller.Running().software, kNew.software);
    EXPECT_EQ(rig.controller.Running().applicationVersion, kNew.applicationVersion);
    EXPECT_EQ(rig.controller.Running().boot, kNew.boot);
    ++recovered;
  }
  EXPECT_GT(recovered, 0);
}

}  // namespace

namespace {

// The guarded start on the host's own methods over the controller model: the check that fails shows its one
// message, the start ends with 0, and nothing is written into the controller.
TEST(DownloadHost, TheGuardedStartShowsOneMessageForTheCheckThatFailsAndWritesNothing) {
  struct Case {
    const char* what;
    std::uint16_t packageHardware;
    bool silentController;
    bool garbagePackage;
    unsigned message;
  } cases[] = {
      {"a controller that does not answer", kNew.hardware, true, false, IDS_DOWNLOAD_NO_METHOD},
      {"a file that is no package", kNew.hardware, false, true, IDS_DOWNLOAD_FILE_WRONG},
      {"a package for other hardware", 0x7010, false, false, IDS_DOWNLOAD_HARDWARE_VERSION_WRONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    korvel::testing::TempFolder folder;
    ManualClock clock(0, ManualClock::Stepping{});
    DownloadController controller(clock, kOld, Layout());
    CDownloadHost host;
    ASSERT_EQ(host.Init(), 1);
    host.GetMethodList()->SetCommunicationWrapper(&controller);
    if (c.silentController) controller.InjectFault(1, DownloadController::Fault::kPowerLoss);
    korvel::testing::FirmwarePackageEntry entry;
    entry.hardwareVersion = c.packageHardware;
    entry.images = {{"VantraCode.msd", Image(8)}};
    const std::string path = folder.File("package.msdc");
    if (c.garbagePackage) {
      folder.Write("package.msdc", "not a package");
    } else {
      ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    }
    korvel::common::ScriptedMessagePresenter boxes;
    EXPECT_EQ(host.CheckedStart(std::u16string(path.begin(), path.end()), true), 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(Text(boxes.Requests()[0].text), Res(c.message));
    for (const std::string& request : controller.Log()) EXPECT_EQ(request.rfind("read", 0), 0u) << request;
    int state = -1;
    host.GetDownloadState(&state);
    EXPECT_EQ(state, IFDS_IDLE);
  }

  // The software check, and a start while a run goes on.
  HostRig rig;
  Scripted* method = rig.Add(kStandardDownloadMethod, true);
  const std::u16string package = WritePackage(rig.folder, {{"VantraCode.msd", Image(8)}});
  method->softwareOk = false;
  {
    korvel::common::ScriptedMessagePresenter boxes;
    EXPECT_EQ(rig.host.CheckedStart(package, true), 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(Text(boxes.Requests()[0].text), Res(IDS_DOWNLOAD_SOFTWARE_VERSION_UNSUPPORTED));
  }
  method->softwareOk = true;
  rig.host.EnableAutoSoftwareVersionCheck(1);
  ASSERT_EQ(rig.host.CheckedStart(package, false), 1);
  while (!method->inRun) std::this_thread::yield();
  {
    korvel::common::ScriptedMessagePresenter boxes;
    EXPECT_EQ(rig.host.CheckedStart(package, true), 0);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_EQ(Text(boxes.Requests()[0].text), Res(IDS_DOWNLOAD_START_FAILED));
  }
  method->Release();
  method->Stop();
}

}  // namespace
