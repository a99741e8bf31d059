// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// One kind of failure caused from outside (a D-Bus client, a hand-over): logged once in
// LogLimits().repeatWindow, however often a client repeats it, so that no client can fill the
// log. One object per kind, on one thread.
class TRepeatLimit final {
 public:
  // Whether this failure is to be logged now. When it is, passedOver holds how many of the same
  // kind were not logged since the last one that was.
  bool Allow(qsizetype& passedOver);

 private:
  QElapsedTimer last_;
  qsizetype passedOver_ = 0;
};
