// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvDevice.h"

#include "base/ReturnPath.h"
#include "media/Logging.h"
#include "media/PictureSurface.h"
#include "media/SoundOutput.h"
#include "storage/FilePaths.h"

#include <QWidget>

#include <utility>

namespace {

// How long StartLoad waits for the look at a local file, which answers within microseconds: the
// open then goes on without a turn of the event loop.
constexpr std::chrono::milliseconds kQuickLook{2};
// The name as libmpv is to read it: always absolute, so that a relative name is never taken for
// anything else ("-" for standard input, "av:..." for a protocol), and is read once, as given.
QByteArray NameForPlayer(const QString& path) {
  return FilePaths::ToAbsoluteNative(path);
}

}  // namespace

TMpvDevice::TMpvDevice()
    : supervisor_(MediaLimits()),
      probeReturn_(std::make_shared<TReturnPath>(this)),
      next_(supervisor_.Limits()) {
  // Counts the look's time: its answer comes by itself.
  probeTimer_.setInterval(supervisor_.Limits().watch);
  connect(&probeTimer_, &QTimer::timeout, this, &TMpvDevice::LookAtProbes);
  connect(&supervisor_, &TMpvSupervisor::OpenTooLong, this, &TMpvDevice::OpenTooLong);
  connect(&supervisor_, &TMpvSupervisor::OpenStuck, this, &TMpvDevice::OpenStuck);
  connect(&supervisor_, &TMpvSupervisor::Stalled, this, &TMpvDevice::Stalled);
  connect(&next_, &TMpvNextCore::Settled, this, &TMpvDevice::NextSettled);
  TSoundOutput::Program().SetLookEvery(supervisor_.Limits().sound);
  CreateCore();
}

TMpvDevice::~TMpvDevice() {
  probeReturn_->Close();
  if (!core_) return;
  // A player that does not go idle when told to stop may be blocked on a read that never
  // returns: destroying it would wait for ever, so it is left behind.
  if (!core_->StopAndWait(static_cast<int>(supervisor_.Limits().stop.count()))) core_->Abandon();
  core_.reset();
}

void TMpvDevice::CreateCore() {
  core_ = std::make_unique<TMpvCore>();
  ConnectCore();
  // The sound is the user's, whatever player makes it.
  if (volume_ >= 0) core_->SetVolume(volume_);
  if (muted_) core_->SetMuted(true);
  core_->SetOptions(options_);
}

void TMpvDevice::ConnectCore() {
  TMpvCore* core = core_.get();
  connect(core, &TMpvCore::FileQueued, this, &TMpvDevice::FileQueued);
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
}

void TMpvDevice::ReplaceCore(const QByteArray& native) {
  supervisor_.Retire(std::move(core_), native);
  CreateCore();
  PostSurfaceReplaced();
}

QWidget* TMpvDevice::Surface() {
  return core_ ? core_->Surface() : nullptr;
}

qint64 TMpvDevice::SinceFrameShownMs() const {
  const qint64 at = core_ ? core_->LastShownAtMs() : 0;
  return at > 0 ? TPictureSurface::SteadyMs() - at : -1;
}

TLoadTicket TMpvDevice::StartLoad(const QString& path) {
  const TLoadTicket ticket = BeginLoad();
  deferredNext_.clear();
  pendingSeek_ = -1;
  seekQueued_ = false;
  failure_ = TOpenFailure::None;
  loadState_ = TLoadState::Loading;
  opening_ = {};
  opening_.path = path;
  opening_.native = NameForPlayer(path);
  if (core_ && next_.State() != TMpvNextCore::TState::None && path == next_.Path()) {
    TakeNext();
    return ticket;
  }
  ClearOpenFile();
  if (!core_ || !core_->Valid()) {
    FinishLoad(TOpenFailure::NoPlayer);
    return ticket;
  }
  // The last picture stays up, still, until the new movie's first one replaces it. An idle
  // player has nothing to hold (every file starts paused): a run of files that are not there asks
  // nothing of libmpv.
  if (!core_->IdleNow()) core_->SetPaused(true);
  paused_ = true;
  if (OnStuckMount(opening_.native)) {
    FinishLoad(TOpenFailure::NoAnswer);
    return ticket;
  }
  // Only regular files: a FIFO would block the reader, a dead mount would never answer. The look
  // is taken off this thread, and the file handed over once it answers.
  opening_.probe.emplace(path, supervisor_.Limits().probe);
  opening_.probeClock = TRunClock(supervisor_.Limits().late);
  opening_.probeClock.Start();
  opening_.probe->WaitFor(kQuickLook);
  opening_.probe->Then([back = probeReturn_, this, look = ++probeCount_](TFileKind) {
    back->Post([this, look] {
      if (look == probeCount_) LookAtProbes();
    });
  });
  Supervise();
  LookAtProbes();
  return ticket;
}

