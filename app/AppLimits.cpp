// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppLimits.h"

#include "base/NamedLimits.h"

// Holds the one set of program limits, built on the first call: each field starts at its default,
// its address is handed over under a name in the "app" group so that the environment can replace
// it, and later calls return the same changeable object.
TAppLimits& AppLimits() {
  static TAppLimits limits = [] {
    TAppLimits given;
    SetLimitsFromEnvironment("app", {{"statusRefresh", &given.statusRefresh},
                                     {"onHoursRecheck", &given.onHoursRecheck},
                                     {"frameLook", &given.frameLook},
                                     {"answerWithin", &given.answerWithin},
                                     {"startingWithin", &given.startingWithin},
                                     {"clientPatience", &given.clientPatience},
                                     {"busWatch", &given.busWatch},
                                     {"playLogQueue", &given.playLogQueue},
                                     {"playLogDrainWait", &given.playLogDrainWait}});
    return given;
  }();
  return limits;
}
