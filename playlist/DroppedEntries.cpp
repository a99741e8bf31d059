// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/DroppedEntries.h"

#include "base/ReturnPath.h"
#include "playlist/DisplayText.h"
#include "storage/FileCheck.h"
#include "storage/FileLooks.h"
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"

#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// What the caller and the looks share; each look keeps it alive for as long as it runs.
class TDropWalk final : public std::enable_shared_from_this<TDropWalk> {
 public:
  explicit TDropWalk(const QStringList& list)
      : names_(list), parts_(static_cast<std::size_t>(list.size())), namesLeft_(list.size()) {}

  void Start() {
    for (qsizetype i = 0; i < names_.size(); ++i)
      TFileProbe(names_[i]).Then(
          [walk = shared_from_this(), i](TFileKind kind) { walk->NameAnswered(i, kind); });
  }

  // Waits at most the timeout for the block; when it is not there by then, it goes to later
  // through the path once it is.
  std::optional<TEntryBlock> WaitFor(std::chrono::milliseconds timeout,
                                     const std::shared_ptr<TReturnPath>& back,
                                     std::function<void(TEntryBlock)> later) {
    std::unique_lock lock(mutex_);
    if (done_.wait_for(lock, timeout, [this] { return finished_; })) return std::move(block_);
    // Decided under the lock: either the block is there and answered above, or Finish finds
    // this and delivers it.
    later_ = std::move(later);
    back_ = back;
    return std::nullopt;
  }

  // The names' time is up: those that have not answered are left out.
  void Cut() {
    const std::lock_guard lock(mutex_);
    cut_ = true;
    FinishIfDone();
  }

 private:
  void NameAnswered(qsizetype index, TFileKind kind) {
    const QString& name = names_[index];
    {
      const std::lock_guard lock(mutex_);
      if (cut_ || finished_) return;
      --namesLeft_;
      if (kind == TFileKind::Regular) {
        parts_[static_cast<std::size_t>(index)] = {{name}, {DisplayText(name)}};
      } else if (kind == TFileKind::Folder) {
        ++walksLeft_;
      }
      FinishIfDone();
    }
    if (kind != TFileKind::Folder) return;
    // A folder's walk runs to its end.
    const bool queued = FileLooks::Run(
        FilePaths::ToAbsoluteNative(name), StorageLimits().lookStuck,
        [walk = shared_from_this(), index] {
          TEntryBlock found;
          AppendMovieFilesIn(walk->names_[index], found);
          walk->Walked(index, std::move(found));
          return false;
        },
        [walk = shared_from_this(), index] { walk->Walked(index, {}); });
    if (!queued) Walked(index, {});
  }

  void Walked(qsizetype index, TEntryBlock found) {
    const std::lock_guard lock(mutex_);
    parts_[static_cast<std::size_t>(index)] = std::move(found);
    --walksLeft_;
    FinishIfDone();
  }

  // Under mutex_.
  void FinishIfDone() {
    if (finished_ || walksLeft_ > 0 || (namesLeft_ > 0 && !cut_)) return;
    finished_ = true;
    for (TEntryBlock& part : parts_) {
      block_.paths << std::move(part.paths);
      block_.texts << std::move(part.texts);
    }
    parts_.clear();
    done_.notify_all();
    if (!later_) return;
    back_->Post([later = std::move(later_), block = std::move(block_)]() mutable {
      later(std::move(block));
    });
  }

  const QStringList names_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<TEntryBlock> parts_;  // one for each name, under mutex_
  qsizetype namesLeft_;             // under mutex_
  int walksLeft_ = 0;               // under mutex_
  bool cut_ = false;                // under mutex_
  bool finished_ = false;           // under mutex_
  TEntryBlock block_;               // under mutex_
  std::function<void(TEntryBlock)> later_;
  std::shared_ptr<TReturnPath> back_;
};

}  // namespace

std::optional<TEntryBlock> DroppedEntriesWithin(const QStringList& names,
                                                std::chrono::milliseconds wait,
                                                std::chrono::milliseconds nameWait,
                                                const std::shared_ptr<TReturnPath>& back,
                                                std::function<void(TEntryBlock)> later) {
  QElapsedTimer clock;
  clock.start();
  auto walk = std::make_shared<TDropWalk>(names);
  walk->Start();
  std::optional<TEntryBlock> block = walk->WaitFor(wait, back, std::move(later));
  if (block) return block;
  const auto left = nameWait - std::chrono::milliseconds(clock.elapsed());
  back->PostAfter(std::max(left, std::chrono::milliseconds(0)), [walk] { walk->Cut(); });
  return std::nullopt;
}
