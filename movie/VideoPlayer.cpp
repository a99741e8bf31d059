// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "media/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QWidget* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent)
    : TMediaPlayer(std::move(device), parent) {
  resize(29, 20);
  hide();
}

void TVideoPlayer::StartOpenVideo(const QString& path) {
  // One try: the device reads every form of a name (relative, through links) as the file it
  // names, so a second try under another name of the same file could only fail again.
  FileName = path;
  failure_ = TOpenFailure::None;
  StartOpen();
}

void TVideoPlayer::OpenFinished() {
  if (OpenProgress() == TProgress::Failed) {
    failure_ = LoadFailure();
    return;
  }
  SetDisplay(this);
  failure_ = HasVideo() && Display() != nullptr ? TOpenFailure::None : TOpenFailure::NoVideo;
}

TMediaPlayer::TProgress TVideoPlayer::OpenVideoProgress() const {
  const TProgress progress = OpenProgress();
  if (progress != TProgress::Opened) return progress;
  return failure_ == TOpenFailure::None ? TProgress::Opened : TProgress::Failed;
}
