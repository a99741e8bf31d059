// SPDX-License-Identifier: GPL-3.0-or-later
// The log never holds up the thread that logs: a named pipe no one reads, a reader that stops,
// a line of a megabyte, a client that repeats the same failure, a full disk, a rotation that
// renames the file away. A name cannot make a line of its own.
#include "app/LogFile.h"
#include "app/Logging.h"
#include "app/RepeatLimit.h"
#include "base/LogText.h"
#include "support/FileSizeLimit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// stderr goes nowhere while the object lives: the floods below are not the test's output.
class QuietStderr final {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
  }
  ~QuietStderr() {
    DrainLog();
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// Everything the pipe holds now.
QByteArray ReadAvailable(int fd) {
  QByteArray all;
  char buffer[65536];
  ssize_t got = 0;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    all.append(buffer, got);
  return all;
}

QList<QByteArray> FileLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = file.readAll().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// The start of a line of the log file: its time (a line cut short by a full disk may hold no
// more).
const QRegularExpression kStamp(
    QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) )"));

}  // namespace

class LogFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    LogLimits().queueLines = 50;
    LogLimits().drainWait = std::chrono::milliseconds(200);
    LogLimits().repeatWindow = std::chrono::milliseconds(300);
    // The path is looked at before every line.
    LogLimits().fileCheck = std::chrono::milliseconds(0);
  }

  void escapes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("plain") << QStringLiteral("/movies/Ähre 日本.avi")
                           << QStringLiteral("/movies/Ähre 日本.avi");
    QTest::newRow("line break")
        << QStringLiteral("a\n2027-01-01T00:00:00.000+00:00 critical b\r\tc")
        << QStringLiteral(R"(a\n2027-01-01T00:00:00.000+00:00 critical b\r\tc)");
    QTest::newRow("terminal escape")
        << QStringLiteral("a\x1b[2Jb\x7f") << QStringLiteral(R"(a\x1b[2Jb\x7f)");
    QTest::newRow("nul and C1") << QStringLiteral("a%1b%2c").arg(QString(QChar(0)),
                                                                 QString(QChar(0x85)))
                                << QStringLiteral(R"(a\x00b\x85c)");
    QTest::newRow("separators and direction") << QStringLiteral("a\u2028b\u2029c\u202ed\u2066e")
                                              << QStringLiteral(R"(a\u2028b\u2029c\u202ed\u2066e)");
    // A backslash in the name cannot fake an escape.
    QTest::newRow("backslash") << QStringLiteral(R"(a\nb)") << QStringLiteral(R"(a\\nb)");
    QTest::newRow("a character past U+FFFF")
        << QStringLiteral("a\U0001F3AC") << QStringLiteral("a\U0001F3AC");
    QTest::newRow("lone surrogate")
        << QStringLiteral("a%1").arg(QString(QChar(0xDC80))) << QStringLiteral(R"(a\udc80)");
  }
  void escapes() {
    QFETCH(QString, text);
    QFETCH(QString, line);
    QCOMPARE(LogLine(text, 1000), line);
  }

  // The cut counts the escaped text and never splits an escape.
  void escapedLinesAreCutWhole() {
    const QString line = LogLine(QString(100, u'\x1b'), 10);
    QCOMPARE(line, QStringLiteral(R"(\x1b\x1b…(98 more characters))"));
    QCOMPARE(LogLine(QStringLiteral("ab\U0001F3AC"), 3), QStringLiteral("ab…(2 more characters)"));
  }

  void pipeNoOneReadsIsRefusedAtOnce() {
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("log")));
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!InstallLogHandler(QFile::decodeName(pipe)));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
  }

  // A log shipper on a named pipe stops reading: the thread that logs goes on as before, the
  // lines it could not take are counted, and the reader learns how many once it reads again.
  void readerThatStopsHoldsNothingUp() {
    QTemporaryDir dir;
    const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("log")));
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    const int reader = ::open(pipe.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    QVERIFY(InstallLogHandler(QFile::decodeName(pipe)));
    {
      const QuietStderr quiet;
      // The window's thread, ticking as the movie window's timer does, logs far more than the
      // pipe holds while no one reads.
      qint64 longestGapMs = 0;
      QElapsedTimer sinceTick;
      sinceTick.start();
      QTimer tick;
      tick.setInterval(10);
      QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
        const QString line(1000, u'x');
        for (int i = 0; i < 50; ++i)
          qCInfo(lcApp).noquote() << line;
      });
      sinceTick.restart();
      tick.start();
      QTest::qWait(1000);
      tick.stop();
      // 5 MB logged, 64 kB taken: the rest was dropped, never waited for.
      QVERIFY2(longestGapMs < 100, qPrintable(QString::number(longestGapMs)));
    }
    ReadAvailable(reader);
    qCInfo(lcApp) << "after the stall";
    QByteArray read;
    QTRY_VERIFY_WITH_TIMEOUT((read += ReadAvailable(reader)).contains("after the stall"), 5000);
    QVERIFY2(read.contains("the log file lost"), read.constData());
    ::close(reader);
  }

  // A full disk: the lines that do not fit are counted, the line cut short ends where the disk
  // ended, and once there is room one line says how many were lost.
  void fullDiskLinesAreCounted() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log"));
    QVERIFY(InstallLogHandler(path));
    const QuietStderr quiet;
    // Every line of this test has the same length.
    qCInfo(lcApp, "line %02d", 99);
    QVERIFY(DrainLog());
    const qint64 lineSize = QFileInfo(path).size();
    QVERIFY(lineSize > 0);
    constexpr int kLines = 20;
    {
      // Room for the first line, three more and half of one.
      const FileSizeLimit disk(static_cast<rlim_t>(lineSize * 4 + lineSize / 2));
      QVERIFY(disk.Set());
      for (int i = 0; i < kLines; ++i)
        qCInfo(lcApp, "line %02d", i);
      QVERIFY(DrainLog());
    }
    qCInfo(lcApp) << "room again";
    QVERIFY(DrainLog());

    const QList<QByteArray> lines = FileLines(path);
    qsizetype whole = 0;
    for (const QByteArray& line : lines) {
      QVERIFY2(kStamp.match(QString::fromUtf8(line)).hasMatch(), line.constData());
      if (line.size() == lineSize - 1 && line.contains(" line ") && !line.endsWith("line 99"))
        ++whole;
    }
    QCOMPARE(whole, qsizetype(3));
    const QByteArray said = "the log file lost " + QByteArray::number(kLines - whole) + " lines";
    QCOMPARE(lines.size(), 1 + whole + 1 + 2);  // the first, 3, the half, the count, the last
    QVERIFY2(lines[lines.size() - 2].contains(said), lines[lines.size() - 2].constData());
    QVERIFY(lines.last().endsWith("room again"));
  }

  // An outside rotation renames the file away or deletes it: the next lines go to a new file at
  // the path, and the one renamed away keeps what it had.
  void movedOrRemovedFileIsMadeAgain_data() {
    QTest::addColumn<bool>("renamed");
    QTest::newRow("renamed away") << true;
    QTest::newRow("deleted") << false;
  }
  void movedOrRemovedFileIsMadeAgain() {
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log"));
    const QString rotated = dir.filePath(QStringLiteral("log.1"));
    QVERIFY(InstallLogHandler(path));
    const QuietStderr quiet;
    qCInfo(lcApp) << "before the rotation";
    QVERIFY(DrainLog());
    QVERIFY(renamed ? QFile::rename(path, rotated) : QFile::remove(path));
    qCInfo(lcApp) << "after the rotation";
    QVERIFY(DrainLog());

    const QList<QByteArray> lines = FileLines(path);
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].contains("was moved away or removed; writing to a new one"),
             lines[0].constData());
    QVERIFY(lines[1].endsWith("after the rotation"));
    if (renamed) {
      const QList<QByteArray> old = FileLines(rotated);
      QCOMPARE(old.size(), 1);
      QVERIFY(old[0].endsWith("before the rotation"));
    }
  }

  // A client that sends a megabyte of name writes a line of a sane length.
  void longLinesAreCut() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log"));
    QVERIFY(InstallLogHandler(path));
    {
      const QuietStderr quiet;
      qCWarning(lcApp).noquote() << "not opened:" << LogText(QString(1 << 20, u'u'));
      qCWarning(lcApp).noquote() << QString(1 << 20, u'w');
    }
    QFile log(path);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines[0].contains("more characters") && lines[0].size() < 1000, lines[0].constData());
    QVERIFY2(lines[1].contains("more characters") && lines[1].size() < 3000,
             lines[1].left(200).constData());
  }

  // The same failure from outside, repeated, is said once a while, with how many were not.
  void repeatsAreSaidOnceAWhile() {
    TRepeatLimit limit;
    qsizetype passedOver = -1;
    QVERIFY(limit.Allow(passedOver));
    QCOMPARE(passedOver, qsizetype(0));
    int allowed = 0;
    for (int i = 0; i < 1000; ++i)
      allowed += limit.Allow(passedOver) ? 1 : 0;
    QCOMPARE(allowed, 0);
    // Asked until the window has passed; the macro asks once more at the end.
    bool said = false;
    QTRY_VERIFY_WITH_TIMEOUT(said = said || limit.Allow(passedOver), 2000);
    QVERIFY(passedOver >= 1000);
  }
};

QTEST_GUILESS_MAIN(LogFileTest)
#include "tst_LogFile.moc"
