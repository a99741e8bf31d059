// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/X11Server.h"

#include <QGuiApplication>

#include <xcb/screensaver.h>

#include <cstdlib>
#include <cstring>

// Asks the X server directly over Qt's own xcb connection, each query being a blocking round trip
// whose reply the caller must free.
xcb_connection_t* X11Connection() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Takes the first screen in the connection's setup data, with no round trip.
xcb_window_t X11Root() {
  return xcb_setup_roots_iterator(xcb_get_setup(X11Connection())).data->root;
}

bool X11HasExtension(const char* name) {
  xcb_connection_t* connection = X11Connection();
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
      connection, xcb_query_extension(connection, static_cast<uint16_t>(std::strlen(name)), name),
      nullptr);
  // A null reply means the request failed, which counts as absent.
  const bool present = reply && reply->present;
  std::free(reply);
  return present;
}

bool X11SaverOn() {
  xcb_connection_t* connection = X11Connection();
  xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
      connection, xcb_screensaver_query_info(connection, X11Root()), nullptr);
  // Cycle counts as on too; a failed query reads as off.
  const bool on = info && (info->state == XCB_SCREENSAVER_STATE_ON ||
                           info->state == XCB_SCREENSAVER_STATE_CYCLE);
  std::free(info);
  return on;
}
