// One complete bus scan of one port with the direct method through Trennick's USB channel (the identity
// walk over the five model settings until the Vantra answers, over the fake FTDI device in peer mode with
// the simulator's core), beside as many raw serial V2 ReadObject exchanges through
// CProtocolStackManager::PS_ExecuteCommand as the scan sent to the controller, on the same fake device in
// the same run. The ratio printed at the end is the scan's own cost beyond its bus traffic; the scan's
// pauses (10 ms after each method, a yield between settings) are part of its side and named in the output.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "Measure.h"
#include "ScanFinished.h"
#include "TrennickUsbBench.h"

namespace {

double g_ScanNs = 0;
double g_ExchangesNs = 0;
std::size_t g_Requests = 0;

using Finished = korvel::bench::ScanFinished;

// Trennick's USB channel opened on the fake controller, its scan limited to that port.
struct Channel : korvel::bench::TrennickUsbChannel {
  Channel() {
    ready = ready && channel->GetScanningManager() != nullptr;
    if (!ready) return;
    channel->GetScanningManager()->RefreshCurrentSetting();
    channel->GetScanningManager()->SelectPort(u"USB0");
  }
  bool Scan(Finished& finished) {
    if (!channel->GetScanningManager()->StartScanning(u"-", &finished, false)) return false;
    finished.Await();
    channel->GetScanningManager()->GetScanner()->Stop();
    return channel->GetScanningManager()->GetScanner()->GetDeviceCount() == 1;
  }
};

void BM_ScanOfOnePort(benchmark::State& state) {
  Channel channel;
  Finished finished;
  if (!channel.ready || !channel.Scan(finished)) {
    state.SkipWithError("the scan does not find the fake controller");
    return;
  }
  const std::size_t before = channel.controller.Requests();
  std::size_t scans = 0;
  korvel::bench::Measure(state, &g_ScanNs, [&] {
    benchmark::DoNotOptimize(channel.Scan(finished));
    ++scans;
  });
  if (scans > 0) g_Requests = (channel.controller.Requests() - before) / scans;
}
BENCHMARK(BM_ScanOfOnePort)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TheScansExchangesThroughTheProtocolStackManager(benchmark::State& state) {
  Channel channel;
  CProtocolStackManager* manager = channel.ready ? channel.channel->GetModel()->GetInProcessManager() : nullptr;
  if (manager == nullptr || g_Requests == 0) {
    state.SkipWithError("no scan to compare with");
    return;
  }
  const auto command = trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1));
  korvel::bench::Measure(state, &g_ExchangesNs, [&] {
    for (std::size_t i = 0; i < g_Requests; ++i) {
      benchmark::DoNotOptimize(manager->PS_ExecuteCommand(command.get(), channel.handle, 0));
    }
  });
}
BENCHMARK(BM_TheScansExchangesThroughTheProtocolStackManager)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = korvel::bench::UsePrivateRegistryAndFakeFtdi();
  if (folder.empty()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ScanNs > 0 && g_ExchangesNs > 0) {
    std::printf(
        "scan of one port / its %zu V2 exchanges: %.2f (%.2f ms against %.2f ms; the scan includes its pauses: "
        "10 ms after the method, a yield between settings)\n",
        g_Requests, g_ScanNs / g_ExchangesNs, g_ScanNs / 1e6, g_ExchangesNs / 1e6);
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return 0;
}
