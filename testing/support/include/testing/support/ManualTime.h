#pragma once
// Running code under test on a manual clock that moves on whenever the code waits: for time-outs against
// peers that stay silent, so that a wait of seconds passes at once and ends exactly at its deadline.
#include <atomic>
#include <future>
#include <type_traits>

#include "platform/system/clock.h"

namespace korvel::testing {

// Runs `work` on a thread of its own and, until it returns, moves `clock` to the next deadline each time
// the work waits on it, together with the other `participants` - 1 threads (test peers that wait on the
// same clock), ManualClock::AdvanceUntil. Returns what `work` returns.
template <class Work>
auto RunAdvancing(korvel::system::ManualClock& clock, Work work, std::size_t participants = 1) -> decltype(work()) {
  std::atomic<bool> done{false};
  auto result = std::async(std::launch::async, [&]() -> decltype(work()) {
    struct Finish {
      std::atomic<bool>& done;
      korvel::system::ManualClock& clock;
      ~Finish() {
        done = true;
        clock.Release();
      }
    } finish{done, clock};
    return work();
  });
  clock.AdvanceUntil([&] { return done.load(); }, participants);
  return result.get();
}

// For a peer that has taken a request and stays silent: once a thread waits on `clock` (the host waiting
// for the answer that does not come), moves the clock on by `silence`, so that the host's time-out passes
// at once. Run on the peer's thread, after the request was read: the host waits only after it has sent.
inline void PassSilence(korvel::system::ManualClock& clock, std::uint64_t silence) {
  if (clock.AwaitWaiters(1)) clock.Advance(silence);
}

}  // namespace korvel::testing
