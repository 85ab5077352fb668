// Filling the sample wiring template (parse, every placeholder of its mapping, print) from the description
// of the reference controller's connectors, beside a plain parse and print of the same page with the same
// HTML library, in the same run; the program prints the ratio of the two.
#include <benchmark/benchmark.h>
#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>

#include <cstdio>
#include <string>

#include "Measure.h"
#include "dtm/vantra/views/device/WiringOverviewFill.h"

namespace {

double g_fillNs = 0;
double g_plainNs = 0;

std::string Read(const char* name) {
  std::string bytes;
  ReadFileBytes(std::string(WIRING_TEMPLATES) + "/" + name, bytes);
  return bytes;
}

// The reference controller's sockets: analog inputs and outputs, six digital pins, four potentiometers,
// the motor and the encoder.
std::u16string ReferenceDescription() {
  std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sockets>\n";
  auto pins = [&](const char16_t* id, const char16_t* description, std::initializer_list<const char16_t*> signals) {
    text += std::u16string(u"  <socket id=\"") + id + u"\" description=\"" + description + u"\">\n";
    for (const char16_t* signal : signals) {
      text += std::u16string(u"    <pin>\n      <signal>") + signal +
              u"</signal>\n      <configuredPurpose>Set value</configuredPurpose>\n    </pin>\n";
    }
    text += u"  </socket>\n";
  };
  pins(u"j6", u"Analog I/Os Socket", {u"A1", u"A2", u"AO1", u"AO2"});
  pins(u"j5", u"Digital I/Os Socket", {u"DI1", u"DI2", u"DI3", u"DI4", u"DI5", u"DI6"});
  pins(u"j7", u"Potentiometer Socket", {u"P1", u"P2", u"P3", u"P4"});
  text += u"  <motor type=\"1\" description=\"DC\"/>\n";
  text += u"  <socket id=\"j4\" description=\"Encoder Speed sensor configuration\"/>\n</sockets>\n";
  return text;
}

void BM_FillTemplate(benchmark::State& state) {
  const std::string page = Read("wiring.htm");
  const std::string mapping = Read("wiring.xml");
  const std::u16string description = ReferenceDescription();
  korvel::bench::MeasureFastest(state, &g_fillNs, [&] {
    CWiringOverviewFill fill;
    fill.SetDescription(description);
    fill.LoadMapping(mapping);
    benchmark::DoNotOptimize(fill.ApplyMapping(page));
  });
}

void BM_ParseAndPrint(benchmark::State& state) {
  const std::string page = Read("wiring.htm");
  korvel::bench::MeasureFastest(state, &g_plainNs, [&] {
    htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                                    HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING);
    xmlChar* printed = nullptr;
    int size = 0;
    htmlDocDumpMemoryFormat(doc, &printed, &size, 0);
    benchmark::DoNotOptimize(printed);
    xmlFree(printed);
    xmlFreeDoc(doc);
  });
}

BENCHMARK(BM_FillTemplate);
BENCHMARK(BM_ParseAndPrint);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_fillNs > 0 && g_plainNs > 0) {
    std::printf("wiring overview fill: %.1f us, plain parse and print %.1f us, ratio %.2f\n", g_fillNs / 1e3,
                g_plainNs / 1e3, g_fillNs / g_plainNs);
  }
  return 0;
}
