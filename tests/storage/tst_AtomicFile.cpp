// SPDX-License-Identifier: GPL-3.0-or-later
// The atomic writer's failures: a full disk, a folder that cannot be made or written, something
// else in the file's place, a rename refused, a writer killed half-way. Each keeps the old file
// whole, leaves no file of its own behind, says so once, and the write goes through once the way
// is clear.
#include "storage/AtomicFile.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <mutex>

namespace {

// The lines logged in velmora.storage, from any thread, while it lives.
class StorageWarnings final {
 public:
  StorageWarnings() {
    const std::lock_guard lock(mutex_);
    lines_.clear();
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~StorageWarnings() { qInstallMessageHandler(previous_); }
  StorageWarnings(const StorageWarnings&) = delete;
  StorageWarnings& operator=(const StorageWarnings&) = delete;

  QStringList Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && qstrcmp(context.category, "velmora.storage") == 0) {
      const std::lock_guard lock(mutex_);
      lines_ << message;
      return;
    }
    previous_(type, context, message);
  }

  static inline std::mutex mutex_;
  static inline QStringList lines_;
  static inline QtMessageHandler previous_ = nullptr;
};

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Leftovers(const QString& folder) {
  return QDir(folder).entryList({QStringLiteral("*.tmp-*")}, QDir::Files | QDir::Hidden);
}

bool Run(const QString& program, const QStringList& arguments) {
  return QProcess::execute(program, arguments) == 0;
}

TAtomicFile::TSnapshot SnapshotOf(const QByteArray& bytes) {
  return [bytes] { return [bytes] { return bytes; }; };
}

const QByteArray kOld = QByteArray("#EXTM3U\n/movies/old.avi\n").repeated(40);
const QByteArray kNew = QByteArray("#EXTM3U\n/movies/new.avi\n").repeated(4000);

// Run as a child: rewrites the file with a file size limit whose signal ends the process in
// the middle of the write.
int RunInterruptedWriter(const QString& path) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 64 * 1024;
  std::signal(SIGXFSZ, SIG_DFL);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
  TAtomicFile file(path, "test file", SnapshotOf(QByteArray(1 << 20, 'x')));
  file.MarkChanged();
  file.Flush();
  return 3;  // the signal did not come
}

}  // namespace

class AtomicFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void failureKeepsTheOldFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("oldFile");
    // What the one warning says failed.
    QTest::addColumn<QString>("step");
    QTest::newRow("no room") << QStringLiteral("no room") << true
                             << QStringLiteral("could not write: File too large");
    QTest::newRow("folder cannot be made")
        << QStringLiteral("folder cannot be made") << false
        << QStringLiteral("could not make its folder: Not a directory");
    QTest::newRow("folder not writable") << QStringLiteral("folder not writable") << true
                                         << QStringLiteral("could not create a temporary file");
    QTest::newRow("a folder in the file's place")
        << QStringLiteral("a folder in the file's place") << false
        << QStringLiteral("which is not a regular file");
    QTest::newRow("rename refused") << QStringLiteral("rename refused") << true
                                    << QStringLiteral("could not replace the old file");
  }

  void failureKeepsTheOldFile() {
    QFETCH(QString, fault);
    QFETCH(bool, oldFile);
    QFETCH(QString, step);
    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("Velmora"));
    QVERIFY(QDir().mkpath(folder));
    std::function<bool()> clear = [] { return true; };
    std::optional<FileSizeLimit> full;
    if (fault == QStringLiteral("folder cannot be made")) {
      const QString blocker = folder + QStringLiteral("/sub");
      QVERIFY(WriteFile(blocker, "not a folder"));
      folder = blocker + QStringLiteral("/deeper");
      clear = [blocker] { return QFile::remove(blocker); };
    }
    const QString path = folder + QStringLiteral("/Playlist.m3u8");
    if (oldFile) QVERIFY(WriteFile(path, kOld));

    const auto undo = qScopeGuard([&] { clear(); });
    if (fault == QStringLiteral("no room")) {
      full.emplace(4096);
      QVERIFY(full->Set());
      clear = [&full] {
        full.reset();
        return true;
      };
    } else if (fault == QStringLiteral("folder not writable")) {
      // Root writes into any folder whatever its mode, but not into a read-only mount.
      if (::geteuid() != 0) {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        clear = [folder] { return QFile::setPermissions(folder, QFile::Permissions(0x7700)); };
      } else {
        if (!Run(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}))
          QSKIP("no bind mount can be made here");
        clear = [folder] { return Run(QStringLiteral("umount"), {folder}); };
        QVERIFY(Run(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}));
      }
    } else if (fault == QStringLiteral("a folder in the file's place")) {
      QVERIFY(QDir().mkdir(path));
      clear = [path] { return QDir().rmdir(path); };
    } else if (fault == QStringLiteral("rename refused")) {
      // A file mounted over the path: it reads as a regular file, and rename() over a mount
      // point fails (EBUSY), after the new file has been written and synced.
      const QString cover = dir.filePath(QStringLiteral("cover"));
      QVERIFY(WriteFile(cover, kOld));
      if (!Run(QStringLiteral("mount"), {QStringLiteral("--bind"), cover, path}))
        QSKIP("no bind mount can be made here");
      clear = [path] { return Run(QStringLiteral("umount"), {path}); };
    }

    const StorageWarnings warnings;
    {
      TAtomicFile file(path, "test file", SnapshotOf(kNew));
      file.MarkChanged();
      QVERIFY(!file.Flush());
      // A second try on the same fault: still refused, and not said again.
      QVERIFY(!file.Flush());
      if (oldFile) QCOMPARE(ReadAll(path), kOld);
      if (fault == QStringLiteral("a folder in the file's place"))
        QVERIFY(QFileInfo(path).isDir());
      else if (!oldFile)
        QVERIFY(!QFile::exists(path));
      QCOMPARE(Leftovers(folder), QStringList());
      QCOMPARE(warnings.Lines().size(), 1);
      const QString line = warnings.Lines().first();
      QVERIFY2(
          line.contains(path) && line.contains(QStringLiteral("test file")) && line.contains(step),
          qPrintable(line));

      // The way clear again: the content that failed is written, with nothing more said.
      QVERIFY(clear());
      clear = [] { return true; };
      QVERIFY(file.Flush());
    }
    QCOMPARE(ReadAll(path), kNew);
    QCOMPARE(Leftovers(folder), QStringList());
    QCOMPARE(warnings.Lines().size(), 1);
  }

  // A writer killed in the middle of its write (by the file size limit's signal, at a byte it
  // cannot choose) leaves the old file whole; the next writer replaces it as usual.
  void interruptedWriteKeepsTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    QVERIFY(WriteFile(path, kOld));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_TEST_INTERRUPTED_WRITE"), path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // It died with its new file half written.
    const QStringList left = Leftovers(dir.path());
    QCOMPARE(left.size(), 1);
    QCOMPARE(QFileInfo(dir.filePath(left.first())).size(), 64 * 1024);
    QCOMPARE(ReadAll(path), kOld);

    {
      TAtomicFile file(path, "test file", SnapshotOf(kNew));
      file.MarkChanged();
      QVERIFY(file.Flush());
    }
    QCOMPARE(ReadAll(path), kNew);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("VELMORA_TEST_INTERRUPTED_WRITE"))
    return RunInterruptedWriter(qEnvironmentVariable("VELMORA_TEST_INTERRUPTED_WRITE"));
  AtomicFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_AtomicFile.moc"
