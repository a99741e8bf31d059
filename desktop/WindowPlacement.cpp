// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WindowPlacement.h"

#include "desktop/Logging.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace WindowPlacement {

void SetStaysOnTop(QWidget* window, bool on) {
  if (!window) return;
  if (on && !CanPlaceWindows()) {
    // The flag is still set (XWayland and a later X11 session honour it); the user learns once
    // why it does nothing here.
    static bool said = false;
    if (!said) {
      said = true;
      qCInfo(lcDesktop) << "Stay on Top: this Wayland display server has no request to keep a "
                           "window above others; the window stays where the compositor puts it";
    }
  }
  if (QWindow* native = window->windowHandle()) {
    native->setFlag(Qt::WindowStaysOnTopHint, on);
    if (on) window->raise();
  } else {
    // Not created yet: the flag goes into the window when it is.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  }
}

bool StaysOnTop(const QWidget* window) {
  if (const QWindow* native = window->windowHandle())
    return native->flags().testFlag(Qt::WindowStaysOnTopHint);
  return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void SetFullScreenState(QWidget* window, bool on) {
  const Qt::WindowStates state = window->windowState();
  window->setWindowState(on ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
}

bool CanPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

}  // namespace WindowPlacement
