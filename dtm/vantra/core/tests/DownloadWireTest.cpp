// The firmware download through the device DTM's communication model, the parent channel, the serial V2
// stack and a pipe to the controller model, which this process serves on the simulator core's pipe server
// (the relay program stands where the simulator would be started). Faults the controller model injects on
// the wire: a request left unanswered, an error answer, a section counter that shows a lost record, fewer
// bytes taken, and power lost; every run ends, the DTM keeps its connection, and the controller is left
// with a road back.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DownloadEvents.h"
#include "common/StdString.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "dtm/vantra/firmware/DownloadResources.h"
#include "dtm/vantra/firmware/SectionDownloader.h"
#include "platform/archive/archive.h"
#include "simulator/core/SimulatedDevice.h"
#include "simulator/core/SimulationFile.h"
#include "testing/download_controller/DownloadController.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/simulator_core_peer/DownloadBehaviour.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"
#include "testing/vantra_core_rig/CoreTestRig.h"

using namespace vantra_core_tests;

namespace {

namespace flash = korvel::testing::flash;
using korvel::testing::DownloadBehaviour;
using korvel::testing::download::DownloadController;
using State = DownloadController::State;

constexpr std::uint16_t kOldSoftware = 0x0102;  // the shipped simulation file's
constexpr std::uint16_t kNewSoftware = 0x0103;
constexpr std::uint16_t kImageBootVersion = 9;

std::vector<flash::Section> Sections() {
  std::vector<flash::Section> sections = {{u"B_Boot", u"", 0x0000, flash::Bytes(64, 0x11)},
                                          {u"B_CRC", u"", 0x0040, {0, 0}},
                                          {u"P_Main", u"", 0x1000, flash::Bytes(600, 0x22)},
                                          {u"P_CRC", u"", 0x1258, {0, 0}}};
  flash::FillCrcSections(sections);
  return sections;
}

// The behaviour under one lock, so that the test reads the model between the server's requests; a hook
// sees each request after it was answered.
class LockedBehaviour : public korvel::simulator::IRequestInterpreter {
 public:
  explicit LockedBehaviour(std::unique_ptr<DownloadBehaviour> behaviour) : m_Behaviour(std::move(behaviour)) {}
  bool Interpret(korvel::simulator::FrameWorkArea& area, korvel::simulator::CTransferState& state) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Frames.push_back(Describe(area));
    const std::size_t before = m_Behaviour->Model().Requests();
    const bool answered = m_Behaviour->Interpret(area, state);
    // Only the requests the model itself took (while the firmware runs, most go to the simulated objects).
    if (m_AfterRequest && m_Behaviour->Model().Requests() != before) m_AfterRequest(m_Behaviour->Model());
    return answered;
  }
  template <typename F>
  auto With(F use) {
    std::lock_guard<std::mutex> guard(m_Lock);
    return use(m_Behaviour->Model());
  }
  void SetAfterRequest(std::function<void(DownloadController&)> hook) {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_AfterRequest = std::move(hook);
  }
  // The download's requests as they came off the wire, taken out.
  std::vector<std::string> TakeFrames() {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::vector<std::string> frames;
    for (std::string& frame : m_Frames) {
      if (!frame.empty()) frames.push_back(std::move(frame));
    }
    m_Frames.clear();
    return frames;
  }

 private:
  // A request of the download objects in the controller's words: its opcode's name, the node, the object and
  // the length, or the segment's length and control byte.
  static std::string Describe(const korvel::simulator::FrameWorkArea& area) {
    namespace sim = korvel::simulator;
    const unsigned index = area[5] | (area[6] << 8);
    if (index != 0x5002 && index != 0x5FFF && area[2] != sim::kOpSegmentWrite) return {};
    char text[64];
    switch (area[2]) {
      case sim::kOpReadObject: std::snprintf(text, sizeof text, "read %04X/%u node %u", index, area[7], area[4]); break;
      case sim::kOpWriteObject:
        std::snprintf(text, sizeof text, "write %04X/%u node %u", index, area[7], area[4]);
        break;
      case sim::kOpInitiateSegmentedWrite:
        std::snprintf(text, sizeof text, "initiate %04X/%u node %u length %u", index, area[7], area[4],
                      area[8] | (area[9] << 8) | (area[10] << 16) | (static_cast<unsigned>(area[11]) << 24));
        break;
      case sim::kOpSegmentWrite: std::snprintf(text, sizeof text, "segment %u control %02X", area[4], area[5]); break;
      default: std::snprintf(text, sizeof text, "opcode %02X", area[2]); break;
    }
    return text;
  }

