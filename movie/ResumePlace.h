// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <optional>

// Every time limit of resuming an interrupted movie, in one place, so that tests can shorten them.
struct TResumeLimits {
  using ms = std::chrono::milliseconds;

  // How often the place in a playing movie is saved (the settings file is written at most once a
  // second whatever this says).
  ms save{5000};
  // How much of a movie must be left for it to be resumed; with less, the next entry plays.
  ms minLeft{60000};
};

// The limits in force (base/NamedLimits.h), named "resume.<name>" in VELMORA_LIMITS.
TResumeLimits& ResumeLimits();

// Where a long movie of the playlist was when the program last stopped: its file and its place,
// kept in the settings ("ResumeFile", "ResumePosition") so that a start after a crash or a power
// cut can play on from there. Only a place with more than the limits' minLeft still to play is
// kept, and used: the file may have changed since (Worth is asked again once it has opened).
class TResumePlace final {
 public:
  // With the limits in force, copied now.
  TResumePlace();
  const TResumeLimits& Limits() const { return limits_; }

  // The movie plays at position (ms) of length: the place is kept, or cleared when too little is
  // left. One small settings write; nothing is written when nothing changed.
  void Save(const QString& file, int position, int length);
  // No movie to resume: it ended, or another started.
  void Clear();
  // The place kept for the file, when it is the file kept.
  std::optional<int> For(const QString& file) const;
  // Whether a movie of length (ms) at position is worth resuming: more than minLeft is left (a
  // place past its end leaves nothing).
  bool Worth(int position, int length) const;

 private:
  const TResumeLimits limits_;
};
