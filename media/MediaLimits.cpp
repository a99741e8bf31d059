// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaLimits.h"

#include "base/NamedLimits.h"
#include "media/Logging.h"

#include <QString>
#include <QStringList>

TMediaLimits MediaLimitsFromEnvironment() {
  TMediaLimits limits;
  const QString given = qEnvironmentVariable("VELMORA_MEDIA_LIMITS");
  for (const QString& part : SetNamedLimits(given, {{"probe", &limits.probe},
                                                    {"open", &limits.open},
                                                    {"stop", &limits.stop},
                                                    {"stall", &limits.stall},
                                                    {"watch", &limits.watch},
                                                    {"sound", &limits.sound},
                                                    {"late", &limits.late}}))
    qCWarning(lcMedia, "VELMORA_MEDIA_LIMITS: %s is not a limit in milliseconds; left out",
              qUtf8Printable(part));
  return limits;
}
