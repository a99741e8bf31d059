// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store over the per-user INI file: the store's rules, text round trips,
// burst writes, atomic replacement under SIGKILL, damaged files set aside, failed writes reported.
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/OwnFileRead.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedLimits.h"
#include "support/TempSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace {

const QString kMovie = Setting::kMovieSection;
const QString kFiles = Setting::kFilesSection;

// Files/1 and Dir as another process reads them from the disk, as the next start would.
QStringList ReadInAnotherProcess() {
  QProcess reader;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VELMORA_TEST_READER"), QStringLiteral("1"));
  reader.setProcessEnvironment(env);
  reader.start(QCoreApplication::applicationFilePath(), {});
  if (!reader.waitForFinished(10000)) return {};
  QStringList values;
  const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
  for (qsizetype i = 0; i < std::min<qsizetype>(lines.size(), 2); ++i)
    values << QString::fromUtf8(QByteArray::fromBase64(lines[i]));
  return values;
}

QStringList DamagedCopies(const TempSettings& temp) {
  return QDir(temp.ConfigHome() + QStringLiteral("/Velmora"))
      .entryList({QStringLiteral("Movie.conf.damaged-*")}, QDir::AllEntries | QDir::System);
}

// The settings file's bytes as they are on disk (a QSettings of this process could answer from
// the store's copy in memory).
QByteArray OnDisk(const TempSettings& temp) {
  QFile file(temp.MovieFile());
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Collects what is logged in one category, from any thread, while it exists; everything else goes
// on to the handler before it.
class CategoryLog final {
 public:
  explicit CategoryLog(const char* category) {
    const std::lock_guard lock(mutex_);
    category_ = category;
    lines_.clear();
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~CategoryLog() { qInstallMessageHandler(previous_); }
  CategoryLog(const CategoryLog&) = delete;
  CategoryLog& operator=(const CategoryLog&) = delete;

  QStringList Lines() const {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
      const std::lock_guard lock(mutex_);
      if (context.category && category_ == context.category) {
        lines_ << message;
        return;
      }
    }
    previous_(type, context, message);
  }

  static inline std::mutex mutex_;
  static inline QByteArray category_;
  static inline QStringList lines_;
  static inline QtMessageHandler previous_ = nullptr;
};

// Points the store at a regular file in place of the configuration folder, so that nothing can
// be made below it, even by root, whom a read-only folder would not stop. Answers the file.
QString BlockConfigHome(const TempSettings& temp) {
  QString notAFolder = temp.ConfigHome() + QStringLiteral("/not-a-folder");
  QFile blocker(notAFolder);
  if (!blocker.open(QIODevice::WriteOnly)) return QString();
  blocker.close();
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(notAFolder));
  return notAFolder;
}

// Run as a child: writes whole playlists of 2000 entries in a loop until killed.
int RunWriter() {
  for (int round = 1;; ++round) {
    EraseRegSection(kFiles);
    for (int i = 1; i <= 2000; ++i)
      WriteRegString(kFiles, QString::number(i),
                     QStringLiteral("/movies/round %1/%2.avi").arg(round).arg(i));
    WriteRegInt(kMovie, Setting::kFileCnt, 2000);
    WriteRegInt(kMovie, Setting::kLastNum, round);
    FlushRegistry();
  }
}

}  // namespace

class SettingsStoreTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void rules() {
    TempSettings temp;
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Never")), QStringLiteral("Error"));
    QCOMPARE(ReadRegInt(kMovie, QStringLiteral("Never")), 0);
    QCOMPARE(ReadRegFlag(kMovie, QStringLiteral("Never")), false);
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("Error"));

    WriteRegString(kMovie, QStringLiteral("Empty"), QString());
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Empty")), QString(QStringLiteral("")));

    // Writing into Files creates the whole path, and a read sees it at once.
    WriteRegString(kFiles, QStringLiteral("1"), QStringLiteral("/a.avi"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("/a.avi"));

    WriteRegInt(kMovie, Setting::kSize, -3);
    QCOMPARE(ReadRegString(kMovie, Setting::kSize), QStringLiteral("-3"));
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), -3);
    WriteRegString(kMovie, Setting::kTop, QStringLiteral("12x"));
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), 0);
    for (const auto& [text, flag] :
         {std::pair{"1", true}, {"0", false}, {"true", false}, {" 1", false}}) {
      WriteRegString(kMovie, Setting::kRandom, QString::fromLatin1(text));
      QCOMPARE(ReadRegFlag(kMovie, Setting::kRandom), flag);
    }

    // Erasing Files, nested subsections included, leaves the Movie values alone.
    WriteRegString(kFiles + QStringLiteral("\\Deeper\\Still"), QStringLiteral("x"),
                   QStringLiteral("y"));
    EraseRegSection(kFiles);
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kFiles + QStringLiteral("\\Deeper\\Still"), QStringLiteral("x")),
             QStringLiteral("Error"));
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), -3);
    EraseRegSection(kFiles);  // nothing there: quiet
    EraseRegSection(kMovie + QStringLiteral("\\Nowhere"));
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), -3);

    // Erasing the application section takes everything.
    WriteRegString(kFiles, QStringLiteral("1"), QStringLiteral("/b.avi"));
    EraseRegSection(kMovie);
    QCOMPARE(ReadRegString(kMovie, Setting::kSize), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("Error"));

    // Paths outside \Software\<org>\<app> hold nothing and cannot reach outside the folder.
    WriteRegString(QStringLiteral("\\Software\\..\\x"), QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(ReadRegString(QStringLiteral("\\Software\\..\\x"), QStringLiteral("a")),
             QStringLiteral("Error"));
    QCOMPARE(RegSectionFile(QStringLiteral("\\Software\\Velmora")), QString());
  }

  void valuesRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString(QStringLiteral(""));
    QTest::newRow("spaces") << QStringLiteral("/home/me/My Movies/a b.avi");
    QTest::newRow("quotes") << QStringLiteral("say \"hi\" and 'bye'");
    QTest::newRow("equals") << QStringLiteral("a=b==c");
    QTest::newRow("semicolon") << QStringLiteral("x; y;z");
    QTest::newRow("hash") << QStringLiteral("#not a comment");
    QTest::newRow("bracket") << QStringLiteral("[Files]");
    QTest::newRow("comma") << QStringLiteral("one, two,three");
    QTest::newRow("leading space") << QStringLiteral("  indented ");
    QTest::newRow("backslash") << QStringLiteral("C:\\Movies\\a.avi\\");
    QTest::newRow("at sign") << QStringLiteral("@Variant(x)");
    QTest::newRow("non-ascii") << QStringLiteral("/映画/été/ゴシック.mkv");
    QTest::newRow("newline") << QStringLiteral("line one\nline two\r\n");
    QTest::newRow("tab") << QStringLiteral("a\tb");
    QTest::newRow("number-like") << QStringLiteral("007");
    QTest::newRow("Error itself") << QStringLiteral("Error");
  }

  // The file is the INI dialect of QSettings: a file either writes is read back by the other.
  void valuesRoundTrip() {
    QFETCH(QString, value);
    TempSettings temp;
    WriteRegString(kFiles, QStringLiteral("1"), value);
    WriteRegString(kMovie, Setting::kDir, value);
    FlushRegistry();
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), value);
    QCOMPARE(ReadInAnotherProcess(), QStringList({value, value}));
    {
      QSettings qt(temp.MovieFile(), QSettings::IniFormat);
      QCOMPARE(qt.value(Setting::kDir).toString(), value);
      QCOMPARE(qt.value(QStringLiteral("Files/1")).toString(), value);
    }

    const QString other = QStringLiteral("other ") + value;
    {
      QSettings qt(temp.MovieFile(), QSettings::IniFormat);
      qt.setValue(Setting::kDir, other);
      qt.setValue(QStringLiteral("Files/1"), other);
    }
    QCOMPARE(ReadInAnotherProcess(), QStringList({other, other}));
  }

  void layoutIsQSettingsIni() {
    TempSettings temp;
    WriteRegInt(kMovie, Setting::kFileCnt, 2);
    WriteRegString(kFiles, QStringLiteral("1"), QStringLiteral("/a.avi"));
    WriteRegString(kFiles, QStringLiteral("2"), QStringLiteral("/b.avi"));
    FlushRegistry();
    QFile file(temp.MovieFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("[General]\nFileCnt=2\n"), text.constData());
    QVERIFY2(text.contains("[Files]\n1=/a.avi\n2=/b.avi\n"), text.constData());
  }

  void burstIsOneFileWrite() {
    TempSettings temp;
    for (int i = 1; i <= 1000; ++i)
      WriteRegString(kFiles, QString::number(i), QStringLiteral("/m.avi"));
    // Nothing reaches the file until the event loop runs once...
    QVERIFY(!QFile::exists(temp.MovieFile()));
    QCoreApplication::processEvents();
    // ...and then all of it does, written by the store's writer thread.
    QVERIFY(QTest::qWaitFor([&] { return OnDisk(temp).contains("\n1000=/m.avi\n"); }, 2000));
    QVERIFY(OnDisk(temp).contains("\n1=/m.avi\n"));
  }

  void writesDuringABackgroundWriteAreKept() {
    TempSettings temp;
    EraseRegSection(kFiles);
    for (int i = 1; i <= 20000; ++i)
      WriteRegString(kFiles, QString::number(i), QStringLiteral("/movies/%1.avi").arg(i));
    QCoreApplication::processEvents();  // the writer thread starts on the big burst
    // The program goes on using the store while the file is being written.
    WriteRegInt(kMovie, Setting::kLastNum, 7);
    WriteRegString(kFiles, QStringLiteral("20001"), QStringLiteral("/movies/late.avi"));
    QCOMPARE(ReadRegInt(kMovie, Setting::kLastNum), 7);
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("20000")), QStringLiteral("/movies/20000.avi"));
    QVERIFY(QTest::qWaitFor(
        [&] {
          const QByteArray disk = OnDisk(temp);
          return disk.contains("LastNum=7\n") && disk.contains("\n20001=/movies/late.avi\n");
        },
        4000));
    QSettings fresh(temp.MovieFile(), QSettings::IniFormat);
    fresh.beginGroup(QStringLiteral("Files"));
    QCOMPARE(fresh.childKeys().size(), 20001);
  }

  void writesAreSpacedASecondApart() {
    TempSettings temp;
    WriteRegInt(kMovie, Setting::kLastNum, 1);
    QVERIFY(QTest::qWaitFor([&] { return OnDisk(temp).contains("LastNum=1\n"); }, 2000));
    // A second burst right after the first waits for the second to pass...
    WriteRegInt(kMovie, Setting::kLastNum, 2);
    QCoreApplication::processEvents();
    QTest::qWait(300);
    QVERIFY(OnDisk(temp).contains("LastNum=1\n"));
    // ...and then reaches the file without anything else happening.
    QVERIFY(QTest::qWaitFor([&] { return OnDisk(temp).contains("LastNum=2\n"); }, 2000));
  }

  void killedWriterLeavesAWholeFile() {
    TempSettings temp;
    for (int attempt = 0; attempt < 8; ++attempt) {
      QProcess writer;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("VELMORA_TEST_WRITER"), QStringLiteral("1"));
      writer.setProcessEnvironment(env);
      writer.start(QCoreApplication::applicationFilePath(), {});
      QVERIFY(writer.waitForStarted());
      // Kill it at some instant after its first whole write, mostly in the middle of another.
      QVERIFY(QTest::qWaitFor([&] { return QFile::exists(temp.MovieFile()); }, 20000));
      QTest::qWait(5 + 23 * attempt);
      ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
      QVERIFY(writer.waitForFinished());

      QSettings fresh(temp.MovieFile(), QSettings::IniFormat);
      QCOMPARE(fresh.status(), QSettings::NoError);
      QCOMPARE(fresh.value(Setting::kFileCnt).toString(), QStringLiteral("2000"));
      const QString round = fresh.value(Setting::kLastNum).toString();
      fresh.beginGroup(QStringLiteral("Files"));
      QCOMPARE(fresh.childKeys().size(), 2000);
      QCOMPARE(fresh.value(QStringLiteral("2000")).toString(),
               QStringLiteral("/movies/round %1/2000.avi").arg(round));
    }
    QVERIFY(QFile::exists(temp.MovieFile()));
  }

  void damagedFileIsSetAside_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("random bytes") << 0;
    QTest::newRow("larger than the cap") << 2;
    QTest::newRow("link to itself (unreadable)") << 3;
    QTest::newRow("no permission") << 4;
  }

  void unreadableValuesAreDroppedAlone() {
    // A hand edit in another code page, or a line of junk, loses that one value, not the file;
    // values are read as the text they are, never decoded as stored objects.
    TempSettings temp;
    QDir().mkpath(temp.ConfigHome() + QStringLiteral("/Velmora"));
    const QByteArray original =
        "[General]\nSize=2\nDir=/media/caf\xE9/\nBlob=@ByteArray(abc)\n"
        "Object=\"@Variant(x)\"\nKept=@@at\nLastNum=3\n[Files]\n1=/a.avi\n2=/\x83\x65.avi\n3=/"
        "\xE6\x98\n[General]\nJunk=" +
        QByteArray(200 * 1024, 'j') + "\nAfter=1\n";
    {
      QFile file(temp.MovieFile());
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(original);
    }
    CategoryLog log("velmora.storage");
    QCOMPARE(ReadRegString(kMovie, Setting::kSize), QStringLiteral("2"));
    QCOMPARE(ReadRegString(kMovie, Setting::kLastNum), QStringLiteral("3"));
    QCOMPARE(ReadRegString(kMovie, Setting::kDir), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Blob")), QStringLiteral("@ByteArray(abc)"));
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Object")), QStringLiteral("@Variant(x)"));
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Kept")), QStringLiteral("@at"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("/a.avi"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("2")), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("3")), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("Junk")), QStringLiteral("Error"));
    QCOMPARE(ReadRegString(kMovie, QStringLiteral("After")), QStringLiteral("1"));
    QCOMPARE(log.Lines().size(), 1);
    // The file as it was stays beside it.
    const QStringList aside = DamagedCopies(temp);
    QCOMPARE(aside.size(), 1);
    QFile kept(temp.ConfigHome() + QStringLiteral("/Velmora/") + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), original);
  }

  void damagedFileIsSetAside() {
    const ScopedLimits storage(StorageLimits());
    QFETCH(int, kind);
    TempSettings temp;
    QDir().mkpath(temp.ConfigHome() + QStringLiteral("/Velmora"));
    const QString path = temp.MovieFile();
    QByteArray original;
    switch (kind) {
      case 0:
        for (int i = 0; i < 4096; ++i)
          original.append(static_cast<char>((i * 7919 + 13) % 256));
        break;
      case 2:
        original = "[General]\nSize=2\n";
        storage->settingsMaxBytes = original.size() - 1;
        break;
      case 3:
        QVERIFY(QFile::link(path, path));
        break;
      case 4:
        if (::geteuid() == 0) QSKIP("root reads any file");
        original = "[General]\nSize=2\n";
        break;
    }
    if (!original.isEmpty()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(original);
      file.close();
      if (kind == 4) file.setPermissions(QFileDevice::Permissions());
    }

    QCOMPARE(ReadRegString(kMovie, Setting::kFileCnt), QStringLiteral("Error"));
    const QStringList aside = DamagedCopies(temp);
    QCOMPARE(aside.size(), 1);
    if (!original.isEmpty() && kind != 4) {
      QFile kept(temp.ConfigHome() + QStringLiteral("/Velmora/") + aside.first());
      QVERIFY(kept.open(QIODevice::ReadOnly));
      QCOMPARE(kept.readAll(), original);
    }
    // The store works on from defaults and writes a fresh file.
    WriteRegInt(kMovie, Setting::kSize, 4);
    FlushRegistry();
    QVERIFY(OnDisk(temp).contains("Size=4\n"));
  }

  // What stood in the file's place at start, then replaced by a good settings file while the
  // program runs: the file is taken in (its values, not those set meanwhile, are read from then
  // on) and written over as usual. Removed and not replaced: the settings are saved there.
  void refusedFileIsTakenInOnceGood_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("folder") << QStringLiteral("folder") << true;
    QTest::newRow("pipe") << QStringLiteral("pipe") << true;
    QTest::newRow("larger than the cap") << QStringLiteral("over the cap") << true;
    QTest::newRow("folder, removed") << QStringLiteral("folder") << false;
  }

  void refusedFileIsTakenInOnceGood() {
    const ScopedLimits storage(StorageLimits());
    QFETCH(QString, what);
    QFETCH(bool, replaced);
    storage->settingsLookAgain = std::chrono::milliseconds(20);
    storage->settle = std::chrono::milliseconds(0);
    TempSettings temp;
    const QString folder = temp.ConfigHome() + QStringLiteral("/Velmora");
    QVERIFY(QDir().mkpath(folder));
    const QString path = temp.MovieFile();
    const QByteArray native = QFile::encodeName(path);
    if (what == QStringLiteral("folder")) {
      QVERIFY(QDir().mkdir(path));
    } else if (what == QStringLiteral("pipe")) {
      QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else {
      QFile big(path);
      QVERIFY(big.open(QIODevice::WriteOnly));
      QVERIFY(big.resize((qint64(1) << 20) + 1));
    }
    QCOMPARE(ReadRegString(kMovie, Setting::kSize), QStringLiteral("Error"));
    if (what != QStringLiteral("over the cap")) {
      // Set while refused: kept in memory, and what stands there is left as it is.
      WriteRegInt(kMovie, Setting::kLastNum, 1);
      FlushRegistry();
      QCOMPARE(ReadRegInt(kMovie, Setting::kLastNum), 1);
      struct stat info {};
      QCOMPARE(::lstat(native.constData(), &info), 0);
      QVERIFY(what == QStringLiteral("folder") ? S_ISDIR(info.st_mode) : S_ISFIFO(info.st_mode));
    }
    CategoryLog log("velmora.storage");
    // Looks at what still stands there say nothing.
    QTest::qWait(60);
    QCOMPARE(log.Lines(), QStringList());

    if (!replaced) {
      QVERIFY(QDir().rmdir(path));
      QTRY_VERIFY(OnDisk(temp).contains("LastNum=1\n"));
      QCOMPARE(log.Lines(), QStringList());
      return;
    }

    // The user's fix: a good file renamed into the place of what stood there.
    const QString fixed = folder + QStringLiteral("/fixed.conf");
    {
      QFile file(fixed);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("[General]\nSize=2\n\n[Files]\n1=/x y.avi\n");
    }
    if (what == QStringLiteral("folder"))
      QVERIFY(QDir().rmdir(path));
    else if (what == QStringLiteral("pipe"))
      QVERIFY(QFile::remove(path));
    QVERIFY(::rename(QFile::encodeName(fixed).constData(), native.constData()) == 0);

    QTRY_COMPARE(ReadRegString(kMovie, Setting::kSize), QStringLiteral("2"));
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("/x y.avi"));
    QCOMPARE(ReadRegString(kMovie, Setting::kLastNum), QStringLiteral("Error"));
    QCOMPARE(log.Lines().size(), 1);
    QVERIFY2(log.Lines()[0].contains(QStringLiteral("taken in")), qPrintable(log.Lines()[0]));
    // Saved over as any settings file is.
    WriteRegInt(kMovie, Setting::kLastNum, 7);
    FlushRegistry();
    const QByteArray saved = OnDisk(temp);
    QVERIFY2(saved.contains("Size=2\n") && saved.contains("LastNum=7\n") &&
                 saved.contains("1=/x y.avi\n"),
             saved.constData());
    QCOMPARE(log.Lines().size(), 1);
  }

  // Every write goes to the file either from the store's writer thread, once the event loop runs,
  // or at once on a flush; both say so when the file cannot be written.
  void writeFailureIsReported_data() {
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<bool>("inBackground");
    QTest::newRow("flush, folder cannot exist") << true << false;
    QTest::newRow("writer thread, folder cannot exist") << true << true;
    QTest::newRow("flush, writable folder") << false << false;
    QTest::newRow("writer thread, writable folder") << false << true;
  }

  void writeFailureIsReported() {
    QFETCH(bool, blocked);
    QFETCH(bool, inBackground);
    TempSettings temp;
    if (blocked) QVERIFY(!BlockConfigHome(temp).isEmpty());
    const QString path = RegSectionFile(kMovie);
    QVERIFY(!path.isEmpty());
    CategoryLog log("velmora.storage");

    WriteRegInt(kMovie, Setting::kLastNum, 5);
    if (inBackground) {
      QCoreApplication::processEvents();  // the writer thread starts
      QVERIFY(QTest::qWaitFor([&] { return !log.Lines().isEmpty() || QFile::exists(path); }, 3000));
    }
    FlushRegistry();  // waits for the writer thread, or writes itself

    const QStringList lines = log.Lines();
    if (blocked) {
      QCOMPARE(lines.size(), 1);
      QVERIFY2(lines[0].contains(path) && lines[0].contains(QStringLiteral("could not be written")),
               qPrintable(lines[0]));
      QVERIFY(!QFile::exists(path));
    } else {
      QCOMPARE(lines, QStringList());
      QVERIFY(OnDisk(temp).contains("LastNum=5\n"));
    }
    // The program goes on with what it wrote, from the store's copy in memory.
    QCOMPARE(ReadRegInt(kMovie, Setting::kLastNum), 5);
  }

  // A report tells of one write: once the way is clear the next write goes through, silently,
  // and brings what the failed one held along.
  void writeAfterAFailedOneIsQuiet() {
    TempSettings temp;
    const QString blocker = BlockConfigHome(temp);
    QVERIFY(!blocker.isEmpty());
    const QString path = RegSectionFile(kMovie);
    CategoryLog log("velmora.storage");
    WriteRegInt(kMovie, Setting::kLastNum, 1);
    FlushRegistry();
    QCOMPARE(log.Lines().size(), 1);

    QVERIFY(QFile::remove(blocker));
    WriteRegInt(kMovie, Setting::kFileCnt, 2);
    FlushRegistry();
    QCOMPARE(log.Lines().size(), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("LastNum=1\n") && text.contains("FileCnt=2\n"), text.constData());
  }

  // A disk that fills up in the middle of a write: the file keeps every value it held, one
  // warning says so, and the write goes through once there is room again.
  void fullDiskKeepsTheWholeOldFile() {
    TempSettings temp;
    for (int i = 1; i <= 500; ++i)
      WriteRegString(kFiles, QString::number(i), QStringLiteral("/movies/old/%1.avi").arg(i));
    FlushRegistry();
    const QByteArray old = OnDisk(temp);
    QVERIFY(old.size() > 8192);
    CategoryLog log("velmora.storage");
    {
      FileSizeLimit full(4096);
      QVERIFY(full.Set());
      for (int i = 1; i <= 500; ++i)
        WriteRegString(kFiles, QString::number(i), QStringLiteral("/movies/new/%1.avi").arg(i));
      FlushRegistry();
      QCOMPARE(OnDisk(temp), old);
      WriteRegInt(kMovie, Setting::kLastNum, 9);
      FlushRegistry();
      QCOMPARE(OnDisk(temp), old);
    }
    QCOMPARE(log.Lines().size(), 1);
    QVERIFY2(log.Lines()[0].contains(temp.MovieFile()), qPrintable(log.Lines()[0]));
    QCOMPARE(QDir(temp.ConfigHome() + QStringLiteral("/Velmora")).entryList(QDir::Files),
             QStringList{QStringLiteral("Movie.conf")});

    FlushRegistry();
    const QByteArray now = OnDisk(temp);
    QVERIFY(now.contains("LastNum=9\n"));
    QVERIFY(now.contains("\n500=/movies/new/500.avi\n"));
  }

  // The same on a real small disk, and on one that turns read-only (a tmpfs of 64 KiB, remounted
  // read-only): the file keeps what it held, one warning says why, the store goes on from memory.
  void tinyAndReadOnlyDisk() {
    TempSettings temp;
    const QString disk = temp.ConfigHome();
    if (QProcess::execute(QStringLiteral("mount"),
                          {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                           QStringLiteral("size=64k"), QStringLiteral("tmpfs"), disk}) != 0)
      QSKIP("no tmpfs can be mounted here");
    const auto unmount = qScopeGuard([&] {
      QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), disk});
    });
    for (int i = 1; i <= 200; ++i)
      WriteRegString(kFiles, QString::number(i), QStringLiteral("/movies/old/%1.avi").arg(i));
    FlushRegistry();
    const QByteArray old = OnDisk(temp);
    QVERIFY(old.contains("\n200=/movies/old/200.avi\n"));

    CategoryLog log("velmora.storage");
    for (int i = 1; i <= 3000; ++i)
      WriteRegString(kFiles, QString::number(i),
                     QStringLiteral("/movies/a list far longer than the disk/%1.avi").arg(i));
    FlushRegistry();
    QCOMPARE(OnDisk(temp), old);
    QCOMPARE(log.Lines().size(), 1);
    QVERIFY2(log.Lines()[0].contains(QStringLiteral("No space left")), qPrintable(log.Lines()[0]));
    QCOMPARE(QDir(disk + QStringLiteral("/Velmora")).entryList(QDir::Files),
             QStringList{QStringLiteral("Movie.conf")});

    // Room again, then a disk that turns read-only under the program.
    EraseRegSection(kFiles);
    WriteRegInt(kMovie, Setting::kLastNum, 3);
    FlushRegistry();
    QVERIFY(OnDisk(temp).contains("LastNum=3\n"));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"),
                               {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk}),
             0);
    WriteRegInt(kMovie, Setting::kLastNum, 4);
    FlushRegistry();
    QVERIFY(OnDisk(temp).contains("LastNum=3\n"));
    QCOMPARE(log.Lines().size(), 2);
    QVERIFY2(log.Lines()[1].contains(QStringLiteral("Read-only")), qPrintable(log.Lines()[1]));
    QCOMPARE(ReadRegInt(kMovie, Setting::kLastNum), 4);
  }

  void healthyFileIsKept() {
    TempSettings temp;
    QDir().mkpath(temp.ConfigHome() + QStringLiteral("/Velmora"));
    QFile file(temp.MovieFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\nSize=2\n\n[Files]\n1=/x y.avi\n");
    file.close();
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), 2);
    QCOMPARE(ReadRegString(kFiles, QStringLiteral("1")), QStringLiteral("/x y.avi"));
    QVERIFY(DamagedCopies(temp).isEmpty());
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("VELMORA_TEST_WRITER")) return RunWriter();
  if (qEnvironmentVariableIsSet("VELMORA_TEST_READER")) {
    std::printf("%s\n%s\n",
                ReadRegString(kFiles, QStringLiteral("1")).toUtf8().toBase64().constData(),
                ReadRegString(kMovie, Setting::kDir).toUtf8().toBase64().constData());
    return 0;
  }
  SettingsStoreTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_SettingsStore.moc"
