/*
 * Scales real time by factor_: Now() multiplies the real time elapsed since construction, and
 * RealTimeUntil turns a deadline back into a real wait. The three waiting methods share that
 * conversion and loop until it gives zero or their event comes. ProcessClockScope swaps the
 * process clock and restores the old one.
 */
#include "testing/support/FastClock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <thread>

#include "platform/process/per_process.h"
#include "platform/system/time.h"

namespace korvel::testing {

namespace {
// The longest single real wait; a wait for a later deadline (or none) looks again after it.
constexpr std::chrono::microseconds kLongestWait = std::chrono::hours(1);
}  // namespace

FastClock::FastClock(std::uint32_t factor)
    : factor_(std::max<std::uint32_t>(factor, 1)),
      start_(korvel::system::Clock::Real().Now()),
      realStart_(korvel::system::MonotonicNanoseconds()) {}

std::uint64_t FastClock::Now() {
  const auto elapsed = static_cast<std::uint64_t>(korvel::system::MonotonicNanoseconds() - realStart_);
  // With a factor of 10, 2,500,000 ns of real time add 25 ms.
  return start_ + elapsed * factor_ / 1000000;
}

std::chrono::microseconds FastClock::RealTimeUntil(std::uint64_t deadline) {
  const std::uint64_t now = Now();
  if (now >= deadline) return std::chrono::microseconds(0);
  if (deadline == kNever) return kLongestWait;
  const std::uint64_t left = deadline - now;
  // This cap also keeps left * 1000 below within 64 bits for any factor.
  if (left >= static_cast<std::uint64_t>(kLongestWait.count()) / 1000 * factor_) return kLongestWait;
  // With 10 ms left and a factor of 3 this gives 3334 µs. Rounding down could give 0 before the
  // deadline, which the callers take as reached.
  return std::chrono::microseconds((left * 1000 + factor_ - 1) / factor_);
}

void FastClock::SleepUntil(std::uint64_t deadline) {
  for (;;) {
    const std::chrono::microseconds wait = RealTimeUntil(deadline);
    if (wait.count() == 0) return;
    std::this_thread::sleep_for(wait);
  }
}

bool FastClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                          const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    const std::chrono::microseconds wait = RealTimeUntil(deadline);
    // The condition may have become true just as the time ran out, so it decides the result once
    // more.
    if (wait.count() == 0) return ready();
    signal.wait_for(lock, wait);
  }
}

int FastClock::PollUntil(int fd, short events, std::uint64_t deadline) {
  for (;;) {
    const std::chrono::microseconds wait = RealTimeUntil(deadline);
    const timespec limit{static_cast<time_t>(wait.count() / 1000000), static_cast<long>(wait.count() % 1000000) * 1000};
    pollfd p{fd, events, 0};
    const int ready = ::ppoll(&p, 1, &limit, nullptr);
    if (ready > 0) return p.revents;
    if (ready < 0 && errno != EINTR) return -1;
    // A zero result ends the call only if the deadline had been reached; after a capped wait the
    // loop goes on. A past deadline still polls once.
    if (ready == 0 && wait.count() == 0) return 0;
  }
}

ProcessClockScope::ProcessClockScope(korvel::system::Clock& clock)
    : previous_(korvel::process::SetProcessClock(&clock)) {}

ProcessClockScope::~ProcessClockScope() { korvel::process::SetProcessClock(previous_); }

}  // namespace korvel::testing
