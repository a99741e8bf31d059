// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "platform/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QWidget* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent)
    : TMediaPlayer(std::move(device), parent) {
  resize(29, 20);
  hide();
}

bool TVideoPlayer::OpenVideo(const QString& path) {
  // One try: the device reads every form of a name (relative, through links) as the file it
  // names, so a second try under another name of the same file could only fail again.
  FileName = path;
  try {
    Open();
  } catch (const EMCIDeviceError&) {
    failure_ = LoadFailure();
    return false;
  }
  SetDisplay(this);
  const bool video = HasVideo() && Display() != nullptr;
  failure_ = video ? TOpenFailure::None : TOpenFailure::NoVideo;
  return video;
}
