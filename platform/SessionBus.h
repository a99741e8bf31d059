// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the session has a D-Bus session bus for the player to use. Only a bus the session
// names (DBUS_SESSION_BUS_ADDRESS) counts: without it, libdbus would launch a bus daemon of its
// own for the X display, which outlives the player and serves nobody. Says so once in the log,
// the first time it is asked without a bus.
namespace SessionBus {

bool Present();

}  // namespace SessionBus
