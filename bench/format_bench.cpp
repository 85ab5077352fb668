// The formatter against the C library's snprintf for messages of the kind the system writes: both
// produce a heap string of the exact length, snprintf by measuring first as a string class does.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text/format.h"

namespace {

std::string SnprintfString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string result(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(result.data(), result.size() + 1, format, args);
  va_end(args);
  return result;
}

const std::int64_t kTicks = INT64_C(1234567890123);

// An axis status line: integers, hex with zeros, a narrow name.
void BM_StatusWide(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(korvel::text::Format(u"Axis %d (%s): position %ld, status 0x%08lX", 3, u"Spindle",
                                                  LONG(-125000), DWORD(0x8001)));
  }
}
void BM_StatusNarrow(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        korvel::text::Format("Axis %d (%s): position %ld, status 0x%08lX", 3, "Spindle", LONG(-125000), DWORD(0x8001)));
  }
}
void BM_StatusSnprintf(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        SnprintfString("Axis %d (%s): position %d, status 0x%08X", 3, "Spindle", -125000, 0x8001u));
  }
}

// A measured value with its unit.
void BM_ValueWide(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(korvel::text::Format(u"%s: %.3f %s", u"DC link voltage", 325.4567, u"V"));
}
void BM_ValueNarrow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(korvel::text::Format("%s: %.3f %s", "DC link voltage", 325.4567, "V"));
}
void BM_ValueSnprintf(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SnprintfString("%s: %.3f %s", "DC link voltage", 325.4567, "V"));
}

// A log line with a 64-bit tick count and a parameter index.
void BM_LogWide(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        korvel::text::Format(u"[%I64d] Parameter 0x%04X.%02X written: %s", kTicks, 0x6040u, 1u, u"Controlword"));
  }
}
void BM_LogNarrow(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        korvel::text::Format("[%I64d] Parameter 0x%04X.%02X written: %s", kTicks, 0x6040u, 1u, "Controlword"));
  }
}
void BM_LogSnprintf(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(SnprintfString("[%lld] Parameter 0x%04X.%02X written: %s", static_cast<long long>(kTicks),
                                            0x6040u, 1u, "Controlword"));
  }
}

BENCHMARK(BM_StatusWide);
BENCHMARK(BM_StatusNarrow);
BENCHMARK(BM_StatusSnprintf);
BENCHMARK(BM_ValueWide);
BENCHMARK(BM_ValueNarrow);
BENCHMARK(BM_ValueSnprintf);
BENCHMARK(BM_LogWide);
BENCHMARK(BM_LogNarrow);
BENCHMARK(BM_LogSnprintf);

}  // namespace
