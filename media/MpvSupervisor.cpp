// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvSupervisor.h"

#include "media/MpvCore.h"
#include "media/MpvPictureOutput.h"
#include "storage/FilePaths.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Destroys stopped players one at a time on a thread of its own: libmpv's destruction joins its
// threads and may take a while, which the window must not wait for. The renderers come back to
// the GUI thread, which deletes them.
struct TMpvSupervisor::TReaper {
  struct TJob {
    TMpvCore::TPlayer player;
    QByteArray mount;
    std::optional<TFileProbe> look;  // at the file it was reading
  };
  // Guards the queue, done, busy and quit, which the reaper's thread shares with the supervisor's
  // methods.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<TJob> queue;
  std::vector<TMpvPictureOutput*> done;
  // The player being destroyed: destroying it joins its threads, and one may still wait on a
  // read where it read its file.
  std::optional<TJob> busy;
  bool quit = false;
  std::thread thread;

  // Waits for a job, destroys its player with the mutex released, then hands back the renderer.
  // After quit it still empties the queue first, since it returns only when woken with nothing
  // queued.
  void Run() {
    std::unique_lock lock(mutex);
    for (;;) {
      wake.wait(lock, [this] { return quit || !queue.empty(); });
      if (queue.empty()) return;
      // The job goes from queue to busy under one lock, so HoldsUp and RetiredCores see it in
      // exactly one of the two at every moment.
      busy = std::move(queue.front());
      queue.pop_front();
      const TMpvCore::TPlayer player = busy->player;
      lock.unlock();
      TMpvCore::DestroyPlayer(player);
      lock.lock();
      busy.reset();
      if (player.renderer) done.push_back(player.renderer);
      // The supervisor's destructor waits on this same condition for an empty queue and no busy
      // job.
      wake.notify_all();
    }
  }

  // Under mutex.
  bool HoldsUp(const QByteArray& mount) const {
    const auto stuck = [&mount](const TJob& job) {
      return job.mount == mount && job.look && !job.look->Answer();
    };
    return (busy && stuck(*busy)) || std::any_of(queue.begin(), queue.end(), stuck);
  }
};

TMpvSupervisor::TMpvSupervisor(const TMediaLimits& limits)
    : limits_(limits),
      since_(limits.late),
      stopClock_(limits.late),
      reaper_(std::make_shared<TReaper>()) {
  timer_.setInterval(limits_.watch);
  connect(&timer_, &QTimer::timeout, this, &TMpvSupervisor::Look);
  // The thread holds its own share of the reaper, so the mutex and queue stay alive for it if the
  // destructor has to detach it.
  reaper_->thread = std::thread([reaper = reaper_] { reaper->Run(); });
}

TMpvSupervisor::~TMpvSupervisor() {
  // Cores still stopping may never stop: they are left behind, never waited for.
  for (TRetired& retired : retired_)
    retired.core.release()->Abandon();
  std::unique_lock lock(reaper_->mutex);
  reaper_->quit = true;
  reaper_->wake.notify_all();
  // A player being destroyed had stopped, so its end is near; bounded all the same.
  const bool finished = reaper_->wake.wait_for(
      lock, limits_.stop, [this] { return reaper_->queue.empty() && !reaper_->busy; });
  // Run needs the mutex to see quit and return, so joining with it held would deadlock.
  lock.unlock();
  if (finished) {
    reaper_->thread.join();
    for (TMpvPictureOutput* renderer : reaper_->done)
      delete renderer;
    reaper_->done.clear();
  } else {
    reaper_->thread.detach();
  }
}

void TMpvSupervisor::Watch(TActivity activity) {
  // Repeating the current activity changes nothing: the clock runs on and a stop already asked for
  // stays pending. Only a real change starts both afresh.
  if (activity == activity_) return;
  activity_ = activity;
  stopAsked_ = false;
  since_.Start();
  timer_.start();
}

void TMpvSupervisor::Moved() {
  if (activity_ == TActivity::Playing) since_.Start();
}

void TMpvSupervisor::StopAsked() {
  stopAsked_ = true;
  stopClock_.Start();
  timer_.start();
}