  std::vector<std::string> m_Frames;
  std::mutex m_Lock;
  std::unique_ptr<DownloadBehaviour> m_Behaviour;
  std::function<void(DownloadController&)> m_AfterRequest;
};

class Reporter : public CDownloadStepReporter {
 public:
  bool AddProcessText(const std::u16string&) override { return true; }
  bool AddHistoryText(const std::u16string& text, bool) override {
    last = text;
    return true;
  }
  bool ReportProgress(DWORD) override { return true; }
  void AddProgressDone(DWORD) override {}
  std::u16string last;
};

class DownloadOverTheWire : public CoreRig {
 protected:
  void SetUp() override {}
  void TearDown() override {
    CoreRig::TearDown();
    pipe_.Stop();
  }

  // The controller model on the shipped simulation file, with `extra` lines in its side file, served here.
  void Serve(const std::string& extra = "") {
    const std::string sideFile =
        temp_.Write("controller/Vantra.sim.behaviour",
                    "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x2000 0x1258\npackage 0x103 0x3 0x1 0x100 0x9\n"
                    "reboot 0\n" +
                        extra);
    simulation_.emplace(temp_.Write("controller/Vantra.sim", korvel::testing::ReadFile(SHIPPED_SIMULATION_FILE)));
    korvel::simulator::SimulatedIdentity identity;
    ASSERT_TRUE(korvel::simulator::OpenSimulationFile(core_, *simulation_, u"en", identity));
    std::string error;
    std::unique_ptr<DownloadBehaviour> behaviour = DownloadBehaviour::FromSideFile(sideFile, error);
    ASSERT_NE(behaviour, nullptr) << error;
    behaviour->TakeRunningVersionsFrom(core_);
    behaviour_ = std::make_unique<LockedBehaviour>(std::move(behaviour));
    pipe_.SetInterpreter(behaviour_.get());
    ASSERT_EQ(pipe_.Start(), korvel::system::Status::Ok);
    Start(pipe_.PipePath(), true, PIPE_RELAY, "controller.sim", Parent::kChannel);
  }

  std::u16string Package() {
    const flash::Bytes image = flash::WriteSectionFile(2, 0, kImageBootVersion, Sections());
    korvel::testing::FirmwarePackageEntry entry =
        korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity);
    entry.softwareVersion = kNewSoftware;
    entry.images = {{"VantraCode.msdc", std::string(image.begin(), image.end())}};
    const std::string path = temp_.File("package.msdc");
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    return std::u16string(path.begin(), path.end());
  }

  CDownloadHost& Host() { return *Device().GetDownloadHost(); }
  CDownloadCommunicationWrapperBase& Wrapper() { return *Host().GetCommunicationWrapper(); }

  // A section downloader on the host's wrapper with the package's image loaded and its program block in
  // `program`.
  void LoadProgramBlock(CSectionDownloader& downloader, Reporter& reporter, CFlashSectionList& program) {
    downloader.SetCommunicationWrapper(&Wrapper());
    downloader.SetReporter(&reporter);
    const flash::Bytes image = flash::WriteSectionFile(2, 0, kImageBootVersion, Sections());
    CMemFile file(image.data(), image.size());
    ASSERT_TRUE(downloader.LoadImage(file, nullptr));
    downloader.SelectSections(u'P', program);
  }

  // A run to its end: the events, the method the host chose and the state after the worker has gone.
  std::vector<std::string> Run(int* methodId, int* state) {
    DownloadEvents events;
    EXPECT_EQ(Host().RunDownload(Package(), &events, false), 1);
    EXPECT_EQ(Host().GetActiveMethod(methodId), 1);
    std::vector<std::string> seen = events.AwaitEnd();
    CDownloadMethodBase* method = nullptr;
    if (Host().GetMethodList()->GetSelectedMethod(method)) method->Stop();
    EXPECT_EQ(Host().GetDownloadState(state), 1);
    return seen;
  }

  // The DTM reads a version word as it does outside a download.
  bool DtmReads(BYTE subIndex, WORD* value) {
    BYTE word[2] = {};
    DWORD read = 0;
    if (!Device().ReadObject(0x5002, subIndex, word, 2, &read, nullptr, 0) || read != 2) return false;
    *value = static_cast<WORD>(word[0] | (word[1] << 8));
    return true;
  }

  std::optional<korvel::simulator::CSimulationFile> simulation_;
  korvel::simulator::CSimulatedDevice core_;
  korvel::testing::SimulatorPipePeer pipe_{core_};
  std::unique_ptr<LockedBehaviour> behaviour_;
};

