// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/VideoPlayer.h"

#include "platform/FilePaths.h"
#include "platform/MpvDevice.h"

TVideoPlayer::TVideoPlayer(QWidget* parent)
    : TVideoPlayer(std::make_unique<TMpvDevice>(), parent) {}

TVideoPlayer::TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent)
    : TMediaPlayer(std::move(device), parent) {
  resize(29, 20);
  hide();
}

bool TVideoPlayer::OpenVideo(const QString& path) {
  bool opened = false;
  FileName = path;
  try {
    Open();
    opened = true;
  } catch (const EMCIDeviceError&) {
    // A second try under the file's canonical name (links resolved), when that is another name.
    const QString canonical = FilePaths::Canonical(path);
    if (!canonical.isEmpty() && canonical != path) {
      FileName = canonical;
      try {
        Open();
        opened = true;
      } catch (const EMCIDeviceError&) {
      }
    }
  }
  if (!opened) return false;
  SetDisplay(this);
  return HasVideo() && Display() != nullptr;
}
