// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a user starts it: options, command-line playback to the end, files that cannot
// play, a player option libmpv refuses, and a shutdown by signal that still saves the settings.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <csignal>

namespace {

// Deadlines are the program's promise in a normal build; the sanitizer build runs unoptimised
// and instrumented, and gets twice the time.
#ifdef VELMORA_SANITIZED
constexpr qint64 kSlowdown = 2;
#else
constexpr qint64 kSlowdown = 1;
#endif

struct Run {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  qint64 elapsedMs = 0;
  QString out;
  QString err;
};

// environment: NAME=value entries put in place of the test's own.
Run Start(const QStringList& arguments, const TempSettings& settings,
          const QStringList& environment = {}, int timeoutMs = 15000) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
  for (const QString& entry : environment)
    env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(ProgramPath(), arguments);
  Run run;
  if (!process.waitForFinished(timeoutMs)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.elapsedMs = clock.elapsed();
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.out = QString::fromUtf8(process.readAllStandardOutput());
  run.err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void options_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("printed");
    QTest::newRow("--help") << QStringList{QStringLiteral("--help")}
                            << QStringLiteral("Usage: velmora-movie");
    QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                               << QStringLiteral("velmora-movie 0.");
    // After "--" a name that looks like an option is a movie: missing, so the program just ends.
    QTest::newRow("-- then a dashed name")
        << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << QString();
  }

  void options() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, printed);
    TempSettings settings;
    const Run run = Start(arguments, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    if (printed.isEmpty())
      QVERIFY(run.out.isEmpty());
    else
      QVERIFY2(run.out.startsWith(printed), qPrintable(run.out));
  }

  void commandLineMoviePlaysOnceAndEnds() {
    TempSettings settings;
    // A stored playlist whose drive is not there: a normal run would prune it at the next save.
    {
      QSettings stored(settings.MovieFile(), QSettings::IniFormat);
      stored.setValue(QStringLiteral("FileCnt"), QStringLiteral("1"));
      stored.setValue(QStringLiteral("Files/1"), QStringLiteral("/media/stick/gone.avi"));
      stored.setValue(QStringLiteral("LastNum"), QStringLiteral("7"));
      stored.setValue(QStringLiteral("Dir"), QStringLiteral("/media/stick/"));
    }
    const Run run =
        Start({ClipPath(QStringLiteral("mpeg4.avi")), QStringLiteral("ignored.avi")}, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // A 2 s clip: it plays to its end, and the program is gone within 2 s after that.
    QVERIFY2(run.elapsedMs >= 1900, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY2(run.elapsedMs <= 4000 * kSlowdown, qPrintable(QString::number(run.elapsedMs)));
    // Settings are saved as on any shutdown.
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Size")).toString(), QStringLiteral("0"));
    QVERIFY(saved.contains(QStringLiteral("Top")));
    QVERIFY(saved.contains(QStringLiteral("Left")));
    // The playlist is left as it was stored.
    QCOMPARE(saved.value(QStringLiteral("FileCnt")).toString(), QStringLiteral("1"));
    QCOMPARE(saved.value(QStringLiteral("Files/1")).toString(),
             QStringLiteral("/media/stick/gone.avi"));
    QCOMPARE(saved.value(QStringLiteral("LastNum")).toString(), QStringLiteral("7"));
    QCOMPARE(saved.value(QStringLiteral("Dir")).toString(), QStringLiteral("/media/stick/"));
    QVERIFY(!QFile::exists(settings.ConfigHome() + QStringLiteral("/Velmora/Playlist.m3u8")));
  }

  void unplayableMovieEndsAtOnce_data() {
    QTest::addColumn<QString>("movie");
    QTest::newRow("random bytes") << ClipPath(QStringLiteral("random.avi"));
    QTest::newRow("zero bytes") << ClipPath(QStringLiteral("empty.avi"));
    QTest::newRow("audio only") << ClipPath(QStringLiteral("tone.mp3"));
    QTest::newRow("missing") << ClipPath(QStringLiteral("missing.avi"));
  }

  void unplayableMovieEndsAtOnce() {
    QFETCH(QString, movie);
    TempSettings settings;
    const Run run = Start({movie}, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.elapsedMs <= 1000 * kSlowdown, qPrintable(QString::number(run.elapsedMs)));
  }

  // An option libmpv refuses leaves it at its default, and the program says which on stderr; the
  // options the program always sets are all taken.
  void refusedPlayerOptionIsReported_data() {
    QTest::addColumn<QString>("audioOutput");
    QTest::addColumn<bool>("refused");
    QTest::newRow("an output name libmpv cannot parse") << QStringLiteral("@@") << true;
    QTest::newRow("the null output") << QStringLiteral("null") << false;
  }

  void refusedPlayerOptionIsReported() {
    QFETCH(QString, audioOutput);
    QFETCH(bool, refused);
    TempSettings settings;
    const Run run = Start({ClipPath(QStringLiteral("missing.avi"))}, settings,
                          {QStringLiteral("VELMORA_AO=") + audioOutput});
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.count(QStringLiteral("libmpv refused the option")) == (refused ? 1 : 0),
             qPrintable(run.err));
    if (refused)
      QVERIFY2(run.err.contains(QStringLiteral("libmpv refused the option ao=@@: ")),
               qPrintable(run.err));
  }

  void signalsShutDownInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
  }

  void signalsShutDownInOrder() {
    QFETCH(int, signal);
    TempSettings settings;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), {});
    QVERIFY(process.waitForStarted());
    QTest::qWait(700);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(5000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Size")).toString(), QStringLiteral("0"));
  }

  // A logout takes the X server away under the program: it still saves what its close saves.
  void xServerGoingAwayStillSaves() {
    int display = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display)))
      ++display;
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess xserver;
    xserver.start(QStringLiteral("Xvfb"), {name, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("800x600x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(xserver.waitForStarted());
    QVERIFY(QTest::qWaitFor(
        [&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)); }, 10000));

    TempSettings settings;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("DISPLAY"), name);
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), {});
    QVERIFY(process.waitForStarted());
    // Up and running: its window is on the screen.
    QVERIFY(QTest::qWaitFor(
        [&] {
          QProcess windows;
          windows.start(
              QStringLiteral("xwininfo"),
              {QStringLiteral("-display"), name, QStringLiteral("-root"), QStringLiteral("-tree")});
          return windows.waitForFinished(3000) &&
                 windows.readAllStandardOutput().contains("Velmora Movie");
        },
        15000));
    QTest::qWait(300);
    xserver.terminate();
    QVERIFY(xserver.waitForFinished(5000));
    QVERIFY(process.waitForFinished(5000));
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Size")).toString(), QStringLiteral("0"));
    QVERIFY(saved.contains(QStringLiteral("Left")));
    QVERIFY(saved.contains(QStringLiteral("FileCnt")));
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_Program.moc"
