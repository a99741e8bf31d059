// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

bool ServiceAvailable() {
  const QDBusConnection bus = QDBusConnection::sessionBus();
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(kService).value();
}

}  // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(QObject* parent) : QObject(parent) {
  x11Reset_.setInterval(30000);
  connect(&x11Reset_, &QTimer::timeout, this, &TScreenSaverInhibitor::ResetX11ScreenSaver);
}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
  SetInhibited(false);
}

void TScreenSaverInhibitor::SetInhibited(bool on) {
  if (on == wanted_) return;
  wanted_ = on;
  if (on)
    Request();
  else
    Release();
}

void TScreenSaverInhibitor::Request() {
  if (ServiceAvailable()) {
    if (requesting_ || haveCookie_) return;
    requesting_ = true;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("Velmora Movie") << QStringLiteral("Playing a movie");
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
              done->deleteLater();
              requesting_ = false;
              const QDBusPendingReply<quint32> reply = *done;
              if (reply.isError()) return;
              cookie_ = reply.value();
              haveCookie_ = true;
              // Playback may have stopped while the call was on its way.
              if (!wanted_) Release();
            });
  } else if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    ResetX11ScreenSaver();
    x11Reset_.start();
  }
}

void TScreenSaverInhibitor::Release() {
  x11Reset_.stop();
  if (!haveCookie_) return;
  haveCookie_ = false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << cookie_;
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void TScreenSaverInhibitor::ResetX11ScreenSaver() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || !x11->connection()) return;
  xcb_force_screen_saver(x11->connection(), XCB_SCREEN_SAVER_RESET);
  xcb_flush(x11->connection());
}
