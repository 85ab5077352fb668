// The parameter dictionary image over a dictionary of 5,000 entries built by the test fixture (writing the
// archive image, reading it back with reference linking), and lookups of every entry by index and
// subindex in dictionaries of 500, 5,000 and 50,000 entries. Baselines in the same run: moving the same
// image bytes through the archive as one block, and finding the same keys in an ordered map. Times are
// printed per entry, with the ratios. Each side runs several times and the fastest run counts (the one
// that other work on the machine disturbed least), for the measured path and its baseline alike.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace {

constexpr int kEntries = 5000;
constexpr int kRuns = 5;

// Keeps the fastest of the runs.
void KeepFastest(double* fastest, double measured) {
  if (measured > 0 && (*fastest <= 0 || measured < *fastest)) *fastest = measured;
}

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
  const double perEntry = PerEntryNs(state, seconds);
  KeepFastest(perEntryNs, perEntry);
  state.counters["ns_per_entry"] = perEntry;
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

// Lookups by index and subindex over dictionaries of 500, 5,000 and 50,000 plain entries, each beside an
// ordered map of the same keys.
struct LookupSize {
  int entries;
  double findNs = 0;
  double mapNs = 0;
};
LookupSize g_Lookups[] = {{500}, {5000}, {50000}};

std::uint16_t LookupIndex(int n) { return static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + n); }

template <class Body>
void TimedLookups(benchmark::State& state, int entries, double* perLookupNs, Body&& body) {
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double perLookup = seconds * 1e9 / static_cast<double>(state.iterations()) / entries;
  KeepFastest(perLookupNs, perLookup);
  state.counters["ns_per_lookup"] = perLookup;
}

void FindEveryEntry(benchmark::State& state, LookupSize* size) {
  CParameterDictionary dictionary;
  parameter_fixture::BuildPlain(dictionary, size->entries);
  TimedLookups(state, size->entries, &size->findNs, [&] {
    for (int n = 0; n < size->entries; ++n) benchmark::DoNotOptimize(dictionary.FindEntry(LookupIndex(n), 0));
  });
}

void FindInMap(benchmark::State& state, LookupSize* size) {
  CParameterDictionary dictionary;
  parameter_fixture::BuildPlain(dictionary, size->entries);
  std::map<std::pair<std::uint16_t, std::uint8_t>, CParameterEntry*> map;
  for (int n = 0; n < size->entries; ++n) map[{LookupIndex(n), 0}] = dictionary.FindEntry(LookupIndex(n), 0);
  TimedLookups(state, size->entries, &size->mapNs, [&] {
    for (int n = 0; n < size->entries; ++n) benchmark::DoNotOptimize(map.find({LookupIndex(n), 0}));
  });
}

}  // namespace

BENCHMARK(StoreImage)->Unit(benchmark::kMillisecond)->Repetitions(kRuns);
BENCHMARK(LoadImage)->Unit(benchmark::kMillisecond)->Repetitions(kRuns);
BENCHMARK(BlockCopy)->Unit(benchmark::kMillisecond)->Repetitions(kRuns);

int main(int argc, char** argv) {
  for (LookupSize& size : g_Lookups) {
    const std::string suffix = "/" + std::to_string(size.entries);
    benchmark::RegisterBenchmark(("FindEveryEntry" + suffix).c_str(), FindEveryEntry, &size)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRuns);
    benchmark::RegisterBenchmark(("FindInMap" + suffix).c_str(), FindInMap, &size)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRuns);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_BlockNs > 0) {
    std::printf(
        "Per entry of %d: image written %.1f ns, read back %.1f ns (block copy of the same bytes %.2f ns; "
        "ratios %.0f and %.0f; fastest of %d runs each)\n",
        kEntries, g_StoreNs, g_LoadNs, g_BlockNs, g_StoreNs / g_BlockNs, g_LoadNs / g_BlockNs, kRuns);
  }
  for (const LookupSize& size : g_Lookups) {
    if (size.findNs <= 0 || size.mapNs <= 0) continue;
    std::printf(
        "Lookup by index and subindex among %d entries: %.1f ns (ordered map %.1f ns; ratio %.2f; fastest of %d "
        "runs each)\n",
        size.entries, size.findNs, size.mapNs, size.findNs / size.mapNs, kRuns);
  }
  return 0;
}
