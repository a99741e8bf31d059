// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

}  // namespace SessionBus
