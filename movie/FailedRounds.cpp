// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/FailedRounds.h"

#include <QDeadlineTimer>

#include <algorithm>

// Counts failures in a row and, when they fill a round, starts a wait that Waiting clears once the
// clock reaches its end.
TFailedRounds::TFailedRounds(std::function<qint64()> now) : now_(std::move(now)) {
  if (!now_) now_ = [] { return QDeadlineTimer::current().deadline(); };
}

bool TFailedRounds::EntryFailed(qsizetype count) {
  // With three entries, the first two failures return false and the third starts the wait.
  if (++failedInARow_ < count) return false;
  entriesTried_ = static_cast<int>(count);
  failedInARow_ = 0;
  waitMs_ = nextWaitMs_;
  waitEnds_ = now_() + waitMs_;
  // Successive waits are 5, 10, 20 and 40 seconds, then 60, since 80 is capped.
  nextWaitMs_ = std::min(2 * nextWaitMs_, kLongestWaitMs);
  return true;
}

void TFailedRounds::MoviePlayed() {
  ListChanged();
  nextWaitMs_ = kFirstWaitMs;
}

void TFailedRounds::EndWait() {
  waitEnds_ = -1;
}

void TFailedRounds::ListChanged() {
  waitEnds_ = -1;
  failedInARow_ = 0;
  entriesTried_ = 0;
}

bool TFailedRounds::Waiting() {
  if (waitEnds_ >= 0 && now_() >= waitEnds_) waitEnds_ = -1;
  return waitEnds_ >= 0;
}
