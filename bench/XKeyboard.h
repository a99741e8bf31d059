// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct _XDisplay;

namespace Bench {

// Keys pressed as the keyboard presses them: through the X server's test extension on a
// connection of its own, so the press reaches the window the way a user's does, and from any
// thread, whatever the window's own thread is doing. Xlib stays inside this unit: its macros
// (KeyPress, None, Bool) clash with Qt's names.
class XKeyboard final {
 public:
  XKeyboard();  // connects to the display named by DISPLAY
  ~XKeyboard();
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  // Connected, with the test extension and both keys on the keyboard.
  bool IsOpen() const;
  // Presses and releases Page Up, or Page Down, at once.
  void Tap(bool pageUp);

 private:
  _XDisplay* display_ = nullptr;
  unsigned char pageUp_ = 0;  // key codes
  unsigned char pageDown_ = 0;
};

}  // namespace Bench
