// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartOptions.h"

#include "app/CommandLine.h"
#include "app/Logging.h"
#include "movie/Movie.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

// As much of a picture as must lie on the screen for the user to find and drag it back.
constexpr int kGrabMargin = 50;

}  // namespace

void SaveStartModes(const TCommandLine& command) {
  const std::pair<bool, const QString&> modes[] = {
      {command.fullScreen, Setting::kFullScreen},
      {command.blackBackground, Setting::kBackground},
      {command.stayOnTop, Setting::kStayOnTop},
      {command.random, Setting::kRandom},
  };
  for (const auto& [on, name] : modes)
    if (on) WriteRegFlag(Setting::kMovieSection, name, true);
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
  const QSize picture(320 + 32 * movie.SizeStep, 240 + 24 * movie.SizeStep);
  const QPoint place = StartPlace(saved, picture, screen->geometry());
  movie.setScreen(screen);
  movie.PlaceWindow(place.x(), place.y());
  // The window's own placement keeps a window within the primary screen; on the chosen screen
  // the place found here stands.
  if (!movie.FullScreenMI->isChecked() && !movie.BlackBackgroundMI->isChecked()) movie.move(place);
  qCInfo(lcApp).noquote() << "starting on screen" << screen->name();
}
