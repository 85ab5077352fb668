#include "comm/protocols/core/AnswerWait.h"

#include <algorithm>

#include "comm/framework/core/ErrorCodes.h"

namespace korvel::comm {

void CAnswerWait::Begin(std::uint64_t now, DWORD timeout, Zero zero) {
  m_Start = now;
  m_dTimeout = timeout;
  m_bDrain = timeout == 0 && zero == Zero::TakesWhatHasCome;
  m_bBounded = !m_bDrain && (timeout != 0 || zero == Zero::FailsAtOnce);
  m_bDrained = false;
  m_PauseUntil = 0;
  m_bClosed = false;
  m_dClosedError = 0;
}

bool CAnswerWait::EndsTheWait(std::uint32_t readError) {
  return readError == kErrorConnectionClosed || readError == kErrorAbortedByUser;
}

CAnswerWait::Step CAnswerWait::Next(std::uint64_t now) const {
  if (m_bClosed) return Step::Closed;
  if (m_bDrained) return Step::TimedOut;
  if (m_bBounded && now - m_Start >= m_dTimeout) return Step::TimedOut;
  return now < m_PauseUntil ? Step::Pause : Step::Read;
}

void CAnswerWait::EmptyRead(std::uint32_t readError, std::uint64_t began, std::uint64_t ended) {
  if (EndsTheWait(readError)) {
    m_bClosed = true;
    m_dClosedError = readError;
    return;
  }
  if (m_bDrain) {
    m_bDrained = true;
    return;
  }
  if (ended - began >= kRetryPauseMs) return;
  m_PauseUntil = began + kRetryPauseMs;
  // The wait ends when the time-out runs out, not a pause later.
  if (m_bBounded) m_PauseUntil = std::min(m_PauseUntil, m_Start + m_dTimeout);
}

}  // namespace korvel::comm
