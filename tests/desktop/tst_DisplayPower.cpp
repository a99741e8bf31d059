// SPDX-License-Identifier: GPL-3.0-or-later
// The screen darkened and brought back. On an X server without DPMS (Xvfb) the screen saver is
// made active, read back through MIT-SCREEN-SAVER. The HDMI-CEC side where no adapter answers:
// a folder without devices does nothing, and a "device" that is no CEC adapter says so once.
#include "desktop/CecPower.h"
#include "desktop/X11DisplayPower.h"
#include "support/X11Server.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <atomic>

namespace {

std::atomic<int> cecWarnings{0};
QtMessageHandler previous = nullptr;

void CountCecWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtWarningMsg && text.contains(QStringLiteral("HDMI-CEC"))) ++cecWarnings;
  previous(type, context, text);
}

}  // namespace

class DisplayPowerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(X11Connection(), "runs on X11");
    previous = qInstallMessageHandler(CountCecWarnings);
  }

  void x11SaverWhereNoDpms() {
    if (X11HasExtension("DPMS"))
      QSKIP("this X server has DPMS, which is used instead of the saver");
    // A test before may have left the server with a short timeout of its own, its saver on.
    xcb_connection_t* connection = X11Connection();
    xcb_set_screen_saver(connection, -1, -1, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
    QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), 5000);
    {
      TX11DisplayPower power;
      QVERIFY(power.Darken());
      QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), 5000);
      power.Lighten();
      QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), 5000);
      QVERIFY(power.Darken());
      QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), 5000);
    }
    // Its end brings the screen back.
    QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), 5000);
  }

  void cecWithoutDevices() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    cecWarnings = 0;
    TCecPower cec({folder.path(), std::chrono::milliseconds(1000)});
    cec.Standby();
    QTRY_VERIFY_WITH_TIMEOUT(cec.Idle(), 5000);
    cec.Wake();
    QTRY_VERIFY_WITH_TIMEOUT(cec.Idle(), 5000);
    QCOMPARE(cecWarnings.load(), 0);
  }

  void cecDeviceThatIsNoneSaysSoOnce() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile fake(folder.filePath(QStringLiteral("cec0")));
    QVERIFY(fake.open(QIODevice::WriteOnly));
    fake.close();
    cecWarnings = 0;
    TCecPower cec({folder.path(), std::chrono::milliseconds(1000)});
    cec.Standby();
    QTRY_VERIFY_WITH_TIMEOUT(cec.Idle(), 5000);
    QCOMPARE(cecWarnings.load(), 1);
    cec.Wake();
    QTRY_VERIFY_WITH_TIMEOUT(cec.Idle(), 5000);
    cec.Standby();
    QTRY_VERIFY_WITH_TIMEOUT(cec.Idle(), 5000);
    QCOMPARE(cecWarnings.load(), 1);
  }
};

QTEST_MAIN(DisplayPowerTest)
#include "tst_DisplayPower.moc"
