// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

#include <functional>

// Rounds through the playlist in which no entry could be played. Single bad entries are skipped
// one a tick; but a list of nothing but bad files (a drive gone, a folder of broken downloads)
// would be read through ten times a second for ever. After each whole round that failed, the
// playlist is left alone for a while, twice as long each time up to a minute, until a movie
// plays again.
class TFailedRounds final {
 public:
  static constexpr qint64 kFirstWaitMs = 5000;
  static constexpr qint64 kLongestWaitMs = 60000;

  // now: a steady clock in milliseconds (tests give their own).
  explicit TFailedRounds(std::function<qint64()> now = {});

  // An entry of a playlist of count entries could not be played. True when it ended a round in
  // which none could: the wait begins.
  bool EntryFailed(qsizetype count);
  // Another entry that could not be played would end a round in which none could.
  bool WouldEndRound(qsizetype count) const { return failedInARow_ + 1 >= count; }
  // A movie plays: the rounds are forgotten and the next wait is the first one again.
  void MoviePlayed();
  // A drop or a user command: the next entry is tried at once.
  void EndWait();
  // The playlist changed: the next entry is tried at once, and a round starts over.
  void ListChanged();

  // The playlist is not to be tried now.
  bool Waiting();
  // Entries in the last round that failed, since a movie last played or the list changed; 0 when
  // there was none.
  int EntriesTried() const { return entriesTried_; }
  // The length of the wait that began last.
  qint64 WaitMs() const { return waitMs_; }

 private:
  std::function<qint64()> now_;
  qsizetype failedInARow_ = 0;
  int entriesTried_ = 0;
  qint64 nextWaitMs_ = kFirstWaitMs;
  qint64 waitMs_ = 0;
  qint64 waitEnds_ = -1;  // -1: no wait
};
