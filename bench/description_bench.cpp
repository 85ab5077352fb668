// Loading a device description into its linked model through the one load operation, beside the raw
// parse of the same text by the XML library underneath (the baseline, in the same run), for the reference
// description and for descriptions of 10 and 100 times its parameters (generated into the build tree with
// unique indexes and ids). The ratio of the two is printed per size: the load should stay within a small
// factor of the raw parse, and that factor should not grow with the file. Each side runs several times
// and its fastest run counts, so that other work on the machine weighs on neither side alone.
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/description/DescriptionLoad.h"

namespace {

struct Size {
  const char* name;
  const char* path;
  double loadNs = 0;
  double parseNs = 0;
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

using korvel::bench::Measure;

constexpr int kRuns = 5;

// Keeps the fastest of the runs.
void KeepFastest(double* fastest, double measured) {
  if (measured > 0 && (*fastest <= 0 || measured < *fastest)) *fastest = measured;
}

void LoadLinkedModel(benchmark::State& state, Size* size) {
  const std::string text = Read(size->path);
  const korvel::description::DescriptionLoadOptions options;
  double meanNs = 0;
  Measure(state, &meanNs, [&] {
    std::u16string error;
    const auto description = korvel::description::LoadDeviceDescriptionBytes(text, options, &error);
    if (!description) {
      state.SkipWithError(("the description did not load: " + std::string(error.begin(), error.end())).c_str());
      return;
    }
    benchmark::DoNotOptimize(description->process.GetDictionary()->GetCount());
  });
  KeepFastest(&size->loadNs, meanNs);
}

void BaselineRawParse(benchmark::State& state, Size* size) {
  const std::string text = Read(size->path);
  double meanNs = 0;
  Measure(state, &meanNs, [&] {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_no_data_nodes>(copy.data());
    benchmark::DoNotOptimize(document.first_node());
  });
  KeepFastest(&size->parseNs, meanNs);
}

}  // namespace

int main(int argc, char** argv) {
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
  const double reference = g_Sizes[0].parseNs > 0 ? g_Sizes[0].loadNs / g_Sizes[0].parseNs : 0;
  for (const Size& size : g_Sizes) {
    if (size.loadNs <= 0 || size.parseNs <= 0) continue;
    const double ratio = size.loadNs / size.parseNs;
    std::printf("Description %s: linked load %.1f us, raw parse %.1f us (fastest of %d runs), ratio %.2f", size.name,
                size.loadNs / 1000, size.parseNs / 1000, kRuns, ratio);
    if (reference > 0 && &size != &g_Sizes[0])
      std::printf(" (%+.0f%% of the reference size's ratio)", 100 * (ratio / reference - 1));
    std::printf("\n");
  }
  return 0;
}
