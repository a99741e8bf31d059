// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's geometry: size steps, placement in each display mode, the mode commands.
#include "movie/Movie.h"

#include "desktop/HelpViewer.h"
#include "desktop/Screens.h"
#include "desktop/WindowPlacement.h"
#include "movie/DisplayModes.h"
#include "movie/Skeleton.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"

#include <QAction>
#include <QMoveEvent>

QRect TMovieForm::WindowScreen() const {
  return Screens::Holding(geometry());
}

QSize TMovieForm::ScreenSize() const {
  return WindowScreen().size();
}

QSize TMovieForm::StepSize() const {
  return modes_.PictureSize();
}

QPoint TMovieForm::PicturePlace() const {
  if (modes_.FullScreen()) return QPoint(FullScreenLeft, FullScreenTop);
  if (modes_.BlackBackground()) return pos() + Panel1->pos();
  return ownPlace_;
}

void TMovieForm::ChangeSize(int delta) {
  if (!modes_.FullScreen()) {
    if (!modes_.ChangeSizeStep(delta, ScreenSize())) return;
    const QSize picture = modes_.PictureSize();
    if (!modes_.BlackBackground()) {
      // The window keeps its left and top; grown over the edge of its screen, a window manager
      // may push it back on, which is not a place of its own.
      const QRect grown(ownPlace_, picture);
      pushExpected_ = size() != grown.size() && !WindowScreen().contains(grown);
      resize(picture);
    }
    Panel1->resize(picture);
  }
  Vp1->SetDisplay(Panel1);
  QRect rect(0, 0, Panel1->width(), Panel1->height());
  Vp1->SetDisplayRect(rect);
  Vp1->GetDisplayRect(rect);
  Skeleton->setGeometry(rect);
  Vp1->GetDisplayRect(rect);
  Image1->setGeometry(rect);
}

void TMovieForm::PlaceWindow(int left, int top) {
  // The picture's place, brought onto the screen that holds it; that screen is the one the black
  // background or the full screen covers.
  const QPoint place = Screens::OnScreen(QPoint(left, top), StepSize());
  const QRect screen = Screens::Holding(QRect(place, StepSize()));
  if (modes_.FullScreen()) {
    FullScreenLeft = place.x();
    FullScreenTop = place.y();
    setGeometry(screen);
    Panel1->setGeometry(0, 0, screen.width(), screen.height());
  } else if (modes_.BlackBackground()) {
    setGeometry(screen);
    Panel1->move(place - screen.topLeft());
  } else {
    Panel1->setGeometry(QRect(QPoint(0, 0), StepSize()));
    pushExpected_ = false;
    ownPlace_ = place;
    setGeometry(QRect(place, StepSize()));
  }
}

void TMovieForm::moveEvent(QMoveEvent* event) {
  TVelmoraForm::moveEvent(event);
  // The window manager's push brings the window further onto the screen, up or left; any other
  // move (a drag, the window manager's own move at the user's request) is the window's place.
  const QPoint now = pos();
  const bool pushed = pushExpected_ && now.x() <= ownPlace_.x() && now.y() <= ownPlace_.y();
  pushExpected_ = false;
  if (!pushed) ownPlace_ = now;
}

void TMovieForm::PlaceForMode() {
  const QPoint picture = PicturePlace();
  PlaceWindow(picture.x(), picture.y());
  ChangeSize(0);
}

// The mode commands run when their menu item has been triggered, which has already inverted its
// check mark.
void TMovieForm::BlackBackgroundMIClick(TChangeSource source) {
  modes_.SetBlackBackground(BlackBackgroundMI->isChecked(), source);
}

void TMovieForm::FullScreenMIClick(TChangeSource source) {
  modes_.SetFullScreen(FullScreenMI->isChecked(), source);
}

void TMovieForm::StayOnTopMIClick(TChangeSource source) {
  modes_.SetStayOnTop(StayOnTopMI->isChecked(), source);
}

void TMovieForm::ShowBlackBackground(bool on) {
  BlackBackgroundMI->setChecked(on);
  if (on) {
    if (!modes_.FullScreen()) PlaceWindow(x(), y());
  } else if (modes_.FullScreen()) {
    PlaceWindow(FullScreenLeft, FullScreenTop);
  } else {
    // The window shrinks back to the picture, where the picture was on the screen.
    const QPoint picture = pos() + Panel1->pos();
    PlaceWindow(picture.x(), picture.y());
  }
}

void TMovieForm::ShowFullScreen(bool on) {
  FullScreenMI->setChecked(on);
  if (on) {
    HidePointer();
    // Where the picture is now: the place to come back to.
    const QPoint picture = modes_.BlackBackground() ? pos() + Panel1->pos() : pos();
    PlaceWindow(picture.x(), picture.y());
  } else {
    ShowPointer();
  }
  // A compositor that answers later may resize the window after this: it is placed again then.
  WindowPlacement::SetFullScreenState(this, on, [this] { PlaceForMode(); });
  PlaceWindow(FullScreenLeft, FullScreenTop);
  ChangeSize(0);
}

void TMovieForm::ShowStayOnTop(bool on) {
  StayOnTopMI->setChecked(on);
  WindowPlacement::SetStaysOnTop(this, on);
}

void TMovieForm::PlaylistMIClick() {
  if (!PlaylistDlg) return;
  PlaylistDlg->show();
  PlaylistDlg->raise();
  PlaylistDlg->activateWindow();
}

void TMovieForm::HelpMIClick() {
  Help::ShowContext(Help::kMovieWindowTopic);
}

void TMovieForm::SetStillMessage(const QString& message) {
  Image1->SetMessage(message);
}

QString TMovieForm::StillMessage() const {
  return Image1->Message();
}
