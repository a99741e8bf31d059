// SPDX-License-Identifier: GPL-3.0-or-later
// A long movie interrupted part-way, as a power cut leaves it: the real program, killed at 0:08 of
// a 20 s clip, plays on from there at the next start with --resume, and without it starts the
// next entry as always. And one the whole process was stopped in (a paused machine, a frozen
// unit) plays on from its place once it runs again. The limits are shortened through the
// environment (the place is saved every 200 ms; 5 s must be left), and the place is read through
// MPRIS with playerctl.
#include "support/Clips.h"
#include "support/Playerctl.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <algorithm>
#include <csignal>

namespace {

constexpr int kStartMs = 15000;
constexpr int kAnswerMs = kPlayerctlAnswerMs;

// The playing movie's place in seconds; -1 when there is none.
double Position() {
  bool ok = false;
  const double seconds = Playerctl({QStringLiteral("position")}).toDouble(&ok);
  return ok ? seconds : -1;
}

struct TPlayer {
  QProcess process;

  // moreLimits: more limits shortened (VELMORA_LIMITS), if any.
  TPlayer(const TempSettings& settings, const QStringList& arguments,
          const QString& moreLimits = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    QString limits = QStringLiteral("resume.save=200,resume.minLeft=5000");
    if (!moreLimits.isEmpty()) limits += QLatin1Char(',') + moreLimits;
    env.insert(QStringLiteral("VELMORA_LIMITS"), limits);
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), arguments);
  }
  ~TPlayer() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(kAnswerMs);
  }
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  bool Plays(const QString& title) {
    return Playerctl({QStringLiteral("status")}) == QStringLiteral("Playing") &&
           Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}) == title;
  }
};

// The place saved on disk, in ms; -1 when none.
int SavedPlace(const TempSettings& settings) {
  bool ok = false;
  const int ms = QSettings(settings.MovieFile(), QSettings::IniFormat)
                     .value(QStringLiteral("ResumePosition"))
                     .toString()
                     .toInt(&ok);
  return ok ? ms : -1;
}

bool CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QString& name : QDir(from).entryList(QDir::Files))
    if (!QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name)) return false;
  return true;
}

}  // namespace

class ResumeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "run under dbus-run-session, as ctest does");
  }

  void killedMovieResumesOnlyWhenAsked() {
    TempSettings settings;
    QVERIFY(settings.WritePlaylist(
        {ClipPath(QStringLiteral("long.mp4")), ClipPath(QStringLiteral("mpeg4.avi"))}));
    int killedAt = 0;
    {
      TPlayer player(settings, {QStringLiteral("--resume")});
      QTRY_VERIFY_WITH_TIMEOUT(player.Plays(QStringLiteral("long")), kStartMs);
      // Killed at 0:08, as soon as the place it has reached is on disk.
      QTRY_VERIFY_WITH_TIMEOUT(SavedPlace(settings) >= 8000, 12000);
      ::kill(static_cast<pid_t>(player.process.processId()), SIGKILL);
      QVERIFY(player.process.waitForFinished(kAnswerMs));
      killedAt = SavedPlace(settings);
      QVERIFY2(killedAt >= 8000 && killedAt < 9000, qPrintable(QString::number(killedAt)));
    }
    // The same state, for the start without the option.
    TempSettings plain;
    QVERIFY(CopyFolder(settings.ConfigHome() + QStringLiteral("/Velmora"),
                       plain.ConfigHome() + QStringLiteral("/Velmora")));

    {
      TPlayer player(settings, {QStringLiteral("--resume")});
      QTRY_VERIFY_WITH_TIMEOUT(player.Plays(QStringLiteral("long")), kStartMs);
      // At 0:08 at once: a start from 0:00 would take seconds to get there.
      QTRY_VERIFY_WITH_TIMEOUT(Position() >= 7.0, 2000);
      // Within a second of the place it was killed at (read a moment after it went on).
      const double resumed = Position() - killedAt / 1000.0;
      QVERIFY2(resumed >= -1.0 && resumed <= 1.0, qPrintable(QString::number(resumed)));
    }
    {
      TPlayer player(plain, {});
      QTRY_VERIFY_WITH_TIMEOUT(player.Plays(QStringLiteral("mpeg4")), kStartMs);
    }
  }

  // Stopped for twice the stall limit (1.5 s here) at 0:02 of the 20 s clip, the process is no
  // stalled player when it runs again: the movie plays on from its place in the same player, and
  // its place goes on being kept (another movie would have cleared it).
  void frozenProcessPlaysOn() {
    TempSettings settings;
    QVERIFY(settings.WritePlaylist(
        {ClipPath(QStringLiteral("long.mp4")), ClipPath(QStringLiteral("mpeg4.avi"))}));
    TPlayer player(settings, {QStringLiteral("--resume")},
                   QStringLiteral("media.stall=1500,media.late=1000"));
    QTRY_VERIFY_WITH_TIMEOUT(player.Plays(QStringLiteral("long")), kStartMs);
    QTRY_VERIFY_WITH_TIMEOUT(SavedPlace(settings) >= 2000, 12000);
    const auto pid = static_cast<pid_t>(player.process.processId());
    ::kill(pid, SIGSTOP);
    // The freeze itself: nothing runs in the program meanwhile.
    QTest::qWait(3000);
    ::kill(pid, SIGCONT);
    const int frozenAt = SavedPlace(settings);
    // Played on for longer than the stall limit after the freeze, in the same movie, and never
    // from anywhere before its place (a movie after it clears the place; this one again would
    // start from 0:00).
    int lowest = frozenAt;
    const auto playedOn = [&] {
      const int place = SavedPlace(settings);
      lowest = std::min(lowest, place);
      return place >= frozenAt + 2500;
    };
    QTRY_VERIFY_WITH_TIMEOUT(playedOn(), 10000);
    QVERIFY2(lowest >= frozenAt, qPrintable(QStringLiteral("%1, %2").arg(lowest).arg(frozenAt)));
    QVERIFY(player.Plays(QStringLiteral("long")));
    const QByteArray log = player.process.readAllStandardError();
    QVERIFY2(!log.contains("stopped reading"), log.constData());
    QVERIFY2(log.count("velmora.movie: playing ") == 1, log.constData());
  }
};

QTEST_MAIN(ResumeTest)
#include "tst_Resume.moc"
