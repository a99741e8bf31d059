// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>

#include <chrono>

// A stopwatch for the media limits that counts only time in which the process ran, as seen from
// the ticks of a timer: a tick that comes far later than its interval means the process did not
// run in between (stopped, its machine paused, its pages swapped out), and the count starts again
// there. A limit then never runs out on time in which neither the program nor libmpv could move.
class TRunClock final {
 public:
  using ms = std::chrono::milliseconds;

  // late: how long after the tick before a tick may come and still count as on time.
  explicit TRunClock(ms late) : late_(late) {}

  // Counts from now.
  void Start();
  // A tick of the timer that looks at this clock, before it is looked at.
  void Tick();
  // The time counted since Start (or since the last late tick).
  ms Counted() const;

 private:
  ms late_;
  QElapsedTimer since_;
  QElapsedTimer lastTick_;
};
