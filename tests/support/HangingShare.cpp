// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HangingShare.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sys/stat.h>

namespace {

// Runs a Python file system process on a temporary folder and polls the mount table until the
// folder shows up there. Release reaches that process through an ordinary stat call.
bool IsMounted(const QString& path) {
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  // The spaces make the path match a whole field, so /tmp/a is not found in /tmp/ab.
  return mounts.open(QIODevice::ReadOnly) &&
         mounts.readAll().contains(" " + QFile::encodeName(path) + " ");
}

}  // namespace

HangingShare::HangingShare(const QString& source) {
  QStringList arguments{QStringLiteral(VELMORA_HANGING_FS), folder_.path()};
  if (!source.isEmpty()) arguments << source;
  process_.start(QStringLiteral("/usr/bin/python3"), arguments);
  if (!process_.waitForStarted()) return;
  const QDeadlineTimer deadline(10000);
  // An early exit of the process ends the wait too, and mounted_ stays false.
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    if (IsMounted(folder_.path())) {
      mounted_ = true;
      return;
    }
    QThread::msleep(20);
  }
}

HangingShare::~HangingShare() {
  process_.kill();
  process_.waitForFinished();
  // The lazy unmount detaches the folder even if something still holds it busy.
  QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_.path()});
}

QString HangingShare::Why() {
  return QString::fromLocal8Bit(process_.readAllStandardError());
}

void HangingShare::Release() {
  // The file system answers this one name at once, and lets everything else go.
  struct stat info {};
  ::stat(QFile::encodeName(Path(QStringLiteral("release"))).constData(), &info);
}
