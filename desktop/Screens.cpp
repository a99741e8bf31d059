// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/Screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <limits>
#include <utility>

namespace Screens {

namespace {

// How much of a window must stay on the screen, in each direction, for the user to grab it.
constexpr int kVisible = 50;

std::function<QList<QRect>()>& Source() {
  static std::function<QList<QRect>()> source;
  return source;
}

// Distance between a point and a rectangle, 0 inside it.
qint64 DistanceSquared(const QPoint& point, const QRect& rect) {
  const qint64 dx = point.x() < rect.left()    ? rect.left() - point.x()
                    : point.x() > rect.right() ? point.x() - rect.right()
                                               : 0;
  const qint64 dy = point.y() < rect.top()      ? rect.top() - point.y()
                    : point.y() > rect.bottom() ? point.y() - rect.bottom()
                                                : 0;
  return dx * dx + dy * dy;
}

// The corner on one axis. A window too far out to be grabbed goes to 1 pixel inside the
// screen's start edge; then one partly off the screen moves the least that brings all of it on
// (a window longer than the screen shows its start).
int OnAxis(int start, int length, int screenStart, int screenLength) {
  const int visible = std::min(kVisible, length);
  const bool tooFarOn = start > screenStart + screenLength - visible;
  const bool tooFarBack = start + length < screenStart + visible;
  const int seen = tooFarOn || tooFarBack ? screenStart + 1 : start;
  return std::max(screenStart, std::min(seen, screenStart + screenLength - length));
}

// Far beyond any desktop, yet with room for any window's size without overflow.
constexpr int kFar = 1 << 24;

}  // namespace

QList<QRect> Geometries() {
  if (Source()) return Source()();
  QList<QRect> screens;
  if (const QScreen* primary = QGuiApplication::primaryScreen()) screens << primary->geometry();
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens << screen->geometry();
  if (screens.isEmpty()) screens << QRect(0, 0, 1024, 768);
  return screens;
}

void SetSource(std::function<QList<QRect>()> source) {
  Source() = std::move(source);
}

QRect Holding(const QRect& bounds) {
  const QList<QRect> screens = Geometries();
  // Coordinates far out of range must not overflow: the centre is taken in 64 bits.
  const QPoint centre(static_cast<int>((qint64(bounds.left()) + bounds.right()) / 2),
                      static_cast<int>((qint64(bounds.top()) + bounds.bottom()) / 2));
  for (const QRect& screen : screens)
    if (screen.contains(centre)) return screen;
  QRect best;
  qint64 bestOverlap = 0;
  for (const QRect& screen : screens) {
    const QRect overlap = screen.intersected(bounds);
    const qint64 area = qint64(overlap.width()) * overlap.height();
    if (area > bestOverlap) {
      bestOverlap = area;
      best = screen;
    }
  }
  if (bestOverlap > 0) return best;
  qint64 nearest = std::numeric_limits<qint64>::max();
  for (const QRect& screen : screens) {
    const qint64 distance = DistanceSquared(centre, screen);
    if (distance < nearest) {
      nearest = distance;
      best = screen;
    }
  }
  return best;
}

QPoint OnScreen(QPoint place, QSize size) {
  const QRect bounds(std::clamp(place.x(), -kFar, kFar), std::clamp(place.y(), -kFar, kFar),
                     std::clamp(size.width(), 0, kFar), std::clamp(size.height(), 0, kFar));
  const QRect screen = Holding(bounds);
  return QPoint(OnAxis(bounds.left(), bounds.width(), screen.left(), screen.width()),
                OnAxis(bounds.top(), bounds.height(), screen.top(), screen.height()));
}

QSize Largest() {
  QRect desktop;
  for (const QRect& screen : Geometries())
    desktop = desktop.united(screen);
  return desktop.size();
}

}  // namespace Screens
