// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/VelForm.h"

#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

TVelmoraForm::TVelmoraForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

TVelmoraForm::~TVelmoraForm() {
  // The hook must never run for a window that is gone.
  if (hooked_) qApp->removeEventFilter(this);
}

void TVelmoraForm::SetRegSection(const QString& name) {
  if (name == regName_) return;
  regName_ = name;
  regSection_ = Setting::kRoot + name;
}

void TVelmoraForm::FormCreate() {
  if (TrackBounds && !hooked_) {
    qApp->installEventFilter(this);
    hooked_ = true;
  }
  if (KeepsPosition()) {
    move(x(), ReadRegInt(regSection_, Setting::kFormTop));
    move(ReadRegInt(regSection_, Setting::kFormLeft), y());
  }
  if (KeepsSize()) {
    const int width = ReadRegInt(regSection_, Setting::kFormWidth);
    const int height = ReadRegInt(regSection_, Setting::kFormHeight);
    if (width > 0 && height > 0) resize(width, height);
    if (ReadRegString(regSection_, Setting::kFormMax) == QStringLiteral("1"))
      setWindowState(windowState() | Qt::WindowMaximized);
  }
}

void TVelmoraForm::FormDestroy() {
  const bool maximized = isMaximized();
  const QRect normal = maximized
                           ? QRect(QPoint(RestoredBounds.Left, RestoredBounds.Top),
                                   QPoint(RestoredBounds.Right - 1, RestoredBounds.Bottom - 1))
                           : QRect(pos(), size());
  if (KeepsPosition()) {
    WriteRegInt(regSection_, Setting::kFormTop, normal.top());
    WriteRegInt(regSection_, Setting::kFormLeft, normal.left());
  }
  if (KeepsSize()) {
    WriteRegInt(regSection_, Setting::kFormWidth, normal.width());
    WriteRegInt(regSection_, Setting::kFormHeight, normal.height());
    WriteRegFlag(regSection_, Setting::kFormMax, maximized);
  }
}

void TVelmoraForm::FormMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int, int) {
  if (button != Qt::LeftButton || !DragMove) return;
  // The window manager moves the window, as if its title bar had been dragged.
  if (QWindow* window = windowHandle()) window->startSystemMove();
}

void TVelmoraForm::RecordRestoredBounds() {
  if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) return;
  RestoredBounds = {x(), y(), x() + width(), y() + height()};
  if (OnBoundsRecorded) OnBoundsRecorded(this);
}

bool TVelmoraForm::eventFilter(QObject* watched, QEvent* event) {
  RecordRestoredBounds();
  return QWidget::eventFilter(watched, event);
}

void TVelmoraForm::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  FormMouseDown(event->button(), event->modifiers(), at.x(), at.y());
  QWidget::mousePressEvent(event);
}
