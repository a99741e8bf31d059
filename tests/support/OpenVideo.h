// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "movie/VideoPlayer.h"

#include <QEventLoop>

// Opens the movie, turning the event loop until the player reports the outcome, and answers
// whether it is open and can be shown as video (for tests and tools; the program never waits).
inline bool OpenVideoAndWait(TVideoPlayer& player, const QString& path) {
  const TLoadTicket ticket = player.StartOpenVideo(path);
  if (player.OpenVideoProgress() == TMediaPlayer::TProgress::Opening) {
    QEventLoop loop;
    QObject::connect(&player, &TMediaPlayer::OpenDone, &loop,
                     [&](TLoadTicket reported, const TLoadResult&) {
                       if (reported == ticket) loop.quit();
                     });
    loop.exec();
  }
  return player.OpenVideoProgress() == TMediaPlayer::TProgress::Opened;
}