TEST_F(DownloadOverTheWire, TheWrapperReachesTheControllerAndRefusesWhatTheDeviceDtmCannotDo) {
  Serve();
  ASSERT_FALSE(HasFatalFailure());
  CDownloadCommunicationWrapperBase& wrapper = Wrapper();
  WORD software = 0;
  ASSERT_EQ(wrapper.ReadObject(0x5002, 1, &software, 2), 1);
  EXPECT_EQ(software, kOldSoftware);
  EXPECT_EQ(wrapper.CheckCommunication(), 1);

  // The interface is not a serial port: no raw byte goes, and the port's mode is out of reach.
  std::u16string name;
  ASSERT_EQ(wrapper.GetInterfaceName(name), 1);
  EXPECT_NE(name, u"RS232");
  const int before = ParentCommands();
  BYTE bytes[4] = {0x7F, 0, 0, 0};
  int error = 0;
  EXPECT_EQ(wrapper.WriteData(bytes, 1, &error), 0);
  EXPECT_EQ(wrapper.ReadData(bytes, 4, &error), 0);
  WORD mode = 0;
  EXPECT_EQ(wrapper.GetPortMode(&mode), 0);
  EXPECT_EQ(wrapper.SetPortMode(1), 0);
  EXPECT_EQ(ParentCommands(), before);

  // So the boot-loader run, which no detection selects, ends at its connection without a byte sent.
  CDownloadMethodBase* method = nullptr;
  ASSERT_TRUE(Host().GetMethodList()->FindMethod(kStBootloaderDownloadMethod, method));
  DownloadEvents events;
  method->SetPackagePath(Package());
  method->SetCallback(&events);
  ASSERT_TRUE(method->Start());
  const std::vector<std::string> seen = events.AwaitEnd();
  method->Stop();
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "end 0"}));
  std::vector<DWORD> ids;
  ASSERT_TRUE(method->GetHistory(ids));
  ASSERT_FALSE(ids.empty());
  std::u16string text;
  int result = -1;
  ASSERT_TRUE(method->GetHistoryText(ids.back(), text, &result));
  EXPECT_EQ(text, CStdStr<WCHAR>(IDS_BOOTLOADER_CONNECT_FAILED));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ParentCommands(), before);
}

