// Serial protocol V2: CPU time to build and to parse a frame (stuffing, CRC, unstuffing) with 4 and 256
// data bytes, and a ReadObject exchange through a stack copy, the interface manager and the named-pipe
// port against the controller the port starts (the fake simulator answering from the V2 peer's table),
// beside a raw socket round trip of the same bytes to the same controller program. The ratio of the two
// round trips is printed at the end: what the layers add to what the socket costs.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/core/GatewayKorvelSerialV2ToI.h"
#include "comm/protocols/core/KorvelSerialV2Frame.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "comm/protocols/core/ProtocolStackBase.h"
#include "platform/system/pipe.h"
#include "platform/system/process.h"
#include "testing/v2_peer/V2Peer.h"

using korvel::testing::Bytes;

namespace {

Bytes Payload(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<BYTE>(i * 37);  // 0x90 among them
  return data;
}

void BM_V2BuildFrame(benchmark::State& state) {
  const Bytes payload = Payload(static_cast<std::size_t>(state.range(0)));
  CKorvelSerialV2Frame frame;
  for (auto _ : state) {
    Bytes data = payload;
    BYTE length = 0;
    WORD crc = 0;
    frame.BuildFrame(0x68, &length, &data, &crc);
    benchmark::DoNotOptimize(frame.GetBuffer().data());
  }
}
BENCHMARK(BM_V2BuildFrame)->Arg(4)->Arg(256);

// The receiver over an answer held in memory: the whole frame is there at the first read.
class MemoryGateway : public CGatewayKorvelSerialV2ToI {
 public:
  Bytes answer;
  std::size_t position = 0;
  bool ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE* buffer, DWORD count, DWORD* read, CErrorInfo*) override {
    const std::size_t n = std::min<std::size_t>(count, answer.size() - position);
    std::memcpy(buffer, answer.data() + position, n);
    position += n;
    *read = static_cast<DWORD>(n);
    return n == count;
  }
};

void BM_V2ParseFrame(benchmark::State& state) {
  CInterfaceManager manager(1);
  MemoryGateway gateway;
  gateway.answer = korvel::testing::EncodeV2(0x00, Payload(static_cast<std::size_t>(state.range(0))));
  // The receiver runs under the gateway lock, as in an exchange.
  CCommandLock lock(gateway);
  if (!lock.Take()) {
    state.SkipWithError("no gateway lock");
    return;
  }
  for (auto _ : state) {
    gateway.position = 0;
    BYTE opCode = 0;
    BYTE length = 0;
    Bytes data;
    WORD crc = 0;
    if (!gateway.ReceiveFrame(&manager, 1, 0, &opCode, &length, &data, &crc, 1000, nullptr)) {
      state.SkipWithError("answer not parsed");
      break;
    }
    benchmark::DoNotOptimize(data.data());
  }
}
BENCHMARK(BM_V2ParseFrame)->Arg(4)->Arg(256);

// Nanoseconds per round trip of the two socket benchmarks, for the ratio.
double g_LayeredNs = 0;
double g_RawNs = 0;

class BenchV2Stack : public CProtocolStackBase {
 public:
  BenchV2Stack() {
    m_sName = u"KORVEL SERIAL V2";
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
  }
  CProtocolStackBase* Clone() override { return new BenchV2Stack(*this); }
  bool IsInterfaceNameSupported(const CStdStr<WCHAR>& name) const override {
    return korvel::comm::EqualsNoCase(name, u"IPC");
  }

 protected:
  BenchV2Stack(const BenchV2Stack& other) : CProtocolStackBase(other) {
    m_Protocol.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
    AttachCommands();
  }
  CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& name) override {
    CGatewayKorvelSerialV2ToI* gateway = nullptr;
    return CGatewayKorvelSerialV2ToI::CreateForInterface(name, &gateway) ? gateway : nullptr;
  }
  std::vector<CCommandRoot*> GetCommandObjects() const override {
    return {const_cast<CCommand_PS_KorvelSerialV2*>(&m_Protocol)};
  }

 private:
  CCommand_PS_KorvelSerialV2 m_Protocol;
};

