// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvNextCore.h"

#include "base/ReturnPath.h"

namespace {

// How long after libmpv restarted a picture drawn since the file started is taken for its first
// one, when none follows: libmpv may hand the picture over before it says it restarted.
constexpr int kFirstPictureGraceMs = 50;

}  // namespace

TMpvNextCore::TMpvNextCore(const TMediaLimits& limits)
    : limits_(limits),
      probeClock_(limits.late),
      probeReturn_(std::make_shared<TReturnPath>(this)),
      openClock_(limits.late) {
  // Counts the look's time: its answer comes by itself.
  probeTimer_.setInterval(limits_.watch);
  connect(&probeTimer_, &QTimer::timeout, this, &TMpvNextCore::LookAtProbe);
  graceTimer_.setSingleShot(true);
  graceTimer_.setInterval(kFirstPictureGraceMs);
  connect(&graceTimer_, &QTimer::timeout, this, [this] {
    graceOver_ = true;
    CheckReady();
  });
  openTimer_.setInterval(limits_.watch);
  connect(&openTimer_, &QTimer::timeout, this, [this] {
    openClock_.Tick();
    if (state_ == TState::Loading && openClock_.Counted() >= limits_.open)
      Settle(TState::Failed, TOpenFailure::TimedOut);
  });
}

TMpvNextCore::~TMpvNextCore() {
  probeReturn_->Close();
  if (!core_) return;
  // As for the playing core: one that does not go idle when told to stop is left behind.
  if (!core_->StopAndWait(static_cast<int>(limits_.stop.count()))) core_->Abandon();
}

void TMpvNextCore::Prepare(const QString& path, const QByteArray& native, QSize size) {
  Forget();
  path_ = path;
  native_ = native;
  size_ = size;
  state_ = TState::Looking;
  // Only regular files, as for any open: the look is taken off this thread.
  probe_.emplace(path, limits_.probe);
  probeClock_.Start();
  probe_->Then([back = probeReturn_, this, look = ++probeCount_](TFileKind) {
    back->Post([this, look] {
      if (look == probeCount_) LookAtProbe();
    });
  });
  LookAtProbe();
}

void TMpvNextCore::Forget() {
  probe_.reset();
  probeTimer_.stop();
  graceTimer_.stop();
  openTimer_.stop();
  handWhenHeld_ = false;
  // The file goes, the core stays: a load of the next file would replace it anyway, but a file
  // let go of holds no decoder meanwhile.
  if (core_ && request_ != 0) core_->Stop();
  path_.clear();
  native_.clear();
  state_ = TState::None;
  failure_ = TOpenFailure::None;
  request_ = 0;
  entry_ = -1;
  startedEntry_ = -1;
  haveInfo_ = false;
  restarted_ = false;
  graceOver_ = false;
  info_ = {};
}

std::unique_ptr<TMpvCore> TMpvNextCore::Take() {
  if (core_) disconnect(core_.get(), nullptr, this, nullptr);
  std::unique_ptr<TMpvCore> core = std::move(core_);
  request_ = 0;  // the file is the taker's now: it is not stopped here
  Forget();
  return core;
}

std::unique_ptr<TMpvCore> TMpvNextCore::GiveUp() {
  if (core_) disconnect(core_.get(), nullptr, this, nullptr);
  request_ = 0;
  return std::move(core_);
}

void TMpvNextCore::Adopt(std::unique_ptr<TMpvCore> core) {
  if (!core) return;
  // One spare is enough (there is none while a file is taken): another one is stopped first, as
  // any core must be before it goes.
  if (core_ && !core_->StopAndWait(static_cast<int>(limits_.stop.count()))) core_->Abandon();
  core_ = std::move(core);
  Connect();
  if (volume_ >= 0) core_->SetVolume(volume_);
  core_->SetMuted(muted_);
  core_->SetOptions(options_);
}

void TMpvNextCore::Connect() {
  TMpvCore* core = core_.get();
  connect(core, &TMpvCore::FileQueued, this, &TMpvNextCore::FileQueued);
  connect(core, &TMpvCore::FileStarted, this, &TMpvNextCore::FileStarted);
  connect(core, &TMpvCore::FileReady, this, &TMpvNextCore::FileReady);
  connect(core, &TMpvCore::FileEnded, this, &TMpvNextCore::FileEnded);
  connect(core, &TMpvCore::Restarted, this, &TMpvNextCore::Restarted);
  connect(core, &TMpvCore::FrameDrawn, this, &TMpvNextCore::CheckReady);
  connect(core, &TMpvCore::HeldAtEnd, this, [this] {
    if (!handWhenHeld_) return;
    handWhenHeld_ = false;
    HandToCore();
  });
}