void TMpvDevice::LookAtProbes() {
  const auto limit = supervisor_.Limits().probe;
  if (loadState_ == TLoadState::Loading && opening_.probe) {
    opening_.probeClock.Tick();
    std::optional<TFileKind> kind = opening_.probe->Answer();
    if (!kind && opening_.probeClock.Counted() >= limit) kind = TFileKind::NoAnswer;
    if (kind) {
      opening_.probe.reset();
      if (*kind == TFileKind::Regular) {
        HandToCore();
      } else {
        if (!core_->IdleNow()) core_->Stop();
        FinishLoad(OpenFailureOf(*kind));
      }
    }
  }
  if (opening_.probe)
    probeTimer_.start();
  else
    probeTimer_.stop();
}

void TMpvDevice::HandToCore() {
  opening_.request = core_->LoadFile(opening_.native);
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
  PostLoadDone({failure, HasVideo(), VideoSize(), LengthMs()});
  Supervise();
}

// The prepared file: it is open in the second core, or on its way there. Nothing is loaded
// again; its outcome is taken once it is settled.
void TMpvDevice::TakeNext() {
  // The movie that was open stays up, still, until the new one replaces it; one that has ended
  // is held there by libmpv once the last of its sound, which may outlast its picture, is heard.
  if (!eof_) core_->SetPaused(true);
  ClearOpenFile();
  paused_ = true;
  opening_.prepared = true;
  opening_.native = next_.Native();
  if (next_.State() == TMpvNextCore::TState::Ready || next_.State() == TMpvNextCore::TState::Failed)
    NextSettled();
  else
    Supervise();
}

void TMpvDevice::NextSettled() {
  if (next_.State() == TMpvNextCore::TState::Failed && next_.Failure() == TOpenFailure::TimedOut) {
    // libmpv did not get the next file open in time, perhaps stuck on a read: that core is given
    // up at once, and the file has failed when its turn comes, with no second wait.
    if (std::unique_ptr<TMpvCore> stuck = next_.GiveUp()) {
      qCWarning(lcMedia, "libmpv did not open the next file in time; starting a new player for it");
      supervisor_.Retire(std::move(stuck), next_.Native());
    }
  }
  if (loadState_ != TLoadState::Loading || !opening_.prepared) return;
  opening_.prepared = false;
  if (next_.State() == TMpvNextCore::TState::Failed) {
    // Found out while it was being made ready: the picture before stays until the caller hides
    // it.
    const TOpenFailure failure = next_.Failure();
    next_.Forget();
    FinishLoad(failure);
    return;
  }
  // The cores change places: the prepared one plays, its surface holding the first picture
  // already; the one whose movie ended keeps its last picture up until the caller has put the
  // new surface in its place, then makes the movie after ready.
  const std::int64_t entry = next_.Entry();
  const TMpvCore::TFileInfo info = next_.Info();
  std::unique_ptr<TMpvCore> ended = std::move(core_);
  if (ended) disconnect(ended.get(), nullptr, this, nullptr);
  core_ = next_.Take();
  ConnectCore();
  next_.Adopt(std::move(ended));
  Loaded(entry, info);
  FinishLoad(TOpenFailure::None);
}

QSize TMpvDevice::PictureSize() const {
  const QWidget* surface = core_ ? core_->Surface() : nullptr;
  if (!surface || surface->size().isEmpty()) return {320, 240};
  return (QSizeF(surface->size()) * surface->devicePixelRatioF()).toSize();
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
  // The mount table is read only while some player given up is still around. A look at a file
  // there that is still out says the drive does not answer; a player that has not stopped says
  // nothing of it (it may wait on a pipe it was led to).
  return !native.isEmpty() && supervisor_.RetiredCores() > 0 &&
         supervisor_.MountStuck(MountPointOf(native));
}

