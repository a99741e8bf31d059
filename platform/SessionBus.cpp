// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SessionBus.h"

#include "platform/Logging.h"

#include <QtGlobal>

#include <atomic>

namespace SessionBus {

// Treats an empty bus address like a missing one. The atomic exchange returns the old value, so
// only the first caller without an address logs, even among several threads.
bool Present() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  static std::atomic<bool> said{false};
  if (!said.exchange(true))
    qCWarning(lcPlatform) << "no session bus (DBUS_SESSION_BUS_ADDRESS is not set): media keys, "
                             "MPRIS control and the desktop's screen saver inhibit are off";
  return false;
}

}  // namespace SessionBus
