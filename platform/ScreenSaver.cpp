// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ScreenSaver.h"

#include "platform/SessionBus.h"
#include "platform/WaylandIdleInhibit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWindow>

#include <xcb/xcb.h>

namespace {

// Holds off screen blanking by a Wayland inhibitor, the portal and the screen saver service, with
// a timed X reset where that service is absent. SetInhibited records the wish in wanted_ and
// starts or ends these routes together. The two D-Bus requests are asynchronous: each has a flag
// for a call on its way and then keeps what the reply grants, a cookie or a request path, for the
// later release. A reply checks wanted_ again, so a grant that comes too late is handed straight
// back.
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kPortalRequest = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for "the session going idle".
constexpr quint32 kPortalIdle = 8;

const QString kReason = QStringLiteral("Playing a movie");

// A service that runs now: none is started for us.
bool Running(const QString& service) {
  // Must come before sessionBus(), which would itself try to connect.
  if (!SessionBus::Present()) return false;
  const QDBusConnection bus = QDBusConnection::sessionBus();
  // interface() is null without a connection, and a failed query yields false, so either case
  // counts as not running.
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(service).value();
}

bool OnX11() {
  return QGuiApplication::platformName() == QStringLiteral("xcb");
}

}  // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(QWidget* window)
    : QObject(window), window_(window), wayland_(std::make_unique<TWaylandIdleInhibit>()) {
  x11Reset_.setInterval(30000);
  connect(&x11Reset_, &QTimer::timeout, this, &TScreenSaverInhibitor::ResetX11ScreenSaver);
}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
  SetInhibited(false);
}

void TScreenSaverInhibitor::SetInhibited(bool on) {
  // A repeated call with the same value sends nothing.
  if (on == wanted_) return;
  wanted_ = on;
  if (on)
    Request();
  else
    Release();
}

bool TScreenSaverInhibitor::HoldsWaylandInhibitor() const {
  return wayland_->Holding();
}

void TScreenSaverInhibitor::Request() {
  if (window_) wayland_->Hold(window_->windowHandle());
  RequestPortal();
  RequestScreenSaver();
}

void TScreenSaverInhibitor::Release() {
  wayland_->Release();
  ReleasePortal();
  ReleaseScreenSaver();
}

void TScreenSaverInhibitor::RequestScreenSaver() {
  if (!Running(kService)) {
    if (OnX11()) {
      // The timer first fires after a full interval, so one reset is sent at once.
      ResetX11ScreenSaver();
      x11Reset_.start();
    }
    return;
  }
  // Off and on again during a call sends no second one: the reply finds wanted_ true and keeps its
  // cookie.
  if (requesting_ || haveCookie_) return;
  requesting_ = true;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
  call << QStringLiteral("Velmora Movie") << kReason;
  // As a child of this object the watcher dies with it, so the callback never runs on a destroyed
  // inhibitor.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    requesting_ = false;
    const QDBusPendingReply<quint32> reply = *done;
    if (reply.isError()) return;
    cookie_ = reply.value();
    haveCookie_ = true;
    // Playback may have stopped while the call was on its way.
    if (!wanted_) ReleaseScreenSaver();
  });
}

void TScreenSaverInhibitor::ReleaseScreenSaver() {
  // Stopped before the cookie check, because the X11 route holds no cookie and would otherwise go
  // on resetting.
  x11Reset_.stop();
  if (!haveCookie_) return;
  haveCookie_ = false;
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
  call << cookie_;
  // Sent without waiting for an answer, so stopping playback does not block on the service.
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void TScreenSaverInhibitor::RequestPortal() {
  if (portalRequesting_ || !portalHandle_.isEmpty() || !Running(kPortalService)) return;
  portalRequesting_ = true;
  // The window as the portal knows it: its X11 id; under Wayland it would need an exported
  // handle, and the portal takes an empty one.
  QString parent;
  // The id is written in hexadecimal without a prefix: window 255 becomes "x11:ff".
  if (OnX11() && window_) parent = QStringLiteral("x11:%1").arg(window_->winId(), 0, 16);
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kPortalInhibit,
                                                     QStringLiteral("Inhibit"));
  call << parent << kPortalIdle << QVariantMap{{QStringLiteral("reason"), kReason}};
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    done->deleteLater();
    portalRequesting_ = false;
    const QDBusPendingReply<QDBusObjectPath> reply = *done;
    if (reply.isError()) return;
    // The path names the request object on which ReleasePortal calls Close; while it is set,
    // RequestPortal asks for no second one.
    portalHandle_ = reply.value().path();
    if (!wanted_) ReleasePortal();
  });
}

void TScreenSaverInhibitor::ReleasePortal() {
  if (portalHandle_.isEmpty()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, portalHandle_, kPortalRequest,
                                                     QStringLiteral("Close"));
  // Cleared only once the message has taken the path, and then a second release finds nothing to
  // close.
  portalHandle_.clear();
  QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

void TScreenSaverInhibitor::ResetX11ScreenSaver() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  // The native interface is null when Qt does not run on X11.
  if (!x11 || !x11->connection()) return;
  xcb_force_screen_saver(x11->connection(), XCB_SCREEN_SAVER_RESET);
  // xcb buffers requests, so without the flush the reset could sit unsent.
  xcb_flush(x11->connection());
}
