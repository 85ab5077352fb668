/*
 * Computes each new rectangle from the recorded start rectangle and the total size change, so
 * rounding does not build up over many resizes. Apply does nothing until Start has run.
 */
#include "dtm/vantra/support_ui/ControlAnchors.h"

#include <algorithm>

void CControlAnchors::Start(CWnd& dialog) {
  CRect client;
  dialog.GetClientRect(&client);
  m_StartSize = CSize(client.Width(), client.Height());
  m_bStarted = true;
}

void CControlAnchors::Add(CWnd& dialog, int id, int left, int top, int right, int bottom) {
  CWnd* control = dialog.GetDlgItem(id);
  if (control == nullptr) return;
  CRect rect;
  control->GetWindowRect(&rect);
  dialog.ScreenToClient(&rect);
  m_Anchors.push_back({id, rect, left, top, right, bottom});
}

void CControlAnchors::Apply(CWnd& dialog, int cx, int cy) const {
  if (!m_bStarted || m_StartSize.cx == 0) return;
  const int dx = cx - m_StartSize.cx;
  const int dy = cy - m_StartSize.cy;
  for (const Anchored& anchored : m_Anchors) {
    CWnd* control = dialog.GetDlgItem(anchored.id);
    if (control == nullptr) continue;
    const CRect& r = anchored.start;
    // With a start width of 400 and cx 500, dx is 100: a share of 50 moves the edge by 50, while 0
    // leaves it in place.
    const int left = r.left + dx * anchored.left / 100;
    const int top = r.top + dy * anchored.top / 100;
    const int right = r.right + dx * anchored.right / 100;
    const int bottom = r.bottom + dy * anchored.bottom / 100;
    control->MoveWindow(left, top, std::max(0, right - left), std::max(0, bottom - top));
  }
}
