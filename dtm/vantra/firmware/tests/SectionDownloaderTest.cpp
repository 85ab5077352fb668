// The section download against the Vantra controller model, on a manual clock that moves by itself.
#include "dtm/vantra/firmware/SectionDownloader.h"

#include <gtest/gtest.h>

#include "dtm/vantra/firmware/DownloadObjects.h"
#include "platform/archive/archive.h"
#include "testing/download_controller/DownloadController.h"
#include "testing/flash_image/FlashImage.h"

namespace {

namespace flash = korvel::testing::flash;
namespace download = korvel::testing::download;
using download::DownloadController;
using korvel::system::ManualClock;
using Bytes = flash::Bytes;

std::string Text(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class Reporter : public CDownloadStepReporter {
 public:
  bool AddProcessText(const std::u16string& text) override {
    events.push_back("process " + Text(text));
    return true;
  }
  bool AddHistoryText(const std::u16string& text, bool success) override {
    events.push_back((success ? "+" : "-") + Text(text));
    return true;
  }
  bool ReportProgress(DWORD current) override {
    progress.push_back(current);
    return true;
  }
  void AddProgressDone(DWORD bytes) override { done += bytes; }
  std::vector<std::string> events;
  std::vector<DWORD> progress;
  DWORD done = 0;
};

Bytes Data(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return bytes;
}

// A layout 2 image of a boot and a program block, each closed by its CRC section, boot version 7.
std::vector<flash::Section> ImageSections() {
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x0000, Data(600, 1)},
      {u"B_CRC", u"", 0x0258, {0, 0}},
      {u"P_Main", u"", 0x1000, Data(1000, 2)},
      {u"P_Table", u"", 0x13E8, Data(1, 3)},
      {u"P_CRC", u"", 0x13E9, {0, 0}},
      {u"S_Calibr_Par", u"", 0x4000, Data(10, 4)},
      {u"S_Encryption_Key", u"", 0x400A, Bytes(16, 0x11)},
      {u"S_Security_Key", u"", 0x401A, Bytes(4, 0x22)},
  };
  flash::FillCrcSections(sections);
  return sections;
}

std::map<char, DownloadController::GroupLayout> Layout() {
  return {{'B', {0x0000, 0x1000, 0x0258}}, {'P', {0x1000, 0x4000, 0x13E9}}, {'S', {0x4000, 0x5000, 0xFFFFFFFF}}};
}

struct Rig {
  explicit Rig(download::Versions running = {0x0100, 0x2000, 0x3000, 0x0001, 7})
      : clock(0, ManualClock::Stepping{}), controller(clock, running, Layout()), downloader(clock) {
    downloader.SetCommunicationWrapper(&controller);
    downloader.SetReporter(&reporter);
    controller.SetPackageVersions({0x0200, 0x2000, 0x3000, 0x0002, 8});
  }
  bool Load(const std::vector<flash::Section>& sections, WORD bootVersion = 7) {
    const Bytes bytes = flash::WriteSectionFile(2, 0, bootVersion, sections);
    CMemFile file(bytes.data(), bytes.size());
    return downloader.LoadImage(file, nullptr);
  }
  std::vector<std::string> Segments() const {
    std::vector<std::string> segments;
    for (const std::string& entry : controller.Log()) {
      if (entry.rfind("segment", 0) == 0 || entry == "initiate" || entry == "abort") segments.push_back(entry);
    }
    return segments;
  }

  ManualClock clock;
  DownloadController controller;
  Reporter reporter;
  CSectionDownloader downloader;
};

// Opens a download and announces `count` sections.
void Open(Rig& rig, WORD count, WORD& counter) {
  ASSERT_TRUE(rig.downloader.InitializeDownload(true, false, true, false, nullptr));
  CFlashSectionList list;
  for (WORD i = 0; i < count; ++i) list.AddTail(nullptr);
  ASSERT_TRUE(rig.downloader.InitializeSectionCount(&list, nullptr, nullptr, nullptr, counter, nullptr));
  list.Sections().clear();
}

