// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/RunClock.h"

void TRunClock::Start() {
  since_.start();
  lastTick_.start();
}

void TRunClock::Tick() {
  if (!since_.isValid()) return;
  // The monotonic clock runs on while the process is stopped: the gap is all that shows it.
  if (lastTick_.restart() > late_.count()) since_.start();
}

TRunClock::ms TRunClock::Counted() const {
  return since_.isValid() ? ms(since_.elapsed()) : ms(0);
}
