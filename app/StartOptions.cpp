// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartOptions.h"

#include "app/HandOver.h"
#include "app/Logging.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

namespace {

// As much of a picture as must lie on the screen for the user to find and drag it back.
constexpr int kGrabMargin = 50;

}  // namespace

void ApplyModes(TDisplayModes& display, TPlaylistModel* playlist, quint8 modes,
                TChangeSource source) {
  // In the order the window reads its saved modes at its start.
  if ((modes & HandOver::kBlackBackground) != 0) display.SetBlackBackground(true, source);
  if ((modes & HandOver::kFullScreen) != 0) display.SetFullScreen(true, source);
  if ((modes & HandOver::kStayOnTop) != 0) display.SetStayOnTop(true, source);
  if ((modes & HandOver::kRandom) != 0 && playlist && !playlist->RandomOn()) {
    playlist->SetRandomForRun(true);
    qCInfo(lcApp).noquote() << "random play on by" << ChangeSourceName(source);
  }
}

QScreen* FindScreen(const QString& nameOrNumber) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  for (QScreen* screen : screens)
    if (screen->name() == nameOrNumber) return screen;
  bool isNumber = false;
  const int number = nameOrNumber.toInt(&isNumber);
  if (isNumber && number >= 0 && number < screens.size()) return screens.at(number);
  return nullptr;
}

QPoint StartPlace(QPoint saved, QSize picture, const QRect& screen) {
  const QRect grab(saved, QSize(kGrabMargin, kGrabMargin));
  if (screen.contains(grab)) return saved;
  const QSize room = screen.size() - picture;
  return screen.topLeft() + QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2));
}

void PlaceOnStartScreen(TMovieForm& movie, const QString& nameOrNumber) {
  QScreen* screen = FindScreen(nameOrNumber);
  if (!screen) {
    qCWarning(lcApp).noquote()
        << QStringLiteral("no screen %1: starting where the window was").arg(nameOrNumber);
    return;
  }
  const QPoint saved(
      ReadRegIntIn(movie.RegSection(), Setting::kLeft, -kMaxStoredPixels, kMaxStoredPixels, 0),
      ReadRegIntIn(movie.RegSection(), Setting::kTop, -kMaxStoredPixels, kMaxStoredPixels, 0));
  // The size the first movie is shown at (the window has none until then).
  const QSize picture = movie.Modes().PictureSize();
  const QPoint place = StartPlace(saved, picture, screen->geometry());
  movie.setScreen(screen);
  movie.PlaceWindow(place.x(), place.y());
  // The window's own placement keeps a window within the primary screen; on the chosen screen
  // the place found here stands.
  if (!movie.Modes().FullScreen() && !movie.Modes().BlackBackground()) movie.move(place);
  qCInfo(lcApp).noquote() << "starting on screen" << screen->name();
}
