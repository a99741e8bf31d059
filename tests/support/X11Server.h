// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>

// What the test's X server says, on the application's own connection (none: not on X11).
xcb_connection_t* X11Connection();
xcb_window_t X11Root();
// The server has the extension.
bool X11HasExtension(const char* name);
// The server's screen saver is on (MIT-SCREEN-SAVER).
bool X11SaverOn();
