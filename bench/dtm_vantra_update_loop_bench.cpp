// One cycle of the parameter update loop over 100 connected parameters (probe, due counters, the read pass
// with its change detection) against the simulator's core in process, beside 100 raw V2 ReadObject
// requests fed to the same core in the same run. Both sides encode a V2 request and decode its answer, so the
// ratio printed at the end is what the loop itself adds per parameter.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "testing/online_fakes/OnlineFakes.h"
#include "testing/parameter_fixture/ParameterFixture.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

constexpr int kParameters = 100;

double g_LoopSeconds = 0;
double g_RawSeconds = 0;

korvel::testing::SimulatedObjectTable& Table() {
  static korvel::testing::SimulatedObjectTable table;
  static const bool filled = [] {
    // The plain entries alternate a UINT of the range 0 to 1000 and a DINT.
    for (int i = 0; i < kParameters; ++i)
      table.AddNumber(static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + i), 0, i % 2 == 0 ? 2 : 4,
                      static_cast<std::uint64_t>(i) + 1);  // not the default: the first pass changes each
    for (std::uint8_t sub = 1; sub <= 4; ++sub) table.AddNumber(0x5002, sub, 2, sub);
    return true;
  }();
  (void)filled;
  return table;
}

// The loop's communication: every read is one V2 request through the core's byte stream.
class CoreCommunication : public CParameterConnectionCommunicationWrapperBase {
 public:
  bool IsOnline() override { return m_online.load(); }
  bool ProbeDevice() override {
    std::uint8_t word[2];
    std::uint32_t read = 0;
    return ReadObject(0x5002, 1, word, 2, read, nullptr);
  }
  bool GoOnline() override {
    m_online = true;
    return true;
  }
  bool GoOffline() override {
    m_online = false;
    return true;
  }
  bool ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                  std::uint32_t& sizeRead, std::uint32_t* errorCode) override {
    const auto answers =
        korvel::testing::ParseAnswers(m_feed.Feed(korvel::testing::ReadObjectRequest(index, subIndex)));
    if (answers.empty() || !answers.front().crcOk || answers.front().Error() != 0) {
      if (errorCode) *errorCode = answers.empty() ? 0xFFFFFFFF : answers.front().Error();
      return false;
    }
    const auto& data = answers.front().data;
    sizeRead = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(data.size() - 4));
    std::memcpy(buffer, data.data() + 4, sizeRead);
    return true;
  }

 private:
  korvel::testing::SimulatorByteFeed m_feed{Table()};
  std::atomic<bool> m_online{false};
};

class CountingView : public CParameterCallback {
 public:
  bool OnRawValue(const std::uint8_t*, std::uint32_t, double, double, std::u16string) override {
    ++calls;
    return true;
  }
  int calls = 0;
};

void BM_UpdateLoopCycle(benchmark::State& state) {
  CParameterDictionary dictionary;
  parameter_fixture::BuildPlain(dictionary, kParameters);
  online_fakes::FakeOwner owner;
  online_fakes::FakeManager manager;
  manager.SetOwner(&owner);
  manager.SetCommunication(std::make_unique<CoreCommunication>());
  manager.SetParameterDictionary(&dictionary);
  CountingView view;
  for (int i = 0; i < kParameters; ++i) {
    CConnectedParameter* parameter = nullptr;
    if (!manager.ConnectEntry(u"bench", static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + i), 0,
                              &parameter) ||
        parameter == nullptr || !parameter->AddInternalView(u"bench", 0, &view, kViewRaw)) {
      state.SkipWithError("connect failed");
      return;
    }
  }
  CParameterUpdateThreadBase* loop = manager.GetUpdateThread();
  loop->SetPause(0);
  const std::atomic<BOOL> running{TRUE};
  // The device goes online on the second answered probe.
  for (int cycle = 0; cycle < 3 && !manager.GetCommunication()->IsOnline(); ++cycle) loop->RunCycle(running);
  if (!manager.GetCommunication()->IsOnline()) {
    state.SkipWithError("the core does not answer");
    return;
  }
  loop->RunCycle(running);
  if (view.calls < kParameters) {
    state.SkipWithError("the pass did not reach every view");
    return;
  }
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) loop->RunCycle(running);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  g_LoopSeconds = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
  state.SetItemsProcessed(state.iterations() * kParameters);
  manager.DisconnectAllParameters(u"bench");
}
BENCHMARK(BM_UpdateLoopCycle)->Unit(benchmark::kMicrosecond);

void BM_RawReadObjects(benchmark::State& state) {
  korvel::testing::SimulatorByteFeed feed(Table());
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    for (int i = 0; i < kParameters; ++i) {
      const auto answers = korvel::testing::ParseAnswers(feed.Feed(
          korvel::testing::ReadObjectRequest(static_cast<std::uint16_t>(parameter_fixture::kPlainBaseIndex + i), 0)));
      if (answers.empty() || answers.front().Error() != 0) {
        state.SkipWithError("read failed");
        return;
      }
      benchmark::DoNotOptimize(answers.front().data.data());
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  g_RawSeconds = state.iterations() > 0 ? elapsed.count() / static_cast<double>(state.iterations()) : 0;
  state.SetItemsProcessed(state.iterations() * kParameters);
}
BENCHMARK(BM_RawReadObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_LoopSeconds > 0 && g_RawSeconds > 0) {
    std::printf("one loop cycle over %d parameters: %.1f us; %d raw V2 ReadObject requests: %.1f us; ratio %.2f\n",
                kParameters, g_LoopSeconds * 1e6, kParameters, g_RawSeconds * 1e6, g_LoopSeconds / g_RawSeconds);
  }
  return 0;
}
