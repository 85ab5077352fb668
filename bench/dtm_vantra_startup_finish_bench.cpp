// The startup wizard's Finish and its page snapshots, each beside its baseline in the same run.
// Finish: 60 registered entries written in index order, the two input function masks and the store, through the
// wizard (the host) and the device type over a parent channel to the simulator's core served in this process
// on the shipped simulation file; beside it, 60 raw V2 WriteObject requests plus one store over a pipe of its
// own to the same core. Snapshot: the copy of the working dictionary (the reference description) taken when a
// page is entered plus its restore on Back, beside copying the value bytes of every entry there and back.
// Both ratios are printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "InProcessExchange.h"
#include "Measure.h"
#include "dtm/vantra/parameters/ParameterAccess.h"
#include "dtm/vantra/startup/StartupWizardSheet.h"
#include "dtm/vantra/views/device/ConfigurationManager.h"
#include "dtm/vantra/views/device/DeviceViewsFactory.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

using korvel::bench::ExchangeRoad;
using korvel::bench::InProcessCore;
using korvel::bench::MeasureFastest;
using korvel::bench::RawV2Pipe;
using korvel::bench::ReadAll;
using korvel::dtm_vantra::CStartupWizardSheet;

constexpr std::size_t kEntries = 60;
constexpr std::uint32_t kStoreSignature = 0x65766173;  // "save"

double g_FinishNs = 0;
double g_RawWritesNs = 0;
double g_SnapshotNs = 0;
double g_CopyNs = 0;

// Entries a page could have changed: writable, stored, of 1 to 4 bytes, none of the objects that act on the
// controller (the controlword, the store, the masks, the mode's enable).
std::vector<CParameterEntry*> WritableEntries(CParameterDictionary& dictionary, std::size_t count) {
  std::vector<CParameterEntry*> entries;
  CParameterEntryIterator it(dictionary);
  for (it.First(); !it.IsDone() && entries.size() < count; it.Next()) {
    CParameterEntry* entry = it.Current();
    const std::uint16_t index = entry->GetIndex();
    const std::uint8_t* data = nullptr;
    int size = 0;
    if (!entry->IsPersistent() || index < 0x3000 || index == 0x4020 || index == 0x4122 || index == 0x4131 ||
        entry->GetAccess() != korvel::parameters::kAccessReadWrite || !entry->GetActualValue()->GetData(data, size) ||
        size < 1 || size > 4) {
      continue;
    }
    entries.push_back(entry);
  }
  return entries;
}

// The wizard attached to the device type on the road to `core` (it reads the controller's values as it
// attaches).
struct WizardOnCore {
  bool Open(InProcessCore& core) {
    korvel::uitest::EnsureApplication();
    if (!core.Opened() || !road.Open(core, PIPE_RELAY)) return false;
    // The device type adjusted to the reference description, as after its going online.
    const auto variant = korvel::testing::FirmwarePackageVariant::Reference;
    const std::string path = core.Folder() + "/package.bin";
    const korvel::testing::FirmwarePackageEntry entry = korvel::testing::VariantEntry(variant);
    CFirmwareInfo firmware;
    firmware.SetPackagePath(korvel::text::Utf8ToUtf16(path));
    firmware.SetStoragePath(korvel::text::Utf8ToUtf16(entry.name));
    firmware.SetVersions(entry.softwareVersion, entry.hardwareVersion, entry.applicationNumber,
                         entry.applicationVersion);
    auto* configuration = dynamic_cast<CConfigurationManager*>(road.DeviceType()->GetConfigurationManager());
    if (!korvel::testing::WriteFirmwarePackage(path, variant) || configuration == nullptr ||
        !configuration->Adjust(firmware, nullptr)) {
      return false;
    }
    road.DeviceType()->TakeOverAdjustedModel();
    sheet =
        std::make_unique<CStartupWizardSheet>(u"Startup Wizard", nullptr, 0, korvel::dtm_vantra::StartupPageTable());
    return sheet->AttachDeviceType(road.DeviceType());
  }
  ExchangeRoad road;
  std::unique_ptr<CStartupWizardSheet> sheet;
};

