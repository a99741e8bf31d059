// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/StillPicture.h"

#include "controls/ControlsAccessible.h"
#include "movie/StillArt.h"

#include <QPainter>

TStillPicture::TStillPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  // What it shows, in words, for assistive tools: the title, and the line at its foot.
  SetAccessibleRole(this, QAccessible::Graphic);
  setAccessibleName(StillArt::Title());
  setAccessibleDescription(StillArt::Line(message_).simplified());
}

void TStillPicture::SetMessage(const QString& message) {
  if (message == message_) return;
  message_ = message;
  setAccessibleDescription(StillArt::Line(message_).simplified());
  cache_ = QImage();
  update();
}

void TStillPicture::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  // The picture's place in whole device pixels, so that the cached pixels land on the screen's.
  const QRectF frame = StillArt::Frame(QRectF(QPointF(0, 0), QSizeF(size()) * ratio));
  const QRect pixels(qRound(frame.x()), qRound(frame.y()), qRound(frame.width()),
                     qRound(frame.height()));
  if (cache_.size() != pixels.size() || cache_.devicePixelRatio() != ratio) {
    cache_ = QImage(pixels.size(), QImage::Format_RGB32);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(Qt::black);
    QPainter painter(&cache_);
    StillArt::Draw(painter, QRectF(QPointF(0, 0), QSizeF(pixels.size()) / ratio), message_);
  }
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  painter.drawImage(QPointF(pixels.topLeft()) / ratio, cache_);
}
