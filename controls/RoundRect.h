// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace RoundRect {

// Fills rect (no outline) with corners cut as quarter ellipses of ellipseWidth by
// ellipseHeight; an ellipse larger than the rectangle is shrunk to it, which makes an oval.
// Drawn without antialiasing so that every pixel is either the colour or untouched.
void Fill(QPainter& painter, const QRect& rect, int ellipseWidth, int ellipseHeight,
          const QColor& color);

}  // namespace RoundRect
