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

}  // namespace SessionBus
