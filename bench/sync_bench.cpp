// Hand-over of a named mutex between processes: the time from the holder's unlock in one process to the
// waiter's return from Lock in another.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/system/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
  std::atomic<long long> unlockedAt{0};  // steady-clock nanoseconds, the same clock in every process
};

void NamedMutexHandOverBetweenProcesses(benchmark::State& state) {
  const std::string name = "bench-handover-" + std::to_string(::getpid());
  auto* shared =
      static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (shared) Shared();
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  pid_t child = ::fork();
  if (child == 0) {
    // The holder: on each request it takes the mutex, says so, lets the parent start waiting, and
    // releases it.
    ::close(toChild[1]);
    ::close(toParent[0]);
    korvel::system::NamedMutex mutex;
    if (mutex.Open(name) != korvel::system::Status::Ok) ::_exit(1);
    char c;
    while (::read(toChild[0], &c, 1) == 1) {
      mutex.Lock();
      if (::write(toParent[1], &c, 1) != 1) ::_exit(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      shared->unlockedAt = Clock::now().time_since_epoch().count();
      mutex.Unlock();
    }
    ::_exit(0);
  }
  korvel::system::NamedMutex mutex;
  mutex.Open(name);
  for (auto _ : state) {
    char c = 'x';
    if (::write(toChild[1], &c, 1) != 1 || ::read(toParent[0], &c, 1) != 1) break;
    mutex.Lock();
    const long long got = Clock::now().time_since_epoch().count();
    state.SetIterationTime(static_cast<double>(got - shared->unlockedAt.load()) / 1e9);
    mutex.Unlock();
  }
  ::close(toChild[1]);
  ::waitpid(child, nullptr, 0);
  ::close(toChild[0]);
  ::close(toParent[0]);
  ::close(toParent[1]);
  ::munmap(shared, sizeof(Shared));
}
BENCHMARK(NamedMutexHandOverBetweenProcesses)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
