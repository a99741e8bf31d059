// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaPlayer.h"

// The movie window's player: the media player control, opening movies as video.
class TVideoPlayer final : public TMediaPlayer {
  Q_OBJECT
 public:
  // A player on libmpv, with the media limits in force.
  explicit TVideoPlayer(QObject* parent);
  // A player on the given device (tests).
  TVideoPlayer(std::unique_ptr<TMediaDevice> device, QObject* parent);

  // Starts opening the movie, without waiting, and answers the open's ticket: OpenDone reports
  // the outcome with it, and OpenVideoProgress answers it from then on. Opened: open and to be
  // shown as video.
  TLoadTicket StartOpenVideo(const QString& path) override;
  TProgress OpenVideoProgress() const;
  // Why the last open cannot be shown as video (NoVideo: it opened, without a picture).
  TOpenFailure Failure() const { return VideoFailure(LastOpen()); }
};
