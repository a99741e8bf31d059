// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RepeatLimit.h"

#include "base/LogText.h"

// Opens a window at each allowed call; refused calls only count up, never extending it or touching
// passedOver.
bool TRepeatLimit::Allow(qsizetype& passedOver) {
  if (last_.isValid() && last_.elapsed() < LogLimits().repeatWindow.count()) {
    ++passedOver_;
    return false;
  }
  last_.start();
  passedOver = passedOver_;
  passedOver_ = 0;
  return true;
}
