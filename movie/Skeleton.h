// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The see-through overlay laid over the picture. It draws nothing; it is there so that the movie
// window receives presses, moves, releases and double-clicks over the picture.
class TSkeleton final : public QWidget {
  Q_OBJECT
 public:
  explicit TSkeleton(QWidget* parent);

 Q_SIGNALS:
  // x, y in the overlay's coordinates; global is the pointer's position on the screen.
  void MouseDown(Qt::MouseButton button, int x, int y, QPoint global);
  void MouseMove(int x, int y, QPoint global);
  void MouseUp(Qt::MouseButton button, int x, int y, QPoint global);
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
