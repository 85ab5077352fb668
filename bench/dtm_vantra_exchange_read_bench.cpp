// A read pass of the parameter exchange's Vantra device over the whole parameter dictionary of the shipped
// simulation file (every entry made persistent, so the pass reads them all; the pause after each object is 0),
// through the device DTM's communication model bound to a parent channel, against the simulator's core served
// inside this process; beside it, as many raw V2 ReadObject round trips over a pipe of its own to the same
// core in the same run. The ratio of one pass to that many round trips is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "Measure.h"
#include "dtm/vantra/core/DeviceTypeIdent.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/core/ExchangeCommunication.h"
#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/com/atl.h"
#include "platform/system/pipe.h"
#include "simulator/core/SimulationFile.h"
#include "simulator/core/Simulator.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

using korvel::bench::Measure;

double g_PassNs = 0;
double g_RawNs = 0;
std::size_t g_Objects = 0;

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// The core in this process on the pipe the interface layer names: the program it starts in the simulator's
// place reports the name, and a thread starts serving there while the layer waits for the pipe.
class InProcessCore {
 public:
  InProcessCore() {
    folder_ =
        std::filesystem::temp_directory_path().string() + "/korvel-exchange-read-bench-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, folder_ + "/Vantra.sim",
                               std::filesystem::copy_options::overwrite_existing);
    file_ = std::make_unique<korvel::simulator::CSimulationFile>(folder_ + "/Vantra.sim");
    korvel::simulator::SimulatedIdentity identity;
    opened_ = korvel::simulator::OpenSimulationFile(simulator_.Device(), *file_, u"en", identity);
  }
  ~InProcessCore() {
    if (watcher_.joinable()) watcher_.join();
    simulator_.Shutdown();
    std::filesystem::remove_all(folder_);
  }
  bool Opened() const { return opened_; }
  const std::string& Folder() const { return folder_; }
  const std::string& PipePath() const { return pipePath_; }
  korvel::simulator::CSimulatedDevice& Device() { return simulator_.Device(); }

  // Serves the pipe named in the report file as soon as it appears (at most 10 s).
  void ServeWhenNamed() {
    watcher_ = std::thread([this] {
      const std::string report = folder_ + "/Vantra.sim.pipe";
      for (int i = 0; i < 1000 && !std::filesystem::exists(report); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      pipePath_ = ReadAll(report);
      serving_ = !pipePath_.empty() && simulator_.Start(pipePath_) == korvel::system::Status::Ok;
    });
  }
  bool Serving() {
    if (watcher_.joinable()) watcher_.join();
    return serving_;
  }

 private:
  std::string folder_;
  std::unique_ptr<korvel::simulator::CSimulationFile> file_;
  korvel::simulator::CSimulator simulator_;
  std::thread watcher_;
  std::string pipePath_;
  bool opened_ = false;
  bool serving_ = false;
};

// The device DTM bound to a parent channel whose IPC port reaches the core, and the exchange over it.
class ExchangeRoad {
 public:
  bool Open(InProcessCore& core) {
    channel_ = korvel::testing::CParentChannel::Create();
    core.ServeWhenNamed();
    if (!channel_->OpenSimulator(core.Folder() + "/", PIPE_NAME_REPORTER) || !core.Serving()) return false;
    if (!impl_.InitNewDataSet() || !impl_.Environment(u"Dtm1", project_.GetContainer())) return false;
    CDtmDeviceType deviceType;
    korvel::dtm_vantra::FillDeviceType(deviceType);
    BSTR init = nullptr;
    if (!deviceType.GetInitXml(&init)) return false;
    const bool created = impl_.InitNew(init);
    SysFreeString(init);
    if (!created || !impl_.Config(nullptr) || !impl_.SetCommunication(static_cast<IPrivateCommunication*>(channel_))) {
      return false;
    }
    adapter_ = std::make_unique<CExchangeCommunicationAdapter>(*impl_.GetVantraDeviceType());
    wrapper_.SetCommunicationModel(adapter_.get());
    device_.SetCommunicationWrapper(&wrapper_);
    device_.SetReportHandling(&report_);
    device_.SetPause([](std::uint32_t) {});
    return true;
  }
  ~ExchangeRoad() {
    impl_.ReleaseCommunication();
    if (channel_ != nullptr) {
      channel_->CloseAll();
      static_cast<IPrivateCommunication*>(channel_)->Release();
    }
  }
  CVantraParameterDevice& Device() { return device_; }

