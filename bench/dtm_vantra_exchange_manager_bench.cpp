// A whole vtc export of the controller's persistent parameters and its import back, each through the export
// and import manager without dialogs ("VANTRA" family, the description served by the application adjustment),
// over the device DTM's communication model bound to a parent channel, against the simulator's core served
// inside this process (the shipped simulation file with the digital input enable object the vtc import
// needs; its confirmation pause for a store or a restore set to 0). Beside it, in the same run and against
// the same core: for every persistent object a raw V2 ReadObject and WriteObject round trip over a pipe of
// its own, plus a raw write of the exported file's bytes. The ratio printed at the end is the cost of the
// process frame, the report and the file handling.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "InProcessExchange.h"
#include "Measure.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/exchange/ExportImportFactory.h"
#include "dtm/vantra/exchange/ExportImportManager.h"
#include "dtm/vantra/exchange/VtcParameterFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"
#include "testing/exchange/ExchangeFakes.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

using korvel::bench::ExchangeRoad;
using korvel::bench::InProcessCore;
using korvel::bench::MeasureFastest;
using korvel::bench::RawV2Pipe;
using korvel::bench::ReadAll;
using korvel::testing::Notice;
using korvel::testing::RecordingCallback;

double g_RunNs = 0;
double g_RawNs = 0;
std::size_t g_Objects = 0;
double g_Commands = 0;
std::string g_FileBytes;  // the vtc the manager wrote, for the raw write beside it

std::string Simulation() { return ReadAll(SHIPPED_SIMULATION_FILE); }

// The persistent objects of the simulation file's description: what the vtc holds.
std::size_t PersistentObjects(const std::string& simulation) {
  CVtcParameterFile file;
  CMemFile stream(reinterpret_cast<const BYTE*>(simulation.data()), simulation.size());
  CParameterDictionary dictionary;
  if (file.ReadTemplate(nullptr, &stream, true) == 0 || file.GetDictionary(dictionary, true) == 0) return 0;
  std::size_t persistent = 0;
  CParameterEntryIterator entries(dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next()) persistent += entries.Current()->IsPersistent() ? 1 : 0;
  return persistent;
}

void BM_ManagerVtcExportAndImport(benchmark::State& state) {
  const std::string simulation = Simulation();
  InProcessCore core("exchange-manager-bench", simulation);
  // The simulated controller waits 100 ms before it confirms a store or a restore of defaults, as a controller
  // takes its time; that is the device's time, not the process's, and the raw side sends neither.
  core.Device().SetJobPause(std::chrono::milliseconds(0));
  ExchangeRoad road;
  WORD versions[4] = {};
  if (!core.Opened() || !road.Open(core, PIPE_RELAY) ||
      !road.Wrapper().GetVersion(&versions[0], &versions[1], &versions[2], &versions[3], nullptr)) {
    state.SkipWithError("the road to the in-process core does not open");
    return;
  }
  korvel::common::ScriptedMessagePresenter boxes;  // no box of a failed run reaches a terminal
  korvel::testing::FakeApplicationAdjustment adjustment;
  adjustment.Serve(1, {versions[0], versions[1], versions[2], versions[3]}, simulation);
  CParameterExportImportManager manager;
  manager.SetOption(0);
  manager.SetLabel(u"en");
  manager.SetReportKind(1);
  manager.SetContext(&adjustment);
  if (!manager.SetDeviceFamily(u"VANTRA")) {
    state.SkipWithError("no VANTRA family");
    return;
  }
  manager.GetFactory()->GetParameterDevice()->SetPause([](std::uint32_t) {});
  manager.SetDeviceOption(road.Model());

  const std::string vtc = core.Folder() + "/whole.vtc";
  const CStdStr<WCHAR> path(korvel::text::Utf8ToUtf16(vtc));
  // One run through the manager; true when it ended with success.
  const auto run = [&](bool isExport) {
    RecordingCallback callback;
    const int started =
        isExport ? manager.StartExport(path, &callback, false) : manager.StartImport(path, &callback, false);
    if (!started) return false;
    const Notice end = callback.AwaitEnd();
    int result = 0;
    return manager.WaitForResult(result) && end == Notice{Notice::End, 1, 0};
  };
  bool succeeded = true;
  const int before = road.Commands();
  double exportNs = 0;  // the export's share of the fastest iteration
  double importNs = 0;
  MeasureFastest(state, &g_RunNs, [&] {
    const auto start = std::chrono::steady_clock::now();
    succeeded = run(true) && succeeded;
    const auto exported = std::chrono::steady_clock::now();
    succeeded = run(false) && succeeded;
    const auto imported = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(imported - start).count();
    if (exportNs + importNs <= 0 || ns < exportNs + importNs) {
      exportNs = std::chrono::duration<double, std::nano>(exported - start).count();
      importNs = std::chrono::duration<double, std::nano>(imported - exported).count();
    }
  });
  if (!succeeded) {
    state.SkipWithError("an export or import failed");
    return;
  }
  g_FileBytes = ReadAll(vtc);
  g_Objects = PersistentObjects(simulation);
  g_Commands = static_cast<double>(road.Commands() - before) / static_cast<double>(state.iterations());
  state.counters["objects"] = static_cast<double>(g_Objects);
  state.counters["commands"] = g_Commands;
  state.counters["export_ms"] = exportNs / 1e6;
  state.counters["import_ms"] = importNs / 1e6;
  state.counters["file_bytes"] = static_cast<double>(g_FileBytes.size());
}
BENCHMARK(BM_ManagerVtcExportAndImport)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes `bytes` to `path` with plain system calls.
bool RawWrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

