// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/StillArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace StillArt {

QRectF Frame(const QRectF& bounds) {
  const double scale = std::min(bounds.width() / kWidth, bounds.height() / kHeight);
  QRectF frame(0, 0, kWidth * scale, kHeight * scale);
  frame.moveCenter(bounds.center());
  return frame;
}

namespace {

QFont Lettering(int pixelSize, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  // Laid out at the picture's own size and then scaled: hinting at that size would give the
  // title other proportions at every scale.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

void FilmStrip(QPainter& p) {
  p.save();
  p.translate(160, 92);
  p.rotate(-8);
  p.fillRect(QRectF(-190, -34, 380, 68), QColor(30, 30, 30));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(132, 132, 198));
  for (int x = -186; x < 190; x += 16) {
    p.drawRoundedRect(QRectF(x, -30, 8, 7), 2, 2);
    p.drawRoundedRect(QRectF(x, 23, 8, 7), 2, 2);
  }
  for (int i = 0; i < 5; ++i)
    p.fillRect(QRectF(-170 + i * 70, -18, 60, 36), QColor(60, 60, 110 + 20 * i));
  p.restore();
}

}  // namespace

QString Title() {
  return QStringLiteral("Velmora Movie");
}

QString Line(const QString& message) {
  return message.isEmpty()
             ? QStringLiteral(
                   "Right-click here and choose Playlist...\nto add movies or drop them in.")
             : message;
}

void Draw(QPainter& p, const QRectF& frame, const QString& message) {
  p.save();
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
  p.setClipRect(frame);
  // Drawn in the picture's own units; the painter's scale takes them to device pixels, so
  // shapes and glyphs are rendered at the screen's resolution, never enlarged from a bitmap.
  p.translate(frame.topLeft());
  p.scale(frame.width() / kWidth, frame.height() / kHeight);

  QLinearGradient sky(0, 0, 0, kHeight);
  sky.setColorAt(0, QColor(18, 18, 40));
  sky.setColorAt(1, QColor(0, 0, 0));
  p.fillRect(QRectF(0, 0, kWidth, kHeight), sky);
  FilmStrip(p);

  p.setFont(Lettering(28, true));
  p.setPen(Qt::white);
  p.drawText(QRectF(0, 136, kWidth, 36), Qt::AlignCenter, Title());

  p.setFont(Lettering(12, false));
  p.setPen(QColor(200, 200, 230));
  p.drawText(QRectF(10, 178, 300, 52), Qt::AlignCenter | Qt::TextWordWrap, Line(message));
  p.restore();
}

}  // namespace StillArt
