// Reads per second of a 4-byte object through the device DTM (IParameterDictionary::GetParameterValue: the
// virtual device, the command archive in a byte BSTR to the parent channel, the serial V2 stack, the named
// pipe, the real simulator), beside raw V2 ReadObject round trips over the same kind of Unix socket to the same
// simulator program in the same run. The ratio printed at the end is the cost of the in-process layers.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "RawPipePeer.h"
#include "dtm/vantra/typelib/VantraTypeLib.h"
#include "fdt/documents/DtmInformation.h"
#include "platform/com/atl.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/parent_channel/ParentChannel.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

double g_DtmSeconds = 0;
double g_RawSeconds = 0;

std::string SimulationFolder() {
  const std::string folder =
      std::filesystem::temp_directory_path().string() + "/korvel-dtm-read-bench-" + std::to_string(::getpid());
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(SHIPPED_SIMULATION_FILE, folder + "/Vantra.sim",
                             std::filesystem::copy_options::overwrite_existing);
  return folder;
}

double SecondsPerIteration(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
}

BSTR Text(const char16_t* text) { return SysAllocString(text); }

void BM_DtmGetParameterValue(benchmark::State& state) {
  const std::string folder = SimulationFolder();
  korvel::testing::CParentChannel* channel = korvel::testing::CParentChannel::Create();
  if (!channel->OpenSimulator(folder + "/", VANTRA_SIMULATOR)) {
    state.SkipWithError("the simulator does not start");
    return;
  }
  fdt_test::CFakeProject project;
  korvel::com::CComPtr<IDtm> dtm;
  if (FAILED(CoCreateInstance(CLSID_DtmVantraDtm, nullptr, CLSCTX_INPROC_SERVER, KORVEL_IID_OF(IDtm),
                              reinterpret_cast<void**>(&dtm)))) {
    state.SkipWithError("DtmVantra is not registered in the build registry");
    return;
  }
  korvel::com::CComPtr<IPersistStreamInit> persist;
  dtm->QueryInterface(KORVEL_IID_OF(IPersistStreamInit), reinterpret_cast<void**>(&persist));
  persist->InitNew();
  VARIANT_BOOL ok = VARIANT_FALSE;
  BSTR tag = Text(u"Dtm1");
  dtm->Environment(tag, project.GetContainer(), &ok);
  SysFreeString(tag);
  korvel::com::CComPtr<IDtmInformation> information;
  dtm->QueryInterface(KORVEL_IID_OF(IDtmInformation), reinterpret_cast<void**>(&information));
  BSTR text = nullptr;
  information->GetInformation(&text);
  CDtmInformation document;
  ParseXmlFromText(text, &document);
  SysFreeString(text);
  BSTR init = nullptr;
  document.GetDeviceTypes().front()->GetInitXml(&init);
  dtm->InitNew(init, &ok);
  SysFreeString(init);
  dtm->Config(nullptr, &ok);
  dtm->SetCommunication(static_cast<IFdtCommunication*>(channel), &ok);
  korvel::com::CComPtr<IParameterDictionary> dictionary;
  dtm->QueryInterface(KORVEL_IID_OF(IParameterDictionary), reinterpret_cast<void**>(&dictionary));
  if (ok != VARIANT_TRUE || !dictionary) {
    state.SkipWithError("the DTM does not bind to the parent channel");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    BYTE value[4] = {};
    ULONG read = 0;
    ULONG code = 0;
    if (dictionary->GetParameterValue(0x2003, 2, 4, value, &read, &code) != S_OK || read != 4) {
      state.SkipWithError("read failed");
      break;
    }
  }
  g_DtmSeconds = SecondsPerIteration(state, start);
  dtm->ReleaseCommunication(&ok);
  dictionary.Release();
  dtm.Release();
  channel->CloseAll();
  static_cast<IPrivateCommunication*>(channel)->Release();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_DtmGetParameterValue)->Unit(benchmark::kMicrosecond);

void BM_RawReadObjectRoundTrip(benchmark::State& state) {
  const std::string folder = SimulationFolder();
  korvel::bench::RawPipePeer simulator;
  if (!simulator.Start(VANTRA_SIMULATOR, "VantraSimulator", "\\\\.\\pipe\\dtm-read-bench-" + std::to_string(::getpid()),
                       folder + "/Vantra.sim")) {
    state.SkipWithError("the simulator does not start");
    return;
  }
  const korvel::testing::SimBytes request = korvel::testing::ReadObjectRequest(0x2003, 2);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!simulator.RoundTrip(request)) {
      state.SkipWithError("no answer");
      break;
    }
  }
  g_RawSeconds = SecondsPerIteration(state, start);
  simulator.Stop();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RawReadObjectRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // The build tree's registry holds the built module's registration.
  setenv("KORVEL_REGISTRY_DIR", BUILD_REGISTRY, 1);
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_DtmSeconds > 0 && g_RawSeconds > 0) {
    std::printf("reads per second through the device DTM: %.0f, raw V2 round trips: %.0f, ratio %.2f\n",
                1.0 / g_DtmSeconds, 1.0 / g_RawSeconds, g_DtmSeconds / g_RawSeconds);
  }
  CoUninitialize();
  return 0;
}
