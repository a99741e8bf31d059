// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's pointer, dragging by the picture, keys, wheel and activation.
#include "movie/Movie.h"

#include "desktop/WindowPlacement.h"
#include "movie/DisplayModes.h"
#include "movie/PlaybackController.h"
#include "movie/Skeleton.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QWindow>

void TMovieForm::HidePointer() {
  if (!CursorShown) return;
  setCursor(Qt::BlankCursor);
  CursorShown = false;
}

void TMovieForm::ShowPointer() {
  if (CursorShown) return;
  unsetCursor();
  CursorShown = true;
}

void TMovieForm::FormActivate() {
  if (modes_.StayOnTop()) WindowPlacement::SetStaysOnTop(this, true);
  if (modes_.FullScreen()) HidePointer();
}

void TMovieForm::FormDeactivate() {
  ShowPointer();
}

void TMovieForm::AppDeactivate() {
  if (modes_.StayOnTop()) WindowPlacement::SetStaysOnTop(this, true);
}

void TMovieForm::PlaylistActivate(QWidget* playlist) {
  if (modes_.StayOnTop()) WindowPlacement::SetStaysOnTop(playlist, true);
}

void TMovieForm::changeEvent(QEvent* event) {
  TVelmoraForm::changeEvent(event);
  if (event->type() != QEvent::ActivationChange) return;
  if (isActiveWindow())
    FormActivate();
  else
    FormDeactivate();
}

void TMovieForm::SkeletonMouseDown(Qt::MouseButton button, int x, int y, QPoint) {
  if (button == Qt::RightButton) ShowPointer();
  if (button == Qt::LeftButton && modes_.FullScreen()) HidePointer();
  if (button == Qt::LeftButton && !modes_.FullScreen() && !IgnoreMouseDown) {
    if (!modes_.BlackBackground() && !WindowPlacement::CanPlaceWindows()) {
      // The window system places windows itself: let it move the window.
      if (QWindow* window = windowHandle()) window->startSystemMove();
    } else {
      DragX = x;
      DragY = y;
      Dragging = true;
    }
  }
  IgnoreMouseDown = false;
}

void TMovieForm::SkeletonMouseMove(int, int, QPoint global) {
  if (Dragging) DragTo(global);
}

void TMovieForm::SkeletonMouseUp(Qt::MouseButton, int, int, QPoint global) {
  if (!Dragging) return;
  DragTo(global);
  Dragging = false;
}

void TMovieForm::DragTo(QPoint global) {
  // The picture's top-left corner goes to the pointer less the grabbed point. Computed from the
  // pointer's screen position: the window system may not have finished the previous move yet,
  // so positions relative to the moving window would be stale.
  const QPoint pictureOrigin = global - QPoint(DragX, DragY);
  const QPoint inPanel = Skeleton->pos();
  if (modes_.BlackBackground()) {
    Panel1->move(pictureOrigin - inPanel - pos());
  } else {
    // Where the user drags the window is its own place, whatever moved it before.
    pushExpected_ = false;
    move(pictureOrigin - inPanel - Panel1->pos());
  }
}

void TMovieForm::SkeletonDblClick() {
  IgnoreMouseDown = true;
  modes_.SetFullScreen(!modes_.FullScreen(), TChangeSource::Mouse);
}

void TMovieForm::FormKeyDown(int key) {
  if (key == Qt::Key_PageUp) ChangeSize(1);
  if (key == Qt::Key_PageDown) ChangeSize(-1);
  if (key == Qt::Key_9)
    Playback->ChangeVolume(-TPlaybackController::kVolumeStep, TChangeSource::Key);
  if (key == Qt::Key_0)
    Playback->ChangeVolume(TPlaybackController::kVolumeStep, TChangeSource::Key);
  if (key == Qt::Key_M) Playback->MuteToggle(TChangeSource::Key);
  // Leaves Full Screen through its own command, back to the mode it was entered from.
  if (key == Qt::Key_Escape) modes_.SetFullScreen(false, TChangeSource::Key);
}

void TMovieForm::keyPressEvent(QKeyEvent* event) {
  // Shift+F10 opens the menu as the Menu key does, which laptops seldom have; the window system
  // makes a menu request of the Menu key alone.
  const auto modifiers = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                               Qt::AltModifier | Qt::MetaModifier);
  if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), QPoint(), event->modifiers());
    QCoreApplication::sendEvent(this, &menu);
    return;
  }
  FormKeyDown(event->key());
  TVelmoraForm::keyPressEvent(event);
}

void TMovieForm::FormMouseWheelUp() {
  ChangeSize(1);
}
void TMovieForm::FormMouseWheelDown() {
  ChangeSize(-1);
}

void TMovieForm::wheelEvent(QWheelEvent* event) {
  // One size step per notch (120 units); finer wheels add up to a notch.
  wheelRemainder_ += event->angleDelta().y();
  while (wheelRemainder_ >= 120) {
    wheelRemainder_ -= 120;
    FormMouseWheelUp();
  }
  while (wheelRemainder_ <= -120) {
    wheelRemainder_ += 120;
    FormMouseWheelDown();
  }
  event->ignore();
}
