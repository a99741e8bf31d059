// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/LogText.h"

// Cuts log text to a limit held in one shared static object, which is read afresh at each call.
TLogLimits& LogLimits() {
  static TLogLimits limits;
  return limits;
}

QString LogText(const QString& text) {
  const qsizetype max = LogLimits().textMax;
  if (text.size() <= max) return text;
  qsizetype keep = max;
  // Never half a surrogate pair.
  if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;
  // With a limit of 300, a text of 450 keeps 300 and reports 150.
  return text.left(keep) + QStringLiteral("…(%1 more characters)").arg(text.size() - keep);
}
