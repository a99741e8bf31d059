// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MediaPlayer.h"

#include <algorithm>

TMediaPlayer::TMediaPlayer(std::unique_ptr<TMediaDevice> device, QObject* parent)
    : TPlayerControl(parent), device_(std::move(device)) {
  connect(device_.get(), &TMediaDevice::Ended, this, &TMediaPlayer::DeviceEnded);
  connect(device_.get(), &TMediaDevice::LoadDone, this, &TMediaPlayer::DeviceLoadDone);
  connect(device_.get(), &TMediaDevice::SurfaceReplaced, this, &TMediaPlayer::AdoptSurface);
  AdoptSurface();
}

void TMediaPlayer::AdoptSurface() {
  if (QWidget* surface = device_->Surface()) {
    surface->hide();
    if (display_) surface->setParent(display_);
  }
}

// The surface may sit in another widget by now; the device owns and deletes it.
TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::DeviceEnded(TLoadTicket ticket) {
  if (!opened_ || ticket != ticket_) return;
  if (state_ == mpPlaying) SetState(mpStopped);
  Q_EMIT Ended(ticket);
}

void TMediaPlayer::SetState(Mode state) {
  const bool wasPlaying = state_ == mpPlaying;
  state_ = state;
  if (wasPlaying != (state == mpPlaying)) Q_EMIT PlayingChanged(state == mpPlaying);
}

void TMediaPlayer::RequireOpen() const {
  if (!opened_) throw EMCIDeviceError("no media device is open");
}

TLoadTicket TMediaPlayer::StartOpen() {
  // Closed as Close does, but the picture stays up until the next movie's replaces it.
  opened_ = false;
  SetState(mpNotReady);
  stepLength_ = 0;
  opening_ = true;
  ticket_ = device_->StartLoad(FileName);
  return ticket_;
}

void TMediaPlayer::DeviceLoadDone(TLoadTicket ticket, const TLoadResult& result) {
  // The report was queued: the outcome may have been taken already (Close), or be another load's.
  if (!opening_ || ticket != ticket_) return;
  opening_ = false;
  result_ = result;
  if (result.failure != TOpenFailure::None) {
    HideSurface();
    outcome_ = TProgress::Failed;
  } else {
    opened_ = true;
    ++deviceId_;
    if (deviceId_ <= 0) deviceId_ = 1;
    SetState(mpStopped);
    parkedAtEnd_ = false;
    atStart_ = true;
    stepLength_ = result.lengthMs / 10;
    // With video, the picture stays where it is until the display is set: the caller parents and
    // sizes it once, in one step.
    if (!result.video) HideSurface();
    outcome_ = TProgress::Opened;
  }
  Q_EMIT OpenDone(ticket, result);
}

void TMediaPlayer::HideSurface() {
  if (QWidget* surface = device_->Surface()) surface->hide();
  if (shown_) shown_->hide();
}

void TMediaPlayer::SetVolume(int percent) {
  volume_ = std::clamp(percent, 0, 100);
  device_->SetVolume(volume_);
}

void TMediaPlayer::SetMuted(bool muted) {
  muted_ = muted;
  device_->SetMuted(muted);
}

void TMediaPlayer::SetOptions(const TMediaOptions& options) {
  options_ = options;
  device_->SetOptions(options);
}

void TMediaPlayer::Close() {
  opening_ = false;
  if (!opened_) return;
  opened_ = false;
  SetState(mpNotReady);
  stepLength_ = 0;
  // The picture goes out of sight but keeps its last frame for the next movie to replace.
  HideSurface();
}

int TMediaPlayer::GetMode() const {
  if (!opened_) return mpNotReady;
  // The end is taken when the device reports it; until then it already reads as stopped.
  if (state_ == mpPlaying && device_->AtEnd()) return mpStopped;
  return state_;
}

int TMediaPlayer::Position() const {
  if (!opened_) return 0;
  if (parkedAtEnd_) return std::max(0, device_->LengthMs());
  return std::clamp(device_->PositionMs(), 0, std::max(0, device_->LengthMs()));
}

int TMediaPlayer::Length() {
  RequireOpen();
  return device_->LengthMs();
}

void TMediaPlayer::Seek(int position) {
  RequireOpen();
  SeekStopped(position);
}

void TMediaPlayer::SeekStopped(int position) {
  atStart_ = false;
  const int length = std::max(0, device_->LengthMs());
  const int target = std::clamp(position, 0, length);
  device_->SetPaused(true);
  device_->SeekMs(target);
  // The last frame starts before the end; the position still reads the length there.
  parkedAtEnd_ = target == length && length > 0;
  SetState(mpStopped);
}

void TMediaPlayer::RewindAtEnd() {
  if (AutoRewind && (device_->AtEnd() || Position() >= device_->LengthMs())) {
    device_->SeekMs(0);
    parkedAtEnd_ = false;
  }
  atStart_ = false;
}

void TMediaPlayer::Play() {
  RequireOpen();
  // Right after an open the movie is at its start: no need to ask the device where it is.
  if (!atStart_) RewindAtEnd();
  atStart_ = false;
  parkedAtEnd_ = false;
  device_->SetPaused(false);
  SetState(mpPlaying);
}

void TMediaPlayer::Pause() {
  RequireOpen();
  switch (GetMode()) {
    case mpPlaying:
      device_->SetPaused(true);
      SetState(mpPaused);
      break;
    case mpPaused:
      Play();
      break;
    default:
      break;
  }
}

void TMediaPlayer::Step() {
  RequireOpen();
  if (!result_.video) return;
  RewindAtEnd();
  SeekStopped(Position() + stepLength_);
}

void TMediaPlayer::Back() {
  RequireOpen();
  if (!result_.video) return;
  SeekStopped(Position() - stepLength_);
}

void TMediaPlayer::PrepareNext(const QString& fileName) {
  const bool failed = !opened_ && !opening_ && outcome_ == TProgress::Failed;
  if ((opened_ && state_ == mpPlaying) || failed) device_->PrepareNext(fileName);
}

void TMediaPlayer::SetDisplay(QWidget* display) {
  display_ = display;
  if (!opened_ || !result_.video) return;
  ShowSurface();
}

void TMediaPlayer::ShowSurface() {
  QWidget* surface = device_->Surface();
  QWidget* target = display_;
  if (!surface || !target) return;
  // A movie the device made ready ahead comes in a surface of its own, which holds its first
  // picture already: it takes the place of the one on the screen, which goes in the same paint.
  if (shown_ && shown_ != surface) {
    if (shown_->parentWidget() == target) surface->setGeometry(shown_->geometry());
    shown_->hide();
  }
  shown_ = surface;
  if (surface->parentWidget() != target) surface->setParent(target);
  surface->show();
}

void TMediaPlayer::SetDisplayRect(const QRect& rect) {
  if (!opened_ || !result_.video) return;
  QWidget* surface = device_->Surface();
  if (!surface) return;
  QRect placed = rect;
  if (rect.width() == 0 && rect.height() == 0) placed.setSize(result_.size);
  surface->setGeometry(placed);
}

void TMediaPlayer::GetDisplayRect(QRect& rect) const {
  if (!opened_ || !result_.video) return;
  if (const QWidget* surface = device_->Surface()) rect = surface->geometry();
}
