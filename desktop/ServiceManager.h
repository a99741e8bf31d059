// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// What the service manager (systemd) is told about the running player, through libsystemd's
// notify socket. Every call does nothing outside a service that asked for it (no NOTIFY_SOCKET),
// and never blocks: the messages are single datagrams.
namespace ServiceManager {

// The player is up: its window shows.
void NotifyReady();
// The player is going away of its own accord: a restart is not for this.
void NotifyStopping();
// The window's thread is alive. Sent from that thread only, so a thread that stops is noticed.
void NotifyWatchdog();
// How often the service manager wants the watchdog message at the latest; zero when it watches
// nothing (no WatchdogSec=, or the watch is meant for another process).
std::chrono::microseconds WatchdogInterval();

}  // namespace ServiceManager