 private:
  korvel::testing::CParentChannel* channel_ = nullptr;
  fdt_test::CFakeProject project_;
  CDtmVantraImpl impl_;
  std::unique_ptr<CExchangeCommunicationAdapter> adapter_;
  CExportImportCommunicationWrapper wrapper_;
  CParameterExportImportReportHandling report_;
  CVantraParameterDevice device_;
};

std::unique_ptr<CParameterDictionary> WholeDictionary(std::size_t& readable) {
  const std::string text = ReadAll(SHIPPED_SIMULATION_FILE);
  CVtcParameterFile file;
  CMemFile stream(reinterpret_cast<const BYTE*>(text.data()), text.size());
  auto dictionary = std::make_unique<CParameterDictionary>();
  if (file.ReadTemplate(nullptr, &stream, true) == 0 || file.GetDictionary(*dictionary, true) == 0) return nullptr;
  readable = 0;
  CParameterEntryIterator entries(*dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next(), ++readable) entries.Current()->SetPersistent(true);
  return dictionary;
}

void BM_ExchangeReadPass(benchmark::State& state) {
  InProcessCore core;
  ExchangeRoad road;
  std::size_t objects = 0;
  auto dictionary = WholeDictionary(objects);
  if (!core.Opened() || dictionary == nullptr || !road.Open(core)) {
    state.SkipWithError("the road to the in-process core does not open");
    return;
  }
  RunningFlag running{TRUE};
  Measure(state, &g_PassNs, [&] {
    // The write-only and the noAccess object fail every pass; the rest is read.
    benchmark::DoNotOptimize(road.Device().ReadParameterDictionary(*dictionary, nullptr, &running));
  });
  g_Objects = objects;
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_ExchangeReadPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawReadObjectRoundTrip(benchmark::State& state) {
  InProcessCore core;
  korvel::testing::SimulatorByteFeed feed(core.Device());
  const korvel::testing::SimBytes request = korvel::testing::ReadObjectRequest(0x2003, 2);
  const std::size_t answerSize = feed.Feed(request).size();
  const std::string pipe = "\\\\.\\pipe\\exchange-read-bench-" + std::to_string(::getpid());
  korvel::system::PipeConnection client;
  if (!core.Opened() || answerSize == 0) {
    state.SkipWithError("the core does not open");
    return;
  }
  // The same core behind a pipe of its own: the device is the one the pass reads.
  korvel::simulator::CTransferState transfer(&core.Device());
  korvel::simulator::CPipeServer server;
  if (server.Start(pipe, transfer) != korvel::system::Status::Ok ||
      korvel::system::ConnectPipe(pipe, client) != korvel::system::Status::Ok) {
    state.SkipWithError("no pipe");
    return;
  }
  std::uint8_t answer[600];
  Measure(state, &g_RawNs, [&] {
    if (::write(client.Fd(), request.data(), request.size()) != static_cast<ssize_t>(request.size()) ||
        !ReadExactly(client.Fd(), answer, answerSize)) {
      state.SkipWithError("exchange");
    }
  });
  server.Stop();
}
BENCHMARK(BM_RawReadObjectRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_PassNs > 0 && g_RawNs > 0 && g_Objects > 0) {
    std::printf("read pass of %zu objects: %.3f ms; %zu raw V2 ReadObject round trips: %.3f ms; ratio %.2f\n",
                g_Objects, g_PassNs / 1e6, g_Objects, g_RawNs * static_cast<double>(g_Objects) / 1e6,
                g_PassNs / (g_RawNs * static_cast<double>(g_Objects)));
  }
  CoUninitialize();
  return 0;
}
