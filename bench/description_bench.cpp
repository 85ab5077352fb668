// Loading a device description into its linked model through the one load operation, beside the raw
// parse of the same text by the XML library underneath (the baseline, in the same run), for the reference
// description and for descriptions of 10 and 100 times its parameters (generated into the build tree with
// unique indexes and ids). The ratio of the two is printed per size: the load should stay within a small
// factor of the raw parse, and that factor should not grow with the file. Each side runs several times;
// the ratio is that of the fastest iterations of the two sides (the ones other work on the machine
// disturbed least), and, beside it, that of their fastest mean over a run. The heap blocks one load takes
// are counted too (the program's own operator new counts them), as the load's cost grows with them.
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/description/DescriptionLoad.h"

namespace {

// Heap blocks taken through operator new since the program started (the benchmarks run on one thread).
std::size_t g_Blocks = 0;

void* Allocate(std::size_t bytes) {
  ++g_Blocks;
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t bytes) { return Allocate(bytes); }
void* operator new[](std::size_t bytes) { return Allocate(bytes); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

struct Size {
  const char* name;
  const char* path;
  // Fastest mean over a run, and fastest single iteration, of each side.
  double loadNs = 0;
  double parseNs = 0;
  double fastestLoadNs = 0;
  double fastestParseNs = 0;
  // Heap blocks taken by one load.
  std::size_t blocks = 0;
};

Size g_Sizes[] = {
    {"reference", VANTRA_DESCRIPTION},
    {"10x", VANTRA_DESCRIPTION_X10},
    {"100x", VANTRA_DESCRIPTION_X100},
};

std::string Read(const char* path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

using korvel::bench::MeasureFastest;

constexpr int kRuns = 5;

// Keeps the fastest of the runs.
void KeepFastest(double* fastest, double measured) {
  if (measured > 0 && (*fastest <= 0 || measured < *fastest)) *fastest = measured;
}

// The mean time of one iteration of the run that started at `start`.
double MeanNs(const benchmark::State& state, std::chrono::steady_clock::time_point start) {
  if (state.iterations() == 0) return 0;
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(state.iterations());
}

void LoadLinkedModel(benchmark::State& state, Size* size) {
  const std::string text = Read(size->path);
  const korvel::description::DescriptionLoadOptions options;
  const auto start = std::chrono::steady_clock::now();
  MeasureFastest(state, &size->fastestLoadNs, [&] {
    std::u16string error;
    const auto description = korvel::description::LoadDeviceDescriptionBytes(text, options, &error);
    if (!description) {
      state.SkipWithError(("the description did not load: " + std::string(error.begin(), error.end())).c_str());
      return;
    }
    benchmark::DoNotOptimize(description->process.GetDictionary()->GetCount());
  });
  KeepFastest(&size->loadNs, MeanNs(state, start));
  const std::size_t before = g_Blocks;
  benchmark::DoNotOptimize(korvel::description::LoadDeviceDescriptionBytes(text, options, nullptr));
  size->blocks = g_Blocks - before;
}

void BaselineRawParse(benchmark::State& state, Size* size) {
  const std::string text = Read(size->path);
  const auto start = std::chrono::steady_clock::now();
  MeasureFastest(state, &size->fastestParseNs, [&] {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_no_data_nodes>(copy.data());
    benchmark::DoNotOptimize(document.first_node());
  });
  KeepFastest(&size->parseNs, MeanNs(state, start));
}

}  // namespace

int main(int argc, char** argv) {
  // Both sides free all they took at the end of each iteration. With the C library's defaults the heap
  // then gives its top back to the system, or large blocks are mapped and unmapped, and the next iteration
  // faults those pages in afresh: a cost of looping, which falls on one side or the other depending on where
  // the heap's top happens to lie. Neither side pays it here.
  // (32 MiB is the largest mapping threshold the library takes; the 100x description is 4.4 MB.)
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0 || mallopt(M_TRIM_THRESHOLD, 512 << 20) == 0) {
    std::fprintf(stderr, "the heap's thresholds could not be set\n");
    return 1;
  }
  // The heap grows to what the largest load takes before anything is timed, so that no side's first
  // iterations pay for its growth.
  for (const Size& size : g_Sizes) {
    const std::string text = Read(size.path);
    benchmark::DoNotOptimize(
        korvel::description::LoadDeviceDescriptionBytes(text, korvel::description::DescriptionLoadOptions(), nullptr));
  }
  for (Size& size : g_Sizes) {
    benchmark::RegisterBenchmark((std::string("LoadLinkedModel/") + size.name).c_str(), LoadLinkedModel, &size)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRuns);
    benchmark::RegisterBenchmark((std::string("BaselineRawParse/") + size.name).c_str(), BaselineRawParse, &size)
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(kRuns);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Size& first = g_Sizes[0];
  const double reference = first.fastestParseNs > 0 ? first.fastestLoadNs / first.fastestParseNs : 0;
  for (const Size& size : g_Sizes) {
    if (size.fastestLoadNs <= 0 || size.fastestParseNs <= 0 || size.loadNs <= 0 || size.parseNs <= 0) continue;
    const double ratio = size.fastestLoadNs / size.fastestParseNs;
    std::printf("Description %s: linked load %.1f us, raw parse %.1f us (fastest iterations of %d runs), ratio %.2f",
                size.name, size.fastestLoadNs / 1000, size.fastestParseNs / 1000, kRuns, ratio);
    if (reference > 0 && &size != &first)
      std::printf(" (%+.0f%% of the reference size's ratio)", 100 * (ratio / reference - 1));
    std::printf("; fastest run means %.1f us and %.1f us, ratio %.2f; %zu heap blocks per load\n", size.loadNs / 1000,
                size.parseNs / 1000, size.loadNs / size.parseNs, size.blocks);
  }
  return 0;
}
