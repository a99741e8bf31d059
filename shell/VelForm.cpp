// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/VelForm.h"

#include "desktop/Screens.h"
#include "desktop/WindowPlacement.h"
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
  // Stored places and sizes are kept to what the screens show: a size no larger than the whole
  // desktop (a size of 30000 would take gigabytes to draw), a place where the window is seen.
  QSize outer = OuterSize();
  if (KeepsSize()) {
    const int width = ReadRegIntIn(regSection_, Setting::kFormWidth, 0, kMaxStoredPixels, 0);
    const int height = ReadRegIntIn(regSection_, Setting::kFormHeight, 0, kMaxStoredPixels, 0);
    if (width > 0 && height > 0) outer = QSize(width, height).boundedTo(Screens::Largest());
    SetOuterSize(outer);
  }
  if (KeepsPosition() && WindowPlacement::CanPlaceWindows()) {
    const QPoint stored(
        ReadRegIntIn(regSection_, Setting::kFormLeft, -kMaxStoredPixels, kMaxStoredPixels, 0),
        ReadRegIntIn(regSection_, Setting::kFormTop, -kMaxStoredPixels, kMaxStoredPixels, 0));
    move(Screens::OnScreen(stored, outer));
  }
  if (KeepsSize() && ReadRegString(regSection_, Setting::kFormMax) == QStringLiteral("1"))
    setWindowState(windowState() | Qt::WindowMaximized);
}

QSize TVelmoraForm::OuterSize() const {
  return frameGeometry().size();
}

void TVelmoraForm::SetOuterSize(QSize outer) {
  outerSize_ = outer;
  FitToFrame();
  resize(outer.shrunkBy(fittedFrame_));
}

void TVelmoraForm::SetOuterMinimumSize(QSize outer) {
  outerMinimum_ = outer;
  setMinimumSize(outer.shrunkBy(fittedFrame_));
}

void TVelmoraForm::FitToFrame() {
  const QMargins frame =
      windowHandle() && isVisible() ? windowHandle()->frameMargins() : fittedFrame_;
  if (frame == fittedFrame_) return;
  // Once, for the first frame, and only while the window still has the size it was given: a
  // size set since then stands.
  const bool asGiven = outerSize_.isValid() && !isMaximized() && !isFullScreen() &&
                       size() == outerSize_.shrunkBy(fittedFrame_).expandedTo(minimumSize());
  fittedFrame_ = frame;
  if (outerMinimum_.isValid()) setMinimumSize(outerMinimum_.shrunkBy(frame));
  if (asGiven) resize(outerSize_.shrunkBy(frame));
  outerSize_ = QSize();
}

bool TVelmoraForm::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // The window manager frames a window after it is shown; the frame is known when it moves the
  // window into the frame, or when it says so.
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
    case QEvent::WindowActivate:
      FitToFrame();
      break;
    default:
      break;
  }
  return handled;
}

void TVelmoraForm::FormDestroy() {
  const bool maximized = isMaximized();
  const QRect normal = maximized
                           ? QRect(QPoint(RestoredBounds.Left, RestoredBounds.Top),
                                   QPoint(RestoredBounds.Right - 1, RestoredBounds.Bottom - 1))
                           : QRect(pos(), size());
  // Where windows cannot be placed (Wayland) their place is unknown: the saved one is kept.
  if (KeepsPosition() && WindowPlacement::CanPlaceWindows()) {
    WriteRegInt(regSection_, Setting::kFormTop, normal.top());
    WriteRegInt(regSection_, Setting::kFormLeft, normal.left());
  }
  if (KeepsSize()) {
    const QSize outer = maximized ? normal.size() : OuterSize();
    WriteRegInt(regSection_, Setting::kFormWidth, outer.width());
    WriteRegInt(regSection_, Setting::kFormHeight, outer.height());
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
