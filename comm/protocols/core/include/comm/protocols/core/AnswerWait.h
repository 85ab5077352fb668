#pragma once
// The wait for the start of an answer that the serial protocols share, as a state machine fed the time and
// what each read brought: go on reading until an answer begins, pause before reading again when a read
// came back empty at once (a port that fails immediately must not be asked again and again in a tight
// loop), give up when the command's time-out has run out, and stop at once when the port reports its
// connection closed. The gateways do the reading and the waiting as it tells them.
#include <cstdint>

#include "platform/text/wintypes.h"

namespace korvel::comm {

class CAnswerWait {
 public:
  enum class Step { Read, Pause, TimedOut, Closed };
  // What a time-out of 0 means: serial V2 fails before its first read, serial V1 and infoteam put no bound
  // on the wait.
  enum class Zero { FailsAtOnce, NoBound };
  // The pause after a read that came back empty sooner than this.
  static constexpr std::uint64_t kRetryPauseMs = 10;

  void Begin(std::uint64_t now, DWORD timeout, Zero zero);
  // What to do at `now`.
  Step Next(std::uint64_t now) const;
  // The end of a pause (never past the time-out).
  std::uint64_t PauseUntil() const { return m_PauseUntil; }
  // A read that brought nothing of the answer: the interface's error code (0 when it gave none) and when
  // the read began and ended.
  void EmptyRead(std::uint32_t readError, std::uint64_t began, std::uint64_t ended);

 private:
  std::uint64_t m_Start = 0;
  DWORD m_dTimeout = 0;
  bool m_bBounded = true;
  std::uint64_t m_PauseUntil = 0;
  bool m_bClosed = false;
};

}  // namespace korvel::comm
