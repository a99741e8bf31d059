// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileLooks.h"

#include "storage/FileCheck.h"
#include "storage/OwnFileRead.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

class TLookPool {
 public:
  bool Run(const QByteArray& native, std::chrono::milliseconds stuckAfter, FileLooks::TWork work,
           std::function<void()> dropped) {
    std::deque<TQueued> stranded;
    const bool queued = Queue(native, stuckAfter, {std::move(work), std::move(dropped)}, stranded);
    for (const TQueued& left : stranded) {
      if (left.dropped) left.dropped();
    }
    return queued;
  }

  bool Answering(const QByteArray& native, std::chrono::milliseconds stuckAfter) {
    std::deque<TQueued> stranded;
    {
      const QByteArray mount = MountPointOf(native);
      const std::lock_guard lock(mutex_);
      const auto place = mounts_.find(mount);
      if (place == mounts_.end() || !Stuck(place->second, stuckAfter)) return true;
      stranded.swap(place->second.queue);
    }
    for (const TQueued& left : stranded) {
      if (left.dropped) left.dropped();
    }
    return false;
  }

  int Threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  struct TQueued {
    FileLooks::TWork work;
    std::function<void()> dropped;
  };
  struct TWorker {
    bool busy = false;
    std::chrono::steady_clock::time_point since;  // the start of the work under way
  };
  struct TMount {
    std::deque<TQueued> queue;
    std::vector<std::shared_ptr<TWorker>> workers;
  };

  // Under mutex_.
  bool MayStart(const TMount& place) const {
    const TStorageLimits& limits = StorageLimits();
    return std::ssize(place.workers) < limits.maxMountThreads && threads_ < limits.maxLookThreads;
  }
  // Every worker of the mount has been at its work for stuckAfter or longer, and no other may
  // start. Under mutex_.
  bool Stuck(const TMount& place, std::chrono::milliseconds stuckAfter) const {
    const auto now = std::chrono::steady_clock::now();
    return !place.workers.empty() && !MayStart(place) &&
           std::all_of(place.workers.begin(), place.workers.end(), [&](const auto& worker) {
             return worker->busy && now - worker->since >= stuckAfter;
           });
  }

  bool Queue(const QByteArray& native, std::chrono::milliseconds stuckAfter, TQueued work,
             std::deque<TQueued>& stranded) {
    const QByteArray mount = MountPointOf(native);
    const TStorageLimits& limits = StorageLimits();
    const std::lock_guard lock(mutex_);
    TMount& place = mounts_[mount];
    const bool mayStart = MayStart(place);
    if (Stuck(place, stuckAfter)) {
      // What waits behind workers that are stuck would wait as long: it is answered now.
      stranded.swap(place.queue);
      return false;
    }
    if ((place.workers.empty() && !mayStart) || std::ssize(place.queue) >= limits.maxQueuedLooks) {
      if (place.workers.empty()) mounts_.erase(mount);
      return false;
    }
    place.queue.push_back(std::move(work));
    // Another worker while every one there is busy: a look that hangs behind a link to another
    // mount, whose name says this one, holds up only its own worker.
    const bool allBusy = std::all_of(place.workers.begin(), place.workers.end(),
                                     [](const auto& worker) { return worker->busy; });
    if (mayStart && allBusy) {
      auto worker = std::make_shared<TWorker>();
      place.workers.push_back(worker);
      ++threads_;
      // The pool lives as long as the program, so a worker it never waits for can always finish.
      std::thread([this, mount, worker] { Work(mount, worker); }).detach();
    }
    return true;
  }

  void Work(const QByteArray& mount, const std::shared_ptr<TWorker>& self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      TMount& place = mounts_[mount];
      if (place.queue.empty()) {
        std::erase(place.workers, self);
        if (place.workers.empty()) mounts_.erase(mount);
        --threads_;
        return;
      }
      TQueued work = std::move(place.queue.front());
      place.queue.pop_front();
      self->busy = true;
      self->since = std::chrono::steady_clock::now();
      lock.unlock();
      const bool again = work.work();
      lock.lock();
      self->busy = false;
      // Past the queue's cap: it was taken in already.
      if (again) mounts_[mount].queue.push_back(std::move(work));
    }
  }

  std::mutex mutex_;
  std::map<QByteArray, TMount> mounts_;
  int threads_ = 0;
};

TLookPool& Pool() {
  static auto* pool = new TLookPool;
  return *pool;
}

}  // namespace

bool FileLooks::Run(const QByteArray& absoluteNative, std::chrono::milliseconds stuckAfter,
                    TWork work, std::function<void()> dropped) {
  return Pool().Run(absoluteNative, stuckAfter, std::move(work), std::move(dropped));
}

bool FileLooks::Answering(const QByteArray& absoluteNative, std::chrono::milliseconds stuckAfter) {
  return Pool().Answering(absoluteNative, stuckAfter);
}

int FileLooks::Threads() {
  return Pool().Threads();
}
