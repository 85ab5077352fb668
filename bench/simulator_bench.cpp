// Requests per second of the simulated controller: the interpreter alone (a ReadObject of a 4-byte
// object answered in-process, framing and CRC included), and a ReadObject round trip through the pipe
// server over its Unix socket beside, as the baseline in the same run, a raw Unix-socket ping-pong of the
// same request and answer bytes with a thread that only echoes a fixed answer. The ratio of the two
// round trips is printed at the end.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/system/pipe.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace {

using korvel::testing::SimBytes;

double g_PipeRate = 0;  // round trips per second
double g_RawRate = 0;

double PerSecond(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() > 0 ? static_cast<double>(state.iterations()) / elapsed.count() : 0;
}

korvel::testing::SimulatedObjectTable& Table() {
  static korvel::testing::SimulatedObjectTable table;
  static const bool filled = (table.AddNumber(0x3000, 0, 4, 0x12345678), true);
  (void)filled;
  return table;
}

const SimBytes& Request() {
  static const SimBytes request = korvel::testing::ReadObjectRequest(0x3000, 0);
  return request;
}

bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

void InterpreterReadObject(benchmark::State& state) {
  korvel::testing::SimulatorByteFeed feed(Table());
  for (auto _ : state) benchmark::DoNotOptimize(feed.Feed(Request()));
  state.SetItemsProcessed(state.iterations());
}

void PipeServerReadObjectRoundTrip(benchmark::State& state) {
  korvel::testing::SimulatorPipePeer peer(Table());
  korvel::system::PipeConnection client;
  if (peer.Start() != korvel::system::Status::Ok ||
      korvel::system::ConnectPipe(peer.PipePath(), client) != korvel::system::Status::Ok) {
    state.SkipWithError("pipe");
    return;
  }
  korvel::testing::SimulatorByteFeed local(Table());
  const std::size_t answerSize = local.Feed(Request()).size();
  std::uint8_t answer[600];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (::write(client.Fd(), Request().data(), Request().size()) != static_cast<ssize_t>(Request().size()) ||
        !ReadExactly(client.Fd(), answer, answerSize)) {
      state.SkipWithError("exchange");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  g_PipeRate = PerSecond(state, start);
}

void BaselineRawSocketPingPong(benchmark::State& state) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  korvel::testing::SimulatorByteFeed local(Table());
  const SimBytes answer = local.Feed(Request());
  std::thread echo([&] {
    std::uint8_t buffer[600];
    while (ReadExactly(fds[1], buffer, Request().size())) {
      if (::write(fds[1], answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
    }
  });
  std::uint8_t buffer[600];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (::write(fds[0], Request().data(), Request().size()) != static_cast<ssize_t>(Request().size()) ||
        !ReadExactly(fds[0], buffer, answer.size())) {
      state.SkipWithError("exchange");
      break;
    }
  }
  g_RawRate = PerSecond(state, start);
  ::shutdown(fds[0], SHUT_RDWR);
  echo.join();
  ::close(fds[0]);
  ::close(fds[1]);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(InterpreterReadObject);
BENCHMARK(PipeServerReadObjectRoundTrip)->UseRealTime()->MinTime(1.0);
BENCHMARK(BaselineRawSocketPingPong)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_PipeRate > 0 && g_RawRate > 0) {
    std::printf("ReadObject round trips per second: pipe server %.0f, raw socket ping-pong %.0f, ratio %.2f\n",
                g_PipeRate, g_RawRate, g_RawRate / g_PipeRate);
  }
  return 0;
}
