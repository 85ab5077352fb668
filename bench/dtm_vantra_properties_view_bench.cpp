// Opening the properties view headless on the device DTM bound to a parent channel whose IPC port reaches the
// simulator's core served inside this process, the model adjusted to the reference description: the deep
// copies of the attach with the read of every entry of the dictionary, the safe configuration state, the
// pages and the tree built, the motor page shown, then the view closed (the masks written back). Beside it, as
// many raw V2 ReadObject round trips as the opening sent, over a pipe of its own to the same core in the same
// run. The ratio of one opening to that many round trips is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "InProcessExchange.h"
#include "Measure.h"
#include "dtm/vantra/core/DeviceServices.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"
#include "dtm/vantra/views/properties/PropertiesManager.h"
#include "platform/com/atl.h"
#include "platform/process/per_process.h"
#include "platform/text/codec.h"
#include "platform/ui/dialog.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::bench::ExchangeRoad;
using korvel::bench::InProcessCore;
using korvel::bench::MeasureFastest;
using korvel::bench::RawV2Pipe;
using korvel::bench::ReadAll;
using korvel::dtm_vantra::CPropertiesManager;
using korvel::dtm_vantra::kPageMotor;

double g_OpenNs = 0;
double g_RawNs = 0;
int g_Requests = 0;
int g_Entries = 0;

// Every message box of the run answered with OK and counted: an opening that shows one is not measured.
int g_Boxes = 0;
int AnswerBox(void*, const korvel::process::MessageBoxData&) {
  ++g_Boxes;
  return 1;
}

// The device's model adjusted to the reference description of a firmware package written into `folder`.
bool AdjustToReference(CDtmVantraDeviceTypeImpl& device, const std::string& folder) {
  const auto variant = korvel::testing::FirmwarePackageVariant::Reference;
  const std::string path = folder + "/package.bin";
  if (!korvel::testing::WriteFirmwarePackage(path, variant)) return false;
  const korvel::testing::FirmwarePackageEntry entry = korvel::testing::VariantEntry(variant);
  CFirmwareInfo firmware;
  firmware.SetPackagePath(korvel::text::Utf8ToUtf16(path));
  firmware.SetStoragePath(korvel::text::Utf8ToUtf16(entry.name));
  firmware.SetVersions(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber, entry.applicationVersion);
  auto* configuration = dynamic_cast<CConfigurationManager*>(device.GetConfigurationManager());
  if (configuration == nullptr || !configuration->Adjust(firmware, nullptr)) return false;
  device.TakeOverAdjustedModel();
  return true;
}

// One opening: attached, shown on the motor page, closed as soon as it shows. True when it got that far.
bool OpenAndClose(CDtmVantraDeviceTypeImpl& device) {
  CPropertiesManager view;
  view.SelectTopic(std::u16string());
  if (!view.AttachDeviceType(&device)) return false;
  int entries = 0;
  CParameterEntryIterator all(view.GetDictionary());
  for (all.First(); !all.IsDone(); all.Next()) ++entries;
  g_Entries = entries;
  bool shown = false;
  const auto previous = korvel::ui::SetModalHook([&](CWnd& window) {
    if (&window != &view) return;
    auto* page = view.GetShownPage();
    shown = page != nullptr && page->GetPageId() == kPageMotor && page->IsWindowVisible();
    view.EndDialog(IDCANCEL);
  });
  view.DoModal();
  korvel::ui::SetModalHook(previous);
  return shown;
}

void BM_OpenPropertiesView(benchmark::State& state) {
  korvel::testing::TempFolder temp;
  InProcessCore core("properties-view-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  ExchangeRoad road;
  if (!core.Opened() || !road.Open(core, PIPE_RELAY)) {
    state.SkipWithError("the road to the in-process core does not open");
    return;
  }
  CDtmVantraDeviceTypeImpl& device = *road.Impl().GetVantraDeviceType();
  if (!AdjustToReference(device, temp.Path())) {
    state.SkipWithError("the model does not take the reference description");
    return;
  }
  const int before = road.Commands();
  const int boxes = g_Boxes;
  if (!OpenAndClose(device) || g_Boxes != boxes) {
    state.SkipWithError("the view does not open on the motor page");
    return;
  }
  g_Requests = road.Commands() - before;
  MeasureFastest(state, &g_OpenNs, [&] {
    if (!OpenAndClose(device)) state.SkipWithError("an opening failed");
  });
  state.counters["requests"] = static_cast<double>(g_Requests);
  state.counters["entries"] = static_cast<double>(g_Entries);
}
BENCHMARK(BM_OpenPropertiesView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_RawReadObjectRoundTrip(benchmark::State& state) {
  InProcessCore core("properties-view-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  korvel::testing::SimulatorByteFeed feed(core.Device());
  const korvel::testing::SimBytes request = korvel::testing::ReadObjectRequest(0x2003, 2);
  const std::size_t answerSize = feed.Feed(request).size();
  RawV2Pipe raw(core, "properties-view-bench");
  if (!core.Opened() || answerSize == 0 || !raw.Open()) {
    state.SkipWithError("the core does not answer on its pipe");
    return;
  }
  MeasureFastest(state, &g_RawNs, [&] {
    if (!raw.RoundTrip(request, answerSize)) state.SkipWithError("exchange");
  });
}
BENCHMARK(BM_RawReadObjectRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  korvel::testing::TempFolder temp;
  std::filesystem::create_directories(temp.Path() + "/runtime");
  std::filesystem::permissions(temp.Path() + "/runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (temp.Path() + "/runtime").c_str(), 1);
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 1;
  korvel::uitest::EnsureApplication();
  const auto presenter = korvel::process::SetMessagePresenter({&AnswerBox, nullptr});
  CDeviceServicesFactory* factory = korvel::dtm_vantra::SetDeviceServicesFactory(&DeviceViewsFactory());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_OpenNs > 0 && g_RawNs > 0 && g_Requests > 0) {
    std::printf(
        "properties view over %d entries opened and closed: %.3f ms, %d requests; %d raw V2 ReadObject round "
        "trips: %.3f ms; ratio %.2f\n",
        g_Entries, g_OpenNs / 1e6, g_Requests, g_Requests, g_RawNs * g_Requests / 1e6,
        g_OpenNs / (g_RawNs * static_cast<double>(g_Requests)));
  }
  korvel::dtm_vantra::SetDeviceServicesFactory(factory);
  korvel::process::SetMessagePresenter(presenter);
  CoUninitialize();
  return 0;
}
