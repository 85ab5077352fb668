/*
 * Measures time in microseconds from the performance counter; Start and Stop record raw counts,
 * and ElapsedMicroseconds converts them.
 */
#include "common/ZubHiResTimer.h"

#include "platform/system/time.h"

namespace {
std::int64_t ReadCounter() {
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  return count.QuadPart;
}
}  // namespace

CZubHiResTimerWin::CZubHiResTimerWin() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  m_nFrequency = frequency.QuadPart;
}

double CZubHiResTimerWin::ToMicroseconds(std::int64_t count) const {
  // With a frequency of 10,000,000 a count of 25,000 gives 2500 microseconds; a zero frequency
  // yields 0 instead of a division by zero.
  return m_nFrequency == 0 ? 0.0 : static_cast<double>(count) * (1000000.0 / static_cast<double>(m_nFrequency));
}

double CZubHiResTimerWin::Start() {
  m_bStopped = 0;
  m_nStartCount = ReadCounter();
  m_dStartTime = ToMicroseconds(m_nStartCount);
  return m_dStartTime;
}

void CZubHiResTimerWin::Stop() {
  m_bStopped = 1;
  m_nStopCount = ReadCounter();
}

void CZubHiResTimerWin::Reset() {
  m_dStartTime = m_dStopTime = 0;
  m_nStartCount = m_nStopCount = 0;
  m_bStopped = 0;
}

double CZubHiResTimerWin::ElapsedMicroseconds() {
  // A running timer takes a fresh count each time; after Stop the result stays fixed.
  if (!m_bStopped) m_nStopCount = ReadCounter();
  m_dStartTime = ToMicroseconds(m_nStartCount);
  m_dStopTime = ToMicroseconds(m_nStopCount);
  return m_dStopTime - m_dStartTime;
}
