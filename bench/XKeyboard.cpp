// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/XKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>

namespace Bench {

// Opens a separate X connection and looks up the key codes once; Tap then sends them as fake
// events. The codes stay zero without the test extension, and IsOpen reports that, so it must hold
// before Tap is called.
XKeyboard::XKeyboard() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) return;
  // In the order of TKey.
  const KeySym symbols[] = {XK_Page_Up, XK_Page_Down, XK_Up, XK_Down};
  for (size_t i = 0; i < codes_.size(); ++i)
    codes_[i] = XKeysymToKeycode(display_, symbols[i]);
}

XKeyboard::~XKeyboard() {
  if (display_) XCloseDisplay(display_);
}

bool XKeyboard::IsOpen() const {
  return display_ && std::all_of(codes_.begin(), codes_.end(), [](auto code) { return code != 0; });
}

void XKeyboard::Tap(TKey key) {
  const unsigned int code = codes_[static_cast<size_t>(key)];
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  // Xlib buffers requests, so without the flush both events could sit in this process.
  XFlush(display_);
}

}  // namespace Bench