void BM_V2ReadObjectThroughTheLayers(benchmark::State& state) {
  BenchV2Stack prototype;
  prototype.InitInterface(u"IPC", nullptr);
  CInterfaceManager* manager = prototype.GetInterfaceManagers().front().get();
  static_cast<CIpcInfoHandling*>(manager->GetDeviceInfoHandling(u"IPC"))
      ->SetSimulationFolder(Utf8ToWide(CStdStr<char>(getenv("KORVEL_BENCH_SIMULATION_DIR"))));
  manager->I_InitInterface(u"IPC", nullptr);
  const DWORD handle = manager->I_OpenInterfacePort(u"IPC", u"IPC0", nullptr);
  if (handle == 0 || !prototype.CreateGateway(u"IPC")) {
    state.SkipWithError("port not opened");
    return;
  }
  std::unique_ptr<CProtocolStackBase> copy(prototype.Clone());
  // Defined once, as a caller keeps its command; each exchange sets the request and runs it.
  CCommand_PS_KorvelSerialV2 command;
  command.DefineCommand(korvel::comm::kCmdSerialV2Protocol);
  const Bytes request = korvel::testing::ReadObjectData(0x6041, 0);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const BYTE opCode = korvel::testing::kV2ReadObject;
    command.SetParameterData(korvel::comm::kV2OpCode, &opCode, 1);
    command.SetParameterData(korvel::comm::kV2Data, request.data(), static_cast<std::uint32_t>(request.size()));
    command.SetContextValue(1000);
    if (!copy->ExecuteCommand(&command, manager, handle, 0)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  g_LayeredNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                static_cast<double>(state.iterations());
  copy.reset();
  manager->I_CloseInterfacePort(handle, nullptr);
}
BENCHMARK(BM_V2ReadObjectThroughTheLayers)->UseRealTime();

void BM_V2RawSocketRoundTrip(benchmark::State& state) {
  // The controller program the port starts, on a pipe of its own.
  const std::string pipe = "\\\\.\\pipe\\raw";
  std::string socket;
  korvel::system::Process controller;
  korvel::system::PipeConnection connection;
  if (korvel::system::PipeSocketPath(pipe, socket) != korvel::system::Status::Ok ||
      controller.Start(FAKE_SIMULATOR, {"fake_simulator", "-pn:" + pipe,
                                        "-cf:" + std::string(getenv("KORVEL_BENCH_SIMULATION_DIR")) +
                                            "controller.sim"}) != korvel::system::Status::Ok ||
      controller.WaitUntilAccepting(socket, std::chrono::seconds(10)) != korvel::system::Status::Ok ||
      korvel::system::ConnectPipe(pipe, connection) != korvel::system::Status::Ok) {
    state.SkipWithError("pipe not served");
    return;
  }
  const Bytes request =
      korvel::testing::EncodeV2(korvel::testing::kV2ReadObject, korvel::testing::ReadObjectData(0x6041, 0));
  korvel::testing::V2ObjectTable table;
  const auto expected = table.Answer({korvel::testing::kV2ReadObject, korvel::testing::ReadObjectData(0x6041, 0)});
  const std::size_t answerSize = korvel::testing::EncodeV2(expected.opCode, expected.data).size();
  BYTE buffer[512];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    connection.Write(request.data(), request.size());
    std::size_t total = 0;
    while (total < answerSize) {
      std::size_t got = 0;
      if (connection.Read(buffer + total, sizeof(buffer) - total, got) != korvel::system::Status::Ok) break;
      total += got;
    }
    benchmark::DoNotOptimize(buffer);
  }
  g_RawNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
            static_cast<double>(state.iterations());
}
BENCHMARK(BM_V2RawSocketRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A private runtime folder (pipes), registry and simulation folder; the simulator program started by
  // the pipe port answers from the V2 peer's table.
  char pattern[] = "/tmp/korvel-bench-XXXXXX";
  const char* root = mkdtemp(pattern);
  if (root == nullptr) return 1;
  const std::string folder = root;
  std::filesystem::create_directories(folder + "/runtime");
  std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
  std::filesystem::create_directories(folder + "/registry");
  std::filesystem::create_directories(folder + "/simulation");
  std::ofstream(folder + "/simulation/controller.sim") << "v2\n";
  setenv("XDG_RUNTIME_DIR", (folder + "/runtime").c_str(), 1);
  setenv("KORVEL_REGISTRY_DIR", (folder + "/registry").c_str(), 1);
  setenv("KORVEL_SIMULATOR_PROGRAM", FAKE_SIMULATOR, 1);
  setenv("KORVEL_BENCH_SIMULATION_DIR", (folder + "/simulation/").c_str(), 1);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_LayeredNs > 0 && g_RawNs > 0) {
    std::printf("V2 ReadObject through the layers: %.1f us, raw socket round trip: %.1f us, ratio %.2f\n",
                g_LayeredNs / 1000.0, g_RawNs / 1000.0, g_LayeredNs / g_RawNs);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::fflush(stdout);
  std::_Exit(0);
}
