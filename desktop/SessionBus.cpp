// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/SessionBus.h"

#include "desktop/Logging.h"

#include <QByteArray>
#include <QtGlobal>

#include <atomic>

namespace SessionBus {

namespace {

const char* const kVariable = "DBUS_SESSION_BUS_ADDRESS";
// libdbus knows no transport of this name: it fails to connect, and launches nothing.
const QByteArray kNoBus = QByteArrayLiteral("disabled:");

// The connection made by the last Rejoin; none before, when Qt's own is used. Qt keeps its own
// connection once lost, and never connects it again.
QString& RejoinedName() {
  static QString name;
  return name;
}

}  // namespace

void KeepFromLaunching() {
  if (qEnvironmentVariableIsEmpty(kVariable)) qputenv(kVariable, kNoBus);
}

bool Present() {
  const QByteArray address = qgetenv(kVariable);
  if (!address.isEmpty() && address != kNoBus) return true;
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    qCWarning(lcDesktop) << "no session bus (DBUS_SESSION_BUS_ADDRESS is not set): media keys, "
                            "MPRIS control and the desktop's screen saver inhibit are off";
  return false;
}

QDBusConnection Connection() {
  const QString& name = RejoinedName();
  return name.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(name);
}

bool Rejoin() {
  static int rejoins = 0;
  const QString name = QStringLiteral("velmora-session-%1").arg(++rejoins);
  QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return false;
  }
  if (!RejoinedName().isEmpty()) QDBusConnection::disconnectFromBus(RejoinedName());
  RejoinedName() = name;
  return true;
}

}  // namespace SessionBus
