// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/LooksAhead.h"

// Keeps one probe per path in a shared table: Look fills it, Answer and WhenAnswered consult it
// without removing anything, and Take removes the entry it reads.
void TLooksAhead::Look(const QStringList& paths) {
  for (const QString& path : paths) {
    // Answered looks count towards the batch too, until Take or Clear removes them.
    if (probes_.size() >= kBatch) return;
    if (!probes_.contains(path)) probes_.insert(path, TFileProbe(path));
  }
}

std::optional<TFileKind> TLooksAhead::Answer(const QString& path,
                                             std::chrono::milliseconds timeout) const {
  const auto found = probes_.constFind(path);
  return found == probes_.constEnd() ? std::nullopt : found->WaitFor(timeout);
}

void TLooksAhead::WhenAnswered(const QString& path, std::function<void()> done) const {
  const auto found = probes_.constFind(path);
  if (found != probes_.constEnd()) found->Then([done = std::move(done)](TFileKind) { done(); });
}

std::optional<TFileKind> TLooksAhead::Take(const QString& path) {
  const auto found = probes_.constFind(path);
  if (found == probes_.constEnd()) return std::nullopt;
  // Copied out before the erase, which destroys the stored probe and invalidates the iterator.
  const std::optional<TFileKind> kind = found->Answer();
  probes_.erase(found);
  return kind;
}
