// Loading a DTM information document of 50 device types (each with bus categories, physical layers,
// communication types, identifying attributes and languages) with ParseXmlFromText and writing it again
// with GetXml, beside a raw parse and a raw print of the same text by the XML library underneath (the
// baselines, in the same run). Both ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <rapidxml/rapidxml.hpp>
#include <rapidxml/rapidxml_print.hpp>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Measure.h"
#include "fdt/documents/DtmInformation.h"

namespace {

// The document's text, as a DTM writes it.
std::u16string DocumentText() {
  CDtmInformation information;
  information.Clear();
  information.GetVersionInformation().Set(u"DtmVantra", u"Korvel", u"2.0.3.0", u"Device DTM");
  for (int i = 0; i < 50; ++i) {
    auto deviceType = std::make_unique<CDtmDeviceType>();
    SDeviceTypeData data;
    data.vendor = u"Korvel";
    // Letter and digit together keep the 50 names distinct: i = 0 gives "Vantra A0", i = 25 gives
    // "Vantra Z0", i = 26 starts again with "Vantra A1", and i = 49 ends at "Vantra X1".
    data.name = u"Vantra " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(1, u'0' + i / 26);
    data.version = u"2.0.3.0";
    data.descriptor = u"Servo controller with a longer descriptor text";
    data.minGuiCompatibilityVersion = 3;
    std::vector<SBusCategoryData> categories(2);
    categories[0].busCategory = u"3f6d2b18-9c4e-4e07-a51b-62d80e9347c6";
    categories[0].busCategoryName = u"KORVEL SERIAL V2";
    categories[0].physicalLayers = {{u"6c7a2d4e-1b3f-4e59-8a60-7d8e9fa0b1c2", u"USB"},
                                    {u"6c7a2d4e-1b3f-4e59-8a60-7d8e9fa0b1c3", u"Named pipe"}};
    categories[1].busCategory = u"a2f0e4c0-6d1b-4c77-9e35-0f1d2c3b4a59";
    categories[1].busCategoryName = u"CANopen";
    categories[1].nodeId = u"can";
    categories[1].physicalLayers = {{u"6c7a2d4e-1b3f-4e59-8a60-7d8e9fa0b1c4", u"CAN"}};
    deviceType->Fill(data, categories, 106);
    deviceType->SetManufacturerId(u"0x0000004B");
    deviceType->SetDeviceTypeId(u"0x00020192");
    // Runs after Fill, because it walks the category objects the device type holds by then, not
    // the local vector. With two categories for each of the 50 device types, the document gets 100
    // communication type entries.
    for (const auto& category : deviceType->GetBusCategories()->GetCategories()) {
      auto entry = std::make_unique<CCommunicationTypeEntry>();
      entry->SetCommunicationType(u"supported");
      // release() gives up the pointer, so from here on the entry is the category's to keep; it
      // must not be used through the unique_ptr again.
      category->AddCommunicationType(entry.release());
    }
    auto german = std::make_unique<CLanguage>();
    german->SetLanguageIdText(u"1031");
    german->SetLanguage(1031);
    deviceType->GetSupportedLanguages()->Add(german.release());
    information.AddDeviceType(deviceType.release());
  }
  BSTR text = nullptr;
  // A failed write yields an empty text, which the benchmarks' own load checks then have to catch.
  if (!information.GetXml(&text)) return {};
  // The length comes from the BSTR itself, and the characters are copied before the BSTR is freed.
  std::u16string result(text, SysStringLen(text));
  SysFreeString(text);
  return result;
}

// Results in nanoseconds, filled through the pointers given to Measure. Zero means that the
// benchmark has not run, and main relies on that.
double g_LoadNs = 0, g_ParseNs = 0, g_WriteNs = 0, g_PrintNs = 0;

using korvel::bench::Measure;

void LoadDocument(benchmark::State& state) {
  // Built outside the measured lambda, so composing the document does not count as loading.
  const std::u16string text = DocumentText();
  Measure(state, &g_LoadNs, [&] {
    auto information = std::make_unique<CDtmInformation>();
    // The count is checked as well as the result, so a load that drops device types is not
    // reported as a fast one.
    if (!ParseXmlFromText(text.c_str(), information.get()) || information->GetDeviceTypes().size() != 50) {
      state.SkipWithError("the document did not load");
    }
    benchmark::DoNotOptimize(information->GetDeviceTypes().size());
  });
}

void WriteDocument(benchmark::State& state) {
  auto information = std::make_unique<CDtmInformation>();
  const std::u16string text = DocumentText();
  if (!ParseXmlFromText(text.c_str(), information.get())) state.SkipWithError("the document did not load");
  Measure(state, &g_WriteNs, [&] {
    // Starts as null on each pass; SysStringLen and SysFreeString both accept null, so a failed
    // write needs no branch of its own.
    BSTR written = nullptr;
    if (!information->GetXml(&written)) state.SkipWithError("the document was not written");
    benchmark::DoNotOptimize(SysStringLen(written));
    SysFreeString(written);
  });
}

// The raw baselines work on char text, so the UTF-16 document is converted once, before they
// measure.
std::string Utf8Text() { return WideToUtf8(CStdStr<WCHAR>(DocumentText())); }

void BaselineRawParse(benchmark::State& state) {
  const std::string text = Utf8Text();
  Measure(state, &g_ParseNs, [&] {
    // rapidxml parses in place and writes into its buffer, so each pass needs a fresh copy, and
    // the baseline includes the cost of making it. The parser stops at the terminating zero, which
    // the vector has to be given explicitly.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    rapidxml::xml_document<char> document;
    document.parse<0>(copy.data());
    benchmark::DoNotOptimize(document.first_node());
  });
}

void BaselineRawPrint(benchmark::State& state) {
  const std::string text = Utf8Text();
  // The parsed nodes point into this buffer, so it must outlive the document and stay unchanged
  // while printing.
  std::vector<char> copy(text.begin(), text.end());
  copy.push_back('\0');
  rapidxml::xml_document<char> document;
  document.parse<0>(copy.data());
  Measure(state, &g_PrintNs, [&] {
    std::string printed;
    rapidxml::print(std::back_inserter(printed), document);
    benchmark::DoNotOptimize(printed.size());
  });
}

}  // namespace

BENCHMARK(LoadDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRawParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(WriteDocument)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineRawPrint)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // A benchmark filter on the command line can leave either figure at zero; the ratio is then left
  // out instead of dividing by zero. For example, 300000 ns against 100000 ns prints 300.0 us,
  // 100.0 us and ratio 3.00.
  if (g_LoadNs > 0 && g_ParseNs > 0) {
    std::printf("DTM information of 50 device types: load %.1f us, raw parse %.1f us, ratio %.2f\n", g_LoadNs / 1000,
                g_ParseNs / 1000, g_LoadNs / g_ParseNs);
  }
  if (g_WriteNs > 0 && g_PrintNs > 0) {
    std::printf("DTM information of 50 device types: write %.1f us, raw print %.1f us, ratio %.2f\n", g_WriteNs / 1000,
                g_PrintNs / 1000, g_WriteNs / g_PrintNs);
  }
  return 0;
}
