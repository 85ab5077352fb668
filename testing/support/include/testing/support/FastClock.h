#pragma once
// A clock whose time runs a fixed number of times faster than the real one, for end-to-end tests that
// drive the whole product (its threads, a simulator that answers in real time) and only want its own
// periods, pauses and settle delays shortened. Nothing is stepped by hand: every wait ends at its
// deadline's share of real time, and a condition wait still wakes when it is notified.
//
// Installed as the process clock with ProcessClockScope before the objects that take it are made; the
// scope puts the previous clock back. The communication stacks keep the real clock, so time-outs on the
// wire stay as they are.
#include <cstdint>

#include "platform/system/clock.h"

namespace korvel::testing {

class FastClock : public korvel::system::Clock {
 public:
  // Starts at the real clock's time; `factor` (at least 1) is how many clock milliseconds pass in one
  // real millisecond.
  explicit FastClock(std::uint32_t factor);
  FastClock(const FastClock&) = delete;
  FastClock& operator=(const FastClock&) = delete;

  std::uint32_t Factor() const { return factor_; }

  std::uint64_t Now() override;
  void SleepUntil(std::uint64_t deadline) override;
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& signal, std::uint64_t deadline,
                 const std::function<bool()>& ready) override;
  int PollUntil(int fd, short events, std::uint64_t deadline) override;

 private:
  // The real time left until `deadline` of this clock, rounded up to a whole microsecond.
  std::chrono::microseconds RealTimeUntil(std::uint64_t deadline);

  const std::uint32_t factor_;
  const std::uint64_t start_;     // this clock's time at the start (milliseconds)
  const std::int64_t realStart_;  // the real time at the start (nanoseconds)
};

// Makes `clock` the process clock for its lifetime, then puts back the clock it replaced. The clock must
// outlive every object made meanwhile that took it.
class ProcessClockScope {
 public:
  explicit ProcessClockScope(korvel::system::Clock& clock);
  ~ProcessClockScope();
  ProcessClockScope(const ProcessClockScope&) = delete;
  ProcessClockScope& operator=(const ProcessClockScope&) = delete;

 private:
  korvel::system::Clock* previous_;
};

}  // namespace korvel::testing
