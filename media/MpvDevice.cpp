// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvDevice.h"

#include "media/Logging.h"
#include "storage/FilePaths.h"

namespace {

// How long StartLoad waits for the look at a local file, which answers within microseconds: the
// open then goes on without a turn of the event loop.
constexpr std::chrono::milliseconds kQuickLook{2};
// How often the looks under way are collected.
constexpr int kProbePollMs = 5;

// The name as libmpv is to read it: always absolute, so that a relative name is never taken for
// anything else ("-" for standard input, "av:..." for a protocol), and is read once, as given.
QByteArray NameForPlayer(const QString& path) {
  return FilePaths::ToAbsoluteNative(path);
}

}  // namespace

TMpvDevice::TMpvDevice(const TMediaLimits& limits) : supervisor_(limits) {
  probeTimer_.setInterval(kProbePollMs);
  connect(&probeTimer_, &QTimer::timeout, this, &TMpvDevice::LookAtProbes);
  connect(&supervisor_, &TMpvSupervisor::OpenTooLong, this, &TMpvDevice::OpenTooLong);
  connect(&supervisor_, &TMpvSupervisor::OpenStuck, this, &TMpvDevice::OpenStuck);
  connect(&supervisor_, &TMpvSupervisor::Stalled, this, &TMpvDevice::Stalled);
  CreateCore();
}

TMpvDevice::~TMpvDevice() {
  if (!core_) return;
  // A player that does not go idle when told to stop may be blocked on a read that never
  // returns: destroying it would wait for ever, so it is left behind.
  if (!core_->StopAndWait(static_cast<int>(supervisor_.Limits().stop.count()))) core_->Abandon();
  core_.reset();
}

void TMpvDevice::CreateCore() {
  core_ = std::make_unique<TMpvCore>();
  TMpvCore* core = core_.get();
  connect(core, &TMpvCore::FileQueued, this, &TMpvDevice::FileQueued);
  connect(core, &TMpvCore::FileStarted, this, &TMpvDevice::FileStarted);
  connect(core, &TMpvCore::FileReady, this, &TMpvDevice::FileReady);
  connect(core, &TMpvCore::FileEnded, this, &TMpvDevice::FileEnded);
  connect(core, &TMpvCore::SeekDone, this, &TMpvDevice::SeekDone);
  connect(core, &TMpvCore::Restarted, this, &TMpvDevice::Restarted);
  connect(core, &TMpvCore::PositionChanged, this, &TMpvDevice::PositionChanged);
  connect(core, &TMpvCore::EofChanged, this, &TMpvDevice::EofChanged);
  connect(core, &TMpvCore::Idle, this, [this] {
    // An open told to stop that stopped before libmpv even named its entry.
    if (loadState_ == TLoadState::Loading && opening_.stopping) FinishLoad(TOpenFailure::TimedOut);
  });
  // The sound is the user's, whatever player makes it.
  if (volume_ >= 0) core->SetVolume(volume_);
  if (muted_) core->SetMuted(true);
}

void TMpvDevice::ReplaceCore(const QByteArray& mount) {
  next_ = {};
  supervisor_.Retire(std::move(core_), mount);
  CreateCore();
  PostSurfaceReplaced();
}

QWidget* TMpvDevice::Surface() {
  return core_ ? core_->Surface() : nullptr;
}

void TMpvDevice::StartLoad(const QString& path) {
  pendingSeek_ = -1;
  seekQueued_ = false;
  failure_ = TOpenFailure::None;
  loadState_ = TLoadState::Loading;
  opening_ = {};
  opening_.path = path;
  opening_.native = NameForPlayer(path);
  if (core_ && next_.entry >= 0 && path == next_.path && (next_.started || ended_)) {
    TakeNext();
    return;
  }
  ClearOpenFile();
  ForgetNext();
  if (!core_ || !core_->Valid()) {
    FinishLoad(TOpenFailure::NoPlayer);
    return;
  }
  // The last picture stays up, still, until the new movie's first one replaces it.
  core_->SetPaused(true);
  paused_ = true;
  if (OnStuckMount(opening_.native)) {
    FinishLoad(TOpenFailure::NoAnswer);
    return;
  }
  // Only regular files: a FIFO would block the reader, a dead mount would never answer. The look
  // is taken off this thread, and the file handed over once it answers.
  opening_.probe.emplace(path, supervisor_.Limits().probe);
  opening_.probeClock.start();
  opening_.probe->WaitFor(kQuickLook);
  Supervise();
  LookAtProbes();
}