// A cancel between two segments ends the transfer with the abort; the device gateway lets another
// thread's command through at once.
TEST_F(DownloadOverTheWire, ACancelBetweenSegmentsAbortsAndFreesTheConnection) {
  Serve();
  ASSERT_FALSE(HasFatalFailure());
  CSectionDownloader downloader;
  Reporter reporter;
  CFlashSectionList program;
  LoadProgramBlock(downloader, reporter, program);
  ASSERT_FALSE(HasFatalFailure());
  std::atomic<BOOL> running{TRUE};
  behaviour_->SetAfterRequest([&running, segments = 0](DownloadController& model) mutable {
    if (model.Log().back().rfind("segment", 0) == 0 && ++segments == 2) running.store(FALSE);
  });
  WORD counter = 0;
  ASSERT_TRUE(downloader.SetDownloadTimeout());
  ASSERT_TRUE(downloader.InitializeDownload(false, false, true, false, &running));
  ASSERT_TRUE(downloader.InitializeSectionCount(nullptr, nullptr, &program, nullptr, counter, &running));
  EXPECT_FALSE(downloader.DownloadSections(program, u"Program Block", counter, &running));
  EXPECT_EQ(reporter.last, CStdStr<WCHAR>(IDS_DOWNLOAD_DOWNLOAD_FAILED) + BlockTextSuffix(u"Program Block"));
  EXPECT_EQ(behaviour_->With([](DownloadController& model) {
    std::size_t segments = 0;
    for (const std::string& entry : model.Log()) segments += entry.rfind("segment", 0) == 0;
    return segments;
  }),
            2u);
  EXPECT_TRUE(downloader.RestoreDownloadTimeout());

  // The next request, from another thread, goes through; on the wire it ends the controller's transfer.
  bool read = false;
  WORD software = 0;
  std::thread other([&] { read = DtmReads(1, &software); });
  other.join();
  EXPECT_TRUE(read);
  EXPECT_EQ(software, kOldSoftware);
  EXPECT_FALSE(behaviour_->With([](DownloadController& model) { return model.TransferOpen(); }));
}

// The section records as the controller reads them off the wire: the segmented write of object 0x5FFF/3
// with the record's length, segments of at most 255 bytes whose control byte carries the toggle in bit 0
// and the end of the transfer in bit 1, and the section counter read after every record but the last.
TEST_F(DownloadOverTheWire, TheSectionRecordsGoOnTheWireAsTheControllerReadsThem) {
  Serve();
  ASSERT_FALSE(HasFatalFailure());
  CSectionDownloader downloader;
  Reporter reporter;
  CFlashSectionList program;
  LoadProgramBlock(downloader, reporter, program);
  ASSERT_FALSE(HasFatalFailure());
  WORD counter = 0;
  ASSERT_TRUE(downloader.InitializeDownload(false, false, true, false, nullptr));
  ASSERT_TRUE(downloader.InitializeSectionCount(nullptr, nullptr, &program, nullptr, counter, nullptr));
  // The download command and the section counter, addressed to the DTM's device (node 1 in a new project).
  const std::string node = "1";
  EXPECT_EQ(behaviour_->TakeFrames(), (std::vector<std::string>{"write 5FFF/1 node 1", "write 5FFF/2 node 1"}));
  ASSERT_TRUE(downloader.DownloadSections(program, u"Program Block", counter, nullptr));
  EXPECT_EQ(behaviour_->TakeFrames(), (std::vector<std::string>{
                                          "initiate 5FFF/3 node " + node + " length 608",
                                          "segment 255 control 00",
                                          "segment 255 control 01",
                                          "segment 98 control 02",
                                          "read 5FFF/2 node " + node,
                                          "initiate 5FFF/3 node " + node + " length 10",
                                          "segment 10 control 02",
                                      }));
  // The DTM's own requests carry the same node.
  WORD software = 0;
  ASSERT_TRUE(DtmReads(1, &software));
  EXPECT_EQ(behaviour_->TakeFrames(), (std::vector<std::string>{"read 5002/1 node " + node}));
}

// A fault of the controller model, armed for the request after the n-th opening of a transfer (1 and 2: the
// boot block's section and CRC records, 3 and 4: the program block's), once or for every request from then on.
struct WireFault {
  const char* what;
  int afterInitiate;
  DownloadController::Fault fault;
  bool lasting;
  bool succeeds;
  State after;  // the controller's state once it is powered again
};

