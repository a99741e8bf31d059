// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "media/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QObject* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QObject* parent)
    : TMediaPlayer(std::move(device), parent) {}

TLoadTicket TVideoPlayer::StartOpenVideo(const QString& path) {
  // One try: the device reads every form of a name (relative, through links) as the file it
  // names, so a second try under another name of the same file could only fail again.
  FileName = path;
  return StartOpen();
}

TMediaPlayer::TProgress TVideoPlayer::OpenVideoProgress() const {
  const TProgress progress = OpenProgress();
  if (progress != TProgress::Opened) return progress;
  return Failure() == TOpenFailure::None ? TProgress::Opened : TProgress::Failed;
}
