// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/Upright.h"

#include <cmath>
#include <numbers>

namespace {

// In C++ % keeps the dividend's sign, so a full turn is added before the second %: -90 becomes
// 270, 450 becomes 90.
int Normalized(int rotation) {
  return ((rotation % 360) + 360) % 360;
}

}  // namespace

QByteArray UprightFilter(int rotation) {
  switch (Normalized(rotation)) {
    case 0:
      return {};
    case 90:
      return QByteArrayLiteral("lavfi=[transpose=clock]");
    case 180:
      return QByteArrayLiteral("lavfi=[hflip,vflip]");
    case 270:
      return QByteArrayLiteral("lavfi=[transpose=cclock]");
    default: {
      // Any other angle in the box that holds the whole turned picture, as libmpv turns one.
      const QByteArray angle =
          QByteArray::number(Normalized(rotation) * std::numbers::pi / 180, 'f', 6);
      return "lavfi=[rotate=a=" + angle + ":ow=rotw(" + angle + "):oh=roth(" + angle + ")]";
    }
  }
}

QSize UprightSize(QSize stored, int rotation) {
  const int degrees = Normalized(rotation);
  if (degrees % 180 == 0) return stored;
  // Half turns have returned above, so only 90 and 270 get here: 1920 x 1080 becomes 1080 x 1920.
  if (degrees % 90 == 0) return stored.transposed();
  const double angle = degrees * std::numbers::pi / 180;
  // Past 90 degrees a cosine or sine can be negative, while each side's share of the box cannot.
  // At 30 degrees 100 x 50 needs 112 x 93.
  const double cos = std::abs(std::cos(angle));
  const double sin = std::abs(std::sin(angle));
  return {static_cast<int>(std::lround(stored.width() * cos + stored.height() * sin)),
          static_cast<int>(std::lround(stored.width() * sin + stored.height() * cos))};
}
