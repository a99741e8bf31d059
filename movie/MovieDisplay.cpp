// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's geometry: size steps, placement in each display mode, the mode commands.
#include "movie/Movie.h"

#include "desktop/HelpViewer.h"
#include "desktop/Screens.h"
#include "desktop/WindowPlacement.h"
#include "movie/Logging.h"
#include "movie/Skeleton.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QAction>
#include <QMoveEvent>

#include <algorithm>

QRect TMovieForm::WindowScreen() const {
  return Screens::Holding(geometry());
}

QSize TMovieForm::ScreenSize() const {
  return WindowScreen().size();
}

QSize TMovieForm::StepSize() const {
  return QSize(320 + 32 * SizeStep, 240 + 24 * SizeStep);
}

QPoint TMovieForm::PicturePlace() const {
  if (FullScreenMI->isChecked()) return QPoint(FullScreenLeft, FullScreenTop);
  if (BlackBackgroundMI->isChecked()) return pos() + Panel1->pos();
  return ownPlace_;
}

void TMovieForm::ChangeSize(int delta) {
  if (!FullScreenMI->isChecked()) {
    const QSize screen = ScreenSize();
    SizeStep += delta;
    const int width = 320 + 32 * SizeStep;
    const int height = 240 + 24 * SizeStep;
    if (width < 50 || height < 50) {
      SizeStep += 1;
      return;
    }
    if (width > screen.width() + 50 && height > screen.height() + 50) {
      SizeStep -= 1;
      return;
    }
    if (!BlackBackgroundMI->isChecked()) {
      // The window keeps its left and top; grown over the edge of its screen, a window manager
      // may push it back on, which is not a place of its own.
      const QRect grown(ownPlace_, QSize(width, height));
      pushExpected_ = size() != grown.size() && !WindowScreen().contains(grown);
      resize(width, height);
    }
    Panel1->resize(width, height);
  }
  Vp1->SetDisplay(Panel1);
  QRect rect(0, 0, Panel1->width(), Panel1->height());
  Vp1->SetDisplayRect(rect);
  Vp1->GetDisplayRect(rect);
  Skeleton->setGeometry(rect);
  Vp1->GetDisplayRect(rect);
  Image1->setGeometry(rect);
}

void TMovieForm::ClampSizeStep(QSize screen) {
  // The smallest step is -7 (96 x 72); the largest is the last one whose width fits within the
  // screen width + 50 or whose height fits within the screen height + 50.
  const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int largest =
      std::max(floorDiv(screen.width() + 50 - 320, 32), floorDiv(screen.height() + 50 - 240, 24));
  SizeStep = std::clamp(SizeStep, -7, std::max(-7, largest));
}

void TMovieForm::PlaceWindow(int left, int top) {
  // The picture's place, brought onto the screen that holds it; that screen is the one the black
  // background or the full screen covers.
  const QPoint place = Screens::OnScreen(QPoint(left, top), StepSize());
  const QRect screen = Screens::Holding(QRect(place, StepSize()));
  if (FullScreenMI->isChecked()) {
    FullScreenLeft = place.x();
    FullScreenTop = place.y();
    setGeometry(screen);
    Panel1->setGeometry(0, 0, screen.width(), screen.height());
  } else if (BlackBackgroundMI->isChecked()) {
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

namespace {

// Sets the mode's check mark; true when it changed.
bool Check(QAction* mode, bool on) {
  if (mode->isChecked() == on) return false;
  mode->setChecked(on);
  return true;
}

// Saves a mode someone chose, and logs the change with its source.
void Record(const QString& section, const QString& name, const char* what, bool on,
            TChangeSource source) {
  if (SavesMode(source)) WriteRegFlag(section, name, on);
  qCInfo(lcMovie).noquote() << what << (on ? "on by" : "off by") << ChangeSourceName(source);
}

}  // namespace

void TMovieForm::SetBlackBackground(bool on, TChangeSource source) {
  if (Check(BlackBackgroundMI, on)) BlackBackgroundMIClick(source);
}

void TMovieForm::SetFullScreen(bool on, TChangeSource source) {
  if (Check(FullScreenMI, on)) FullScreenMIClick(source);
}

void TMovieForm::SetStayOnTop(bool on, TChangeSource source) {
  if (Check(StayOnTopMI, on)) StayOnTopMIClick(source);
}

// The mode commands run when their menu item has been triggered, which has already inverted its
// check mark.
void TMovieForm::BlackBackgroundMIClick(TChangeSource source) {
  const bool on = BlackBackgroundMI->isChecked();
  Record(RegSection(), Setting::kBackground, "black background", on, source);
  if (on) {
    if (!FullScreenMI->isChecked()) PlaceWindow(x(), y());
  } else if (FullScreenMI->isChecked()) {
    PlaceWindow(FullScreenLeft, FullScreenTop);
  } else {
    // The window shrinks back to the picture, where the picture was on the screen.
    const QPoint picture = pos() + Panel1->pos();
    PlaceWindow(picture.x(), picture.y());
  }
}

void TMovieForm::FullScreenMIClick(TChangeSource source) {
  const bool on = FullScreenMI->isChecked();
  Record(RegSection(), Setting::kFullScreen, "full screen", on, source);
  if (on) {
    HidePointer();
    // Where the picture is now: the place to come back to.
    const QPoint picture = BlackBackgroundMI->isChecked() ? pos() + Panel1->pos() : pos();
    PlaceWindow(picture.x(), picture.y());
  } else {
    ShowPointer();
  }
  // A compositor that answers later may resize the window after this: it is placed again then.
  WindowPlacement::SetFullScreenState(this, on, [this] { PlaceForMode(); });
  PlaceWindow(FullScreenLeft, FullScreenTop);
  ChangeSize(0);
}

void TMovieForm::StayOnTopMIClick(TChangeSource source) {
  const bool on = StayOnTopMI->isChecked();
  Record(RegSection(), Setting::kStayOnTop, "stay on top", on, source);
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
