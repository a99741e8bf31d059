// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/X11DisplayPower.h"

#include <QGuiApplication>

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// Darken picks DPMS or the screen saver and keeps its choice in dark_, so that Lighten undoes that
// same one; a second Darken, or a Lighten with nothing dark, sends no request. Both use Qt's own X
// connection, looked up at each call: once the application object is gone, the destructor's
// Lighten only clears dark_.
xcb_connection_t* Connection() {
  if (!qGuiApp) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

bool HasDpms(xcb_connection_t* connection) {
  // xcb keeps this reply in its cache and owns it, unlike the one below, which is freed here.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_dpms_id);
  if (!extension || !extension->present) return false;
  xcb_dpms_capable_reply_t* capable =
      xcb_dpms_capable_reply(connection, xcb_dpms_capable(connection), nullptr);
  const bool has = capable && capable->capable;
  std::free(capable);
  return has;
}

bool DpmsEnabled(xcb_connection_t* connection) {
  xcb_dpms_info_reply_t* info = xcb_dpms_info_reply(connection, xcb_dpms_info(connection), nullptr);
  const bool enabled = info && info->state;
  std::free(info);
  return enabled;
}

}  // namespace

TX11DisplayPower::~TX11DisplayPower() {
  Lighten();
}

bool TX11DisplayPower::Darken() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;
  if (dark_ != TWay::None) return true;
  if (!hasDpms_) hasDpms_ = HasDpms(connection);
  if (*hasDpms_) {
    // True only where DPMS was off: Lighten then disables it again, and leaves a DPMS that was
    // already on as it was.
    enabledDpms_ = !DpmsEnabled(connection);
    if (enabledDpms_) xcb_dpms_enable(connection);
    xcb_dpms_force_level(connection, XCB_DPMS_DPMS_MODE_OFF);
    dark_ = TWay::Dpms;
  } else {
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_ACTIVE);
    dark_ = TWay::Saver;
  }
  xcb_flush(connection);
  return true;
}

void TX11DisplayPower::Lighten() {
  xcb_connection_t* connection = Connection();
  const TWay was = dark_;
  dark_ = TWay::None;
  if (!connection || was == TWay::None) return;
  if (was == TWay::Dpms) {
    // Before the disable: the server refuses to force a level while DPMS is off.
    xcb_dpms_force_level(connection, XCB_DPMS_DPMS_MODE_ON);
    if (enabledDpms_) xcb_dpms_disable(connection);
    enabledDpms_ = false;
  }
  // Also after DPMS: the monitor waking does not end a saver that came on meanwhile.
  xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
  xcb_flush(connection);
}
