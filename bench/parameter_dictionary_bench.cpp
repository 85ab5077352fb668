// The parameter dictionary image and lookups over a dictionary of 5,000 entries built by the test
// fixture: writing the archive image, reading it back (with reference linking), and finding every entry
// by index and subindex. Baselines in the same run: moving the same image bytes through the archive as one
// block, and finding the same keys in an ordered map. Times are printed per entry, with the ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <utility>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace {

constexpr int kEntries = 5000;

CParameterDictionary& Dictionary() {
  static CParameterDictionary dictionary = [] {
    CParameterDictionary built;
    parameter_fixture::BuildPlain(built, kEntries);
    return built;
  }();
  return dictionary;
}

const std::vector<BYTE>& Image() {
  static const std::vector<BYTE> image = StoreDictionaryImage(Dictionary());
  return image;
}

double g_StoreNs = 0;
double g_LoadNs = 0;
double g_BlockNs = 0;
double g_FindNs = 0;
double g_MapNs = 0;

double PerEntryNs(const benchmark::State& state, double seconds) {
  return seconds * 1e9 / static_cast<double>(state.iterations()) / kEntries;
}

template <class Body>
void Timed(benchmark::State& state, double* perEntryNs, Body&& body) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  *perEntryNs = PerEntryNs(state, seconds);
  state.counters["ns_per_entry"] = *perEntryNs;
}

void StoreImage(benchmark::State& state) {
  Timed(state, &g_StoreNs, [] { benchmark::DoNotOptimize(StoreDictionaryImage(Dictionary())); });
}

void LoadImage(benchmark::State& state) {
  Timed(state, &g_LoadNs, [] {
    CParameterDictionary loaded;
    benchmark::DoNotOptimize(LoadDictionaryImage(Image(), loaded));
  });
}

// Baseline: the same bytes written and read back as one block.
void BlockCopy(benchmark::State& state) {
  Timed(state, &g_BlockNs, [] {
    const std::vector<BYTE> stored = korvel::archive::StoreToBytes(
        [](CArchive& ar) { ar.Write(Image().data(), static_cast<UINT>(Image().size())); });
    std::vector<BYTE> back(stored.size());
    korvel::archive::LoadFromBytes(stored, [&](CArchive& ar) { ar.Read(back.data(), static_cast<UINT>(back.size())); });
    benchmark::DoNotOptimize(back.data());
  });
}

void FindEveryEntry(benchmark::State& state) {
  Timed(state, &g_FindNs, [] {
    for (int n = 0; n < kEntries; ++n)
      benchmark::DoNotOptimize(
          Dictionary().FindEntry(static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + n), 0));
  });
}

// Baseline: the same keys in an ordered map.
void FindInMap(benchmark::State& state) {
  static const std::map<std::pair<std::uint16_t, std::uint8_t>, CParameterEntry*> map = [] {
    std::map<std::pair<std::uint16_t, std::uint8_t>, CParameterEntry*> built;
    for (int n = 0; n < kEntries; ++n) {
      const auto index = static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + n);
      built[{index, 0}] = Dictionary().FindEntry(index, 0);
    }
    return built;
  }();
  Timed(state, &g_MapNs, [] {
    for (int n = 0; n < kEntries; ++n)
      benchmark::DoNotOptimize(map.find({static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + n), 0}));
  });
}

}  // namespace

BENCHMARK(StoreImage)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BlockCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(FindEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(FindInMap)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_BlockNs > 0 && g_MapNs > 0) {
    std::printf(
        "Per entry of %d: image written %.1f ns, read back %.1f ns (block copy of the same bytes %.2f ns; "
        "ratios %.0f and %.0f)\n",
        kEntries, g_StoreNs, g_LoadNs, g_BlockNs, g_StoreNs / g_BlockNs, g_LoadNs / g_BlockNs);
    std::printf("Per entry: lookup by index and subindex %.1f ns (ordered map %.1f ns; ratio %.1f)\n", g_FindNs,
                g_MapNs, g_FindNs / g_MapNs);
  }
  return 0;
}
