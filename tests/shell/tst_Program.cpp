// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a user starts it: options, command-line playback to the end and its log, files
// that cannot play and what the program says of them, a player option libmpv refuses, and a
// shutdown by signal or by the X server going away that still saves the settings.
#include "support/Clips.h"
#include "support/HangingShare.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <optional>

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
          const QStringList& environment = {}, int timeoutMs = 15000,
          const QString& workingFolder = {}) {
  QProcess process;
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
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

// Reads the process's log (stderr) into log until it holds text; false when the process ended
// without saying it. No bound of its own: a machine under load may take its time, and a program
// that neither says it nor ends is for the test's own timeout.
bool WaitForLine(QProcess& process, QByteArray& log, const QByteArray& text) {
  process.setReadChannel(QProcess::StandardError);
  for (;;) {
    log += process.readAllStandardError();
    if (log.contains(text)) return true;
    if (!process.waitForReadyRead(-1) && process.state() == QProcess::NotRunning) {
      log += process.readAllStandardError();
      return log.contains(text);
    }
  }
}

// Whether the process has ended, waiting for it if not: one that ended while the test took its
// last lines is not running any more, which waitForFinished answers with false. No bound of its
// own either.
bool Ended(QProcess& process) {
  return process.state() == QProcess::NotRunning || process.waitForFinished(-1);
}

// Whether a window titled " Velmora Movie !" is on the test's X server.
bool WindowUp() {
  QProcess windows;
  windows.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  return windows.waitForFinished(3000) && windows.readAllStandardOutput().contains("Velmora Movie");
}

// The resident memory of a process, in kB; -1 when it cannot be read.
qint64 ResidentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
  }
  return -1;
}

