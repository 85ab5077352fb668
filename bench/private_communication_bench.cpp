// A device DTM's ReadObject of 4 bytes through Trennick's channel object: the command stored into a byte
// BSTR, IPrivateCommunication::PS_ExecuteCommand (channel, communication model, protocol stack manager,
// the fake FTDI device in peer mode, the simulator's core), and the answer loaded from the returned image;
// beside the same exchange through CProtocolStackManager::PS_ExecuteCommand on the same handle of the
// same fake device in the same run. The ratio printed at the end is what the COM layer, the image and
// the channel add to the protocol stack's exchange.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "Measure.h"
#include "TrennickUsbBench.h"
#include "comm/framework/core/CommandBstr.h"

namespace {

double g_ChannelNs = 0;
double g_ManagerNs = 0;

// Trennick's USB channel opened on the fake controller, with the channel object's IPrivateCommunication.
struct Channel : korvel::bench::TrennickUsbChannel {
  Channel() {
    ready = ready && SUCCEEDED(channel->GetObject()->GetUnknown()->QueryInterface(
                         IID_IPrivateCommunication, reinterpret_cast<void**>(&communication)));
  }
  ~Channel() {
    if (communication != nullptr) communication->Release();
  }

  IPrivateCommunication* communication = nullptr;
};

void BM_ReadObjectThroughTheChannelObject(benchmark::State& state) {
  Channel channel;
  if (!channel.ready) {
    state.SkipWithError("the channel does not open on the fake controller");
    return;
  }
  const auto command = trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1));
  korvel::bench::Measure(state, &g_ChannelNs, [&] {
    BSTR image = korvel::comm::StoreCommandToBstr(*command);
    channel.communication->PS_ExecuteCommand(&image, static_cast<LONG>(channel.handle), 0);
    CCommand_PS_KorvelSerialV2 answer;
    benchmark::DoNotOptimize(korvel::comm::LoadCommandFromBstr(image, answer));
    SysFreeString(image);
  });
}
BENCHMARK(BM_ReadObjectThroughTheChannelObject)->Unit(benchmark::kMicrosecond);

void BM_ReadObjectThroughTheProtocolStackManager(benchmark::State& state) {
  Channel channel;
  CProtocolStackManager* manager = channel.ready ? channel.channel->GetModel()->GetInProcessManager() : nullptr;
  if (manager == nullptr) {
    state.SkipWithError("the channel does not open on the fake controller");
    return;
  }
  const auto command = trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1));
  korvel::bench::Measure(state, &g_ManagerNs, [&] {
    benchmark::DoNotOptimize(manager->PS_ExecuteCommand(command.get(), channel.handle, 0));
  });
}
BENCHMARK(BM_ReadObjectThroughTheProtocolStackManager)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = korvel::bench::UsePrivateRegistryAndFakeFtdi();
  if (folder.empty()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_ChannelNs > 0 && g_ManagerNs > 0) {
    std::printf("channel object / protocol stack manager: %.2f (%.1f us against %.1f us per ReadObject)\n",
                g_ChannelNs / g_ManagerNs, g_ChannelNs / 1000.0, g_ManagerNs / 1000.0);
  }
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  return 0;
}
