/*
 * Toggles the label's visibility on each tick of one window timer; m_nTimerId, zero while no timer
 * runs, is the state that start, stop, tick and destruction share.
 */
#include "dtm/vantra/support_ui/BlinkingStatic.h"

#include <QWidget>

BEGIN_MESSAGE_MAP(CBlinkingStatic, CStatic)
ON_WM_TIMER()
END_MESSAGE_MAP()

CBlinkingStatic::~CBlinkingStatic() {
  if (m_hWnd != nullptr) {
    EndTimer();
    ShowWindow(SW_HIDE);
  }
}

void CBlinkingStatic::StartBlinking() {
  if (m_nTimerId != 0 || m_hWnd == nullptr) return;
  m_nTimerId = SetTimer(kBlinkTimer, m_nPeriod);
  m_nRunningPeriod = m_nPeriod;
}

void CBlinkingStatic::StopBlinking() {
  if (m_hWnd == nullptr) return;
  EndTimer();
  ShowWindow(SW_HIDE);
}

void CBlinkingStatic::EndTimer() {
  if (m_nTimerId != 0 && m_hWnd != nullptr) KillTimer(m_nTimerId);
  m_nTimerId = 0;
}

BOOL CBlinkingStatic::DestroyWindow() {
  // The timer goes first, while the window it belongs to still exists; the cleared id lets a later
  // window start blinking again.
  EndTimer();
  return CStatic::DestroyWindow();
}

void CBlinkingStatic::OnTimer(UINT_PTR id) {
  // The label's own state, not whether its page is on screen: it blinks on a hidden page as well.
  if (id == kBlinkTimer && m_nTimerId != 0) {
    const QWidget* widget = GetWidget();
    ShowWindow(widget != nullptr && !widget->isHidden() ? SW_HIDE : SW_SHOW);
  }
  CStatic::OnTimer(id);
}
