/*
 * Puts a window of its own around a control and draws a border in the margin. Attach takes the
 * control's place under its parent and makes the control a child; from then on size and focus are
 * handed on to it. The frame keeps the child's handle and resolves it on each use, so it copes
 * with a child that was destroyed or moved elsewhere. An attached frame deletes itself when its
 * window goes.
 */
#include "frame/shell/ThinFrame.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSizeGrip>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <optional>

#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/dc.h"

namespace {

constexpr UINT kSizeMinimized = 1;
constexpr UINT kNcCalcSize = 0x0083;

// Controls that draw on their parent's background (grippers, tabs, track bars, statics, buttons).
bool DrawsOnParentBackground(const QWidget* widget) {
  return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
         qobject_cast<const QTabWidget*>(widget) != nullptr || qobject_cast<const QTabBar*>(widget) != nullptr ||
         qobject_cast<const QSlider*>(widget) != nullptr || qobject_cast<const QSizeGrip*>(widget) != nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPlandekThinFrame, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_SETFOCUS()
END_MESSAGE_MAP()

bool CPlandekThinFrame::Attach(CWnd* control) {
  if (control == nullptr || control->GetSafeHwnd() == nullptr) return false;
  CWnd* parent = control->GetParent();
  // The frame takes over the control's id, so a lookup by id in the parent finds the frame in the
  // control's place.
  if (parent == nullptr || !Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), parent,
                                   static_cast<UINT>(control->GetDlgCtrlID()))) {
    return false;
  }
  control->SetParent(this);
  m_hChild = control->GetSafeHwnd();
  // Set only after the steps that can fail: on a false return the caller still owns the frame.
  m_AutoDelete = true;
  CRect client;
  GetClientRect(&client);
  // The child is not sized by the change of parent, so the first layout is done by hand.
  OnSize(0, client.Width(), client.Height());
  return true;
}

CWnd* CPlandekThinFrame::FirstChild() const {
  if (m_hChild == nullptr || !::IsWindow(m_hChild)) return nullptr;
  CWnd* child = CWnd::FromHandlePermanent(m_hChild);
  return child != nullptr && child->GetParent() == this ? child : nullptr;
}

LRESULT CPlandekThinFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The messages the frame answers itself; every other goes to the window.
  using Row = korvel::DispatchRow<UINT, LRESULT (*)(LPARAM)>;
  static constexpr auto kOwn = korvel::DispatchTableOf<Row>({
      {WM_ERASEBKGND, [](LPARAM) -> LRESULT { return TRUE; }},  // the border and the child cover everything
      {kNcCalcSize,
       [](LPARAM area) -> LRESULT {
         if (auto* rect = reinterpret_cast<RECT*>(area)) {
           rect->left += kBorder;
           rect->top += kBorder;
           rect->right -= kBorder;
           rect->bottom -= kBorder;
         }
         return 0;
       }},
  });
  if (const std::optional<LRESULT> answer = korvel::Dispatch(kOwn.Rows(), message, lParam)) return *answer;
  return CWnd::WindowProc(message, wParam, lParam);
}

void CPlandekThinFrame::OnSize(UINT type, int cx, int cy) {
  if (type == kSizeMinimized) return;
  if (CWnd* child = FirstChild()) {
    // The size is held at 0 when the frame is smaller than its two borders.
    child->MoveWindow(kBorder, kBorder, std::max(0, cx - 2 * kBorder), std::max(0, cy - 2 * kBorder), FALSE);
  }
  Invalidate();
}

void CPlandekThinFrame::OnSetFocus(CWnd*) {
  if (CWnd* child = FirstChild()) child->SetFocus();
}

void CPlandekThinFrame::OnPaint() {
  QWidget* widget = GetWidget();
  if (widget == nullptr) return;
  QPainter painter(widget);
  const QPalette palette = QApplication::palette();
  const QRect all = widget->rect();
  const QRect client = all.adjusted(kBorder, kBorder, -kBorder, -kBorder);
  // The border: the 3D face with a one-pixel shadow line around the window.
  QRegion border(all);
  // Clipping to the ring leaves the child's area alone while the border is filled.
  border -= QRegion(client);
  painter.setClipRegion(border);
  painter.fillRect(all, palette.color(QPalette::Button));
  painter.setPen(palette.color(QPalette::Dark));
  // Qt draws the outline one pixel beyond the right and bottom of the rectangle, so it is made one
  // smaller to stay inside.
  painter.drawRect(all.adjusted(0, 0, -1, -1));
  painter.setClipping(false);
  // Behind a control that draws on its parent's background: the bar's background.
  CWnd* child = FirstChild();
  if (child != nullptr && DrawsOnParentBackground(child->GetWidget()))
    painter.fillRect(client, palette.color(QPalette::Window));
}

void CPlandekThinFrame::PostNcDestroy() {
  // Nothing may touch the object after this. A frame that was not attached is left to its creator.
  if (m_AutoDelete) delete this;
}
