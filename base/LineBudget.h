// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// The lines of one source that may write without end (a library's messages on a file that makes
// it repeat itself): at most LogLimits().libraryLines of them in each LogLimits().libraryWindow;
// the rest are counted, for one line that says how many were left out. One object per source, on
// one thread.
class TLineBudget final {
 public:
  // Whether a line is to be logged now; one that is not is counted.
  bool Take();
  // The lines left out since this was last asked.
  qsizetype TakeLeftOut();
  // Milliseconds until the window under way closes; 0 when none is.
  qint64 WindowLeftMs() const;

 private:
  QElapsedTimer window_;
  qsizetype taken_ = 0;  // in the window under way
  qsizetype leftOut_ = 0;
};
