#pragma once
// A child frame that wraps one control of a docking bar: it keeps the control filling its client area
// and draws a two-pixel border around it. Attached to a control, it deletes itself after its window is
// destroyed.
#include "platform/ui/wnd.h"

class CPlandekThinFrame : public CWnd {
 public:
  // The border's width on every side.
  static constexpr int kBorder = 2;

  // Creates the frame as a visible child of the control's parent with the control's id and makes the
  // control its child; false (the control not moved) when the frame cannot be created.
  bool Attach(CWnd* control);
  bool IsAutoDelete() const { return m_AutoDelete; }
  // The wrapped control; null when none is attached or it has gone.
  CWnd* GetWrapped() const { return FirstChild(); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  DECLARE_MESSAGE_MAP()

 protected:
  void OnPaint();
  void OnSize(UINT type, int cx, int cy);
  void OnSetFocus(CWnd* oldWnd);
  void PostNcDestroy() override;

 private:
  CWnd* FirstChild() const;
  HWND m_hChild = nullptr;  // the wrapped control
  bool m_AutoDelete = false;
};