void BM_RawRoundTripsAndFileWrite(benchmark::State& state) {
  const std::string simulation = Simulation();
  InProcessCore core("exchange-manager-bench", simulation);
  const std::size_t objects = PersistentObjects(simulation);
  if (g_FileBytes.empty()) {
    state.SkipWithError("the export and import benchmark did not run before: no file to write");
    return;
  }
  // The answer sizes, from the core's own byte stream.
  korvel::testing::SimulatorByteFeed feed(core.Device());
  const korvel::testing::SimBytes read = korvel::testing::ReadObjectRequest(0x2003, 2);
  const korvel::testing::SimBytes write = korvel::testing::WriteObjectRequest(0x2003, 2, 0x1234);
  const std::size_t readSize = feed.Feed(read).size();
  const std::size_t writeSize = feed.Feed(write).size();
  if (!core.Opened() || objects == 0 || readSize == 0 || writeSize == 0) {
    state.SkipWithError("the core does not open");
    return;
  }
  RawV2Pipe raw(core, "exchange-manager-bench");
  if (!raw.Open()) {
    state.SkipWithError("no pipe");
    return;
  }
  const std::string target = core.Folder() + "/raw.vtc";
  MeasureFastest(state, &g_RawNs, [&] {
    for (std::size_t i = 0; i < objects; ++i) {
      if (!raw.RoundTrip(read, readSize) || !raw.RoundTrip(write, writeSize)) state.SkipWithError("exchange");
    }
    if (!RawWrite(target, g_FileBytes)) state.SkipWithError("file");
  });
  state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_RawRoundTripsAndFileWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (CoInitializeEx(nullptr, COINIT_MULTITHREADED) != S_OK) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_RunNs > 0 && g_RawNs > 0 && g_Objects > 0) {
    std::printf(
        "vtc export and import of %zu objects through the manager (%.0f commands): %.3f ms; %zu raw V2 ReadObject "
        "and WriteObject round trips and a raw write of the %zu-byte file: %.3f ms; ratio %.2f\n",
        g_Objects, g_Commands, g_RunNs / 1e6, g_Objects, g_FileBytes.size(), g_RawNs / 1e6, g_RunNs / g_RawNs);
  }
  CoUninitialize();
  return 0;
}
