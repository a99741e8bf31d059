// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/DisplayText.h"

QString DisplayText(const QString& path) {
  // QString works in UTF-16 code units: no unit of a multi-byte character equals '/' or '.'.
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  const qsizetype nameEnd = dot > nameStart ? dot : path.size();
  return path.mid(nameStart, nameEnd - nameStart);
}