void TMpvDevice::LookAtProbes() {
  const auto limit = supervisor_.Limits().probe.count();
  if (loadState_ == TLoadState::Loading && opening_.probe) {
    std::optional<TFileKind> kind = opening_.probe->Answer();
    if (!kind && opening_.probeClock.elapsed() >= limit) kind = TFileKind::NoAnswer;
    if (kind) {
      opening_.probe.reset();
      if (*kind == TFileKind::Regular) {
        HandToCore();
      } else {
        core_->Stop();
        FinishLoad(OpenFailureOf(*kind));
      }
    }
  }
  if (next_.probe) {
    std::optional<TFileKind> kind = next_.probe->Answer();
    if (kind || next_.probeClock.elapsed() >= limit) {
      next_.probe.reset();
      // Still worth it only while the movie plays on.
      if (kind == TFileKind::Regular && loaded_ && !paused_ && !eof_ && !ended_ &&
          pendingSeek_ < 0 && loadState_ != TLoadState::Loading)
        next_.request = core_->LoadFile(next_.native, true);
    }
  }
  if (opening_.probe || next_.probe)
    probeTimer_.start();
  else
    probeTimer_.stop();
}

void TMpvDevice::HandToCore() {
  opening_.request = core_->LoadFile(opening_.native, false);
  if (opening_.request == 0) {
    FinishLoad(TOpenFailure::NotAMovie);
    return;
  }
  Supervise();
}

void TMpvDevice::FinishLoad(TOpenFailure failure) {
  opening_.probe.reset();
  failure_ = failure;
  loadState_ = failure == TOpenFailure::None ? TLoadState::Loaded : TLoadState::Failed;
  PostLoadDone();
  Supervise();
}

// The prepared file: libmpv went on to it when the open one ended (or is about to). Nothing is
// loaded again; only its outcome is awaited, if it is not known yet.
void TMpvDevice::TakeNext() {
  NextFile next = std::move(next_);
  next_ = {};
  ClearOpenFile();
  // libmpv started it paused (reset-on-next-file).
  paused_ = true;
  opening_.entry = next.entry;
  opening_.native = next.native;
  if (next.failed) {
    FinishLoad(TOpenFailure::NotAMovie);
  } else if (next.ready) {
    Loaded(next.entry, next.info);
    FinishLoad(TOpenFailure::None);
  } else {
    opening_.request = next.request;
    Supervise();
  }
}

void TMpvDevice::ClearOpenFile() {
  loaded_ = false;
  info_ = {};
  native_.clear();
  position_ = 0;
  eof_ = false;
  ended_ = false;
  entry_ = -1;
}

void TMpvDevice::Loaded(std::int64_t entry, const TMpvCore::TFileInfo& info) {
  loaded_ = true;
  entry_ = entry;
  info_ = info;
  native_ = opening_.native;
  position_ = 0;
  eof_ = false;  // whatever the file before reported on the way
  ended_ = false;
}

void TMpvDevice::Supervise() {
  using TActivity = TMpvSupervisor::TActivity;
  TActivity activity = TActivity::Other;
  if (loadState_ == TLoadState::Loading && !opening_.probe)
    activity = TActivity::Opening;
  else if (loaded_ && !paused_ && !eof_ && !ended_)
    activity = TActivity::Playing;
  supervisor_.Watch(activity);
}

bool TMpvDevice::OnStuckMount(const QByteArray& native) const {
  // The mount table is read only while some player given up is still around.
  return !native.isEmpty() && supervisor_.RetiredCores() > 0 &&
         supervisor_.MountStuck(MountPointOf(native));
}

void TMpvDevice::PrepareNext(const QString& path) {
  if (path == next_.path) return;
  ForgetNext();
  next_.path = path;  // a refused file is remembered too, so it is not looked at again
  // Only while a movie plays on: paused, seeking or at its end, the open file stays.
  if (!core_ || !loaded_ || paused_ || eof_ || ended_ || pendingSeek_ >= 0 ||
      loadState_ == TLoadState::Loading) {
    next_ = {};
    return;
  }
  if (path.isEmpty()) return;
  next_.native = NameForPlayer(path);
  if (OnStuckMount(next_.native)) return;
  next_.probe.emplace(path, supervisor_.Limits().probe);
  next_.probeClock.start();
  LookAtProbes();
}

void TMpvDevice::ForgetNext() {
  // Every entry but the one playing goes; when libmpv has already gone on to the prepared file,
  // that one stays until the next load replaces it.
  if ((next_.request != 0 || next_.entry >= 0) && core_) core_->ClearPlaylist();
  next_ = {};
}

void TMpvDevice::Unload() {
  ClearOpenFile();
  next_ = {};
  pendingSeek_ = -1;
  // Stopping also empties libmpv's playlist, a prepared next file with it.
  if (core_) core_->Stop();
  Supervise();
}

int TMpvDevice::PositionMs() const {
  if (!loaded_) return 0;
  // A seek runs some time after the command; until it is done the player still reports the old
  // position.
  return pendingSeek_ >= 0 ? pendingSeek_ : position_;
}

