// SPDX-License-Identifier: GPL-3.0-or-later
// The mount that holds a path, which the looks at files go by, follows the mount table as it
// changes: a share mounted or gone after the table was first read is seen at once.
#include "storage/FileCheck.h"
#include "support/HangingShare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

class MountPointTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void followsTheMountTable() {
    const QByteArray here = QFile::encodeName(QDir::tempPath());
    const QByteArray before = MountPointOf(here);
    QByteArray folder;
    {
      HangingShare share;
      if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
      folder = QFile::encodeName(QFileInfo(share.Path(QStringLiteral("a.avi"))).path());
      QCOMPARE(MountPointOf(folder + "/a.avi"), folder);
      QCOMPARE(MountPointOf(here), before);
    }
    QTRY_VERIFY(MountPointOf(folder + "/a.avi") != folder);
  }
};

QTEST_GUILESS_MAIN(MountPointTest)
#include "tst_MountPoint.moc"
