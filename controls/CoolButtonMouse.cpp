// SPDX-License-Identifier: GPL-3.0-or-later
// The button's mouse handling: hot tracking, pressing and clicking, double clicks.
#include "controls/CoolButton.h"

#include <QApplication>
#include <QMouseEvent>

bool TCoolButton::IsUnder(QPoint screenPos) const {
  // Disabled widgets count: widgetAt finds them like any other.
  return QApplication::widgetAt(screenPos) == this;
}

bool TCoolButton::InsideForRelease(int x, int y) const {
  return x >= 0 && x < width() && y >= 0 && y <= height();
}

void TCoolButton::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TCoolButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is an ordinary press; only a down button reports it.
  const QPoint pos = event->position().toPoint();
  MouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
  if (event->button() == Qt::LeftButton && FDown) Q_EMIT OnDblClick(this);
}

void TCoolButton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  MouseMove(event->modifiers(), event->globalPosition().toPoint(), pos.x(), pos.y());
}

void TCoolButton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  MouseUp(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TCoolButton::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  MouseLeft();
}

void TCoolButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  Q_EMIT OnMouseDown(this, button, shift, x, y);
  if (button != Qt::LeftButton || !isEnabled()) return;
  if (!FDown) {
    FState = gsPressed;
    update();
  }
  FPressing = true;
}

void TCoolButton::MouseMove(Qt::KeyboardModifiers shift, QPoint screenPos, int x, int y) {
  const bool wasOver = FOverGlyph;
  // The strip is read at the button's own coordinates, so the test looks at frame 0; a point
  // outside the strip matches no colour.
  const QImage& strip = Glyph();
  const QPoint q = mapFromGlobal(screenPos);
  const bool onStrip = q.x() >= 0 && q.y() >= 0 && q.x() < strip.width() && q.y() < strip.height();
  FOverGlyph =
      onStrip && strip.pixel(q) != strip.pixel(0, strip.height() - 1) && IsUnder(screenPos);

  Q_EMIT OnMouseMove(this, shift, x, y);

  if (FPressing) {
    if (InsideForRelease(x, y))
      FState = FDown ? gsHot : gsPressed;
    else
      FState = FDown ? gsHot : gsUp;
  }
  if (FOverGlyph != wasOver) update();
}

void TCoolButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  Q_EMIT OnMouseUp(this, button, shift, x, y);
  if (!FPressing) return;
  FPressing = false;
  const bool inside = InsideForRelease(x, y);
  if (FGroupIndex == 0) {
    FState = gsUp;
    FOverGlyph = false;
    if (inside) update();
  } else if (inside) {
    SetDown(!FDown);
    if (FDown) update();
  } else {
    if (FDown) FState = gsHot;
    update();
  }
  if (inside) Click();
  RefreshHotState();
}

void TCoolButton::MouseLeft() {
  if (FOverGlyph && isEnabled() && !FPressing) {
    FOverGlyph = false;
    update();
  }
}

void TCoolButton::RefreshHotState() {
  if (!isEnabled()) return;
  if (IsUnder(QCursor::pos())) {
    // The next move over the picture lights it again.
    FOverGlyph = false;
  } else {
    FOverGlyph = true;
    MouseLeft();
  }
}
