// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PathChild.h"

#include <QCoreApplication>
#include <QProcess>

QString RunOnPicturePath(const char* path, const QString& grabFolder, QProcessEnvironment more) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(more);
  environment.insert(QStringLiteral("VELMORA_GRAB_TO"), grabFolder);
  environment.insert(QStringLiteral("VELMORA_PICTURE"), QLatin1String(path));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {});
  if (!child.waitForFinished(60000))
    return QStringLiteral("%1: did not end within a minute").arg(QLatin1String(path));
  if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0) return {};
  return QStringLiteral("%1: exit status %2, code %3")
      .arg(QLatin1String(path))
      .arg(child.exitStatus())
      .arg(child.exitCode());
}