TEST(SectionDownload, TheModeCharacterOfEachCombination) {
  struct Case {
    bool boot, stat, program, utility;
    char mode;
  } cases[] = {{false, false, true, false, 'a'},
               {true, false, true, false, 'b'},
               {false, true, false, true, 'c'},
               {true, true, true, true, '`'},
               {false, false, false, false, '`'}};
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_TRUE(rig.downloader.InitializeDownload(c.boot, c.stat, c.program, c.utility, nullptr));
    EXPECT_EQ(rig.controller.Mode(), c.mode);
  }
  Rig rig;
  rig.controller.InjectFault(1, DownloadController::Fault::kError);
  EXPECT_FALSE(rig.downloader.InitializeDownload(false, false, true, false, nullptr));
  EXPECT_EQ(rig.reporter.events,
            (std::vector<std::string>{"process Initializing Download", "-Failed Initializing Download"}));
}

TEST(SectionDownload, SegmentsFollowWhatTheControllerTook) {
  // A 1-byte section is one record of 9 bytes in one last segment.
  {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    WORD counter = 0;
    Open(rig, 2, counter);
    CFlashSectionList program;
    rig.downloader.SelectSections(u'P', program);
    CFlashSectionList one;
    one.AddTail(*std::next(program.Sections().begin()));
    ASSERT_TRUE(rig.downloader.DownloadSections(one, u"Program Block", counter, nullptr));
    EXPECT_EQ(rig.Segments(), (std::vector<std::string>{"initiate", "segment 9"}));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(rig.controller.FlashAt(0x13E8), Bytes{Data(1, 3)});
  }
  // A 608-byte record: 255 bytes first; the controller takes half, so the next segment is that long.
  {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    WORD counter = 0;
    Open(rig, 2, counter);
    CFlashSectionList boot;
    rig.downloader.SelectSections(u'B', boot);
    boot.Sections().pop_back();
    rig.controller.InjectFault(2, DownloadController::Fault::kFewerBytes);  // the first segment
    ASSERT_TRUE(rig.downloader.DownloadSections(boot, u"Boot Block", counter, nullptr));
    EXPECT_EQ(rig.Segments(), (std::vector<std::string>{"initiate", "segment 255", "segment 127", "segment 127",
                                                        "segment 127", "segment 100"}));
    EXPECT_EQ(rig.reporter.progress, (std::vector<DWORD>{127, 254, 381, 508, 608}));
    EXPECT_EQ(rig.controller.FlashAt(0), Data(600, 1));
  }
}

// A controller that reports a count of its own for every segment, or whose user cancels on the second.
class CountingController : public DownloadController {
 public:
  using DownloadController::DownloadController;
  int SegmentWrite(int toggle, int more, const void* data, DWORD length, int* written) override {
    const int result = DownloadController::SegmentWrite(toggle, more, data, length, written);
    if (reported >= 0) *written = reported;
    if (++segments == 2 && running != nullptr) running->store(FALSE);
    return result;
  }
  int reported = -1;
  int segments = 0;
  std::atomic<BOOL>* running = nullptr;
};

