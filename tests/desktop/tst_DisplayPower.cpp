// SPDX-License-Identifier: GPL-3.0-or-later
// The screen darkened and brought back. On an X server without DPMS (Xvfb) the screen saver is
// made active, read back through MIT-SCREEN-SAVER. The HDMI-CEC side where no adapter answers:
// a folder without devices does nothing, and a "device" that is no CEC adapter says so once.
#include "desktop/CecPower.h"
#include "desktop/X11DisplayPower.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

bool HasExtension(const char* name) {
  xcb_connection_t* connection = Connection();
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
      connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  const bool present = reply && reply->present;
  std::free(reply);
  return present;
}

bool SaverOn() {
  xcb_connection_t* connection = Connection();
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
      connection, xcb_screensaver_query_info(connection, root), nullptr);
  const bool on = info && (info->state == XCB_SCREENSAVER_STATE_ON ||
                           info->state == XCB_SCREENSAVER_STATE_CYCLE);
  std::free(info);
  return on;
}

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
    QVERIFY2(Connection(), "runs on X11");
    previous = qInstallMessageHandler(CountCecWarnings);
  }

  void x11SaverWhereNoDpms() {
    if (HasExtension("DPMS")) QSKIP("this X server has DPMS, which is used instead of the saver");
    // A test before may have left the server with a short timeout of its own, its saver on.
    xcb_connection_t* connection = Connection();
    xcb_set_screen_saver(connection, -1, -1, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
    QTRY_VERIFY_WITH_TIMEOUT(!SaverOn(), 5000);
    {
      TX11DisplayPower power;
      QVERIFY(power.Darken());
      QTRY_VERIFY_WITH_TIMEOUT(SaverOn(), 5000);
      power.Lighten();
      QTRY_VERIFY_WITH_TIMEOUT(!SaverOn(), 5000);
      QVERIFY(power.Darken());
      QTRY_VERIFY_WITH_TIMEOUT(SaverOn(), 5000);
    }
    // Its end brings the screen back.
    QTRY_VERIFY_WITH_TIMEOUT(!SaverOn(), 5000);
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
