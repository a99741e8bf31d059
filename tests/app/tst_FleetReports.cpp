// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's reports to its fleet: a movie that plays to its end, a file that is no
// movie and a movie that plays when the program is stopped, with the status file and the play
// log named by its options.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The limit for each single wait, not for the whole test.
constexpr int kWaitMs = 20000;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  // A file not there yet reads as empty, so the waits below can simply ask again until the program
  // has written it.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number after the name, labels included, on a line of its own. Braces, quotes and dots in the
// name are escaped to stand for themselves. Without such a line the answer is -1, so a check for 0
// also proves that the line is there.
double Sample(const QByteArray& text, const QString& name) {
  const QRegularExpression line(QStringLiteral("^%1 (\\S+)$").arg(QRegularExpression::escape(name)),
                                QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
  return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// A line that is not a JSON object still counts, as an empty object, so a broken line shows in the
// checks instead of vanishing.
QList<QJsonObject> Lines(const QByteArray& text) {
  QList<QJsonObject> lines;
  for (const QByteArray& line : text.split('\n'))
    if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
  return lines;
}

}  // namespace

class FleetReportsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void statusAndPlayLogOfARun() {
    TempSettings settings;
    QTemporaryDir folder;
    const QString status = folder.filePath(QStringLiteral("velmora-movie.prom"));
    const QString plays = folder.filePath(QStringLiteral("plays.jsonl"));
    const QString first = ClipPath(QStringLiteral("h264.mp4"));
    const QString last = ClipPath(QStringLiteral("long.mp4"));
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    player.setProcessEnvironment(env);
    // The middle file cannot be played, so reaching the last one also shows that the program goes
    // on after a failure.
    player.start(ProgramPath(),
                 {QStringLiteral("--status-file"), status, QStringLiteral("--play-log"), plays,
                  first, ClipPath(QStringLiteral("random.avi")), last});
    // Runs on every return, a failed check's included, and before the process object goes, so no
    // player is left running.
    const auto stop = qScopeGuard([&player] {
      player.kill();
      player.waitForFinished();
    });
    const QString playingLast = QStringLiteral("velmora_movie_current_info{path=\"%1\"}").arg(last);
    // Once the last movie is the current one, the first has ended and the second has failed, so
    // the counts below are settled.
    QTRY_VERIFY_WITH_TIMEOUT(Sample(ReadAll(status), playingLast) == 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        Sample(ReadAll(status), QStringLiteral("velmora_movie_state{state=\"playing\"}")) == 1,
        kWaitMs);
    // One reading for the three checks, so they all see the same state of the file.
    const QByteArray playing = ReadAll(status);
    QCOMPARE(Sample(playing, QStringLiteral("velmora_movie_up")), 1.0);
    // Three files were given but two started: the one that cannot be played counts as a failure
    // only.
    QCOMPARE(Sample(playing, QStringLiteral("velmora_movie_movies_started_total")), 2.0);
    QCOMPARE(Sample(playing, QStringLiteral("velmora_movie_failures_total")), 1.0);
    // Frames came within the last seconds.
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000;
    // Read anew each time, as the file may lag behind the picture; a missing line gives -1 and
    // keeps the wait going.
    QTRY_VERIFY_WITH_TIMEOUT(
        Sample(ReadAll(status), QStringLiteral("velmora_movie_last_frame_timestamp_seconds")) >
            now - 30,
        kWaitMs);

    // Sends SIGTERM. A normal exit then means the program caught it and finished by itself, with
    // time to write its last reports.
    player.terminate();
    QVERIFY(player.waitForFinished(kWaitMs));
    QCOMPARE(player.exitStatus(), QProcess::NormalExit);
    // The status file stays after the exit and says the program is down.
    QCOMPARE(Sample(ReadAll(status), QStringLiteral("velmora_movie_up")), 0.0);

    const QList<QJsonObject> lines = Lines(ReadAll(plays));
    // One line per file in playing order; the last is there because stopping the program closes
    // the running movie's entry.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).value(QStringLiteral("file")).toString(), first);
    QCOMPARE(lines.at(0).value(QStringLiteral("outcome")).toString(), QStringLiteral("ended"));
    const double seconds = lines.at(0).value(QStringLiteral("seconds")).toDouble();
    // Wide bounds: the clip must really have played, but the time may vary with the machine.
    QVERIFY2(seconds > 1.0 && seconds < 10.0, qPrintable(QString::number(seconds)));
    const QDateTime start = QDateTime::fromString(
        lines.at(0).value(QStringLiteral("start")).toString(), Qt::ISODateWithMs);
    const QDateTime end = QDateTime::fromString(lines.at(0).value(QStringLiteral("end")).toString(),
                                                Qt::ISODateWithMs);
    QVERIFY(start.isValid() && end.isValid() && start <= end);
    QCOMPARE(lines.at(1).value(QStringLiteral("file")).toString(),
             ClipPath(QStringLiteral("random.avi")));
    QCOMPARE(lines.at(1).value(QStringLiteral("outcome")).toString(),
             QStringLiteral("cannot play"));
    QVERIFY(!lines.at(1).value(QStringLiteral("reason")).toString().isEmpty());
    QCOMPARE(lines.at(1).value(QStringLiteral("seconds")).toDouble(), 0.0);
    QCOMPARE(lines.at(2).value(QStringLiteral("file")).toString(), last);
    // Cut off by the stop, the last movie counts as skipped, not as ended.
    QCOMPARE(lines.at(2).value(QStringLiteral("outcome")).toString(), QStringLiteral("skipped"));
  }
};

// No GUI application is needed here: the windows belong to the player's own process.
QTEST_GUILESS_MAIN(FleetReportsTest)
#include "tst_FleetReports.moc"
