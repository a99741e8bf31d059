// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/DroppedEntries.h"

#include "base/ReturnPath.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "storage/FileCheck.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// What the caller and the worker share; the worker keeps it alive for as long as it runs.
struct TDropWalk {
  TDropWalk(const QStringList& list, std::chrono::milliseconds wait)
      : names(list), nameWait(wait) {}

  const QStringList names;
  const std::chrono::milliseconds nameWait;
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;  // under mutex
  TEntryBlock block;      // under mutex
  // Set under mutex once the caller has stopped waiting.
  std::function<void(TEntryBlock)> later;
  std::shared_ptr<TReturnPath> back;

  void Work() {
    TEntryBlock found = DroppedEntries(names, nameWait);
    std::function<void(TEntryBlock)> deliver;
    std::shared_ptr<TReturnPath> path;
    {
      const std::lock_guard lock(mutex);
      finished = true;
      if (!later) block = found;  // shared, not copied
      deliver = std::move(later);
      path = std::move(back);
    }
    done.notify_all();
    if (deliver)
      path->Post([deliver = std::move(deliver), found = std::move(found)]() mutable {
        deliver(std::move(found));
      });
  }
};

}  // namespace

TEntryBlock DroppedEntries(const QStringList& names, std::chrono::milliseconds nameWait) {
  // The names answer in parallel: one on a share that has stopped answering is left out, not
  // waited for. A folder's walk runs to its end.
  const TFileChecks checks(names);
  checks.WaitFor(nameWait);
  TEntryBlock entries;
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (checks.Answer(i) == TFileChecks::TAnswer::File) {
      entries.paths << names[i];
      entries.texts << DisplayText(names[i]);
    } else if (checks.Answer(i) == TFileChecks::TAnswer::NoFile && IsExistingFolder(names[i])) {
      AppendMovieFilesIn(names[i], entries);
    }
  }
  return entries;
}

std::optional<TEntryBlock> DroppedEntriesWithin(const QStringList& names,
                                                std::chrono::milliseconds wait,
                                                std::chrono::milliseconds nameWait,
                                                const std::shared_ptr<TReturnPath>& back,
                                                std::function<void(TEntryBlock)> later) {
  auto walk = std::make_shared<TDropWalk>(names, nameWait);
  std::thread([walk] { walk->Work(); }).detach();
  std::unique_lock lock(walk->mutex);
  if (walk->done.wait_for(lock, wait, [&walk] { return walk->finished; }))
    return std::move(walk->block);
  // Decided under the lock: either the worker has finished and answered above, or it finds
  // this and delivers when it does.
  walk->later = std::move(later);
  walk->back = back;
  return std::nullopt;
}
