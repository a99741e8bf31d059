// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <memory>

struct TCecLimits {
  // Where the kernel's CEC devices are ("cec0", "cec1"...).
  QString folder = QStringLiteral("/dev");
  // How long the end of the program waits for a message still being sent; a device that does
  // not answer by then is left to its thread, which ends with the process.
  std::chrono::milliseconds endWait{1000};
};

// The display put to standby and woken over HDMI-CEC, through the kernel's CEC devices (the
// linux/cec.h interface), for a screen whose own power the display server cannot reach (a TV
// on HDMI). Standby tells the TV to go to standby; Wake tells it to show the picture (Image
// View On) and that this player is the source it shows (Active Source). An adapter that has no
// logical address yet is claimed as a playback device named "Velmora". Where there is no CEC
// device nothing happens.
//
// Calls return at once, on any one thread: the messages go out on a thread of this object's,
// one request at a time, and a request made while one is under way replaces any that waits
// (only the newest matters). A device that fails says so once in lcDesktop, and again only
// after it has worked in between.
class TCecPower final {
 public:
  explicit TCecPower(const TCecLimits& limits = {});
  ~TCecPower();
  TCecPower(const TCecPower&) = delete;
  TCecPower& operator=(const TCecPower&) = delete;

  void Standby();
  void Wake();

  // Whether no request waits or is under way.
  bool Idle() const;

  struct TShared;

 private:
  const std::chrono::milliseconds endWait_;
  std::shared_ptr<TShared> shared_;
};
