// Views and scroll views. A scroll view's window is a scroll area; the windows created in it go into its
// content widget (the layer's child host), whose size is the view's total size.
#include "platform/ui/scrollview.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "host.h"
#include "platform/ui/app.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// The scroll area of a scroll view, with the content widget the view's children live in.
class ScrollHost : public Host<QScrollArea> {
 public:
  explicit ScrollHost(QWidget* parent) : Host<QScrollArea>(parent) {
    // The content keeps the size SetScrollSizes gives it; a resizable one would be fitted to the
    // viewport and its set size lost.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    content->resize(0, 0);
    setWidget(content);
    SetChildHost(this, content);
  }
};

// Gives the view its window and runs the creation sequence; parent must not be null. The handle is
// attached before WM_CREATE is sent, so that the message reaches the view.
BOOL CreateViewWindow(CWnd& self, QWidget* widget, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      LPCWSTR windowName) {
  WindowRecord* rec =
      RegisterWindow(widget, WindowKind::Generic, static_cast<int>(id), style | WS_CHILD, 0, parent->m_hWnd);
  rec->widget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (!self.Attach(rec->handle)) return FALSE;
  if (windowName != nullptr) self.SetWindowText(windowName);
  CREATESTRUCT cs{nullptr,
                  nullptr,
                  nullptr,
                  parent->m_hWnd,
                  rect.bottom - rect.top,
                  rect.right - rect.left,
                  rect.top,
                  rect.left,
                  static_cast<LONG>(style | WS_CHILD),
                  windowName,
                  nullptr,
                  0};
  if (self.SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // The view refused: its window goes again (and the object with it).
    ::DestroyWindow(self.m_hWnd);
    // PostNcDestroy may have deleted self by now, so nothing here or in a caller may touch the
    // view after this FALSE.
    return FALSE;
  }
  // Enabled state and visibility come last, so the view isn't shown before its WM_CREATE handler
  // has finished.
  if (style & WS_DISABLED) widget->setEnabled(false);
  if (style & WS_VISIBLE)
    widget->show();
  else
    widget->hide();
  return TRUE;
}

}  // namespace
}  // namespace korvel::ui

BOOL CView::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  return CWnd::Create(className, windowName, style | WS_CHILD, rect, parent, id);
}

// The object goes with its window, so a view must be made with new and not deleted by its creator
// as well.
void CView::PostNcDestroy() { delete this; }

BOOL CScrollView::Create(LPCWSTR, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  using namespace korvel::ui;
  // A view that already has a window keeps it, and one without a parent isn't created.
  if (m_hWnd != nullptr || parent == nullptr) return FALSE;
  QWidget* host = ChildHost(parent);
  if (host == nullptr) return FALSE;
  return CreateViewWindow(*this, new ScrollHost(host), style, rect, parent, id, windowName);
}

BOOL CScrollView::SetScrollSizes(int mapMode, SIZE total, SIZE page, SIZE line) {
  // Just MM_TEXT is supported, where one unit is one pixel, so the sizes go to the widgets
  // unscaled.
  if (mapMode != MM_TEXT || total.cx < 0 || total.cy < 0) return FALSE;
  m_mapMode = mapMode;
  m_total = CSize(total.cx, total.cy);
  m_page = CSize(page.cx, page.cy);
  m_line = CSize(line.cx, line.cy);
  auto* area = qobject_cast<QScrollArea*>(GetWidget());
  // Without a window the sizes are stored, and GetDeviceScrollSizes can return them.
  if (area == nullptr) return TRUE;
  area->widget()->resize(static_cast<int>(total.cx), static_cast<int>(total.cy));
  const QSize client = area->viewport()->size();
  // A given step wins; otherwise the fallback counts, but at least 1 so that the bar still moves.
  // A page width of 0 in an 800 pixel client gives 80, and a line of 0 with a total of 50 gives 50
  // / 100 = 0, raised to 1.
  const auto step = [](LONG given, LONG fallback) {
    return static_cast<int>(given > 0 ? given : std::max<LONG>(1, fallback));
  };
  area->horizontalScrollBar()->setPageStep(step(page.cx, client.width() / 10));
  area->verticalScrollBar()->setPageStep(step(page.cy, client.height() / 10));
  area->horizontalScrollBar()->setSingleStep(step(line.cx, total.cx / 100));
  area->verticalScrollBar()->setSingleStep(step(line.cy, total.cy / 100));
  return TRUE;
}

void CScrollView::GetDeviceScrollSizes(int& mapMode, SIZE& total, SIZE& page, SIZE& line) const {
  mapMode = m_mapMode;
  total = m_total;
  page = m_page;
  line = m_line;
}

CPoint CScrollView::GetScrollPosition() const {
  auto* area = qobject_cast<QScrollArea*>(GetWidget());
  if (area == nullptr) return CPoint(0, 0);
  return CPoint(area->horizontalScrollBar()->value(), area->verticalScrollBar()->value());
}

// Qt keeps the values within the bars' ranges. With content 1000 high in a viewport of 400 the
// range ends at 600, so asking for 900 scrolls to 600.
void CScrollView::ScrollToPosition(POINT position) {
  auto* area = qobject_cast<QScrollArea*>(GetWidget());
  if (area == nullptr) return;
  area->horizontalScrollBar()->setValue(static_cast<int>(position.x));
  area->verticalScrollBar()->setValue(static_cast<int>(position.y));
}
