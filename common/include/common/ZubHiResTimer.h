#pragma once
// A stopwatch on the performance counter, for protocol time-outs and journal times. Readings of a
// running timer measure from its start to now; of a stopped one, the same interval every time.
#include <cstdint>

class CZubHiResTimerBase {
 public:
  virtual ~CZubHiResTimerBase() = default;
  virtual double Start() = 0;
  virtual void Stop() = 0;
  virtual void Reset() = 0;
  virtual double Elapsed() = 0;
  virtual double ElapsedSeconds() = 0;
  virtual double ElapsedMilliseconds() = 0;
  virtual double ElapsedMicroseconds() = 0;
};

class CZubHiResTimerWin : public CZubHiResTimerBase {
 public:
  CZubHiResTimerWin();
  // Starts measuring; returns the start time in microseconds.
  double Start() override;
  void Stop() override;
  void Reset() override;
  double Elapsed() override { return ElapsedSeconds(); }
  double ElapsedSeconds() override { return ElapsedMicroseconds() * 0.000001; }
  double ElapsedMilliseconds() override { return ElapsedMicroseconds() * 0.001; }
  double ElapsedMicroseconds() override;

 private:
  double ToMicroseconds(std::int64_t count) const;

  double m_dStartTime = 0;
  double m_dStopTime = 0;
  int m_bStopped = 0;
  std::int64_t m_nFrequency = 0;
  std::int64_t m_nStartCount = 0;
  std::int64_t m_nStopCount = 0;
};

class CZubHiResTimer : public CZubHiResTimerWin {};
