// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaPlayer.h"

// The movie window's player: the media player control, opening movies as video.
class TVideoPlayer final : public TMediaPlayer {
  Q_OBJECT
 public:
  // A player on libmpv, with the media limits in force.
  explicit TVideoPlayer(QWidget* parent);
  // A player on the given device (tests).
  TVideoPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent);

  // Starts opening the movie, without waiting: OpenDone reports the outcome, and
  // OpenVideoProgress answers it from then on. Opened: open and shown as video.
  void StartOpenVideo(const QString& path);
  TProgress OpenVideoProgress() const;
  // Why the last open failed.
  TOpenFailure Failure() const { return failure_; }

 protected:
  void OpenFinished() override;

 private:
  TOpenFailure failure_ = TOpenFailure::None;
};
