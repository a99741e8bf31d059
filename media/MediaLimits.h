// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// Every time limit of the media engine, in one place, so that tests can shorten them.
struct TMediaLimits {
  using ms = std::chrono::milliseconds;

  // How long a look at a file may take before its drive counts as not answering (a dead mount
  // answers never); a later look at a path on that mount answers "no answer" at once while the
  // first is still out.
  ms probe{1500};
  // How long libmpv may take to report a file loaded or failed; one that takes longer is told to
  // stop.
  ms open{4000};
  // How long a player told to stop may take to go idle before it counts as stuck on a read and is
  // replaced by a fresh one.
  ms stop{1000};
  // How long a movie that should be playing may stand still (no new position, no seek finished)
  // before its player counts as stuck on a read: the movie ends there, the next plays in a fresh
  // player. Time paused, held, at the end or opening never counts.
  ms stall{8000};
  // How often the supervisor looks at the limits above.
  ms watch{100};
  // How often, at most, a file's start looks again for a sound server or card (TSoundOutput).
  ms sound{2000};
  // How long after the one before a look at the limits may come and still count as on time; one
  // that comes later finds a process that did not run (stopped, a paused machine, heavy swapping),
  // and the clocks of the limits above start again: a freeze is never taken for a stuck player.
  ms late{2000};
};

// The limits in force (base/NamedLimits.h), named "media.<name>" in VELMORA_LIMITS.
TMediaLimits& MediaLimits();
