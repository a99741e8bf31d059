// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>

// Whether the session has a D-Bus session bus for the player to use. Only a bus the session
// names (DBUS_SESSION_BUS_ADDRESS) counts: without it, libdbus would launch a bus daemon of its
// own for the X display, which outlives the player and serves nobody.
namespace SessionBus {

// Run first thing in main, before anything (Qt's accessibility bridge included) asks for the
// bus: without an address, names one of no known kind, so every connection fails at once instead
// of launching a bus.
void KeepFromLaunching();

// False without a bus the session named; the log says so once, the first time it is asked.
bool Present();

// The connection to the session bus that every user of the bus goes through: Qt's own, until
// that one is lost and Rejoin has made another. Window thread only.
QDBusConnection Connection();

// With the bus lost, connects to the address the session names again; true once that worked,
// and Connection() is then the new one. Fails at once while nothing listens there.
bool Rejoin();

}  // namespace SessionBus
