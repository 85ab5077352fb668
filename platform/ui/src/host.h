#pragma once
// Qt widgets that carry a window of their own (dialogs, plain child windows, frames): they turn Qt's
// events into the window's messages.
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QWheelEvent>
#include <QWidget>
#include <utility>

#include "keyboard.h"
#include "window_impl.h"

namespace korvel::ui {

// Qt keys and the virtual keys they stand for (besides letters, digits and function keys, which map by range).
inline constexpr std::pair<int, UINT> kKeyTable[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Escape, VK_ESCAPE},  {Qt::Key_Space, VK_SPACE},   {Qt::Key_PageUp, VK_PRIOR},  {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},        {Qt::Key_Home, VK_HOME},     {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Plus, VK_ADD},       {Qt::Key_Minus, VK_SUBTRACT}};

// The virtual key of a Qt key (0 for keys without one here).
inline UINT VirtualKeyOf(int k) {
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return static_cast<UINT>(k);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return VK_F1 + static_cast<UINT>(k - Qt::Key_F1);
  for (const auto& [qt, vk] : kKeyTable)
    if (qt == k) return vk;
  return 0;
}

// The Qt key of a virtual key (0 when there is none).
inline int QtKeyOf(UINT vk) {
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return static_cast<int>(vk);
  if (vk >= VK_F1 && vk < VK_F1 + 24) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  for (const auto& [qt, key] : kKeyTable)
    if (key == vk) return qt;
  return 0;
}

// The wParam of a mouse message: the buttons held and the Shift and Ctrl keys.
inline UINT MouseMessageFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  return ((buttons & Qt::LeftButton) ? MK_LBUTTON : 0) | ((buttons & Qt::RightButton) ? MK_RBUTTON : 0) |
         ((buttons & Qt::MiddleButton) ? MK_MBUTTON : 0) | ((mods & Qt::ShiftModifier) ? MK_SHIFT : 0) |
         ((mods & Qt::ControlModifier) ? MK_CONTROL : 0);
}
// The lParam of a mouse message: the point in the window's coordinates.
inline LPARAM MousePointParam(QPoint p) {
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

template <class Base>
class Host : public Base {
 public:
  using Base::Base;

 protected:
  CWnd* Target() const { return CWnd::FromHandle(HandleOf(this)); }

  void paintEvent(QPaintEvent* e) override {
    CWnd* w = Target();
    if (w && w->HasHandler(WM_PAINT)) {
      w->SendMessage(WM_PAINT);
    } else {
      Base::paintEvent(e);
    }
  }
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    if (CWnd* w = Target())
      w->SendMessage(WM_SIZE, 0,
                     MAKELPARAM(static_cast<WORD>(e->size().width()), static_cast<WORD>(e->size().height())));
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the window's WM_CLOSE handling decides
    if (CWnd* w = Target()) w->SendMessage(WM_CLOSE);
  }

  // Mouse, wheel, context menu, keys and focus go to the window when its map handles them.
  static UINT MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    return MouseMessageFlags(buttons, mods);
  }
  static LPARAM PointParam(QPoint p) { return MousePointParam(p); }
  bool Route(UINT message, WPARAM wParam, LPARAM lParam) {
    CWnd* w = Target();
    if (!w || !w->HasHandler(message)) return false;
    w->SendMessage(message, wParam, lParam);
    return true;
  }
  bool RouteMouse(QMouseEvent* e, UINT left, UINT right) {
    UINT message = e->button() == Qt::LeftButton ? left : e->button() == Qt::RightButton ? right : 0;
    return message && Route(message, MouseFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint()));
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (!RouteMouse(e, WM_LBUTTONDOWN, WM_RBUTTONDOWN)) Base::mousePressEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (!RouteMouse(e, WM_LBUTTONUP, WM_RBUTTONUP)) Base::mouseReleaseEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (!RouteMouse(e, WM_LBUTTONDBLCLK, 0)) Base::mouseDoubleClickEvent(e);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!Route(WM_MOUSEMOVE, MouseFlags(e->buttons(), e->modifiers()), PointParam(e->position().toPoint())))
      Base::mouseMoveEvent(e);
  }
  void wheelEvent(QWheelEvent* e) override {
    // WM_MOUSEWHEEL carries screen coordinates and the delta in 120ths of a notch, as Qt does.
    WPARAM wp = MAKEWPARAM(static_cast<WORD>(MouseFlags(e->buttons(), e->modifiers())),
                           static_cast<WORD>(static_cast<SHORT>(e->angleDelta().y())));
    if (!Route(WM_MOUSEWHEEL, wp, PointParam(e->globalPosition().toPoint()))) Base::wheelEvent(e);
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    if (!Route(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(HandleOf(this)), PointParam(e->globalPos())))
      Base::contextMenuEvent(e);
  }
  void keyPressEvent(QKeyEvent* e) override {
    UINT vk = VirtualKey(e);
    if (!vk || !Route(WM_KEYDOWN, vk, MAKELPARAM(static_cast<WORD>(e->isAutoRepeat() ? 2 : 1), 0)))
      Base::keyPressEvent(e);
  }
  void focusInEvent(QFocusEvent* e) override {
    Base::focusInEvent(e);
    Route(WM_SETFOCUS, 0, 0);
  }
  void focusOutEvent(QFocusEvent* e) override {
    Base::focusOutEvent(e);
    Route(WM_KILLFOCUS, 0, 0);
  }

 public:
  static UINT VirtualKey(const QKeyEvent* e) { return VirtualKeyOf(e->key()); }
};

// Dialog frame: Escape and the close box become IDCANCEL; Enter, Tab and Ctrl+Tab go as the platform's
// dialog manager has them (keyboard.h).
class DialogHost : public Host<QDialog> {
 public:
  using Host<QDialog>::Host;

  void reject() override {
    if (CWnd* w = Target()) w->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  void accept() override {
    if (CWnd* w = Target()) w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }

 protected:
  bool focusNextPrevChild(bool next) override {
    // A page leaves Tab to the window around it.
    if (isWindow() && MoveTabFocus(this, next)) return true;
    return Host<QDialog>::focusNextPrevChild(next);
  }
  void keyPressEvent(QKeyEvent* e) override {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    const bool dialogKey = enter || e->key() == Qt::Key_Escape;
    if (dialogKey && !isWindow()) {
      e->ignore();  // a child dialog (a page) leaves Enter and Escape to the dialog around it
      return;
    }
    if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      PressEnter(this);
      return;
    }
    const bool tab = e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
    if (tab && (e->modifiers() & Qt::ControlModifier)) {
      if (!isWindow()) {
        e->ignore();
        return;
      }
      // Ctrl+Tab and Ctrl+Shift+Tab turn the pages of a sheet.
      if (WindowRecord* self = RecordOf(this); self && self->kind == WindowKind::Sheet) {
        SwitchSheetPage(this, e->key() == Qt::Key_Tab && !(e->modifiers() & Qt::ShiftModifier));
        return;
      }
    }
    Host<QDialog>::keyPressEvent(e);
  }
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    if (CWnd* w = Target()) w->SendMessage(WM_CLOSE);
  }
};

}  // namespace korvel::ui
