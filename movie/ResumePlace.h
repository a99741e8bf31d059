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

// The limits, with those named in the environment variable VELMORA_RESUME_LIMITS in place of their
// defaults: a comma-separated list of name=milliseconds ("save=200,minLeft=5000"). Tests that run
// the whole program shorten the limits so. A part that is not a known name with a whole number
// above 0 is left out, with a warning that names it.
TResumeLimits ResumeLimitsFromEnvironment();

// Where a long movie of the playlist was when the program last stopped: its file and its place,
// kept in the settings ("ResumeFile", "ResumePosition") so that a start after a crash or a power
// cut can play on from there. Only a place with more than the limits' minLeft still to play is
// kept, and used: the file may have changed since (Worth is asked again once it has opened).
class TResumePlace final {
 public:
  explicit TResumePlace(const TResumeLimits& limits);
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
