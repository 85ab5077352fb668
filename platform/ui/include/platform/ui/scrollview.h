#pragma once
// Views: child windows that fill a pane of a frame or sit in a dialog, and that delete their own object
// when their window is destroyed (create them with new and let them go). A scroll view shows a content
// area of a given total size through a client area, with scroll bars when the content is larger; child
// windows created in a scroll view are placed in content coordinates and move with the scrolling.
#include "platform/ui/wnd.h"

// The id a frame gives its first view pane.
inline constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
// Mapping modes of a scroll view's sizes: device pixels only.
inline constexpr int MM_TEXT = 1;

class CView : public CWnd {
 public:
  // A child window of `parent` at `rect` (WS_CHILD is implied).
  virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);

 protected:
  // The object goes with its window.
  void PostNcDestroy() override;
};

class CScrollView : public CView {
 public:
  BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
              void* context = nullptr) override;

  // The content's total size; the page and line steps of the bars (0: a tenth of the client, a hundredth
  // of the total). Only MM_TEXT is known; FALSE for another mode or a negative size.
  BOOL SetScrollSizes(int mapMode, SIZE total, SIZE page = SIZE{0, 0}, SIZE line = SIZE{0, 0});
  CSize GetTotalSize() const { return m_total; }
  void GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const;
  // The content point at the client's top left corner.
  CPoint GetScrollPosition() const;
  void ScrollToPosition(POINT position);

 private:
  int m_mapMode = 0;
  CSize m_total{0, 0};
  CSize m_page{0, 0};
  CSize m_line{0, 0};
};