TEST(SectionDownload, AZeroOrOversizedCountOrACancelEndsTheTransferWithTheAbort) {
  struct Case {
    const char* what;
    int reported;
    bool cancel;
  } cases[] = {{"count 0", 0, false}, {"count above what was sent", 300, false}, {"cancel", -1, true}};
  for (const Case& c : cases) {
    ManualClock clock(0, ManualClock::Stepping{});
    CountingController controller(clock, {1, 2, 3, 4, 7}, Layout());
    CSectionDownloader downloader(clock);
    Reporter reporter;
    downloader.SetCommunicationWrapper(&controller);
    downloader.SetReporter(&reporter);
    std::atomic<BOOL> running{TRUE};
    controller.reported = c.reported;
    if (c.cancel) controller.running = &running;
    ASSERT_TRUE(downloader.InitializeDownload(false, false, true, false, nullptr));
    WORD counter = 0;
    // One section, the last of the download: no counter comparison, so no second attempt.
    CFlashSectionList two(true);
    two.AddTail(new CFlashSection{u"P_A", u"", 0x1000, 1000, Data(1000, 1), 0});
    ASSERT_TRUE(downloader.InitializeSectionCount(nullptr, nullptr, &two, nullptr, counter, nullptr));
    EXPECT_FALSE(downloader.DownloadSections(two, u"Program Block", counter, &running)) << c.what;
    EXPECT_EQ(controller.Aborts(), 1) << c.what;
    EXPECT_FALSE(controller.TransferOpen()) << c.what;
    EXPECT_EQ(reporter.events.back(), "-Failed Downloading Firmware - Program Block") << c.what;
    EXPECT_LE(controller.segments, 2) << c.what;
    // The connection is free: the next command goes through.
    WORD value = 0;
    EXPECT_TRUE(controller.ReadObject(0x5002, 1, &value, 2)) << c.what;
  }
}

TEST(SectionDownload, TheCounterDecidesARepeatButNotAfterTheLastSection) {
  // 6 where 4 was expected: the section goes again.
  {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    WORD counter = 0;
    Open(rig, 5, counter);
    CFlashSectionList program;
    rig.downloader.SelectSections(u'P', program);
    program.Sections().resize(1);
    // The requests of one attempt: initiate, 4 segments of the 1008-byte record, the counter read.
    rig.controller.InjectFault(6, DownloadController::Fault::kWrongCounter);
    ASSERT_TRUE(rig.downloader.DownloadSections(program, u"", counter, nullptr));
    std::size_t initiates = 0;
    for (const std::string& s : rig.Segments()) initiates += s == "initiate";
    EXPECT_EQ(initiates, 2u);
    EXPECT_EQ(counter, 4);
  }
  // A counter that never agrees: five attempts, then the list ends.
  {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    WORD counter = 0;
    Open(rig, 5, counter);
    CFlashSectionList table;
    rig.downloader.SelectSections(u'P', table);
    table.Sections().pop_front();
    for (std::size_t at = 3; at <= 15; at += 3)
      rig.controller.InjectFault(at, DownloadController::Fault::kWrongCounter);
    EXPECT_FALSE(rig.downloader.DownloadSections(table, u"", counter, nullptr));
    std::size_t initiates = 0;
    for (const std::string& s : rig.Segments()) initiates += s == "initiate";
    EXPECT_EQ(initiates, 5u);
  }
  // The last section is not compared: no counter read follows it.
  {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    WORD counter = 0;
    Open(rig, 1, counter);
    CFlashSectionList boot;
    rig.downloader.SelectSections(u'B', boot);
    boot.Sections().pop_front();
    ASSERT_TRUE(rig.downloader.DownloadSections(boot, u"", counter, nullptr));
    EXPECT_EQ(rig.controller.Log().back(), "segment 10");
    EXPECT_EQ(counter, 0);
  }
}

// The whole road of a boot and program download up to the reboot wait.
void DownloadBootAndProgram(Rig& rig) {
  CFlashSectionList boot;
  CFlashSectionList program;
  rig.downloader.SelectSections(u'B', boot);
  rig.downloader.SelectSections(u'P', program);
  WORD counter = 0;
  ASSERT_TRUE(rig.downloader.SetDownloadTimeout());
  ASSERT_TRUE(rig.downloader.InitializeDownload(true, false, true, false, nullptr));
  ASSERT_TRUE(rig.downloader.InitializeSectionCount(&boot, nullptr, &program, nullptr, counter, nullptr));
  EXPECT_EQ(counter, 5);
  ASSERT_TRUE(rig.downloader.DownloadSections(boot, u"Boot Block", counter, nullptr));
  EXPECT_EQ(rig.controller.GetState(), DownloadController::State::kDownloadMode);
  ASSERT_TRUE(rig.downloader.DownloadSections(program, u"Program Block", counter, nullptr));
  ASSERT_TRUE(rig.downloader.RestoreDownloadTimeout());
}

