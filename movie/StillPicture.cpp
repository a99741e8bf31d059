// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/StillPicture.h"

#include "movie/StillArt.h"

#include <QPainter>

TStillPicture::TStillPicture(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStillPicture::SetMessage(const QString& message) {
  if (message == message_) return;
  message_ = message;
  cache_ = QImage();
  update();
}

void TStillPicture::paintEvent(QPaintEvent*) {
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
    cache_ = QImage(pixels, QImage::Format_RGB32);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(Qt::black);
    QPainter painter(&cache_);
    StillArt::Draw(painter, StillArt::Frame(QRectF(rect())), message_);
  }
  QPainter(this).drawImage(QPoint(0, 0), cache_);
}
