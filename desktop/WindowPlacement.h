// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// What the window manager does for a window beyond its geometry.
namespace WindowPlacement {

// Keeps the window above all others (or not), on its existing native window: the window is
// never recreated, so whatever draws into it goes on undisturbed. Wayland has no such request:
// there the log says so, once.
void SetStaysOnTop(QWidget* window, bool on);
bool StaysOnTop(const QWidget* window);

// Puts the window into (or out of) the window manager's full-screen state, above panels.
void SetFullScreenState(QWidget* window, bool on);

// False where the window system does not let a program place its own window (Wayland): a drag
// must then be handed to the window manager.
bool CanPlaceWindows();

}  // namespace WindowPlacement
