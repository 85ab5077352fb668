#pragma once
// A click of the left button on a page's button as the mouse makes it: press and release at a point of the
// button; the button is not left pressed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMouseEvent>

#include "platform/ui/wnd.h"

inline void MouseClick(CWnd& button) {
  QWidget* widget = button.GetWidget();
  ASSERT_NE(widget, nullptr);
  const QPointF at(3, 3);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(widget, &press);
  QCoreApplication::sendEvent(widget, &release);
  auto* qtButton = qobject_cast<QAbstractButton*>(widget);
  ASSERT_NE(qtButton, nullptr);
  EXPECT_FALSE(qtButton->isDown());
}