void TMpvDevice::SetPaused(bool paused) {
  if (!core_) return;
  if (paused) ForgetNext();
  paused_ = paused;
  core_->SetPaused(paused);
  Supervise();
}

void TMpvDevice::SetVolume(int percent) {
  volume_ = percent;
  if (core_) core_->SetVolume(percent);
}

void TMpvDevice::SetMuted(bool muted) {
  muted_ = muted;
  if (core_) core_->SetMuted(muted);
}

void TMpvDevice::SeekMs(int position) {
  if (!core_ || !loaded_) return;
  // A seek to the end would run on into the prepared file.
  ForgetNext();
  eof_ = false;
  ended_ = false;
  seekQueued_ = false;
  seekRequest_ = core_->SeekTo(position);
  pendingSeek_ = seekRequest_ != 0 ? position : -1;
  Supervise();
  supervisor_.Moved();
}

void TMpvDevice::FileQueued(std::uint64_t request, std::int64_t entry) {
  if (loadState_ == TLoadState::Loading && request == opening_.request) {
    if (entry < 0) {
      FinishLoad(TOpenFailure::NotAMovie);
      return;
    }
    opening_.entry = entry;
  }
  if (request == next_.request && request != 0) next_.entry = entry;
}

void TMpvDevice::FileStarted(std::int64_t entry) {
  if (entry >= 0 && entry == next_.entry) next_.started = true;
}

void TMpvDevice::FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info) {
  if (entry < 0) return;
  if (loadState_ == TLoadState::Loading && !opening_.probe && entry == opening_.entry) {
    Loaded(entry, info);
    FinishLoad(TOpenFailure::None);
    return;
  }
  if (entry == next_.entry && next_.started) {
    next_.ready = true;
    next_.info = info;
  }
}

void TMpvDevice::FileEnded(std::int64_t entry, TMpvCore::TEndReason reason) {
  if (entry < 0) return;
  if (loadState_ == TLoadState::Loading && !opening_.probe && entry == opening_.entry) {
    FinishLoad(opening_.stopping ? TOpenFailure::TimedOut : TOpenFailure::NotAMovie);
    return;
  }
  if (entry == next_.entry) {
    if (reason == TMpvCore::TEndReason::Error || !next_.ready) next_.failed = true;
    return;
  }
  // The open file ran out and libmpv went on to the prepared one (or to nothing, when the file
  // broke off in the middle): the end is reported as when the file is held at its end.
  const bool ranOut = reason == TMpvCore::TEndReason::Eof || reason == TMpvCore::TEndReason::Error;
  if (loaded_ && entry == entry_ && ranOut && !ended_) {
    const bool first = !eof_;
    ended_ = true;
    if (first) PostEnded();
    Supervise();
  }
}

void TMpvDevice::SeekDone(std::uint64_t request, bool ok) {
  if (request != seekRequest_ || pendingSeek_ < 0) return;
  if (ok)
    seekQueued_ = true;
  else
    pendingSeek_ = -1;
}

void TMpvDevice::Restarted() {
  // libmpv restarts after every seek it has taken: the first restart after that is its end.
  if (pendingSeek_ < 0 || !seekQueued_) return;
  position_ = pendingSeek_;
  pendingSeek_ = -1;
  seekQueued_ = false;
  supervisor_.Moved();
}

void TMpvDevice::PositionChanged(int positionMs) {
  if (!loaded_) return;
  if (positionMs != position_) supervisor_.Moved();
  position_ = positionMs;
}

void TMpvDevice::EofChanged(bool reached) {
  // An end reported while a seek is under way is the old place's.
  if (!loaded_ || (reached && pendingSeek_ >= 0)) return;
  const bool first = reached && !eof_ && !ended_;
  eof_ = reached;
  if (first) PostEnded();
  Supervise();
}

void TMpvDevice::OpenTooLong() {
  if (loadState_ != TLoadState::Loading || opening_.stopping) return;
  // A file that is slow to fail (gigabytes of nothing behind a real header) stops when told to,
  // and the player is kept.
  opening_.stopping = true;
  core_->Stop();
  supervisor_.StopAsked();
}

void TMpvDevice::OpenStuck() {
  if (loadState_ != TLoadState::Loading) return;
  // It does not stop either: it is stuck on a read that may never return. It is given up, and
  // the next movie opens in a fresh player.
  qCWarning(lcMedia, "libmpv stopped answering while opening a file; starting a new player");
  ReplaceCore(MountPointOf(opening_.native));
  FinishLoad(TOpenFailure::TimedOut);
}

void TMpvDevice::Stalled() {
  if (!loaded_) return;
  // The movie stands still while it should play: a read has not come back. It is given up as if
  // it had ended, so that the next movie follows, in a fresh player.
  qCWarning(lcMedia, "libmpv stopped reading the open file; starting a new player");
  ReplaceCore(MountPointOf(native_));
  ended_ = true;
  PostEnded();
  Supervise();
}
