// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/RoundRect.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace RoundRect {

// Builds a rounded path and fills it, restoring the painter's state afterwards so that the
// caller's render hints survive.
void Fill(QPainter& painter, const QRect& rect, int ellipseWidth, int ellipseHeight,
          const QColor& color) {
  if (rect.width() <= 0 || rect.height() <= 0) return;
  // The path takes radii, hence the halving: an ellipse 20 wide on a rectangle 12 wide is cut to
  // 12, giving radius 6.
  const qreal rx = std::min(ellipseWidth, rect.width()) / 2.0;
  const qreal ry = std::min(ellipseHeight, rect.height()) / 2.0;
  QPainterPath path;
  path.addRoundedRect(QRectF(rect), rx, ry);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillPath(path, color);
  painter.restore();
}

}  // namespace RoundRect
