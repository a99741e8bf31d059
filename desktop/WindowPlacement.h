// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

// What the window manager does for a window beyond its geometry.
namespace WindowPlacement {

// Keeps the window above all others (or not), on its existing native window: the window is
// never recreated, so whatever draws into it goes on undisturbed. Wayland has no such request:
// there the log says so, once.
void SetStaysOnTop(QWidget* window, bool on);
bool StaysOnTop(const QWidget* window);

// Puts the window into (or out of) the window manager's full-screen state, above panels.
//
// A Wayland compositor answers later, and Qt applies its answer when it comes: a state asked for
// before the answer to the one before is never sent (Qt sends only what differs from the last
// state the compositor confirmed), and the confirmation then puts the window back; and the answer
// to leaving full screen gives the window the size it had before it was last full screen, over
// the one set since. There the window is kept to the call: the state is asked for again when the
// compositor reports another (once for each call), and out of full screen, place runs after each
// resize the compositor makes, to give the window its own size again. Elsewhere place is unused.
void SetFullScreenState(QWidget* window, bool on, std::function<void()> place = {});

// False where the window system does not let a program place its own window (Wayland): a drag
// must then be handed to the window manager.
bool CanPlaceWindows();

}  // namespace WindowPlacement