void BM_FinishWith60Entries(benchmark::State& state) {
  InProcessCore core("startup-finish-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  WizardOnCore wizard;
  if (!wizard.Open(core)) {
    state.SkipWithError("the wizard does not reach the in-process core");
    return;
  }
  CStartupWizardSheet& sheet = *wizard.sheet;
  const std::vector<CParameterEntry*> entries = WritableEntries(sheet.GetDictionary(), kEntries);
  if (entries.size() != kEntries) {
    state.SkipWithError("the dictionary has too few writable entries");
    return;
  }
  for (CParameterEntry* entry : entries) sheet.RegisterEntry(entry);
  sheet.ComputeInputOutputMasks();
  MeasureFastest(state, &g_FinishNs, [&] {
    std::uint32_t error = 0;
    CParameterEntry* failed = nullptr;
    if (sheet.WriteRegisteredEntries(&error, &failed) == 0 || !sheet.WriteInputOutputMasks(true) ||
        sheet.StoreParameters() == 0) {
      state.SkipWithError("Finish failed");
    }
  });
  state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_FinishWith60Entries)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_Raw60WritesAndStore(benchmark::State& state) {
  InProcessCore core("startup-finish-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  korvel::testing::SimulatorByteFeed feed(core.Device());
  // The objects the wizard writes as its entries, with the values the controller has.
  std::vector<korvel::testing::SimBytes> writes;
  {
    WizardOnCore wizard;
    if (!wizard.Open(core)) {
      state.SkipWithError("the wizard does not reach the in-process core");
      return;
    }
    for (CParameterEntry* entry : WritableEntries(wizard.sheet->GetDictionary(), kEntries)) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      entry->GetActualValue()->GetData(data, size);
      std::uint32_t value = 0;
      std::memcpy(&value, data, static_cast<std::size_t>(size));
      writes.push_back(korvel::testing::WriteObjectRequest(entry->GetIndex(), entry->GetSubIndex(), value));
    }
  }
  const korvel::testing::SimBytes store = korvel::testing::WriteObjectRequest(0x2005, 1, kStoreSignature);
  const std::size_t answerSize = feed.Feed(writes.front()).size();
  RawV2Pipe raw(core, "startup-finish-bench");
  if (writes.size() != kEntries || answerSize == 0 || !raw.Open()) {
    state.SkipWithError("no pipe");
    return;
  }
  MeasureFastest(state, &g_RawWritesNs, [&] {
    for (const auto& write : writes) {
      if (!raw.RoundTrip(write, answerSize)) state.SkipWithError("exchange");
    }
    if (!raw.RoundTrip(store, answerSize)) state.SkipWithError("store");
  });
}
BENCHMARK(BM_Raw60WritesAndStore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SnapshotAndRestore(benchmark::State& state) {
  InProcessCore core("startup-snapshot-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  WizardOnCore wizard;
  if (!wizard.Open(core)) {
    state.SkipWithError("the wizard does not reach the in-process core");
    return;
  }
  MeasureFastest(state, &g_SnapshotNs, [&] {
    if (wizard.sheet->TakeSnapshot() == 0 || wizard.sheet->RestoreSnapshot() == 0) state.SkipWithError("snapshot");
  });
}
BENCHMARK(BM_SnapshotAndRestore)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CopyValueBytes(benchmark::State& state) {
  InProcessCore core("startup-snapshot-bench", ReadAll(SHIPPED_SIMULATION_FILE));
  WizardOnCore wizard;
  if (!wizard.Open(core)) {
    state.SkipWithError("the wizard does not reach the in-process core");
    return;
  }
  std::vector<CParameterValue*> values;
  CParameterEntryIterator it(wizard.sheet->GetDictionary());
  for (it.First(); !it.IsDone(); it.Next()) values.push_back(it.Current()->GetActualValue());
  std::vector<std::vector<std::uint8_t>> copies(values.size());
  MeasureFastest(state, &g_CopyNs, [&] {
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::uint8_t* data = nullptr;
      int size = 0;
      if (values[i]->GetData(data, size) && size > 0) copies[i].assign(data, data + size);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (!copies[i].empty()) values[i]->SetData(static_cast<int>(copies[i].size()), copies[i].data());
    }
    benchmark::ClobberMemory();
  });
  state.counters["entries"] = static_cast<double>(values.size());
}
BENCHMARK(BM_CopyValueBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 1;
  // Every device type takes the views' objects, as the module's do.
  korvel::dtm_vantra::SetDeviceServicesFactory(&DeviceViewsFactory());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_FinishNs > 0 && g_RawWritesNs > 0) {
    std::printf("Finish with %zu entries: %.3f ms; %zu raw V2 WriteObject requests and a store: %.3f ms; ratio %.2f\n",
                kEntries, g_FinishNs / 1e6, kEntries, g_RawWritesNs / 1e6, g_FinishNs / g_RawWritesNs);
  }
  if (g_SnapshotNs > 0 && g_CopyNs > 0) {
    std::printf("snapshot and restore: %.1f us; copying the value bytes there and back: %.1f us; ratio %.2f\n",
                g_SnapshotNs / 1e3, g_CopyNs / 1e3, g_SnapshotNs / g_CopyNs);
  }
  CoUninitialize();
  return 0;
}
