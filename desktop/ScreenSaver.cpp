// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/ScreenSaver.h"

#include "desktop/SessionBus.h"
#include "desktop/WaylandIdleInhibit.h"
#include "desktop/X11ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>
#include <QWindow>

namespace {

// Asks for the screen to stay on through a Wayland inhibitor, the portal and the screen saver
// service, with a timed X11 reset when that service is not running. SetInhibited passes only
// changes on to Request or Release. Both D-Bus channels go through Ask, which sends the call
// without waiting, and GiveBack, which returns the token the reply brought. Their state sits in a
// shared DBusHold, so that a stop during a call only clears wanted, and the reply handler returns
// the token later.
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
  if (!SessionBus::Present()) return false;
  const QDBusConnection bus = SessionBus::Connection();
  return bus.isConnected() && bus.interface() &&
         bus.interface()->isServiceRegistered(service).value();
}

bool OnX11() {
  return QGuiApplication::platformName() == QStringLiteral("xcb");
}

}  // namespace

struct TScreenSaverInhibitor::DBusHold {
  DBusHold(QString serviceName, QString objectPath, QString interfaceName)
      : service(std::move(serviceName)),
        path(std::move(objectPath)),
        interface(std::move(interfaceName)) {}
  QString service;
  QString path;
  QString interface;
  bool wanted = false;
  bool requesting = false;  // a call is on its way
  QVariant token;           // the cookie or the request's path, while held
  QString bus;              // the connection it was asked on: a bus lost since took it along
};

TScreenSaverInhibitor::TScreenSaverInhibitor(QWidget* window)
    : QObject(window),
      window_(window),
      screenSaver_(std::make_shared<DBusHold>(kService, kPath, kInterface)),
      portal_(std::make_shared<DBusHold>(kPortalService, kPortalPath, kPortalInhibit)),
      x11_(new TX11ScreenSaver(this)),
      wayland_(std::make_unique<TWaylandIdleInhibit>()) {}

TScreenSaverInhibitor::~TScreenSaverInhibitor() {
  // A call still in flight keeps its DBusHold alive through the lambda's copy, and is settled when
  // the reply comes.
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

bool TScreenSaverInhibitor::HoldsWaylandInhibitor() const {
  return wayland_->Holding();
}

void TScreenSaverInhibitor::Request() {
  // A failed Hold, for instance before the window has a native handle, does not stop the D-Bus
  // requests below.
  if (window_) wayland_->Hold(window_->windowHandle());
  RequestPortal();
  RequestScreenSaver();
}

void TScreenSaverInhibitor::Release() {
  wayland_->Release();
  ReleasePortal();
  ReleaseScreenSaver();
}

void TScreenSaverInhibitor::Ask(const std::shared_ptr<DBusHold>& hold, const QString& method,
                                const QVariantList& arguments) {
  hold->wanted = true;
  const QDBusConnection bus = SessionBus::Connection();
  if (hold->token.isValid() && hold->bus != bus.name()) hold->token = QVariant();
  if (hold->requesting || hold->token.isValid()) return;
  hold->requesting = true;
  hold->bus = bus.name();
  QDBusMessage call =
      QDBusMessage::createMethodCall(hold->service, hold->path, hold->interface, method);
  call.setArguments(arguments);
  // The watcher belongs to no inhibitor: the answer is taken, and given back when no longer
  // wanted, also after the inhibitor has gone.
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [hold](QDBusPendingCallWatcher* done) {
                     done->deleteLater();
                     hold->requesting = false;
                     const QDBusMessage reply = done->reply();
                     if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                       return;
                     hold->token = reply.arguments().constFirst();
                     // Playback may have stopped while the call was on its way.
                     if (!hold->wanted) GiveBack(*hold);
                   });
}

void TScreenSaverInhibitor::GiveBack(DBusHold& hold) {
  hold.wanted = false;
  if (!hold.token.isValid()) return;
  QDBusMessage call;
  if (hold.service == kPortalService) {
    // The portal's inhibit lasts as long as the request it handed out.
    const QString request = qdbus_cast<QDBusObjectPath>(hold.token).path();
    call = QDBusMessage::createMethodCall(kPortalService, request, kPortalRequest,
                                          QStringLiteral("Close"));
  } else {
    call = QDBusMessage::createMethodCall(hold.service, hold.path, hold.interface,
                                          QStringLiteral("UnInhibit"));
    call << hold.token;
  }
  hold.token = QVariant();
  QDBusConnection bus = SessionBus::Connection();
  if (bus.name() == hold.bus) bus.call(call, QDBus::NoBlock);
}

void TScreenSaverInhibitor::RequestScreenSaver() {
  if (!Running(kService)) {
    if (OnX11()) x11_->Hold();
    return;
  }
  Ask(screenSaver_, QStringLiteral("Inhibit"), {QStringLiteral("Velmora Movie"), kReason});
}

void TScreenSaverInhibitor::ReleaseScreenSaver() {
  x11_->Release();
  GiveBack(*screenSaver_);
}

void TScreenSaverInhibitor::RequestPortal() {
  if (!Running(kPortalService)) return;
  // The window as the portal knows it: its X11 id; under Wayland it would need an exported
  // handle, and the portal takes an empty one.
  QString parent;
  // The id is written in hexadecimal without a prefix: 0x3a00007 becomes x11:3a00007.
  if (OnX11() && window_) parent = QStringLiteral("x11:%1").arg(window_->winId(), 0, 16);
  Ask(portal_, QStringLiteral("Inhibit"),
      {parent, QVariant::fromValue(kPortalIdle), QVariantMap{{QStringLiteral("reason"), kReason}}});
}

void TScreenSaverInhibitor::ReleasePortal() {
  GiveBack(*portal_);
}
