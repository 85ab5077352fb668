#pragma once
// Time for code written against the Windows clock calls: the millisecond tick count (32 bits, wrapping
// after about 49.7 days, as the system's settle-delay arithmetic expects), the performance counter, and a
// stopwatch. Everything runs on CLOCK_MONOTONIC, so wall-clock changes never disturb a measurement.
#include <chrono>
#include <cstdint>

#include "platform/text/wintypes.h"

#ifndef KORVEL_LARGE_INTEGER_DEFINED
#define KORVEL_LARGE_INTEGER_DEFINED
// The Windows 64-bit integer with its two halves (little-endian layout, as on Windows).
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
#endif

inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// Milliseconds since an arbitrary start (boot), truncated to 32 bits.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Nanosecond counter; the frequency is therefore always 1,000,000,000. Both always succeed.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Suspends the calling thread; INFINITE sleeps forever, as on Windows.
void Sleep(DWORD milliseconds);

namespace korvel::system {

// The time-out of our waits that never runs out. Waits take std::chrono::milliseconds; 0 only tries.
inline constexpr std::chrono::milliseconds kInfinite = std::chrono::milliseconds::max();

// Milliseconds from `earlier` to `later` on the 32-bit tick count, correct across one wrap of the count.
constexpr DWORD TickDiff(DWORD later, DWORD earlier) { return later - earlier; }

// Nanoseconds on CLOCK_MONOTONIC.
std::int64_t MonotonicNanoseconds();

// A stopwatch on CLOCK_MONOTONIC. Constructed stopped with zero elapsed time. Readings of a running
// watch measure up to now; of a stopped one up to the stop.
class Stopwatch {
 public:
  Stopwatch() = default;
  void Start();  // (re)starts from zero
  void Stop();   // freezes the reading; no effect when not running
  void Reset();  // stopped, zero
  bool IsRunning() const { return running_; }
  std::int64_t ElapsedNanoseconds() const;
  std::int64_t ElapsedMicroseconds() const { return ElapsedNanoseconds() / 1000; }
  std::int64_t ElapsedMilliseconds() const { return ElapsedNanoseconds() / 1000000; }

 private:
  std::int64_t start_ = 0;
  std::int64_t stop_ = 0;
  bool running_ = false;
};

}  // namespace korvel::system
