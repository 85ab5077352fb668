#pragma once
// Timing a benchmark against its baseline in the same run: the mean time of one iteration, kept for the
// ratio that the program prints at its end.
#include <benchmark/benchmark.h>

#include <chrono>

namespace korvel::bench {

// Runs the state's loop over `body` and stores the mean nanoseconds per iteration in *meanNs.
template <class Body>
void Measure(benchmark::State& state, double* meanNs, Body&& body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (state.iterations() > 0) {
    *meanNs = std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(state.iterations());
  }
}

}  // namespace korvel::bench
