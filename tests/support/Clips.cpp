// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Clips.h"

#include <QtGlobal>

// Builds test paths from environment variables, and the byte strings to look for in the program's
// log.
QString ClipPath(const QString& name) {
  return qEnvironmentVariable("VELMORA_CLIPS") + QLatin1Char('/') + name;
}

QString ProgramPath() {
  return qEnvironmentVariable("VELMORA_BINARY");
}

QByteArray LoggedUrl(const QString& path) {
  return "file://" + path.toUtf8().toPercentEncoding("/");
}

QByteArray PlayingName(const QString& path) {
  return path.toUtf8() + " (";
}
