// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/SortWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Hands sorting over to one background thread and brings the result back through the owner's event
// loop. Start fills the single job slot; Run empties it, computes the order and both permuted
// lists with the lock released, then queues Deliver, which emits Done. The mutex guards the slot,
// working and owner, while job_ and busy_ belong to the owner's side.
struct TSortWorker::TShared {
  struct TJob {
    std::uint64_t id = 0;
    TSortKey key = TSortKey::Name;
    QStringList items;
    QStringList files;
    bool ascending = true;
    std::mt19937 generator;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::optional<TJob> job;  // the one to work out next
  bool working = false;
  TSortWorker* owner = nullptr;  // cleared when the worker goes
  std::thread thread;

  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return owner == nullptr || job.has_value(); });
      if (owner == nullptr) return;
      TJob taken = std::move(*job);
      job.reset();
      working = true;
      lock.unlock();
      TSorted sorted;
      sorted.order =
          taken.key == TSortKey::Shuffle
              ? ShuffleOrder(static_cast<int>(taken.files.size()), taken.generator)
              : SortOrder(SortKeys(taken.key, taken.items, taken.files), taken.ascending);
      sorted.items = Permuted(taken.items, sorted.order);
      sorted.files = Permuted(taken.files, sorted.order);
      lock.lock();
      working = false;
      // Wakes the destructor, which may be waiting for working to become false.
      wake.notify_all();
      // Under the lock the owner cannot go meanwhile; once it has, the result is dropped.
      if (owner == nullptr) return;
      TSortWorker* to = owner;
      QMetaObject::invokeMethod(
          to,
          [to, id = taken.id, files = std::move(taken.files), sorted = std::move(sorted)] {
            to->Deliver(id, files, sorted);
          },
          Qt::QueuedConnection);
    }
  }
};

TSortWorker::TSortWorker(std::chrono::milliseconds bound)
    : bound_(bound), shared_(std::make_shared<TShared>()) {
  shared_->owner = this;
  // The lambda holds its own shared_ptr, so the state outlives the worker when the destructor
  // detaches the thread.
  shared_->thread = std::thread([shared = shared_] { shared->Run(); });
}

TSortWorker::~TSortWorker() {
  std::unique_lock lock(shared_->mutex);
  shared_->owner = nullptr;
  shared_->job.reset();
  shared_->wake.notify_all();
  const bool idle = shared_->wake.wait_for(lock, bound_, [this] { return !shared_->working; });
  // Run needs the mutex to see the cleared owner and return, so a join with it held would never
  // end.
  lock.unlock();
  if (idle)
    shared_->thread.join();
  else
    shared_->thread.detach();
}

void TSortWorker::Start(TSortKey key, const QStringList& items, const QStringList& files,
                        bool ascending, const std::mt19937& generator) {
  busy_ = true;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->job = TShared::TJob{++job_, key, items, files, ascending, generator};
  }
  shared_->wake.notify_all();
}

void TSortWorker::Deliver(std::uint64_t job, const QStringList& files, const TSorted& sorted) {
  // After two Starts job_ is 2: a result for job 1 that was already queued is dropped here, and
  // busy_ stays true until job 2 arrives.
  if (job != job_) return;
  busy_ = false;
  Q_EMIT Done(files, sorted);
}
