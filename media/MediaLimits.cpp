// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaLimits.h"

#include "base/NamedLimits.h"

// Builds the limits at the first call, from the defaults in the struct and what the environment
// sets, and hands every caller the same object, so a change made through the reference reaches
// later readers.
TMediaLimits& MediaLimits() {
  static TMediaLimits limits = [] {
    TMediaLimits given;
    SetLimitsFromEnvironment("media", {{"probe", &given.probe},
                                       {"open", &given.open},
                                       {"stop", &given.stop},
                                       {"stall", &given.stall},
                                       {"watch", &given.watch},
                                       {"sound", &given.sound},
                                       {"late", &given.late}});
    return given;
  }();
  return limits;
}