TEST(SectionDownload, TheRebootWaitEndsAtFiveSeconds) {
  struct Case {
    std::uint64_t silence;
    bool answers;
  } cases[] = {{1200, true}, {4900, true}, {5600, false}};
  for (const Case& c : cases) {
    Rig rig;
    ASSERT_TRUE(rig.Load(ImageSections()));
    rig.controller.SetRebootSilence(c.silence);
    DownloadBootAndProgram(rig);
    const std::uint64_t start = rig.clock.Current();
    EXPECT_EQ(rig.downloader.WaitForReboot(nullptr), c.answers) << c.silence;
    const std::uint64_t waited = rig.clock.Current() - start;
    if (c.answers) {
      EXPECT_GE(waited, c.silence);
      EXPECT_LE(waited, c.silence + 1000);
      EXPECT_EQ(rig.reporter.events.back(), "+Reboot Done");
    } else {
      EXPECT_GE(waited, 5000u);
      EXPECT_LE(waited, 5500u);
      EXPECT_EQ(rig.reporter.events.back(), "-Reboot Failed");
    }
  }
}

TEST(SectionDownload, VersionsAndTheBootBlock) {
  struct Case {
    WORD device;
    WORD image;
    bool current;
  } cases[] = {{7, 7, true}, {0, 0, false}, {0, 7, false}, {7, 0, false}, {6, 7, false}};
  for (const Case& c : cases) {
    Rig rig({1, 2, 3, 4, c.device});
    ASSERT_TRUE(rig.Load(ImageSections(), c.image));
    EXPECT_EQ(rig.downloader.IsBootBlockCurrent(), c.current) << c.device << " " << c.image;
  }
  Rig rig;
  WORD words[4] = {};
  ASSERT_TRUE(rig.downloader.GetDeviceVersion(words[0], words[1], words[2], words[3]));
  EXPECT_EQ(std::vector<WORD>(words, words + 4), (std::vector<WORD>{0x0100, 0x2000, 0x3000, 0x0001}));
  EXPECT_TRUE(rig.downloader.IsFirmwareRunning());
  EXPECT_FALSE(rig.downloader.IsInDownloadMode());
  ASSERT_TRUE(rig.downloader.InitializeDownload(false, false, true, false, nullptr));
  EXPECT_TRUE(rig.downloader.IsInDownloadMode());
  EXPECT_FALSE(rig.downloader.IsFirmwareRunning());
}

TEST(SectionDownload, TimeoutsAreSavedOnceAndRestored) {
  Rig rig;
  ASSERT_TRUE(rig.downloader.SetDownloadTimeout());
  ASSERT_TRUE(rig.downloader.SetDownloadTimeout());
  EXPECT_EQ(rig.controller.Timeout(), 1000);
  ASSERT_TRUE(rig.downloader.InitializeDownload(false, false, true, false, nullptr));
  WORD counter = 0;
  CFlashSectionList none;
  ASSERT_TRUE(rig.downloader.InitializeSectionCount(nullptr, nullptr, &none, nullptr, counter, nullptr));
  EXPECT_EQ(rig.controller.Timeout(), 1000);
  ASSERT_TRUE(rig.downloader.RestoreDownloadTimeout());
  EXPECT_EQ(rig.controller.Timeout(), 500);
  EXPECT_EQ(rig.controller.TimeoutWrites(), (std::vector<int>{1000, 10000, 1000, 500}));

  // A time-out that cannot be raised fails the count step; the counter is not written.
  Rig stuck;
  stuck.controller.SetTimeoutRaisable(false);
  ASSERT_TRUE(stuck.downloader.InitializeDownload(false, false, true, false, nullptr));
  counter = 99;
  EXPECT_FALSE(stuck.downloader.InitializeSectionCount(nullptr, nullptr, &none, nullptr, counter, nullptr));
  EXPECT_EQ(counter, 99);
  EXPECT_EQ(stuck.reporter.events.back(), "-Failed Initializing Number of SubSections");
  for (const std::string& entry : stuck.controller.Log()) EXPECT_NE(entry, "write 24575/2");
}