// One turn of the timer: frees what earlier reaping left behind, advances both clocks, then tests
// the limit that belongs to the current activity.
void TMpvSupervisor::Look() {
  reaped_.clear();
  {
    std::vector<TMpvPictureOutput*> done;
    {
      const std::lock_guard lock(reaper_->mutex);
      // Taken out under the lock and deleted outside it, so that a slow deletion does not hold up
      // the reaper's thread.
      done.swap(reaper_->done);
    }
    for (TMpvPictureOutput* renderer : done)
      delete renderer;
  }
  since_.Tick();
  stopClock_.Tick();
  switch (activity_) {
    case TActivity::Opening:
      if (stopAsked_) {
        if (stopClock_.Counted() >= limits_.stop) {
          // Cleared before the signal, so a slot that calls StopAsked again at once does not have
          // its request wiped afterwards.
          stopAsked_ = false;
          Q_EMIT OpenStuck();
        }
      } else if (since_.Counted() >= limits_.open) {
        Q_EMIT OpenTooLong();
      }
      return;
    case TActivity::Playing:
      if (since_.Counted() >= limits_.stall) {
        // Restarting the clock makes a lasting stall report once per stall limit, not at every
        // turn of the timer.
        since_.Start();
        Q_EMIT Stalled();
      }
      return;
    case TActivity::Other:
      break;
  }
  // With nothing to watch, the timer runs on only while the reaper has work. Cores still in
  // retired_ do not need it: their Idle or Gone leads to Reap, which starts it again.
  bool reaping = false;
  {
    const std::lock_guard lock(reaper_->mutex);
    reaping = !reaper_->queue.empty() || reaper_->busy;
  }
  if (!reaping) timer_.stop();
}

void TMpvSupervisor::Retire(std::unique_ptr<TMpvCore> core, const QByteArray& native) {
  if (!core) return;
  TMpvCore* retiring = core.get();
  retiring->Retire();
  connect(retiring, &TMpvCore::Idle, this, [this, retiring] { Reap(retiring); });
  connect(retiring, &TMpvCore::Gone, this, [this, retiring] { Reap(retiring); });
  TRetired retired{std::move(core), {}, {}};
  if (!native.isEmpty()) {
    retired.mount = MountPointOf(native);
    retired.look.emplace(FilePaths::FromNative(native), limits_.probe, TLookDepth::Read);
  }
  retired_.push_back(std::move(retired));
  // A core that is idle already is reaped here without waiting for a signal. It must be in
  // retired_ by now, as Reap looks it up there.
  if (retiring->IdleNow()) Reap(retiring);
}

void TMpvSupervisor::Reap(TMpvCore* core) {
  const auto found =
      std::find_if(retired_.begin(), retired_.end(),
                   [core](const TRetired& retired) { return retired.core.get() == core; });
  // Idle, Gone and the direct call in Retire can each lead here for the same core; whichever comes
  // first takes it out of retired_, and the others find nothing.
  if (found == retired_.end()) return;
  TMpvCore::TPlayer player = core->TakePlayer();
  // The mount and the look travel with the player, so MountStuck keeps its answer while the player
  // waits to be destroyed.
  TReaper::TJob job{player, found->mount, std::move(found->look)};
  reaped_.push_back(std::move(found->core));
  retired_.erase(found);
  {
    const std::lock_guard lock(reaper_->mutex);
    reaper_->queue.push_back(std::move(job));
  }
  reaper_->wake.notify_all();
  timer_.start();
}

bool TMpvSupervisor::MountStuck(const QByteArray& mount) const {
  if (mount.isEmpty()) return false;
  if (std::any_of(retired_.begin(), retired_.end(), [&mount](const TRetired& retired) {
        return retired.mount == mount && retired.look && !retired.look->Answer();
      }))
    return true;
  // Stopped, but not destroyed yet.
  const std::lock_guard lock(reaper_->mutex);
  return reaper_->HoldsUp(mount);
}

int TMpvSupervisor::RetiredCores() const {
  int reaping = 0;
  {
    const std::lock_guard lock(reaper_->mutex);
    // A job is either queued or busy, never both: one core in retired_, two queued and one busy
    // make four.
    reaping = static_cast<int>(reaper_->queue.size()) + (reaper_->busy ? 1 : 0);
  }
  return static_cast<int>(retired_.size()) + reaping;
}
