#pragma once
// A label that draws attention to a state by blinking: a window timer hides and shows the label once per
// period. Its text, font and colour are the owner's. Stopping always leaves it hidden, so an owner that wants
// a steady text shows it again afterwards. User-interface thread only.
#include "platform/ui/controls.h"

class CBlinkingStatic : public CStatic {
 public:
  static constexpr UINT_PTR kBlinkTimer = 1;
  static constexpr UINT kDefaultPeriod = 2000;

  CBlinkingStatic() = default;
  ~CBlinkingStatic() override;

  // The period of the next start; a running blink keeps the period it was started with.
  void SetBlinkPeriod(UINT milliseconds) { m_nPeriod = milliseconds; }
  UINT GetBlinkPeriod() const { return m_nPeriod; }
  // Starts the timer when none runs; a second start while blinking does nothing.
  void StartBlinking();
  // With a window: the timer ended and the label hidden. Without one nothing changes.
  void StopBlinking();
  bool IsBlinking() const { return m_nTimerId != 0; }
  // The period the running timer was started with (0 while steady).
  UINT GetRunningPeriod() const { return m_nTimerId != 0 ? m_nRunningPeriod : 0; }
  BOOL DestroyWindow() override;

 protected:
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void EndTimer();

  UINT m_nPeriod = kDefaultPeriod;
  UINT m_nRunningPeriod = 0;
  UINT_PTR m_nTimerId = 0;
};
