// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/FileCheck.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Looks at the files of the entries that come next, a batch at a time, off this thread
// (TFileProbe), while entries whose files are not there are being passed over: the answers are in
// before those entries' turn, so a long run of them is passed over at the pace of the looks
// themselves, not of one open for each; and while a movie plays, the entry after those not there
// is the one made ready. Answers are for the moment they were taken: they are forgotten once the
// run of entries passed over ends, and when the list changes.
class TLooksAhead final {
 public:
  // Looks under way at most: within what the look service queues for one mount.
  static constexpr qsizetype kBatch = 48;

  // Starts looks at the paths not being looked at yet, as long as fewer than a batch are.
  void Look(const QStringList& paths);
  // The answer of the look at the path, when there was one and it has answered (waiting for it
  // at most the timeout).
  std::optional<TFileKind> Answer(const QString& path,
                                  std::chrono::milliseconds timeout = {}) const;
  // A look started and not answered.
  bool Looking(const QString& path) const { return probes_.contains(path) && !Answer(path); }
  // done runs once the look at the path has answered (on the look's worker, or at once): for a
  // caller that goes back to its own thread through a TReturnPath. Nothing without a look.
  void WhenAnswered(const QString& path, std::function<void()> done) const;
  // The same, and the look is forgotten either way.
  std::optional<TFileKind> Take(const QString& path);
  void Clear() { probes_.clear(); }
  // Half a batch or less is under way: time to look further.
  bool Low() const { return probes_.size() <= kBatch / 2; }

 private:
  QHash<QString, TFileProbe> probes_;
};