TEST(SectionDownload, TrimDataIsMergedIntoTheStaticBlock) {
  Rig rig;
  ASSERT_TRUE(rig.Load(ImageSections()));
  const BYTE calibration[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  ASSERT_TRUE(rig.downloader.WriteCalibrationData(calibration, 10));
  EXPECT_FALSE(rig.downloader.WriteEncryptionKey(nullptr));
  ASSERT_TRUE(rig.downloader.WriteSecurityKey());
  CFlashFile& image = *rig.downloader.GetImage();
  BYTE key[16] = {};
  ASSERT_TRUE(image.ReadSectionData(u"S_Encryption_Key", key, 16));
  EXPECT_EQ(Bytes(key, key + 16), Bytes(16, 0x11));
  BYTE security[4] = {};
  ASSERT_TRUE(image.ReadSectionData(u"S_Security_Key", security, 4));
  const std::uint16_t crc = flash::ReferenceCrc(Bytes(calibration, calibration + 10));
  EXPECT_EQ(Bytes(security, security + 4),
            (Bytes{static_cast<std::uint8_t>(crc), static_cast<std::uint8_t>(crc >> 8), 0, 0}));
  BYTE one = 0;
  ASSERT_TRUE(rig.downloader.ComputeCalibrationCrc(&one, 1));
  EXPECT_EQ(one, crc & 0xFF);
  Rig without;
  ASSERT_TRUE(without.Load({{u"P_A", u"", 0x1000, Data(4, 1)}}));
  EXPECT_FALSE(without.downloader.ComputeCalibrationCrc(security, 4));
}

TEST(SectionDownload, ABootAndProgramDownloadLeavesTheNewFirmwareRunning) {
  Rig rig({0x0100, 0x2000, 0x3000, 0x0001, 5});
  ASSERT_TRUE(rig.Load(ImageSections(), 8));
  DownloadBootAndProgram(rig);
  ASSERT_TRUE(rig.downloader.WaitForReboot(nullptr));
  EXPECT_EQ(rig.controller.GetState(), DownloadController::State::kFirmwareRunning);
  EXPECT_TRUE(rig.controller.GroupValid('B'));
  EXPECT_TRUE(rig.controller.GroupValid('P'));
  EXPECT_EQ(rig.controller.Running().software, 0x0200);
  EXPECT_EQ(rig.controller.Running().boot, 8);
  EXPECT_EQ(rig.reporter.events,
            (std::vector<std::string>{
                "process Initializing Download", "+Download Initialized", "process Initializing Number of Sections",
                "+Initialized Number of SubSections", "process Downloading Firmware - Boot Block",
                "+Firmware Downloaded - Boot Block", "process Downloading Firmware - Program Block",
                "+Firmware Downloaded - Program Block", "process Waiting for Reboot", "+Reboot Done"}));
  // A damaged CRC in the boot block leaves the controller with its boot loader only.
  std::vector<flash::Section> damaged = ImageSections();
  damaged[1].data[0] ^= 0xFF;
  Rig broken;
  ASSERT_TRUE(broken.Load(damaged));
  EXPECT_FALSE(broken.downloader.GetImage()->CheckCrcSections());
}

}  // namespace

