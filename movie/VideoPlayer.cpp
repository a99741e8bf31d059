// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "media/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QWidget* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(MediaLimitsFromEnvironment()), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent)
    : TMediaPlayer(std::move(device), parent) {
  resize(29, 20);
  hide();
}

TLoadTicket TVideoPlayer::StartOpenVideo(const QString& path) {
  // One try: the device reads every form of a name (relative, through links) as the file it
  // names, so a second try under another name of the same file could only fail again.
  FileName = path;
  return StartOpen();
}

TOpenFailure TVideoPlayer::VideoFailure(const TLoadResult& result) {
  if (result.failure != TOpenFailure::None) return result.failure;
  return result.video ? TOpenFailure::None : TOpenFailure::NoVideo;
}

TMediaPlayer::TProgress TVideoPlayer::OpenVideoProgress() const {
  const TProgress progress = OpenProgress();
  if (progress != TProgress::Opened) return progress;
  return Failure() == TOpenFailure::None ? TProgress::Opened : TProgress::Failed;
}
