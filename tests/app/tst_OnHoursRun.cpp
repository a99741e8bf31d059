// SPDX-License-Identifier: GPL-3.0-or-later
// The real program at the end and at the start of its on hours, on a clock that libfaketime
// starts five seconds before a minute boundary (the program's timers keep the real clock): the
// X screen saver read through MIT-SCREEN-SAVER (Xvfb has no DPMS), the log, MPRIS, the fleet
// status and the play log.
#include "support/Clips.h"
#include "support/Playerctl.h"
#include "support/TempSettings.h"
#include "support/X11Server.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

namespace {

constexpr int kWaitMs = 20000;
const QString kFakeTime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1");

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class OnHoursRunTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(X11Connection(), "runs on X11");
    QVERIFY2(QFile::exists(kFakeTime), "libfaketime is not installed (scripts/deps.sh)");
  }

  void atMinuteBoundary_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<bool>("onAtStart");
    // When the fake clock starts, on a Monday: time enough to start (and to play, for the end
    // of the hours to cut) on a slow machine, under the sanitizers too.
    QTest::addColumn<QString>("start");
    QTest::newRow("the hours end")
        << QStringLiteral("Mon-Fri 08:00-10:00") << true << QStringLiteral("09:59:50");
    QTest::newRow("the hours begin")
        << QStringLiteral("10:00-21:00") << false << QStringLiteral("09:59:55");
  }
  void atMinuteBoundary() {
    QFETCH(QString, hours);
    QFETCH(bool, onAtStart);
    QFETCH(QString, start);
    xcb_connection_t* connection = X11Connection();
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
    QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), 5000);

    TempSettings settings;
    const QString movie = ClipPath(QStringLiteral("long.mp4"));
    QVERIFY(settings.WritePlaylist({movie}));
    QTemporaryDir folder;
    const QString status = folder.filePath(QStringLiteral("velmora-movie.prom"));
    const QString plays = folder.filePath(QStringLiteral("plays.jsonl"));
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
    env.insert(QStringLiteral("LD_PRELOAD"), kFakeTime);
    env.insert(QStringLiteral("FAKETIME"), QStringLiteral("@2030-01-07 ") + start);
    env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
    // The sanitizers' run-time would have to come first, before the preloaded clock.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                   QStringLiteral("verify_asan_link_order=0"));
    player.setProcessEnvironment(env);
    player.start(ProgramPath(),
                 {QStringLiteral("--on-hours"), hours, QStringLiteral("--status-file"), status,
                  QStringLiteral("--play-log"), plays});
    const auto stop = qScopeGuard([&player] {
      player.kill();
      player.waitForFinished();
    });
    QByteArray log;
    const auto logged = [&player, &log](const char* text) {
      log += player.readAllStandardError();
      return log.contains(text);
    };
    const QByteArray playing = "playing " + PlayingName(movie);
    const QByteArray offHours = "velmora_movie_state{state=\"off_hours\"} 1";

    if (onAtStart) {
      QTRY_VERIFY_WITH_TIMEOUT(logged(playing.constData()), kWaitMs);
      QVERIFY(!X11SaverOn());
      QTRY_VERIFY_WITH_TIMEOUT(logged("the on hours end"), kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), 5000);
      QTRY_VERIFY_WITH_TIMEOUT(ReadAll(status).contains(offHours), 5000);
      QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Stopped"),
                                5000);
      const QJsonObject cut = QJsonDocument::fromJson(ReadAll(plays).trimmed()).object();
      QCOMPARE(cut.value(QStringLiteral("file")).toString(), movie);
      QCOMPARE(cut.value(QStringLiteral("outcome")).toString(), QStringLiteral("off hours"));
      QVERIFY(cut.value(QStringLiteral("end"))
                  .toString()
                  .startsWith(QStringLiteral("2030-01-07T10:00:0")));
    } else {
      QTRY_VERIFY_WITH_TIMEOUT(logged("the screen goes dark"), kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), 5000);
      QTRY_VERIFY_WITH_TIMEOUT(ReadAll(status).contains(offHours), 5000);
      QVERIFY(!log.contains("playing "));
      QTRY_VERIFY_WITH_TIMEOUT(logged("the on hours begin"), kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(logged(playing.constData()), 5000);
      QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), 5000);
      QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                                5000);
    }
  }
};

QTEST_MAIN(OnHoursRunTest)
#include "tst_OnHoursRun.moc"
