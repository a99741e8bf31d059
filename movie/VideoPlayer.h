// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/MediaPlayer.h"

// The movie window's player: the media player control plus OpenVideo.
class TVideoPlayer final : public TMediaPlayer {
  Q_OBJECT
 public:
  // A player on libmpv.
  explicit TVideoPlayer(QWidget* parent);
  // A player on the given device (tests).
  TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent);

  // Opens the movie and answers whether it is open and can be shown as video. Never raises.
  // A file that opens without video stays open until the next open, held still.
  bool OpenVideo(const QString& path);
  // Why the last OpenVideo answered false.
  TOpenFailure Failure() const { return failure_; }

 private:
  TOpenFailure failure_ = TOpenFailure::None;
};
