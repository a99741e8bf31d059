// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/LineBudget.h"

#include "base/LogText.h"

#include <algorithm>
#include <utility>

// A window opens with the first request after the previous one ran out, not at fixed times, and
// refused lines stay counted across windows until TakeLeftOut returns and zeroes them.
bool TLineBudget::Take() {
  if (WindowLeftMs() == 0) {
    window_.start();
    taken_ = 0;
  }
  if (taken_ < LogLimits().libraryLines) {
    ++taken_;
    return true;
  }
  ++leftOut_;
  return false;
}

qsizetype TLineBudget::TakeLeftOut() {
  return std::exchange(leftOut_, 0);
}

qint64 TLineBudget::WindowLeftMs() const {
  if (!window_.isValid()) return 0;
  return std::max<qint64>(0, LogLimits().libraryWindow.count() - window_.elapsed());
}
