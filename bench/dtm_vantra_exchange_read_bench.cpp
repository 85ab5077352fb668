// A read pass of the parameter exchange's Vantra device over the whole parameter dictionary of the shipped
// simulation file (every entry made persistent, so the pass reads them all; the pause after each object is 0),
// through the device DTM's communication model bound to a parent channel, against the simulator's core served
// inside this process; beside it, as many raw V2 ReadObject round trips over a pipe of its own to the same
// core in the same run. The ratio of one pass to that many round trips is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "InProcessExchange.h"
#include "Measure.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/com/atl.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

using korvel::bench::ExchangeRoad;
using korvel::bench::InProcessCore;
using korvel::bench::Measure;
using korvel::bench::RawV2Pipe;
using korvel::bench::ReadAll;

double g_PassNs = 0;
double g_RawNs = 0;
std::size_t g_Objects = 0;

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
  InProcessCore core("exchange-read-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  ExchangeRoad road;
  std::size_t objects = 0;
  auto dictionary = WholeDictionary(objects);
  if (!core.Opened() || dictionary == nullptr || !road.Open(core, PIPE_RELAY)) {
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
  InProcessCore core("exchange-read-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  korvel::testing::SimulatorByteFeed feed(core.Device());
  const korvel::testing::SimBytes request = korvel::testing::ReadObjectRequest(0x2003, 2);
  const std::size_t answerSize = feed.Feed(request).size();
  if (!core.Opened() || answerSize == 0) {
    state.SkipWithError("the core does not open");
    return;
  }
  // The same core behind a pipe of its own: the device is the one the pass reads.
  RawV2Pipe raw(core, "exchange-read-bench");
  if (!raw.Open()) {
    state.SkipWithError("no pipe");
    return;
  }
  Measure(state, &g_RawNs, [&] {
    if (!raw.RoundTrip(request, answerSize)) state.SkipWithError("exchange");
  });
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
