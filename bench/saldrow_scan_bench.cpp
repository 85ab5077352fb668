// Saldrow's bus scan over four simulation files: four real VantraSimulator processes started by the
// named-pipe driver, each port scanned with the direct method until its controller answers; beside the raw
// serial V2 identity round trips (0x5002/1-4) of the same four controllers through
// CProtocolStackManager::PS_ExecuteCommand over the same kind of pipes, in the same run. The ratio printed at
// the end, and the time per controller, are the scan's cost beyond reading the identities; the scan's side
// includes starting a simulator for each port it switches to and its pauses.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Measure.h"
#include "ScanFinished.h"
#include "dtm/saldrow/CommunicationModel.h"
#include "dtm/saldrow/SaldrowImpl.h"
#include "platform/com/runtime.h"
#include "testing/comm_dtm_support/V2TestCommands.h"

namespace {

constexpr int kControllers = 4;
double g_ScanNs = 0;
double g_ExchangesNs = 0;

const std::u16string kPorts[kControllers] = {u"IPC0", u"IPC1", u"IPC2", u"IPC3"};

using Finished = korvel::bench::ScanFinished;

// Saldrow's IPC channel in this process.
struct Channel {
  Channel() {
    deviceType = std::make_unique<korvel::saldrow::CSaldrowDeviceTypeImpl>();
    deviceType->SetDeviceType(&document);
    deviceType->CreateCommunication();
    channel = deviceType->GetIpcChannel();
    ready = channel != nullptr && channel->GetScanningManager() != nullptr;
  }
  // One scan per port; true when each found its controller.
  bool ScanAll(Finished& finished) {
    CNetworkScanningManagerBase* manager = channel->GetScanningManager();
    bool all = true;
    for (const auto& port : kPorts) {
      manager->RefreshCurrentSetting();
      manager->SelectPort(port);
      if (!manager->StartScanning(u"-", &finished, false)) return false;
      finished.Await();
      manager->GetScanner()->Stop();
      all = all && manager->GetScanner()->GetDeviceCount() == 1;
    }
    return all;
  }
  CDtmDeviceType document;
  std::unique_ptr<korvel::saldrow::CSaldrowDeviceTypeImpl> deviceType;
  korvel::saldrow::CIpcChannel* channel = nullptr;
  bool ready = false;
};

void BM_SaldrowScanOfFourSimulators(benchmark::State& state) {
  Channel channel;
  Finished finished;
  if (!channel.ready || !channel.ScanAll(finished)) {
    state.SkipWithError("the scans do not find the four simulated controllers");
    return;
  }
  korvel::bench::Measure(state, &g_ScanNs, [&] { benchmark::DoNotOptimize(channel.ScanAll(finished)); });
}
BENCHMARK(BM_SaldrowScanOfFourSimulators)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TheFourIdentitiesThroughTheProtocolStackManager(benchmark::State& state) {
  Channel channel;
  CProtocolStackManager* manager = channel.ready ? channel.channel->GetModel()->GetInProcessManager() : nullptr;
  std::vector<std::uint32_t> handles;
  for (const auto& port : kPorts) {
    const std::uint32_t handle =
        manager ? manager->PS_OpenProtocolStack(u"KORVEL SERIAL V2", u"IPC", port, nullptr) : 0;
    if (handle != 0) handles.push_back(handle);
  }
  if (handles.size() != kControllers) {
    state.SkipWithError("the four simulators do not open");
    return;
  }
  std::vector<std::unique_ptr<CCommandRoot>> commands;
  for (std::uint8_t sub = 1; sub <= 4; ++sub)
    commands.push_back(trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, sub)));
  korvel::bench::Measure(state, &g_ExchangesNs, [&] {
    for (const std::uint32_t handle : handles) {
      for (const auto& command : commands)
        benchmark::DoNotOptimize(manager->PS_ExecuteCommand(command.get(), handle, 0));
    }
  });
  for (const std::uint32_t handle : handles) manager->PS_CloseProtocolStack(handle, nullptr);
}
BENCHMARK(BM_TheFourIdentitiesThroughTheProtocolStackManager)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The simulation files of this run only, and the simulator of the build tree.
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) return 1;
  const std::string folder = std::string(root) + "/simulation";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < kControllers; ++i)
    std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, folder + "/Vantra" + std::to_string(i) + ".sim");
  setenv("KORVEL_SIMULATION_DIR", folder.c_str(), 1);
  setenv("KORVEL_SIMULATOR_PROGRAM", SIMULATOR_PROGRAM, 1);
  setenv("KORVEL_REGISTRY_DIR", (std::string(root) + "/registry").c_str(), 1);
  // The pipes' sockets of this run in a runtime folder of its own (the simulators inherit it).
  const std::string runtime = std::string(root) + "/run";
  std::filesystem::create_directories(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ScanNs > 0 && g_ExchangesNs > 0) {
    std::printf(
        "scan of %d simulators / their %d identity reads: %.2f (%.2f ms against %.2f ms; per controller %.2f ms "
        "against %.3f ms; the scan starts a simulator for each port it switches to)\n",
        kControllers, kControllers * 4, g_ScanNs / g_ExchangesNs, g_ScanNs / 1e6, g_ExchangesNs / 1e6,
        g_ScanNs / 1e6 / kControllers, g_ExchangesNs / 1e6 / kControllers);
  }
  CoUninitialize();
  std::error_code error;
  std::filesystem::remove_all(root, error);
  return 0;
}