// How long the program takes to put its window up on these settings, in ms; -1 when it has not
// within the timeout. The process is left running.
qint64 TimeToWindow(QProcess& process, const TempSettings& settings, qint64 timeoutMs) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
  process.setProcessEnvironment(env);
  QElapsedTimer clock;
  clock.start();
  process.start(ProgramPath(), {});
  if (!process.waitForStarted()) return -1;
  while (clock.elapsed() < timeoutMs) {
    if (WindowUp()) return clock.elapsed();
    QTest::qWait(20);
  }
  return -1;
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
    const Run run = Start({ClipPath(QStringLiteral("mpeg4.avi"))}, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    // The log on stderr: the start and the end with the version, how the picture is drawn, the
    // movie with its length, and nothing for the 20 ticks in between.
    const QString version = QStringLiteral(VELMORA_VERSION);
    // The program's own lines: Qt may add a warning of its own about the machine.
    const QStringList lines =
        run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("velmora"));
    QVERIFY2(lines.first().endsWith(QStringLiteral("velmora-movie %1 started").arg(version)),
             qPrintable(run.err));
    QVERIFY2(
        !lines
             .filter(QStringLiteral("playing %1 (0:02)").arg(ClipPath(QStringLiteral("mpeg4.avi"))))
             .isEmpty(),
        qPrintable(run.err));
    QVERIFY2(
        lines.last().endsWith(QStringLiteral("velmora-movie %1 exits with status 0").arg(version)),
        qPrintable(run.err));
    QVERIFY2(lines.filter(QStringLiteral("velmora.media: picture drawn ")).size() == 1,
             qPrintable(run.err));
    QVERIFY2(lines.size() <= 7, qPrintable(run.err));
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

  // Movies on the command line play once each, in their order, and the run ends: with status 1
  // only when none could be shown, each one that could not with its line; the modes the options
  // turn on hold for the run and are not saved.
  void commandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    // The movies in the order the log names them: a clip that played, "!clip" one that could not.
    QTest::addColumn<QStringList>("played");
    QTest::addColumn<int>("exitCode");
    // Further lines the log must hold.
    QTest::addColumn<QStringList>("said");
    const auto clip = [](const char* name) { return ClipPath(QString::fromLatin1(name)); };
    const QStringList none;
    const auto names = [](std::initializer_list<const char*> texts) {
      QStringList list;
      for (const char* text : texts)
        list << QString::fromUtf8(text);
      return list;
    };
    QTest::newRow("one file") << QStringList{clip("red.avi")} << names({"red.avi"}) << 0 << none;
    QTest::newRow("three files") << QStringList{clip("vp9.webm"), clip("red.avi"), clip("h264.mov")}
                                 << names({"vp9.webm", "red.avi", "h264.mov"}) << 0 << none;
    QTest::newRow("three, one bad")
        << QStringList{clip("red.avi"), clip("random.avi"), clip("vp9.webm")}
        << names({"red.avi", "!random.avi", "vp9.webm"}) << 0
        << QStringList{QStringLiteral("cannot play %1: not a movie file libmpv can read")
                           .arg(clip("random.avi"))};
    QTest::newRow("none can be shown")
        << QStringList{clip("missing.avi"), clip("tone.mp3")}
        << names({"!missing.avi", "!tone.mp3"}) << 1
        << QStringList{QStringLiteral("cannot play %1: no such file").arg(clip("missing.avi")),
                       QStringLiteral("cannot play %1: no video stream").arg(clip("tone.mp3"))};
    QTest::newRow("options")
        << QStringList{QStringLiteral("--fullscreen"),
                       QStringLiteral("--stay-on-top"),
                       QStringLiteral("--black-background"),
                       QStringLiteral("--random"),
                       clip("red.avi"),
                       QString()}
        << names({"red.avi"}) << 0
        << QStringList{QStringLiteral("full screen on by option"),
                       QStringLiteral("stay on top on by option"),
                       QStringLiteral("black background on by option"),
                       QStringLiteral("--random not taken: the movies given play in order"),
                       QStringLiteral("an empty name is not a movie: not taken")};
  }

  void commandLines() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, played);
    QFETCH(int, exitCode);
    QFETCH(QStringList, said);
    TempSettings settings;
    const Run run = Start(arguments, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, exitCode);
    QStringList order;
    for (const QString& line : run.err.split(u'\n')) {
      const qsizetype playing = line.indexOf(QStringLiteral("velmora.movie: playing "));
      const qsizetype failed = line.indexOf(QStringLiteral("velmora.movie: cannot play "));
      if (playing >= 0) order << line.section(u'/', -1).section(QStringLiteral(" ("), 0, 0);
      if (failed >= 0) order << QStringLiteral("!") + line.section(u'/', -1).section(u':', 0, 0);
    }
    QCOMPARE(order, played);
    for (const QString& line : said)
      QVERIFY2(run.err.contains(line), qPrintable(line + QStringLiteral("\n") + run.err));
    // The modes held for the run only.
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    for (const char* mode : {"FullScreen", "Background", "StayOnTop", "Random"})
      QVERIFY2(saved.value(QLatin1String(mode)).toString() != QStringLiteral("1"), mode);
    QVERIFY(saved.contains(QStringLiteral("Left")));
  }

  // A movie that cannot be shown ends the run at once with status 1 and one line on stderr that
  // names the file and says why.
  void unplayableMovieEndsAtOnce_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("reason");
    const QString folder = qEnvironmentVariable("VELMORA_CLIPS");
    const auto clip = [](const char* name) { return ClipPath(QString::fromLatin1(name)); };
    QTest::newRow("missing") << QStringList{clip("missing.avi")} << clip("missing.avi")
                             << QStringLiteral("no such file");
    QTest::newRow("a folder") << QStringList{folder} << folder << QStringLiteral("is a folder");
    QTest::newRow("random bytes") << QStringList{clip("random.avi")} << clip("random.avi")
                                  << QStringLiteral("not a movie file libmpv can read");
    QTest::newRow("zero bytes") << QStringList{clip("empty.avi")} << clip("empty.avi")
                                << QStringLiteral("not a movie file libmpv can read");
    QTest::newRow("audio only") << QStringList{clip("tone.mp3")} << clip("tone.mp3")
                                << QStringLiteral("no video stream");
    QTest::newRow("audio with a cover picture")
        << QStringList{clip("tone-cover.mp3")} << clip("tone-cover.mp3")
        << QStringLiteral("no video stream");
    // Started in the clips' folder: the name as given, tried once.
    QTest::newRow("relative name")
        << QStringList{QStringLiteral("random.avi")} << QStringLiteral("random.avi")
        << QStringLiteral("not a movie file libmpv can read");
    // After "--" a name that looks like an option is a movie.
    QTest::newRow("-- then a dashed name")
        << QStringList{QStringLiteral("--"), QStringLiteral("--help")} << QStringLiteral("--help")
        << QStringLiteral("no such file");
    QTest::newRow("unreadable") << QStringList{QStringLiteral("unreadable.avi")}
                                << QStringLiteral("unreadable.avi")
                                << QStringLiteral("permission denied");
  }

  void unplayableMovieEndsAtOnce() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, named);
    QFETCH(QString, reason);
    TempSettings settings;
    QString workingFolder = qEnvironmentVariable("VELMORA_CLIPS");
    QTemporaryDir unreadableFolder;
    if (named == QStringLiteral("unreadable.avi")) {
      if (::geteuid() == 0) QSKIP("root reads every file");
      workingFolder = unreadableFolder.path();
      QFile file(unreadableFolder.filePath(named));
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    }
    const Run run = Start(arguments, settings, {}, 15000, workingFolder);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.elapsedMs <= 1500 * kSlowdown, qPrintable(QString::number(run.elapsedMs)));
    const QStringList failures =
        run.err.split(QLatin1Char('\n')).filter(QStringLiteral("cannot play"));
    QCOMPARE(failures.size(), 1);
    QVERIFY2(failures.first().endsWith(QStringLiteral("cannot play %1: %2").arg(named, reason)),
             qPrintable(run.err));
  }

  // Without a GPU, libmpv is not asked to look for hardware decoders, whose libraries would say
  // on stderr at every open that they found none.
  void noHardwareDecoderNoiseWithoutAGpu() {
    if (!QDir(QStringLiteral("/dev/dri"))
             .entryList({QStringLiteral("renderD*")}, QDir::System)
             .isEmpty() ||
        QFileInfo::exists(QStringLiteral("/dev/nvidiactl")))
      QSKIP("this machine has a GPU");
    TempSettings settings;
    const Run run = Start({ClipPath(QStringLiteral("vp9.webm"))}, settings);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(!run.err.contains(QStringLiteral("VDPAU"), Qt::CaseInsensitive), qPrintable(run.err));
    QVERIFY2(!run.err.contains(QStringLiteral("libva"), Qt::CaseInsensitive), qPrintable(run.err));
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
    QCOMPARE(run.exitCode, 1);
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
    // Taken from the start line on, whatever the program is still making.
    QByteArray log;
    QVERIFY(QTest::qWaitFor(
        [&] {
          log += process.readAllStandardError();
          return log.contains(" started");
        },
        30000 * kSlowdown));
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(Ended(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Size")).toString(), QStringLiteral("0"));
  }

  // A share that stops answering holds nothing up: the movie after files that never answer
  // plays, and a stop by signal while such a file is being opened still saves, and ends at once.
  void hungShareHoldsNothingUp() {
    QProcess process;
    std::optional<HangingShare> share(std::in_place);
    if (!share->Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    TempSettings settings;
    const QString good = ClipPath(QStringLiteral("red.avi"));  // a second long
    QVERIFY(settings.WritePlaylist(
        {share->Path(QStringLiteral("read-a.mp4")), share->Path(QStringLiteral("b.mp4")), good}));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    // The engine's limits shortened (a look 1.5 s, an open 4 s in the program), so that the files
    // on the share are given up sooner; an open still outlasts the wait below.
    env.insert(QStringLiteral("VELMORA_LIMITS"), QStringLiteral("media.probe=500,media.open=2500"));
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), {});
    QVERIFY(process.waitForStarted());
    QByteArray log;
    const auto logged = [&](const QByteArray& text, qint64 timeoutMs) {
      return QTest::qWaitFor(
          [&] {
            log += process.readAllStandardError();
            return log.contains(text);
          },
          static_cast<int>(timeoutMs));
    };
    QVERIFY2(logged(PlayingName(good), 30000 * kSlowdown), log.constData());
    // The list goes round to the file whose reads never return: it is being opened now.
    QTest::qWait(1800);
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QVERIFY2(WaitForLine(process, log, "exits with status 0"), log.constData());
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("LastNum")).toString(), QStringLiteral("2"));
    QVERIFY(saved.contains(QStringLiteral("Left")));
    // A thread the kernel holds in a call to the dead share keeps the process from ending (no
    // signal can free it); once the share is gone for good, it ends, as it said.
    share.reset();
    QVERIFY(Ended(process));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

  // What may stand in the settings folder in place of the program's own two files: each keeps
  // neither the window away nor the program from ending, grows no memory, and is left as it is
  // (a file too large to be ours is set aside whole).
  void ownFilesThatAreNotOurs_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("what");
    for (const char* name : {"Movie.conf", "Playlist.m3u8"}) {
      for (const char* what : {"pipe", "folder", "link to /dev/zero", "over the cap", "dead share"})
        QTest::addRow("%s: %s", name, what)
            << QString::fromLatin1(name) << QString::fromLatin1(what);
    }
  }

  void ownFilesThatAreNotOurs() {
    QFETCH(QString, name);
    QFETCH(QString, what);
    // What a start on fresh settings takes on this machine now, measured once.
    static qint64 baselineMs = -1;
    if (baselineMs < 0) {
      TempSettings fresh;
      QProcess process;
      baselineMs = TimeToWindow(process, fresh, 15000);
      process.terminate();
      QVERIFY(Ended(process));
      QVERIFY(baselineMs >= 0);
    }
    std::optional<HangingShare> share;
    if (what == QStringLiteral("dead share")) {
      share.emplace();
      if (!share->Mounted())
        QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    }
    TempSettings settings;
    const QString folder = settings.ConfigHome() + QStringLiteral("/Velmora");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + u'/' + name;
    const QByteArray native = QFile::encodeName(path);
    // Past the cap (TStorageLimits): a sparse file, so that nothing has to be written.
    const qint64 overCap =
        (name == QStringLiteral("Movie.conf") ? (qint64(96) << 20) : (qint64(64) << 20)) + 1;
    if (what == QStringLiteral("pipe")) {
      QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (what == QStringLiteral("folder")) {
      QVERIFY(QDir().mkdir(path));
    } else if (what == QStringLiteral("link to /dev/zero")) {
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (what == QStringLiteral("over the cap")) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      QVERIFY(file.resize(overCap));
    } else {
      // Answers stat() and open(); its reads never come back.
      QVERIFY(QFile::link(share->Path(QStringLiteral("read-list")), path));
    }

    QProcess process;
    const qint64 upMs = TimeToWindow(process, settings, 15000 * kSlowdown);
    QVERIFY2(
        upMs >= 0 && upMs <= baselineMs + 1000 * kSlowdown,
        qPrintable(QStringLiteral("%1 ms, %2 ms on fresh settings").arg(upMs).arg(baselineMs)));
    const qint64 residentKb = ResidentKb(process.processId());
    QTest::qWait(500);
    QVERIFY2(ResidentKb(process.processId()) - residentKb < 50 * 1024,
             qPrintable(QStringLiteral("%1 kB, then %2 kB")
                            .arg(residentKb)
                            .arg(ResidentKb(process.processId()))));
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    QByteArray log;
    QVERIFY2(WaitForLine(process, log, "exits with status 0"), log.constData());
    // A thread the kernel holds in a read of the dead share keeps the process until the share
    // is gone, as the hung share test says; its end can take a while on a loaded machine.
    share.reset();
    QVERIFY(Ended(process));
    QCOMPARE(process.exitCode(), 0);
    // One line says what stands there, and nothing replaced it.
    QVERIFY2(log.contains(what == QStringLiteral("over the cap") ? "is damaged" : "cannot be read"),
             log.constData());
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info), 0);
    if (what == QStringLiteral("pipe")) QVERIFY(S_ISFIFO(info.st_mode));
    if (what == QStringLiteral("folder")) QVERIFY(S_ISDIR(info.st_mode));
    if (what == QStringLiteral("link to /dev/zero") || what == QStringLiteral("dead share"))
      QVERIFY(S_ISLNK(info.st_mode));
    if (what == QStringLiteral("over the cap")) {
      const QStringList aside =
          QDir(folder).entryList({name + QStringLiteral(".damaged-*")}, QDir::Files);
      QCOMPARE(aside.size(), 1);
      QCOMPARE(QFileInfo(folder + u'/' + aside.first()).size(), overCap);
    }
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
    QVERIFY(Ended(xserver));
    QVERIFY(Ended(process));
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(QStringLiteral("Size")).toString(), QStringLiteral("0"));
    QVERIFY(saved.contains(QStringLiteral("Left")));
    QVERIFY(saved.contains(QStringLiteral("FileCnt")));
  }
};

QTEST_GUILESS_MAIN(ProgramTest)
#include "tst_Program.moc"
