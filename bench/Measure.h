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

// Runs the state's loop over `body`, timing each iteration, and keeps in *fastestNs the fastest iteration
// seen (across calls: it is lowered, never raised). On a machine that other work shares, the fastest
// iteration is the one that other work disturbed least; timing both sides of a ratio so compares like with
// like.
template <class Body>
void MeasureFastest(benchmark::State& state, double* fastestNs, Body&& body) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (*fastestNs <= 0 || ns < *fastestNs) *fastestNs = ns;
  }
}

}  // namespace korvel::bench
