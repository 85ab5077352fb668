// A standard firmware download of a 256 KiB program block through the device type's download host (the
// download wrapper, the device gateway, the serial V2 stack and the named pipe) to the test controller
// program with its download model, beside as many raw SegmentWrite round trips of full segments over the
// same kind of Unix socket to the same program in the same run. The ratio printed at the end is what the
// download adds to the wire; its length is both the user's wait and the window in which an interruption
// hurts. The download's time includes the controller's restart and the reboot polls.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "Measure.h"
#include "RawPipePeer.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/firmware/DownloadHost.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/flash_image/FlashImage.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

namespace flash = korvel::testing::flash;

constexpr std::size_t kProgramBytes = 256 * 1024;
constexpr std::uint32_t kProgramStart = 0x1000;

double g_DownloadNs = 0;
double g_RawNs = 0;

std::vector<flash::Section> Sections() {
  std::vector<flash::Section> sections = {
      {u"B_Boot", u"", 0x0000, flash::Bytes(64, 0x11)},
      {u"B_CRC", u"", 0x0040, {0, 0}},
      {u"P_Main", u"", kProgramStart, flash::Bytes(kProgramBytes, 0x22)},
      {u"P_CRC", u"", kProgramStart + static_cast<std::uint32_t>(kProgramBytes), {0, 0}}};
  flash::FillCrcSections(sections);
  return sections;
}

// The segments the download sends: each section goes as one record (address, length, data) in segments of
// at most 255 bytes.
std::size_t Segments() {
  std::size_t count = 0;
  for (const flash::Section& section : Sections()) count += (section.data.size() + 8 + 254) / 255;
  return count;
}

// A folder with the shipped simulation file and the side file that chooses the download model.
std::string SimulationFolder(const std::string& name) {
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/korvel-" + name + "-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, folder + "/Vantra.sim",
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(folder + "/Vantra.sim.behaviour")
      << "download\ngroup B 0x0 0x1000 0x40\ngroup P 0x1000 0x50000 0x41000\n"
         "package 0x103 0x3 0x1 0x100 0x9\nreboot 0\n";
  return folder;
}

class Ended : public CDownloadCallback {
 public:
  int DownloadStart() override { return 1; }
  int DownloadEnd(int result) override {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Result = result;
    m_bEnded = true;
    m_Ended.notify_all();
    return 1;
  }
  int CriticalDownloadSequenceStart() override { return 1; }
  int CriticalDownloadSequenceStop() override { return 1; }
  int UpdateDownloadProcessText(DWORD) override { return 1; }
  int UpdateDownloadProgress(DWORD) override { return 1; }
  int UpdateDownloadHistoryText(DWORD) override { return 1; }
  int Await() {
    std::unique_lock<std::mutex> lock(m_Lock);
    m_Ended.wait(lock, [this] { return m_bEnded; });
    m_bEnded = false;
    return m_Result;
  }

 private:
  std::mutex m_Lock;
  std::condition_variable m_Ended;
  bool m_bEnded = false;
  int m_Result = 0;
};

void BM_StandardDownload256KiB(benchmark::State& state) {
  const std::string folder = SimulationFolder("download-bench");
  const flash::Bytes image = flash::WriteSectionFile(2, 0, 9, Sections());
  korvel::testing::FirmwarePackageEntry entry =
      korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::SimulationIdentity);
  entry.softwareVersion = 0x0103;
  entry.images = {{"VantraCode.msdc", std::string(image.begin(), image.end())}};
  const std::string package = folder + "/package.msdc";
  if (!korvel::testing::WriteFirmwarePackage(package, {entry})) {
    state.SkipWithError("no package");
    return;
  }
  korvel::testing::CParentChannel* channel = korvel::testing::CParentChannel::Create();
  if (!channel->OpenSimulator(folder + "/", SIMULATOR_CORE_PROGRAM)) {
    state.SkipWithError("the controller program does not start");
    return;
  }
  fdt_test::CFakeProject project;
  auto impl = std::make_unique<CDtmVantraImpl>();
  CDtmDeviceType deviceType;
  korvel::dtm_vantra::FillDeviceType(deviceType);
  BSTR init = nullptr;
  deviceType.GetInitXml(&init);
  const bool ready = impl->InitNewDataSet() && impl->Environment(u"Dtm1", project.GetContainer()) &&
                     impl->InitNew(init) && impl->Config(nullptr) &&
                     impl->SetCommunication(static_cast<IPrivateCommunication*>(channel));
  SysFreeString(init);
  CDownloadHost* host = ready ? impl->GetVantraDeviceType()->GetDownloadHost() : nullptr;
  if (host == nullptr) {
    state.SkipWithError("the DTM does not bind to the parent channel");
    return;
  }
  const std::u16string packagePath(package.begin(), package.end());
  Ended ended;
  korvel::bench::Measure(state, &g_DownloadNs, [&] {
    if (host->RunDownload(packagePath, &ended, false) != 1 || ended.Await() != 1) {
      state.SkipWithError("the download failed");
    }
    CDownloadMethodBase* method = nullptr;
    if (host->GetMethodList()->GetSelectedMethod(method)) method->Stop();
  });
  impl->ReleaseCommunication();
  impl.reset();
  channel->CloseAll();
  static_cast<IPrivateCommunication*>(channel)->Release();
  std::filesystem::remove_all(folder);
}
// One download: the controller then runs the package, and a second one would be refused as no update.
BENCHMARK(BM_StandardDownload256KiB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RawSegmentWrites(benchmark::State& state) {
  const std::string folder = SimulationFolder("download-bench-raw");
  korvel::bench::RawPipePeer peer;
  if (!peer.Start(SIMULATOR_CORE_PROGRAM, "simulator_core_program",
                  "\\\\.\\pipe\\download-bench-" + std::to_string(::getpid()), folder + "/Vantra.sim")) {
    state.SkipWithError("the controller program does not start");
    return;
  }
  // A full segment: its length, the control byte and 255 data bytes.
  korvel::testing::SimBytes data = {255, 0};
  data.resize(2 + 255, 0x22);
  const korvel::testing::SimBytes request = korvel::testing::V2RequestFrame(0x6A, data);
  const std::size_t segments = Segments();
  korvel::bench::Measure(state, &g_RawNs, [&] {
    for (std::size_t i = 0; i < segments; ++i) {
      if (!peer.RoundTrip(request)) {
        state.SkipWithError("no answer");
        return;
      }
    }
  });
  peer.Stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RawSegmentWrites)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_DownloadNs > 0 && g_RawNs > 0) {
    std::printf("256 KiB standard download: %.0f ms, %zu raw SegmentWrite round trips: %.0f ms, ratio %.2f\n",
                g_DownloadNs / 1e6, Segments(), g_RawNs / 1e6, g_DownloadNs / g_RawNs);
  }
  CoUninitialize();
  return 0;
}
