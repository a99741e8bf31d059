// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/X11ScreenSaver.h"

#include <QGuiApplication>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Resets where there is no suspend: at half the saver's timeout, and never less often than this.
constexpr int kLongestResetMs = 30000;
constexpr int kShortestResetMs = 500;

xcb_connection_t* Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Suspend came with the extension's version 1.1.
bool CanSuspend(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  if (!extension || !extension->present) return false;
  xcb_screensaver_query_version_reply_t* version = xcb_screensaver_query_version_reply(
      connection, xcb_screensaver_query_version(connection, 1, 1), nullptr);
  if (!version) return false;
  const bool suspends = version->server_major_version > 1 ||
                        (version->server_major_version == 1 && version->server_minor_version >= 1);
  std::free(version);
  return suspends;
}

int ResetInterval(xcb_connection_t* connection) {
  xcb_get_screen_saver_reply_t* saver =
      xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
  int interval = kLongestResetMs;
  if (saver && saver->timeout > 0) interval = std::min(interval, saver->timeout * 1000 / 2);
  std::free(saver);
  return std::max(interval, kShortestResetMs);
}

}  // namespace

TX11ScreenSaver::TX11ScreenSaver(QObject* parent) : QObject(parent) {
  connect(&reset_, &QTimer::timeout, this, &TX11ScreenSaver::Reset);
}

TX11ScreenSaver::~TX11ScreenSaver() {
  Release();
}

void TX11ScreenSaver::Hold() {
  xcb_connection_t* connection = Connection();
  if (!connection || suspended_ || reset_.isActive()) return;
  // A suspend stops the saver's clock but leaves a saver that is on showing.
  Reset();
  if (!canSuspend_) canSuspend_ = CanSuspend(connection);
  if (*canSuspend_) {
    xcb_screensaver_suspend(connection, 1);
    xcb_flush(connection);
    suspended_ = true;
  } else {
    reset_.start(ResetInterval(connection));
  }
}

void TX11ScreenSaver::Release() {
  reset_.stop();
  if (!suspended_) return;
  suspended_ = false;
  // The server counts suspends: each one is given back once.
  if (xcb_connection_t* connection = Connection()) {
    xcb_screensaver_suspend(connection, 0);
    xcb_flush(connection);
  }
}

void TX11ScreenSaver::Reset() {
  if (xcb_connection_t* connection = Connection()) {
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
  }
}
