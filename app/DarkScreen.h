// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "desktop/CecPower.h"
#include "desktop/X11DisplayPower.h"

#include <QObject>

#include <memory>

class TPlaybackController;

// The screen follows the controller's dark: outside the on hours with nothing playing it goes
// dark (DPMS off or the X saver on X11; standby over HDMI-CEC where the kernel has a CEC
// device), and it comes back when the dark ends. Under Wayland nothing is done here: the
// compositor's idle policy darkens the screen once the playing run has let go of its inhibit.
class TDarkScreen final : public QObject {
  Q_OBJECT
 public:
  explicit TDarkScreen(TPlaybackController& playback, QObject* parent = nullptr);
  ~TDarkScreen() override;

 private:
  void Follow(bool dark);

  TX11DisplayPower display_;
  std::unique_ptr<TCecPower> cec_;  // none without a CEC device
};
