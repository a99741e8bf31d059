// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/XKeyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace Bench {

XKeyboard::XKeyboard() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) return;
  pageUp_ = XKeysymToKeycode(display_, XK_Page_Up);
  pageDown_ = XKeysymToKeycode(display_, XK_Page_Down);
}

XKeyboard::~XKeyboard() {
  if (display_) XCloseDisplay(display_);
}

bool XKeyboard::IsOpen() const {
  return display_ && pageUp_ != 0 && pageDown_ != 0;
}

void XKeyboard::Tap(bool pageUp) {
  const unsigned int code = pageUp ? pageUp_ : pageDown_;
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XFlush(display_);
}

}  // namespace Bench
