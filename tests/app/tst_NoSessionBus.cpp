// SPDX-License-Identifier: GPL-3.0-or-later
// The real program in an X session without a session bus (no DBUS_SESSION_BUS_ADDRESS), on an X
// server of its own: it plays, says once that MPRIS and the inhibit are off, and leaves no bus
// daemon behind (libdbus's launch for an X display records each bus it starts under
// ~/.dbus/session-bus).
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

}  // namespace

class NoSessionBusTest : public QObject {
  Q_OBJECT

  QProcess server_;
  QString display_;

 private Q_SLOTS:
  void initTestCase() {
    int number = 170;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
      ++number;
    display_ = QStringLiteral(":%1").arg(number);
    server_.start(QStringLiteral("Xvfb"), {display_, QStringLiteral("-screen"), QStringLiteral("0"),
                                           QStringLiteral("640x480x24"),
                                           QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(server_.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)),
                             kWaitMs);
  }

  void cleanupTestCase() {
    server_.terminate();
    server_.waitForFinished(kWaitMs);
  }

  void playsWithoutLaunchingABus() {
    TempSettings settings;
    QTemporaryDir home;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    player.setProcessEnvironment(env);
    player.start(ProgramPath(), {ClipPath(QStringLiteral("red.avi"))});
    QVERIFY(player.waitForFinished(30000));
    const QByteArray err = player.readAllStandardError();
    QCOMPARE(player.exitCode(), 0);
    QVERIFY2(err.contains("velmora.movie: playing"), err.constData());
    QCOMPARE(err.count("no session bus"), 1);
    QVERIFY2(!QDir(home.filePath(QStringLiteral(".dbus"))).exists(), err.constData());
  }
};

QTEST_MAIN(NoSessionBusTest)
#include "tst_NoSessionBus.moc"
