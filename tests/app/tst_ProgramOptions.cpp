// SPDX-License-Identifier: GPL-3.0-or-later
// The options as a user or a service gives them to the real program: a bad line ends with status 2
// and the usage on stderr, touching nothing; "--" lets a movie named like an option play; "--log"
// appends every log line, with its time, to a file that keeps what it held, and a log file that
// cannot be written does not stop the movie.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The defaults describe a failed run: Start returns them untouched when the program has to be
// killed, so a check for NormalExit or for exit code 0 or 2 fails instead of passing by chance.
struct TRun {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  QByteArray out;
  QByteArray err;
};

// Blocks until the program ends, then hands back its result and both output streams. An empty
// folder leaves the test's own working directory in force.
TRun Start(const QStringList& arguments, const TempSettings& settings, const QString& folder = {}) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
  env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.app.info=true"));
  process.setProcessEnvironment(env);
  if (!folder.isEmpty()) process.setWorkingDirectory(folder);
  process.start(ProgramPath(), arguments);
  TRun run;
  // False comes back after 15 s, but also when the program could not be started; both cases end in
  // the default TRun.
  if (!process.waitForFinished(15000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.status = process.exitStatus();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

}  // namespace

class ProgramOptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void badLineEndsWithStatus2_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("unknown") << QStringList{QStringLiteral("--fulscreen")}
                             << QByteArray("velmora-movie: unknown option --fulscreen\n");
    QTest::newRow("unknown, before a movie")
        << QStringList{QStringLiteral("-x"), ClipPath(QStringLiteral("red.avi"))}
        << QByteArray("velmora-movie: unknown option -x\n");
    // A valid option comes first here, so the row also shows that --fullscreen leaves nothing
    // saved when a later argument is bad.
    QTest::newRow("no value") << QStringList{QStringLiteral("--fullscreen"),
                                             QStringLiteral("--log")}
                              << QByteArray("velmora-movie: option --log needs a value\n");
  }

  void badLineEndsWithStatus2() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    TempSettings settings;
    const TRun run = Start(arguments, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 2);
    // The complaint must be the very first output, with no log line ahead of it; the usage only
    // has to follow somewhere on a line of its own.
    QVERIFY2(run.err.startsWith(said), run.err.constData());
    QVERIFY(run.err.contains("\nUsage: velmora-movie [options] [--] [movie...]\n"));
    QVERIFY(run.out.isEmpty());
    // Nothing was started or saved.
    QVERIFY(!QDir(settings.ConfigHome() + QStringLiteral("/Velmora")).exists());
  }

  void pictureIsShownForTheImageTimeAsked() {
    // A picture given plays once, for the time asked, and the program ends as after a movie.
    TempSettings settings;
    const QString picture = ClipPath(QStringLiteral("shade-blue-still.png"));
    const TRun run =
        Start({QStringLiteral("--image-time"), QStringLiteral("1"), picture}, settings);
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("playing " + PlayingName(picture) + "0:01)"), run.err.constData());
  }

  void movieNamedLikeAnOptionPlaysAfterDashDash() {
    TempSettings settings;
    QTemporaryDir folder;
    // The copy is named by a bare "--fullscreen" and found through the working directory; a full
    // path would begin with a slash and not look like an option.
    QVERIFY(QFile::copy(ClipPath(QStringLiteral("red.avi")),
                        folder.filePath(QStringLiteral("--fullscreen"))));
    const TRun run =
        Start({QStringLiteral("--"), QStringLiteral("--fullscreen")}, settings, folder.path());
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.err.contains("playing " + PlayingName(QStringLiteral("--fullscreen"))),
             run.err.constData());
    // A movie, not the option: the mode was not turned on.
    QSettings saved(settings.MovieFile(), QSettings::IniFormat);
    // A missing key reads as an empty string and passes too; only a saved "1" means the mode was
    // turned on.
    QVERIFY(saved.value(QStringLiteral("FullScreen")).toString() != QStringLiteral("1"));
  }

  void logFileGetsEveryLineWithItsTime() {
    TempSettings settings;
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("player.log"));
    {
      // The inner scope closes the file, which flushes the text to disk before the program opens
      // it.
      QFile earlier(log);
      QVERIFY(earlier.open(QIODevice::WriteOnly));
      earlier.write("an earlier run\n");
    }
    const QString clip = ClipPath(QStringLiteral("red.avi"));
    const TRun run = Start({QStringLiteral("--log"), log, QStringLiteral("--"), clip}, settings);
    QCOMPARE(run.exitCode, 0);
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Three pieces are the minimum: "an earlier run\nA\n" splits into the old line, A and an empty
    // piece after the last newline.
    QVERIFY(lines.size() >= 3);
    QCOMPARE(lines.first(), QByteArray("an earlier run"));
    QVERIFY(lines.last().isEmpty());  // every line ends whole
    const QRegularExpression stamped(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) (debug|info|warning|critical) )"));
    QByteArray played;
    // Skips the old line and the empty last piece; with three pieces this is mid(1, 1), the one
    // logged line.
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
      const QString text = QString::fromUtf8(line);
      QVERIFY2(stamped.match(text).hasMatch(), line.constData());
      // The same line reached stderr, there without the time.
      const QByteArray message = line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1);
      // The message begins after the second space, past the time and the level, so "TIME info
      // velmora.movie: playing x" is looked up as "velmora.movie: playing x".
      QVERIFY2(run.err.contains(message), message.constData());
      // Stays empty if no line matches, which makes the final check fail.
      if (line.contains("playing ")) played = line;
    }
    QVERIFY(played.contains("velmora.movie: playing " + PlayingName(clip)));
  }

  void unwritableLogFileStillPlays() {
    TempSettings settings;
    const QString clip = ClipPath(QStringLiteral("red.avi"));
    // Gives the value in the "--log=" form, where the test above passes it as a separate argument.
    // Opening a file does not create missing parent folders.
    const TRun run =
        Start({QStringLiteral("--log=/nonexistent/folder/player.log"), clip}, settings);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.err.contains("cannot open the log file /nonexistent/folder/player.log"));
    QVERIFY(run.err.contains("playing " + PlayingName(clip)));
  }
};

QTEST_MAIN(ProgramOptionsTest)
#include "tst_ProgramOptions.moc"
