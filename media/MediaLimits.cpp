// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaLimits.h"

#include "media/Logging.h"

#include <QString>
#include <QStringList>

TMediaLimits MediaLimitsFromEnvironment() {
  TMediaLimits limits;
  const QString given = qEnvironmentVariable("VELMORA_MEDIA_LIMITS");
  const struct {
    const char* name;
    TMediaLimits::ms* limit;
  } names[] = {{"probe", &limits.probe},
               {"open", &limits.open},
               {"stop", &limits.stop},
               {"stall", &limits.stall},
               {"watch", &limits.watch}};
  for (const QString& part : given.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString name = part.section(QLatin1Char('='), 0, 0).trimmed();
    bool number = false;
    const int value = part.section(QLatin1Char('='), 1).trimmed().toInt(&number);
    TMediaLimits::ms* limit = nullptr;
    for (const auto& known : names)
      if (name == QLatin1String(known.name)) limit = known.limit;
    if (limit == nullptr || !part.contains(QLatin1Char('=')) || !number || value <= 0) {
      qCWarning(lcMedia, "VELMORA_MEDIA_LIMITS: %s is not a limit in milliseconds; left out",
                qUtf8Printable(part));
      continue;
    }
    *limit = TMediaLimits::ms(value);
  }
  return limits;
}