void TMpvDevice::PrepareNext(const QString& path) {
  if (path == next_.Path() && next_.State() != TMpvNextCore::TState::None) return;
  // Only while a movie plays on (what is prepared is what its end leads to), or after a file
  // that could not be shown (what the caller moves on to next).
  deferredNext_.clear();
  const bool playing = loaded_ && !paused_ && !eof_ && !ended_;
  if (playing && pendingSeek_ >= 0 && !path.isEmpty()) {
    // The place it plays from is not known yet: the next file is made ready once it is.
    deferredNext_ = path;
    return;
  }
  if (!core_ || !(playing || loadState_ == TLoadState::Failed) || path.isEmpty()) {
    if (path != next_.Path()) next_.Forget();
    return;
  }
  const QByteArray native = NameForPlayer(path);
  if (OnStuckMount(native)) {
    next_.Forget();
    return;
  }
  next_.Prepare(path, native, PictureSize());
}

void TMpvDevice::Unload() {
  deferredNext_.clear();
  ClearOpenFile();
  next_.Forget();
  pendingSeek_ = -1;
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
  paused_ = paused;
  core_->SetPaused(paused);
  Supervise();
}

void TMpvDevice::SetVolume(int percent) {
  volume_ = percent;
  if (core_) core_->SetVolume(percent);
  next_.SetVolume(percent);
}

void TMpvDevice::SetMuted(bool muted) {
  muted_ = muted;
  if (core_) core_->SetMuted(muted);
  next_.SetMuted(muted);
}

void TMpvDevice::SetOptions(const TMediaOptions& options) {
  options_ = options;
  if (core_) core_->SetOptions(options);
  next_.SetOptions(options);
}

void TMpvDevice::SeekMs(int position) {
  if (!core_ || !loaded_) return;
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
}

void TMpvDevice::FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info) {
  if (entry < 0) return;
  if (loadState_ == TLoadState::Loading && !opening_.probe && entry == opening_.entry) {
    if (!info.drawable) {
      core_->Stop();
      FinishLoad(TOpenFailure::NotDrawable);
      return;
    }
    Loaded(entry, info);
    FinishLoad(TOpenFailure::None);
  }
}

void TMpvDevice::FileEnded(std::int64_t entry, TMpvCore::TEndReason reason) {
  if (entry < 0) return;
  if (loadState_ == TLoadState::Loading && !opening_.probe && entry == opening_.entry) {
    FinishLoad(opening_.stopping ? TOpenFailure::TimedOut : TOpenFailure::NotAMovie);
    return;
  }
  // The open file broke off in the middle: the end is reported as when the file is held at its
  // end.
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
  if (ok) {
    seekQueued_ = true;
    return;
  }
  pendingSeek_ = -1;
  if (!deferredNext_.isEmpty()) PrepareNext(std::exchange(deferredNext_, {}));
}

void TMpvDevice::Restarted() {
  // libmpv restarts after every seek it has taken: the first restart after that is its end.
  if (pendingSeek_ < 0 || !seekQueued_) return;
  position_ = pendingSeek_;
  pendingSeek_ = -1;
  seekQueued_ = false;
  supervisor_.Moved();
  if (!deferredNext_.isEmpty()) PrepareNext(std::exchange(deferredNext_, {}));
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
  if (opening_.prepared) {
    // The second core does not get the file open: it is given up, and a fresh one makes the
    // next file ready.
    qCWarning(lcMedia, "libmpv did not open the next file in time; starting a new player for it");
    opening_.prepared = false;
    const QByteArray native = next_.Native();
    if (std::unique_ptr<TMpvCore> stuck = next_.Take())
      supervisor_.Retire(std::move(stuck), native);
    FinishLoad(TOpenFailure::TimedOut);
    return;
  }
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
  ReplaceCore(opening_.native);
  FinishLoad(TOpenFailure::TimedOut);
}

void TMpvDevice::Stalled() {
  if (!loaded_) return;
  // The movie stands still while it should play: a read has not come back. It is given up as if
  // it had ended, so that the next movie follows, in a fresh player.
  qCWarning(lcMedia, "libmpv stopped reading the open file; starting a new player");
  ReplaceCore(native_);
  ended_ = true;
  PostEnded();
  Supervise();
}
