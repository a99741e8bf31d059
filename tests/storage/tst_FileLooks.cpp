// SPDX-License-Identifier: GPL-3.0-or-later
// The bounded service for looks at files, on a share that stops answering: whatever is asked of
// it, the share keeps only its mount's workers; looks elsewhere go on; once its workers are stuck
// its looks answer NoAnswer at once; and past the ceiling a look answers at once instead of
// starting a thread.
#include "storage/FileCheck.h"
#include "storage/FileLooks.h"
#include "storage/OwnFileRead.h"
#include "support/HangingShare.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

int ThreadsNow() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

QString MakeFile(const QTemporaryDir& dir, const QString& name) {
  QFile file(dir.filePath(name));
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write("x\n");
  return file.fileName();
}

}  // namespace

class FileLooksTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    StorageLimits() = TStorageLimits();
    // The workers of an earlier case end once its share has gone.
    QTRY_COMPARE_WITH_TIMEOUT(FileLooks::Threads(), 0, 5000);
  }
  void cleanup() { StorageLimits() = TStorageLimits(); }

  void deadShareKeepsOnlyItsWorkers_data() {
    QTest::addColumn<QString>("asked");
    QTest::newRow("name looks") << QStringLiteral("look");
    QTest::newRow("list checks") << QStringLiteral("check");
    QTest::newRow("whole-file reads") << QStringLiteral("read");
  }
  void deadShareKeepsOnlyItsWorkers() {
    QFETCH(QString, asked);
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    StorageLimits().lookStuck = 200ms;
    QTemporaryDir here;
    const QString local = MakeFile(here, QStringLiteral("movie.avi"));
    const int before = ThreadsNow();
    std::vector<std::unique_ptr<TFileProbe>> looks;
    std::vector<std::unique_ptr<TFileChecks>> checks;
    for (int i = 0; i < 200; ++i) {
      const QString name = QStringLiteral("%1-%2").arg(asked).arg(i);
      if (asked == QStringLiteral("look")) {
        looks.push_back(std::make_unique<TFileProbe>(share.Path(name)));
      } else if (asked == QStringLiteral("check")) {
        checks.push_back(std::make_unique<TFileChecks>(QStringList{share.Path(name), local}));
      } else {
        // Its name answers; its reads never do.
        StartReadingWholeFile(share.Path(QStringLiteral("read-") + name), 1 << 20, {},
                              [](const TWholeFile&) {});
      }
    }
    // The local mount's workers, there for the checks' other paths, end once those are answered.
    QTRY_VERIFY2(FileLooks::Threads() <= StorageLimits().maxMountThreads,
                 qPrintable(QString::number(FileLooks::Threads())));
    // Elsewhere, looks go on.
    QCOMPARE(TFileProbe(local).WaitFor(2000ms), TFileKind::Regular);
    QCOMPARE(ReadWholeFileWithin(local, 1 << 20, 2000ms).status, TWholeFile::TStatus::Read);
    for (const auto& check : checks)
      QCOMPARE(check->Answer(1), TFileChecks::TAnswer::File);
    // Once its workers are stuck, the share's looks answer at once. A new name each time: a look
    // at a name asked for before its workers were stuck shares the one queued then.
    int tries = 0;
    QTRY_COMPARE_WITH_TIMEOUT(
        TFileProbe(share.Path(QStringLiteral("late-%1").arg(++tries))).Answer(),
        std::optional(TFileKind::NoAnswer), 3000);
    const TFileChecks late({share.Path(QStringLiteral("late-check"))});
    QVERIFY(late.Finished());
    QCOMPARE(late.Answer(0), TFileChecks::TAnswer::NoAnswer);
    QCOMPARE(ReadWholeFileWithin(share.Path(QStringLiteral("read-late")), 1 << 20, 0ms).status,
             TWholeFile::TStatus::NoAnswer);
    QVERIFY2(ThreadsNow() <= before + StorageLimits().maxMountThreads,
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(ThreadsNow()).arg(before)));
  }

  // Every worker stuck on shares that stopped answering: a look at a mount that has none answers
  // NoAnswer at once, without a thread.
  void ceilingHoldsAcrossMounts() {
    HangingShare first;
    HangingShare second;
    if (!first.Mounted() || !second.Mounted())
      QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + first.Why()));
    StorageLimits().maxLookThreads = 2;
    StorageLimits().maxMountThreads = 1;
    QTemporaryDir here;
    const QString local = MakeFile(here, QStringLiteral("movie.avi"));
    const TFileProbe a(first.Path(QStringLiteral("a.avi")));
    const TFileProbe b(second.Path(QStringLiteral("b.avi")));
    QCOMPARE(FileLooks::Threads(), 2);
    QCOMPARE(TFileProbe(local).Answer(), std::optional(TFileKind::NoAnswer));
    QCOMPARE(ReadWholeFileWithin(local, 1 << 20, 0ms).status, TWholeFile::TStatus::NoAnswer);
    QCOMPARE(FileLooks::Threads(), 2);
    QCOMPARE(a.Answer(), std::nullopt);
  }

  // A link in a local folder to a file of the share: its read, which goes by the link's name,
  // holds up one worker of the local mount, and the local looks go on beside it.
  void linkToDeadShareHoldsUpOneWorker() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    QTemporaryDir here;
    const QString local = MakeFile(here, QStringLiteral("movie.avi"));
    const QString link = here.filePath(QStringLiteral("list.m3u8"));
    QVERIFY(QFile::link(share.Path(QStringLiteral("read-list")), link));
    QCOMPARE(ReadWholeFileWithin(link, 1 << 20, 300ms).status, TWholeFile::TStatus::NoAnswer);
    QCOMPARE(TFileProbe(local).WaitFor(2000ms), TFileKind::Regular);
    QCOMPARE(ReadWholeFileWithin(local, 1 << 20, 2000ms).status, TWholeFile::TStatus::Read);
  }
};

QTEST_GUILESS_MAIN(FileLooksTest)
#include "tst_FileLooks.moc"
