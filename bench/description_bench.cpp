// Loading the reference device description into a linked parameter dictionary, beside the raw parse of
// the same text by the XML library underneath (the baseline, in the same run). The ratio of the two is
// printed at the end; the load should stay within a small factor of the raw parse.
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

std::string Description() {
  std::ifstream stream(VANTRA_DESCRIPTION, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

double g_LoadNs = 0;
double g_ParseNs = 0;

using korvel::bench::Measure;

void LoadLinkedDictionary(benchmark::State& state) {
  const std::string text = Description();
  Measure(state, &g_LoadNs, [&] {
    CEddFile reader;
    CApplicationProcess process;
    bool ok = reader.LoadFromMemory(text.c_str(), static_cast<int>(text.size())) &&
              reader.ReadDeviceDescriptionProfile(u"en", nullptr, nullptr, nullptr, nullptr, &process) &&
              reader.ReadApplicationProcess(&process) && reader.LinkApplicationProcess(&process);
    if (!ok) state.SkipWithError("the reference description did not load");
    benchmark::DoNotOptimize(process.GetDictionary()->GetCount());
  });
}

void BaselineRawParse(benchmark::State& state) {
  const std::string text = Description();
  Measure(state, &g_ParseNs, [&] {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<rapidxml::parse_no_data_nodes>(copy.data());
    benchmark::DoNotOptimize(document.first_node());
  });
}

}  // namespace

BENCHMARK(LoadLinkedDictionary)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRawParse)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_LoadNs > 0 && g_ParseNs > 0) {
    std::printf("Reference description: linked load %.1f us, raw parse %.1f us, ratio %.2f\n", g_LoadNs / 1000,
                g_ParseNs / 1000, g_LoadNs / g_ParseNs);
  }
  return 0;
}