void TMpvNextCore::SetVolume(int percent) {
  volume_ = percent;
  if (core_) core_->SetVolume(percent);
}

void TMpvNextCore::SetMuted(bool muted) {
  muted_ = muted;
  if (core_) core_->SetMuted(muted);
}

void TMpvNextCore::SetOptions(const TMediaOptions& options) {
  options_ = options;
  if (core_) core_->SetOptions(options);
}

void TMpvNextCore::LookAtProbe() {
  if (!probe_) return;
  probeClock_.Tick();
  std::optional<TFileKind> kind = probe_->Answer();
  if (!kind && probeClock_.Counted() >= limits_.probe) kind = TFileKind::NoAnswer;
  if (!kind) {
    probeTimer_.start();
    return;
  }
  probe_.reset();
  probeTimer_.stop();
  if (*kind == TFileKind::Regular)
    HandToCore();
  else
    Settle(TState::Failed, OpenFailureOf(*kind));
}

void TMpvNextCore::HandToCore() {
  if (!core_) {
    core_ = std::make_unique<TMpvCore>();
    Connect();
    if (volume_ >= 0) core_->SetVolume(volume_);
    if (muted_) core_->SetMuted(true);
    core_->SetOptions(options_);
  }
  if (!core_->Valid()) {
    Settle(TState::Failed, TOpenFailure::NoPlayer);
    return;
  }
  // A core whose movie has just ended may still be playing the last of its sound: it is heard to
  // its end before the core takes the next file.
  if (core_->PlayingOut()) {
    handWhenHeld_ = true;
    return;
  }
  // Held still from the start (every file is: reset-on-next-file), drawn at the size it will
  // be shown at.
  core_->SetPaused(true);
  core_->SetTargetSize(size_);
  state_ = TState::Loading;
  request_ = core_->LoadFile(native_);
  if (request_ == 0) {
    Settle(TState::Failed, TOpenFailure::NotAMovie);
    return;
  }
  openClock_.Start();
  openTimer_.start();
}

void TMpvNextCore::Settle(TState state, TOpenFailure failure) {
  graceTimer_.stop();
  openTimer_.stop();
  state_ = state;
  failure_ = failure;
  Q_EMIT Settled();
}

void TMpvNextCore::CheckReady() {
  if (state_ != TState::Loading || !haveInfo_) return;
  // Without a picture there is nothing to wait for; with one, the first picture drawn after
  // libmpv restarted is the file's own, not the last one of the file before (or a picture drawn
  // since the file started, when none came after the restart for a while).
  const quint64 frames = core_->FramesDrawn();
  if (!info_.video || (restarted_ && frames > framesAtRestart_) ||
      (graceOver_ && frames > framesAtStart_))
    Settle(TState::Ready);
}

void TMpvNextCore::FileQueued(std::uint64_t request, std::int64_t entry) {
  if (state_ != TState::Loading || request != request_) return;
  if (entry < 0) {
    Settle(TState::Failed, TOpenFailure::NotAMovie);
    return;
  }
  entry_ = entry;
}

void TMpvNextCore::FileStarted(std::int64_t entry) {
  if (state_ != TState::Loading || entry < 0) return;
  // libmpv names the entry in its reply to the load, which may come after the start.
  startedEntry_ = entry;
  framesAtStart_ = core_->FramesDrawn();
}

void TMpvNextCore::FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info) {
  if (state_ != TState::Loading || entry < 0 || entry != entry_) return;
  if (!info.drawable) {
    core_->Stop();
    Settle(TState::Failed, TOpenFailure::NotDrawable);
    return;
  }
  haveInfo_ = true;
  info_ = info;
  CheckReady();
}

void TMpvNextCore::FileEnded(std::int64_t entry, TMpvCore::TEndReason) {
  // Held still, a file that ends before it is ready could not be opened.
  if (state_ == TState::Loading && entry >= 0 && entry == entry_)
    Settle(TState::Failed, TOpenFailure::NotAMovie);
}

void TMpvNextCore::Restarted() {
  if (state_ != TState::Loading || startedEntry_ < 0 || startedEntry_ != entry_ || restarted_)
    return;
  restarted_ = true;
  framesAtRestart_ = core_->FramesDrawn();
  graceTimer_.start();
  CheckReady();
}
