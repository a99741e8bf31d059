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
  // OpenVideo without waiting long: starts opening the movie and answers the outcome if it
  // comes within a moment (a good local file does), else Opening; OpenVideoProgress then
  // answers it, and OpenDone reports it. Opened: open and shown as video.
  TProgress StartOpenVideo(const QString& path);
  TProgress OpenVideoProgress();
  // Why the last open failed.
  TOpenFailure Failure() const { return failure_; }

 private:
  TProgress VideoOutcome(TProgress progress);

  TOpenFailure failure_ = TOpenFailure::None;
};
