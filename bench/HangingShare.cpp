// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/HangingShare.h"

#include <QFile>
#include <QTest>

namespace Bench {

namespace {

// Runs a Python file system server on a temporary folder and looks in the process's mount table to
// see whether the folder is mounted. The constructor waits for that, and the destructor cuts the
// server before it unmounts.
bool IsMounted(const QString& path) {
  QFile mounts(QStringLiteral("/proc/self/mounts"));
  // The spaces around the path make it match a whole field, so /tmp/a is not found in /tmp/ab.
  return mounts.open(QIODevice::ReadOnly) &&
         mounts.readAll().contains(" " + QFile::encodeName(path) + " ");
}

}  // namespace

HangingShare::HangingShare() {
  server_.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(VELMORA_HANGING_FS), folder_.path()});
  // The wait also ends when the server exits early, so the last check decides whether there really
  // is a mount.
  mounted_ =
      server_.waitForStarted() &&
      QTest::qWaitFor(
          [this] { return IsMounted(folder_.path()) || server_.state() == QProcess::NotRunning; },
          10000) &&
      IsMounted(folder_.path());
}

HangingShare::~HangingShare() {
  Cut();
  // The lazy unmount detaches the folder even while it is in use, and comes before folder_ removes
  // its directory.
  if (IsMounted(folder_.path()))
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), folder_.path()});
}

QString HangingShare::Why() {
  return QString::fromLocal8Bit(server_.readAllStandardError()).trimmed();
}

QString HangingShare::HangsInStat(int n) const {
  return folder_.filePath(QStringLiteral("stat-%1.mp4").arg(n));
}

QString HangingShare::HangsInRead(int n) const {
  return folder_.filePath(QStringLiteral("read-%1.mp4").arg(n));
}

void HangingShare::Cut() {
  if (!Serving()) return;
  server_.kill();
  server_.waitForFinished();
}

}  // namespace Bench
