// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NamedLimits.h"

// Goes through the list part by part and writes each valid value straight through its entry's
// pointer, so good parts take effect even when others are returned as left out.
QStringList SetNamedLimits(const QString& given, std::initializer_list<TNamedLimit> names) {
  QStringList leftOut;
  for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
    bool number = false;
    // Everything after the first '=' has to be the number: "probe=5=6" yields "5=6", which does
    // not convert.
    const int value = part.section(QLatin1Char('='), 1).trimmed().toInt(&number);
    std::chrono::milliseconds* limit = nullptr;
    for (const TNamedLimit& known : names)
      if (name == QLatin1String(known.name)) limit = known.limit;
    if (limit == nullptr || !part.contains(QLatin1Char('=')) || !number || value <= 0) {
      leftOut << part;
      continue;
    }
    *limit = std::chrono::milliseconds(value);
  }
  return leftOut;
}
