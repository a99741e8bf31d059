// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

struct _XDisplay;

namespace Bench {

// Keys pressed as the keyboard presses them: through the X server's test extension on a
// connection of its own, so the press reaches the window the way a user's does, and from any
// thread, whatever the window's own thread is doing. Xlib stays inside this unit: its macros
// (KeyPress, None, Bool) clash with Qt's names.
class XKeyboard final {
 public:
  enum class TKey : std::uint8_t { PageUp, PageDown, Up, Down };

  XKeyboard();  // connects to the display named by DISPLAY
  ~XKeyboard();
  XKeyboard(const XKeyboard&) = delete;
  XKeyboard& operator=(const XKeyboard&) = delete;

  // Connected, with the test extension and every key above on the keyboard.
  bool IsOpen() const;
  // Presses and releases the key at once.
  void Tap(TKey key);

 private:
  _XDisplay* display_ = nullptr;
  std::array<unsigned char, 4> codes_{};  // by TKey
};

}  // namespace Bench
