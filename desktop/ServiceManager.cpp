// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/ServiceManager.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace ServiceManager {

void NotifyReady() {
  // Errors are not ours to act on: a service manager that cannot be told keeps its own time-outs.
  sd_notify(0, "READY=1");
}

void NotifyStopping() {
  sd_notify(0, "STOPPING=1");
}

void NotifyWatchdog() {
  sd_notify(0, "WATCHDOG=1");
}

std::chrono::microseconds WatchdogInterval() {
  std::uint64_t usec = 0;
  if (sd_watchdog_enabled(0, &usec) <= 0) return std::chrono::microseconds(0);
  return std::chrono::microseconds(static_cast<std::chrono::microseconds::rep>(usec));
}

}  // namespace ServiceManager
