// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/Accelerator.h"

// Scans left to right and skips a doubled ampersand as a pair, so "A&&B&C" gives C; a lone '&' at
// the end names nothing.
QChar AcceleratorOf(const QString& caption) {
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] == u'&') {
      ++i;
      continue;
    }
    return caption[i + 1];
  }
  return {};
}

bool IsAccel(QChar ch, const QString& caption) {
  const QChar accel = AcceleratorOf(caption);
  return !accel.isNull() && !ch.isNull() && accel.toCaseFolded() == ch.toCaseFolded();
}
