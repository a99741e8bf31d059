// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PathChild.h"

#include <QCoreApplication>
#include <QProcess>

QString RunOnPicturePath(const char* path, const QString& grabFolder, QProcessEnvironment more) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(more);
  environment.insert(QStringLiteral("VELMORA_GRAB_TO"), grabFolder);
  environment.insert(QStringLiteral("VELMORA_PICTURE"), QLatin1String(path));
  // In the sanitizer build, LeakSanitizer stops every thread at the process's end to look for
  // leaks, and its tracer now and then dies (signal 11) while Mesa's llvmpipe threads are ending:
  // the OpenGL child is not looked at for leaks (test_mpv_device_gl looks at that path's).
  if (QLatin1String(path) == QLatin1String("gpu") &&
      environment.contains(QStringLiteral("ASAN_OPTIONS")))
    environment.insert(
        QStringLiteral("ASAN_OPTIONS"),
        environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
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
