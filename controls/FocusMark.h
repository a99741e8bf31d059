// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

// The keyboard focus mark of the self-drawn controls: wide enough and bright or dark enough
// against what it is drawn on to be seen at a glance, as accessibility guidelines ask of a
// focus indicator (2 pixels, a contrast of 3:1 with the pixels it covers).
namespace FocusMark {

inline constexpr int kWidth = 2;
inline constexpr double kMinContrast = 3.0;

// The contrast ratio of two colours' relative luminances (sRGB), from 1 (the same) to 21.
double Contrast(const QColor& a, const QColor& b);

// The colour nearest to wanted, mixed towards black or towards white, that stands out from the
// ground by kMinContrast; wanted itself when it does already.
QColor On(const QColor& wanted, const QColor& ground);

}  // namespace FocusMark
