// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/NamedLimits.h"

#include <QLoggingCategory>

namespace {

// Reads the parts in order and applies each valid one at once, so the last of two values for one
// limit wins. A bad part does not stop the others; SetLimitsFromEnvironment turns each returned
// part into a warning.
Q_LOGGING_CATEGORY(lcLimits, "velmora.limits")

}  // namespace

QStringList SetNamedLimits(const QString& given, const char* limitsName,
                           std::initializer_list<TNamedLimit> names) {
  const QString prefix = QLatin1String(limitsName) + QLatin1Char('.');
  QStringList leftOut;
  for (const QString& each : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString part = each.trimmed();
    if (!part.startsWith(prefix)) continue;
    const QString name = part.section(QLatin1Char('='), 0, 0).mid(prefix.size()).trimmed();
    bool number = false;
    // Takes all that follows the first equals sign, so "log.lineMax=5=6" yields "5=6", which is no
    // number.
    const qint64 value = part.section(QLatin1Char('='), 1).trimmed().toLongLong(&number);
    const TNamedLimit* limit = nullptr;
    for (const TNamedLimit& known : names)
      if (name == QLatin1String(known.name)) limit = &known;
    // The range is checked here because the setter casts to the limit's own type without a check.
    if (limit == nullptr || !part.contains(QLatin1Char('=')) || !number || value <= 0 ||
        value > limit->max) {
      leftOut << part;
      continue;
    }
    limit->set(value);
  }
  return leftOut;
}

void SetLimitsFromEnvironment(const char* limitsName, std::initializer_list<TNamedLimit> names) {
  for (const QString& part :
       SetNamedLimits(qEnvironmentVariable("VELMORA_LIMITS"), limitsName, names))
    qCWarning(lcLimits, "VELMORA_LIMITS: %s is not a limit; left out", qUtf8Printable(part));
}
