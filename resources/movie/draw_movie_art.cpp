// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the movie window's artwork: the hand cursor and the program icon. (The still picture is
// drawn by the window itself, at the screen's pixels: movie/StillArt.cpp.)
// Usage: velmora-movie-art <resources/movie folder>. The output is committed; run this only to
// change a picture.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

QImage HandCursor() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // A pointing hand whose index fingertip is at (12, 4).
  QPainterPath hand;
  hand.moveTo(10, 4);
  // Starts at the left of the circle, (10, 4), and the negative sweep goes clockwise over the top
  // to (14, 4). A positive sweep would pass underneath and cut a notch instead of rounding the
  // fingertip.
  hand.arcTo(QRectF(10, 2, 4, 4), 180, -180);
  hand.lineTo(14, 13);
  hand.lineTo(18, 12.5);
  hand.lineTo(22, 13.5);
  hand.lineTo(25, 15);
  hand.lineTo(25, 23);
  hand.lineTo(22, 28);
  hand.lineTo(13, 28);
  hand.lineTo(7, 20);
  hand.lineTo(6, 17);
  hand.lineTo(8, 16);
  hand.lineTo(10, 18);
  hand.closeSubpath();
  p.setPen(QPen(Qt::black, 1.2));
  p.setBrush(Qt::white);
  p.drawPath(hand);
  p.drawLine(QPointF(18, 13), QPointF(18, 18));
  p.drawLine(QPointF(22, 14), QPointF(22, 19));
  return image;
}

QImage Icon() {
  QImage image(64, 64, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(20, 20, 30));
  p.setPen(QPen(QColor(132, 132, 198), 2));
  p.drawRoundedRect(QRectF(4, 10, 56, 44), 6, 6);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  QPainterPath play;
  // The corners average to (32, 32), so the triangle's centre of mass sits in the middle of the 64
  // pixel icon.
  play.moveTo(26, 22);
  play.lineTo(44, 32);
  play.lineTo(26, 42);
  play.closeSubpath();
  p.drawPath(play);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  const bool ok = HandCursor().save(folder + QStringLiteral("/hand.png")) &&
                  Icon().save(folder + QStringLiteral("/velmora-movie.png"));
  return ok ? 0 : 1;
}
