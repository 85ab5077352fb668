// How long the simulator takes to store the persistent values of its shipped simulation file when one of
// them changed (parse, update, load before and after the edit, write through a synced temporary file,
// rename), beside the grace period the named-pipe driver
// gives the program between SIGTERM and SIGKILL: a store queued before the driver closes the port must
// end within it. The baseline in the same run is the bare replacement of the file with its own bytes;
// the ratios of the store to the grace period and to the bare replacement are printed at the end.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "comm/drivers/core/ZubNamedPipeHndl.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "simulator/core/FileReplacement.h"
#include "simulator/core/SimulationFile.h"

namespace {

double g_StoreSeconds = 0;
double g_ReplaceSeconds = 0;

std::string CopyOfShippedFile() {
  const std::string path =
      std::filesystem::temp_directory_path().string() + "/korvel-store-bench-" + std::to_string(::getpid()) + ".sim";
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, path, std::filesystem::copy_options::overwrite_existing);
  return path;
}

double SecondsPerIteration(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

void BM_StoreShippedFile(benchmark::State& state) {
  const std::string path = CopyOfShippedFile();
  korvel::simulator::CSimulationFile file(path);
  korvel::simulator::CSimulatedDevice device;
  korvel::simulator::SimulatedIdentity identity;
  if (!korvel::simulator::OpenSimulationFile(device, file, u"en", identity)) {
    state.SkipWithError("the shipped simulation file does not load");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  std::int64_t velocity = 1000;
  for (auto _ : state) {
    // A value that differs from the file's each time, so that every store writes.
    velocity = velocity == 1000 ? 1001 : 1000;
    device.WithDictionary([velocity](CParameterDictionary* dictionary) {
      if (CParameterEntry* entry = dictionary->FindEntry(0x6081, 0)) entry->SetValue(velocity);
    });
    if (!device.SaveParameters()) state.SkipWithError("store failed");
  }
  g_StoreSeconds = SecondsPerIteration(state, start);
  device.FinishJobs();
  std::filesystem::remove(path);
}
BENCHMARK(BM_StoreShippedFile)->Unit(benchmark::kMillisecond);

void BM_ReplaceFileBaseline(benchmark::State& state) {
  const std::string path = CopyOfShippedFile();
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << stream.rdbuf();
  const std::string content = bytes.str();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!korvel::simulator::ReplaceFileContent(path, content)) state.SkipWithError("replacement failed");
  }
  g_ReplaceSeconds = SecondsPerIteration(state, start);
  std::filesystem::remove(path);
}
BENCHMARK(BM_ReplaceFileBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double grace = std::chrono::duration<double>(CZubNamedPipeHndlDef::kTerminateGrace).count();
  std::printf("store %.2f ms, grace period %.0f ms: store / grace = %.4f\n", g_StoreSeconds * 1000, grace * 1000,
              grace > 0 ? g_StoreSeconds / grace : 0);
  std::printf("store / bare file replacement = %.2f\n", g_ReplaceSeconds > 0 ? g_StoreSeconds / g_ReplaceSeconds : 0);
  return 0;
}
