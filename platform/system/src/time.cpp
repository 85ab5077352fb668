#include "platform/system/time.h"

#include <time.h>

#include <thread>

namespace korvel::system {

std::int64_t MonotonicNanoseconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Stopwatch::Start() {
  start_ = MonotonicNanoseconds();
  stop_ = start_;
  running_ = true;
}

void Stopwatch::Stop() {
  if (!running_) return;
  stop_ = MonotonicNanoseconds();
  running_ = false;
}

void Stopwatch::Reset() {
  start_ = stop_ = 0;
  running_ = false;
}

std::int64_t Stopwatch::ElapsedNanoseconds() const { return (running_ ? MonotonicNanoseconds() : stop_) - start_; }

}  // namespace korvel::system

ULONGLONG GetTickCount64() { return static_cast<ULONGLONG>(korvel::system::MonotonicNanoseconds() / 1000000); }

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter) {
  if (counter == nullptr) return FALSE;
  counter->QuadPart = korvel::system::MonotonicNanoseconds();
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = 1000000000;
  return TRUE;
}

void Sleep(DWORD milliseconds) {
  if (milliseconds == INFINITE) {
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
