// SPDX-License-Identifier: GPL-3.0-or-later
// "--screen" with the real program on two screens side by side: an X server of the test's own
// (Xvfb, split into two monitors with xrandr, so the desktop the tests run on is never touched)
// and the window's place read back with xdotool.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace {

constexpr int kWaitMs = 10000;

bool Run(const QString& program, const QStringList& arguments, const QString& display,
         QByteArray* out = nullptr) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), display);
  process.setProcessEnvironment(env);
  process.start(program, arguments);
  if (!process.waitForFinished(kWaitMs)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  if (out) *out = process.readAllStandardOutput();
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

class StartScreenTest : public QObject {
  Q_OBJECT

  QProcess server_;
  QString display_;

 private Q_SLOTS:
  void initTestCase() {
    int number = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
      ++number;
    display_ = QStringLiteral(":%1").arg(number);
    server_.start(
        QStringLiteral("Xvfb"),
        {display_, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
         QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QVERIFY(server_.waitForStarted(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(Run(QStringLiteral("xdpyinfo"), {}, display_), kWaitMs);
    // LEFT is the primary monitor, RIGHT the second; both 640 x 1024. (-noreset: the server keeps
    // them when xrandr, its only client so far, leaves.)
    QVERIFY(Run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("LEFT"),
                 QStringLiteral("640/170x1024/270+0+0"), QStringLiteral("screen")},
                display_));
    QVERIFY(Run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("RIGHT"),
                 QStringLiteral("640/170x1024/270+640+0"), QStringLiteral("none")},
                display_));
    QByteArray monitors;
    QVERIFY(Run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")}, display_, &monitors));
    QVERIFY2(monitors.startsWith("Monitors: 2"), monitors.constData());
  }

  void cleanupTestCase() {
    server_.terminate();
    server_.waitForFinished(kWaitMs);
  }

  void windowStartsOnTheScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QPoint>("saved");
    QTest::addColumn<QPoint>("place");
    // The picture is 320 x 240 at the first size step.
    QTest::newRow("by name, saved place elsewhere: the middle")
        << QStringLiteral("RIGHT") << QPoint(100, 100) << QPoint(640 + 160, 392);
    QTest::newRow("by number") << QStringLiteral("1") << QPoint(100, 100) << QPoint(640 + 160, 392);
    QTest::newRow("saved place on it: kept")
        << QStringLiteral("RIGHT") << QPoint(700, 50) << QPoint(700, 50);
    QTest::newRow("the first screen")
        << QStringLiteral("LEFT") << QPoint(100, 100) << QPoint(100, 100);
  }

  void windowStartsOnTheScreen() {
    QFETCH(QString, screen);
    QFETCH(QPoint, saved);
    QFETCH(QPoint, place);
    TempSettings settings;
    QVERIFY(QDir().mkpath(settings.ConfigHome() + QStringLiteral("/Velmora")));
    QFile conf(settings.MovieFile());
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write(
        QStringLiteral("[General]\nLeft=%1\nTop=%2\n").arg(saved.x()).arg(saved.y()).toUtf8());
    conf.close();

    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.app.info=true"));
    player.setProcessEnvironment(env);
    player.start(ProgramPath(), {QStringLiteral("--screen"), screen});
    QVERIFY(player.waitForStarted(kWaitMs));
    QByteArray geometry;
    const QRegularExpression position(QStringLiteral("Position: (\\d+),(\\d+)"));
    QRegularExpressionMatch match;
    // The first tick gives the window its size; its place is set before it is shown.
    QTRY_VERIFY_WITH_TIMEOUT(
        Run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("Velmora Movie"), QStringLiteral("getwindowgeometry")},
            display_, &geometry) &&
            geometry.contains("Geometry: 320x240"),
        kWaitMs);
    match = position.match(QString::fromUtf8(geometry));
    QVERIFY2(match.hasMatch(), geometry.constData());
    player.terminate();
    if (!player.waitForFinished(kWaitMs)) player.kill();
    QVERIFY2(QPoint(match.captured(1).toInt(), match.captured(2).toInt()) == place,
             player.readAllStandardError().constData());
  }
};

QTEST_MAIN(StartScreenTest)
#include "tst_StartScreen.moc"
