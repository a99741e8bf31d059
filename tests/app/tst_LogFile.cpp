// SPDX-License-Identifier: GPL-3.0-or-later
// The log never holds up the thread that logs: a named pipe no one reads, a reader that stops,
// a line of a megabyte, a client that repeats the same failure.
#include "app/LogFile.h"
#include "app/Logging.h"
#include "app/RepeatLimit.h"
#include "base/LogText.h"

#include <QElapsedTimer>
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

}  // namespace

class LogFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    LogLimits().queueLines = 50;
    LogLimits().drainWait = std::chrono::milliseconds(200);
    LogLimits().repeatWindow = std::chrono::milliseconds(300);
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
    QVERIFY2(read.contains("log lines were dropped"), read.constData());
    ::close(reader);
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
