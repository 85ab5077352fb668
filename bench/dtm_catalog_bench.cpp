// The DTM catalog's share of the frame's start: building the catalog of the three DTMs (each created, asked
// for its information and released through the FDT life cycle) against creating and releasing the same
// three COM objects without any FDT call, in the same run; the program prints the ratio.
//
// The DTMs are those of the registry in KORVEL_REGISTRY_DIR (the build tree's registry when it is not set).
// With KORVEL_BENCH_TEST_DTMS=1 the catalog's test DTMs are registered into a temporary registry instead,
// each given a DTM information document of a few device types.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Measure.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "frame/hosting/FdtContainerManager.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/support/TempFolder.h"

using korvel::bench::Measure;

namespace {

double g_CatalogNs = 0;
double g_CreateNs = 0;
std::size_t g_Entries = 0;

const CLSID* const kClasses[] = {&CLSID_TrennickDtm, &CLSID_SaldrowDtm, &CLSID_DtmVantraDtm};

void BuildCatalog(benchmark::State& state) {
  Measure(state, &g_CatalogNs, [&] {
    CFdtContainerManager manager;
    manager.Start();
    const CDtmCatalog& catalog = *manager.GetCatalog();
    g_Entries = catalog.GetList(CDtmCatalog::kHardwareComm).size() +
                catalog.GetList(CDtmCatalog::kSimulationComm).size() + catalog.GetList(CDtmCatalog::kDevice).size();
    benchmark::DoNotOptimize(g_Entries);
  });
}

void BaselineCreateAndRelease(benchmark::State& state) {
  Measure(state, &g_CreateNs, [&] {
    for (const CLSID* clsid : kClasses) {
      IUnknown* object = nullptr;
      if (SUCCEEDED(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&object))) &&
          object)
        object->Release();
    }
  });
}

// Registers the catalog's test DTMs into a temporary registry and gives them their information.
void UseTestDtms(korvel::testing::TempFolder& folder) {
  ::setenv("KORVEL_REGISTRY_DIR", folder.File("registry").c_str(), 1);
  if (!fdt_test::RegisterServer(KORVEL_REGSVR, FDT_CATALOG_TEST_DTM)) {
    std::fprintf(stderr, "the catalog's test DTMs could not be registered\n");
    std::exit(1);
  }
  IUnknown* defaults = nullptr;
  CoCreateInstance(CLSID_TestCatalogDefaults, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                   reinterpret_cast<void**>(&defaults));
  std::u16string types;
  for (int i = 0; i < 5; ++i) {
    const std::u16string id(1, static_cast<char16_t>(u'a' + i));
    types += u"<fdt:DtmDeviceType deviceTypeId=\"" + id + u"\"><fdt:VersionInformation name=\"" + id +
             u"\" vendor=\"Korvel\"/><fdt:BusCategories><fdt:BusCategory busCategory=\"V2\">"
             u"<fdt:PhysicalLayer physicalLayer=\"USB\"/><fdt:PhysicalLayer physicalLayer=\"RS232\"/>"
             u"</fdt:BusCategory></fdt:BusCategories></fdt:DtmDeviceType>";
  }
  const std::u16string information =
      u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><DtmInfo><FDTVersion major=\"1\" minor=\"2\"/>"
      u"<fdt:VersionInformation name=\"Test\" vendor=\"Korvel\" version=\"1.0\"/><DtmDeviceTypes>" +
      types + u"</DtmDeviceTypes></DtmInfo></FDT>";
  for (const char16_t* dtm : {u"Trennick.", u"Saldrow.", u"DtmVantra."})
    fdt_test::SetText(defaults, dtm + std::u16string(u"Information"), information);
  if (defaults) defaults->Release();
}

}  // namespace

BENCHMARK(BuildCatalog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BaselineCreateAndRelease)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  korvel::testing::TempFolder folder;
  const char* testDtms = std::getenv("KORVEL_BENCH_TEST_DTMS");
  const bool useTestDtms = testDtms != nullptr && std::string(testDtms) == "1";
  if (!useTestDtms && std::getenv("KORVEL_REGISTRY_DIR") == nullptr) ::setenv("KORVEL_REGISTRY_DIR", BUILD_REGISTRY, 1);
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (useTestDtms) UseTestDtms(folder);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("DTM catalog of %zu entries (%s): build %.1f us, create and release %.1f us", g_Entries,
              useTestDtms ? "test DTMs" : "registered DTMs", g_CatalogNs / 1000, g_CreateNs / 1000);
  if (g_CatalogNs > 0 && g_CreateNs > 0) std::printf(", ratio %.2f", g_CatalogNs / g_CreateNs);
  std::printf("\n");
  if (g_Entries < 3) std::printf("(fewer than the three DTMs are registered: the ratio is not the frame's)\n");
  CoUninitialize();
  return 0;
}
