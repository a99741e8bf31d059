// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// The still picture's artwork, drawn as shapes and text at whatever size and device pixel ratio
// the painter has, so it is sharp on every screen. Its own proportions are 4:3.
namespace StillArt {

inline constexpr double kWidth = 320;
inline constexpr double kHeight = 240;

// The largest 4:3 rectangle centred in bounds.
QRectF Frame(const QRectF& bounds);

// The title drawn on the picture.
QString Title();

// The text at the picture's foot: message, or the usual hint when it is empty.
QString Line(const QString& message);

// Draws the picture into frame (expected 4:3). message replaces the hint at its foot; empty for
// the usual hint.
void Draw(QPainter& painter, const QRectF& frame, const QString& message);

}  // namespace StillArt
