// Hand-over of a lock between processes: the time from the holder's unlock in one process to the
// waiter's return from Lock in another, for the named mutex and, as the baseline in the same run, a
// process-shared pthread mutex in shared memory (what the kernel's futex gives without names, files or
// dead-holder detection). The ratio of the two is printed at the end.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/system/sync.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
  std::atomic<long long> unlockedAt{0};  // steady-clock nanoseconds, the same clock in every process
  pthread_mutex_t baseline;
};

// The named mutex, opened by each process under one name.
struct NamedLock {
  korvel::system::NamedMutex mutex;
  NamedLock(Shared*, const std::string& name) { mutex.Open(name); }
  void Lock() { mutex.Lock(); }
  void Unlock() { mutex.Unlock(); }
};

// The baseline: a process-shared pthread mutex in the shared page.
struct SharedPthreadLock {
  pthread_mutex_t* mutex;
  SharedPthreadLock(Shared* shared, const std::string&) : mutex(&shared->baseline) {}
  void Lock() { pthread_mutex_lock(mutex); }
  void Unlock() { pthread_mutex_unlock(mutex); }
};

double g_NamedUs = 0;
double g_BaselineUs = 0;

template <class Lock>
void HandOverBetweenProcesses(benchmark::State& state, double* meanUs) {
  const std::string name = "bench-handover-" + std::to_string(::getpid());
  auto* shared =
      static_cast<Shared*>(::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  new (shared) Shared();
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutex_init(&shared->baseline, &attributes);
  pthread_mutexattr_destroy(&attributes);
  int toChild[2], toParent[2];
  if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) {
    state.SkipWithError("pipe");
    return;
  }
  pid_t child = ::fork();
  if (child == 0) {
    // The holder: on each request it takes the lock, says so, lets the parent start waiting, and
    // releases it.
    ::close(toChild[1]);
    ::close(toParent[0]);
    Lock lock(shared, name);
    char c;
    while (::read(toChild[0], &c, 1) == 1) {
      lock.Lock();
      if (::write(toParent[1], &c, 1) != 1) ::_exit(2);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      shared->unlockedAt = Clock::now().time_since_epoch().count();
      lock.Unlock();
    }
    ::_exit(0);
  }
  Lock lock(shared, name);
  double totalNs = 0;
  long long rounds = 0;
  for (auto _ : state) {
    char c = 'x';
    if (::write(toChild[1], &c, 1) != 1 || ::read(toParent[0], &c, 1) != 1) break;
    lock.Lock();
    const long long got = Clock::now().time_since_epoch().count();
    const double ns = static_cast<double>(got - shared->unlockedAt.load());
    state.SetIterationTime(ns / 1e9);
    totalNs += ns;
    ++rounds;
    lock.Unlock();
  }
  if (rounds > 0) *meanUs = totalNs / static_cast<double>(rounds) / 1000.0;
  ::close(toChild[1]);
  ::waitpid(child, nullptr, 0);
  ::close(toChild[0]);
  ::close(toParent[0]);
  ::close(toParent[1]);
  pthread_mutex_destroy(&shared->baseline);
  ::munmap(shared, sizeof(Shared));
}

void NamedMutexHandOverBetweenProcesses(benchmark::State& state) {
  HandOverBetweenProcesses<NamedLock>(state, &g_NamedUs);
}
void BaselineSharedPthreadMutexHandOver(benchmark::State& state) {
  HandOverBetweenProcesses<SharedPthreadLock>(state, &g_BaselineUs);
}
BENCHMARK(NamedMutexHandOverBetweenProcesses)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BaselineSharedPthreadMutexHandOver)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_NamedUs > 0 && g_BaselineUs > 0) {
    std::printf("Hand-over between processes: named mutex %.1f us, shared pthread mutex %.1f us, ratio %.2f\n",
                g_NamedUs, g_BaselineUs, g_NamedUs / g_BaselineUs);
  }
  return 0;
}
