#pragma once

#include <QWidget>

// The see-through overlay laid over the picture. It draws nothing; it is there so that the movie
// window receives presses, moves, releases and double-clicks over the picture.
class TSkeleton final : public QWidget {
  Q_OBJECT
 public:
  explicit TSkeleton(QWidget* parent);

 Q_SIGNALS:
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void DblClick();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
};
