// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/FocusMark.h"

#include <algorithm>
#include <cmath>

namespace FocusMark {

namespace {

// Undoes the sRGB curve, since luminance must be summed from linear light: a channel of 0.5 gives
// about 0.214.
double Linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c) {
  return 0.2126 * Linear(c.redF()) + 0.7152 * Linear(c.greenF()) + 0.0722 * Linear(c.blueF());
}

// Share 0 gives from and share 1 gives to; a channel going from 200 to 0 at 0.25 becomes 150.
// Alpha is not carried over.
QColor Mix(const QColor& from, const QColor& to, double share) {
  const auto channel = [share](int a, int b) {
    return static_cast<int>(std::lround(a + (b - a) * share));
  };
  return QColor(channel(from.red(), to.red()), channel(from.green(), to.green()),
                channel(from.blue(), to.blue()));
}

}  // namespace

double Contrast(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // Lighter over darker, so the argument order does not matter. White on black gives 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor On(const QColor& wanted, const QColor& ground) {
  // Black or white always reaches 3:1 (against a mid grey, one of them reaches 4.5:1), so the
  // walk ends with a colour that stands out.
  constexpr int kSteps = 20;
  // Step 0 tests wanted unmixed. Yellow (255, 255, 0) on white starts near 1.07 and passes at step
  // 8, share 0.4, as (153, 153, 0) with about 3.04.
  for (int step = 0; step < kSteps; ++step) {
    const double share = static_cast<double>(step) / kSteps;
    const QColor darker = Mix(wanted, Qt::black, share);
    const QColor lighter = Mix(wanted, Qt::white, share);
    const double dark = Contrast(darker, ground);
    const double light = Contrast(lighter, ground);
    if (std::max(dark, light) >= kMinContrast) return dark >= light ? darker : lighter;
  }
  // The last share tried is 0.95, so pure black and white are compared only here.
  return Contrast(QColor(Qt::black), ground) >= Contrast(QColor(Qt::white), ground)
             ? QColor(Qt::black)
             : QColor(Qt::white);
}

}  // namespace FocusMark