void PrintTo(const WireFault& fault, std::ostream* out) { *out << fault.what; }

class FaultOnTheWire : public DownloadOverTheWire, public ::testing::WithParamInterface<WireFault> {};

TEST_P(FaultOnTheWire, EndsTheRunAndLeavesARoadBack) {
  const WireFault& c = GetParam();
  Serve();
  ASSERT_FALSE(HasFatalFailure());
  behaviour_->SetAfterRequest([&c, initiates = 0, armed = false](DownloadController& model) mutable {
    if (model.Log().back() == "initiate" && ++initiates == c.afterInitiate) {
      armed = true;
      model.InjectFault(1, c.fault);
    } else if (armed && c.lasting) {
      model.InjectFault(1, c.fault);
    }
  });
  int timeout = 0;
  ASSERT_EQ(Wrapper().GetTimeout(&timeout), 1);
  int methodId = 0;
  int state = -1;
  const std::vector<std::string> seen = Run(&methodId, &state);
  EXPECT_EQ(methodId, kStandardDownloadMethod);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), c.succeeds ? "end 1" : "end 0");
  EXPECT_EQ(state, c.succeeds ? IFDS_SUCCEEDED : IFDS_ERROR);
  // A critical sequence that was started was stopped, the time-out is given back, no transfer stays open.
  const auto start = std::find(seen.begin(), seen.end(), "critical start");
  ASSERT_NE(start, seen.end());
  EXPECT_NE(std::find(start, seen.end(), "critical stop"), seen.end());
  int after = 0;
  ASSERT_EQ(Wrapper().GetTimeout(&after), 1);
  EXPECT_EQ(after, timeout);
  behaviour_->SetAfterRequest(nullptr);
  EXPECT_FALSE(behaviour_->With([](DownloadController& model) { return model.TransferOpen(); }));

  const State powered = behaviour_->With([](DownloadController& model) {
    model.ClearFaults();
    model.PowerOn();
    return model.GetState();
  });
  EXPECT_EQ(powered, c.after);
  // The DTM still reads its controller: the new words after a success, the old ones otherwise; a controller
  // left in download mode is recovered by the method detection picks.
  WORD software = 0;
  EXPECT_TRUE(DtmReads(1, &software));
  EXPECT_EQ(software, c.succeeds ? kNewSoftware : kOldSoftware);
  if (powered == State::kDownloadMode) {
    const std::vector<std::string> again = Run(&methodId, &state);
    EXPECT_EQ(methodId, kRecoveryDownloadMethod);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.back(), "end 1");
    EXPECT_TRUE(DtmReads(1, &software));
    EXPECT_EQ(software, kNewSoftware);
  }
}

using Fault = DownloadController::Fault;
INSTANTIATE_TEST_SUITE_P(
    Download, FaultOnTheWire,
    ::testing::Values(
        // Once: the record goes again, as the counter shows, and the run succeeds.
        WireFault{"ABootSegmentUnanswered", 1, Fault::kSilence, false, true, State::kFirmwareRunning},
        WireFault{"ABootSegmentRefused", 1, Fault::kError, false, true, State::kFirmwareRunning},
        WireFault{"ACounterShowingALostRecord", 1, Fault::kWrongCounter, false, true, State::kFirmwareRunning},
        WireFault{"FewerBytesTaken", 3, Fault::kFewerBytes, false, true, State::kFirmwareRunning},
        // Lasting: the run fails within the attempts; the new boot block and the old program run.
        WireFault{"ProgramBlockRefused", 3, Fault::kError, true, false, State::kFirmwareRunning},
        WireFault{"ProgramBlockUnanswered", 3, Fault::kSilence, true, false, State::kFirmwareRunning},
        // Power lost after the program block's first record: download mode, recovered.
        WireFault{"PowerLostAtTheProgramCrc", 4, Fault::kPowerLoss, false, false, State::kDownloadMode}),
    [](const ::testing::TestParamInfo<WireFault>& info) { return std::string(info.param.what); });

}  // namespace
