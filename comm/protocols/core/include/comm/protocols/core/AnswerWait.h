#pragma once
// The wait for the start of an answer that the serial protocols share, as a state machine fed the time and
// what each read brought: go on reading until an answer begins, pause before reading again when a read
// came back empty at once (a port that fails immediately must not be asked again and again in a tight
// loop), give up when the command's time-out has run out, and stop at once when the port reports its
// connection closed or the read aborted (nothing more can come of that wait). The gateways do the reading and the
// waiting as it tells them.
//
// Before a request that follows an exchange which gave up waiting, the serial V1 and infoteam gateways
// drain what the device has already sent of that late answer: a drain takes what has come and waits for
// nothing, so the first read that brings nothing ends it.
#include <cstdint>

#include "platform/text/wintypes.h"

namespace korvel::comm {

class CAnswerWait {
 public:
  enum class Step { Read, Pause, TimedOut, Closed };
  // What a time-out of 0 means: serial V2 fails before its first read, serial V1 and infoteam put no bound
  // on the wait, and a drain takes only what has already come (no pause; an empty read ends it as a
  // time-out does).
  enum class Zero { FailsAtOnce, NoBound, TakesWhatHasCome };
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
  // The read error that closed the wait (Step::Closed): 0x2000000A (connection closed) or 0x1000000D
  // (aborted).
  std::uint32_t ClosedError() const { return m_dClosedError; }
  // Whether a read that failed with this code ends the wait at once.
  static bool EndsTheWait(std::uint32_t readError);

 private:
  std::uint64_t m_Start = 0;
  DWORD m_dTimeout = 0;
  bool m_bBounded = true;
  bool m_bDrain = false;
  bool m_bDrained = false;
  std::uint64_t m_PauseUntil = 0;
  bool m_bClosed = false;
  std::uint32_t m_dClosedError = 0;
};

// What a serial receiver asks its gateway to do next: read ReadSize() bytes, pause until PauseUntil(),
// send its bytes (an acknowledge or a verdict), purge the port, or nothing more (complete or failed).
enum class ReceiveStep { Read, Pause, Send, Purge, Complete, Failed };

}  // namespace korvel::comm
