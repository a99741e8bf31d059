// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>

// Darkens the X server's screen and brings it back: through DPMS (the monitor's own power
// saving, "xset dpms force off") where the server has it, else by making the X screen saver
// active at once, which blanks the screen or runs the saver the server is set to. Nothing
// happens off X11. Called on the window thread; each call is one request to the server, never
// a wait for its answer, except the first Darken, which asks once whether DPMS is there.
class TX11DisplayPower final {
 public:
  TX11DisplayPower() = default;
  // Brings the screen back when it is dark.
  ~TX11DisplayPower();
  TX11DisplayPower(const TX11DisplayPower&) = delete;
  TX11DisplayPower& operator=(const TX11DisplayPower&) = delete;

  // False off X11.
  bool Darken();
  void Lighten();

 private:
  enum class TWay { None, Dpms, Saver };
  TWay dark_ = TWay::None;
  std::optional<bool> hasDpms_;
  // DPMS switched on by Darken (force off needs it on), to be switched off again.
  bool enabledDpms_ = false;
};