namespace {

// The standard road of a boot and program download, each step only after the last succeeded, the time-out
// given back on every path; true when the controller came back.
bool StandardRoad(Rig& rig, bool boot) {
  CFlashSectionList bootList;
  CFlashSectionList program;
  if (boot) rig.downloader.SelectSections(u'B', bootList);
  rig.downloader.SelectSections(u'P', program);
  WORD counter = 0;
  bool ok = rig.downloader.SetDownloadTimeout() && rig.downloader.InitializeDownload(boot, false, true, false, nullptr);
  ok = ok &&
       rig.downloader.InitializeSectionCount(boot ? &bootList : nullptr, nullptr, &program, nullptr, counter, nullptr);
  if (boot) ok = ok && rig.downloader.DownloadSections(bootList, u"Boot Block", counter, nullptr);
  ok = ok && rig.downloader.DownloadSections(program, u"Program Block", counter, nullptr);
  rig.downloader.RestoreDownloadTimeout();
  return ok && rig.downloader.WaitForReboot(nullptr);
}

TEST(SectionDownload, PowerLossAtEveryRequestLeavesAControllerWithAWayBack) {
  for (bool boot : {true, false}) {
    // The requests of a whole run, and the span in which the boot block is being rewritten.
    Rig whole({0x0100, 0x2000, 0x3000, 0x0001, 5});
    ASSERT_TRUE(whole.Load(ImageSections(), 8));
    ASSERT_TRUE(StandardRoad(whole, boot));
    const std::size_t total = whole.controller.Requests();
    std::size_t bootFirst = 0;
    std::size_t bootLast = 0;
    for (std::size_t i = 0, initiates = 0; i < whole.controller.Log().size(); ++i) {
      if (whole.controller.Log()[i] != "initiate") continue;
      ++initiates;
      if (initiates == 1) bootFirst = i + 1;
      if (initiates == 3) bootLast = i + 1;  // the first request of the program block
    }
    // Old firmware running, new firmware running, download mode, boot loader only.
    int seen[4] = {};
    for (std::size_t at = 1; at <= total; ++at) {
      Rig rig({0x0100, 0x2000, 0x3000, 0x0001, 5});
      ASSERT_TRUE(rig.Load(ImageSections(), 8));
      rig.controller.InjectFault(at, DownloadController::Fault::kPowerLoss);
      const bool done = StandardRoad(rig, boot);
      EXPECT_EQ(rig.controller.Timeout(), 500) << at;
      rig.controller.PowerOn();
      const auto state = rig.controller.GetState();
      const bool oldRunning =
          state == DownloadController::State::kFirmwareRunning && rig.controller.Running().software == 0x0100;
      const bool newRunning =
          state == DownloadController::State::kFirmwareRunning && rig.controller.Running().software == 0x0200;
      const bool inBootBlock = boot && at > bootFirst && at <= bootLast;
      if (done) {
        EXPECT_TRUE(newRunning) << at;
      }
      ++seen[oldRunning ? 0 : newRunning ? 1 : state == DownloadController::State::kDownloadMode ? 2 : 3];
      if (state == DownloadController::State::kBootLoaderOnly) {
        EXPECT_TRUE(inBootBlock) << "boot loader only after a loss at request " << at;
      } else {
        EXPECT_TRUE(oldRunning || newRunning || state == DownloadController::State::kDownloadMode) << at;
      }
      // Download mode is recovered by a program download in mode 'a' (the boot block is current then, or
      // rewritten again when not).
      if (state == DownloadController::State::kDownloadMode) {
        EXPECT_TRUE(rig.downloader.IsInDownloadMode()) << at;
        EXPECT_TRUE(StandardRoad(rig, !rig.downloader.IsBootBlockCurrent())) << at;
        EXPECT_EQ(rig.controller.Running().software, 0x0200) << at;
      }
    }
    EXPECT_GT(seen[0], 0) << boot;
    EXPECT_GT(seen[1], 0) << boot;
    EXPECT_GT(seen[2], 0) << boot;
    EXPECT_EQ(seen[3] > 0, boot);
  }
}

}  // namespace
