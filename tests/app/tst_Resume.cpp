// SPDX-License-Identifier: GPL-3.0-or-later
// A long movie interrupted part-way, as a power cut leaves it: the real program, killed at 0:08 of
// a 20 s clip, plays on from there at the next start with --resume, and without it starts the
// next entry as always. The limits are shortened through the environment (the place is saved
// every 200 ms; 5 s must be left), and the place is read through MPRIS with playerctl.
#include "support/Clips.h"
#include "support/Playerctl.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>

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

  TPlayer(const TempSettings& settings, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("VELMORA_RESUME_LIMITS"), QStringLiteral("save=200,minLeft=5000"));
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
};

QTEST_MAIN(ResumeTest)
#include "tst_Resume.moc"
