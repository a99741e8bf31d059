// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/Skeleton.h"

#include <QMouseEvent>

TSkeleton::TSkeleton(QWidget* parent) : QWidget(parent) {
  // Paints nothing and fills nothing: what lies beneath shows through.
  setAttribute(Qt::WA_NoSystemBackground);
  setAutoFillBackground(false);
  resize(200, 200);
}

void TSkeleton::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Q_EMIT MouseDown(event->button(), at.x(), at.y(), event->globalPosition().toPoint());
}

void TSkeleton::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Q_EMIT MouseMove(at.x(), at.y(), event->globalPosition().toPoint());
}

void TSkeleton::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Q_EMIT MouseUp(event->button(), at.x(), at.y(), event->globalPosition().toPoint());
}

// The second press of a double-click arrives as the double-click, then as a press, as the
// window's drag logic expects (it ignores that press).
void TSkeleton::mouseDoubleClickEvent(QMouseEvent* event) {
  Q_EMIT DblClick();
  mousePressEvent(event);
}
