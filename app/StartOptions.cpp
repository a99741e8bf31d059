// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StartOptions.h"

#include "app/HandOver.h"
#include "app/Logging.h"
#include "movie/DisplayModes.h"
#include "playlist/PlaylistModel.h"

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
