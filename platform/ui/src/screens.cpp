/*
 * Answers where a window may be placed and how high the virtual desktop is, from Qt's screen list.
 */
#include "platform/ui/screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

BOOL GetNearestWorkArea(const CWnd* window, RECT* area) {
  if (area == nullptr) return FALSE;
  QScreen* screen = nullptr;
  if (QWidget* widget = window != nullptr ? window->GetWidget() : nullptr) {
    screen = QGuiApplication::screenAt(widget->mapToGlobal(widget->rect().center()));
    if (screen == nullptr) screen = widget->screen();
  }
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return FALSE;
  // RECT's right and bottom lie one past the last pixel, whereas QRect::right() is the last one:
  // 1919, not 1920, for a width of 1920.
  const QRect free = screen->availableGeometry();
  *area = RECT{free.left(), free.top(), free.left() + free.width(), free.top() + free.height()};
  return TRUE;
}

int GetVirtualScreenHeight() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->virtualGeometry().height() : 0;
}
