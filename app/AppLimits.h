// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <chrono>

// The program's own limits, beside those of the layers below (see base/NamedLimits.h for how
// they are reached and set: "app.statusRefresh=300" in VELMORA_LIMITS).
struct TAppLimits {
  // The fleet status is written at least this often, changed or not, so that a status whose
  // time stands still means a player that stands still.
  std::chrono::milliseconds statusRefresh{10000};
  // The clock is looked at again at least this often for the on hours, so that a clock set anew
  // (by NTP after a start without network, or by hand) is followed within this time.
  std::chrono::milliseconds onHoursRecheck{60000};
  // How often the fleet status looks whether the picture moved on.
  std::chrono::milliseconds frameLook{1000};
  // A listening player must answer a later start within this or is taken for hung; one still
  // starting (or leaving) holds the lock without listening, and is waited for up to
  // startingWithin.
  std::chrono::milliseconds answerWithin{1000};
  std::chrono::milliseconds startingWithin{5000};
  // A later start gets this long to send its whole request; one that stalls is dropped.
  std::chrono::milliseconds clientPatience{2000};
  // Between looks at whether the session bus is still there, or back.
  std::chrono::milliseconds busWatch{2000};
  // Plays waiting for the play log's writer; more are dropped and counted.
  qsizetype playLogQueue = 1000;
  // How long the end of the program waits for the plays still queued.
  std::chrono::milliseconds playLogDrainWait{1000};
};

// The limits in force.
TAppLimits& AppLimits();
