// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Playerctl.h"

#include <QProcess>

// Runs playerctl for one fixed player name and turns a timeout, failed start or nonzero exit code
// into an empty string.
QString Playerctl(const QStringList& arguments) {
  QProcess client;
  client.start(QStringLiteral("playerctl"),
               QStringList{QStringLiteral("--player=velmora_movie")} + arguments);
  if (!client.waitForFinished(kPlayerctlAnswerMs) || client.exitCode() != 0) {
    // After a timeout the client is still running, so it is ended before its QProcess goes.
    client.kill();
    client.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}
