// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvEndWatch.h"

#include <algorithm>
#include <cmath>

TMpvEndWatch::TMpvEndWatch(std::function<qint64()> clock) : clock_(std::move(clock)) {
  lastPictureTimer_.setSingleShot(true);
  lastPictureTimer_.setTimerType(Qt::PreciseTimer);
  connect(&lastPictureTimer_, &QTimer::timeout, this, &TMpvEndWatch::LastPictureOver);
}

void TMpvEndWatch::EofReached(bool reached, bool paused, double frameRate) {
  atEnd_ = reached;
  StopLastPicture();
  if (reached) {
    TellEnd(false, paused);
    frameRate_ = frameRate;
    awaitingLastPicture_ = !endTold_ && frameRate > 0;
    endSeenAtMs_ = clock_();
  } else {
    endTold_ = false;
    Q_EMIT EofChanged(false);
  }
}

void TMpvEndWatch::PauseChanged(bool paused) {
  TellEnd(false, paused);
}

void TMpvEndWatch::PositionReported(double positionMs) {
  earlierPositionMs_ = positionMs_;
  positionMs_ = positionMs;
  if (atEnd_ && !endTold_) {
    endPositionKnown_ = true;
    EndAtLastPicture();
  }
}

void TMpvEndWatch::PictureShown(qint64 shownAtMs) {
  // The end is reported when the last frame has been handed over, before it is shown: the first
  // picture shown after the report came is the last one. One shown before (told of late, from the
  // render thread) is not; and when the last one was shown before the report came, the movie
  // ends when libmpv holds it.
  if (!awaitingLastPicture_ || !atEnd_ || endTold_ || shownAtMs < endSeenAtMs_) return;
  awaitingLastPicture_ = false;
  const qint64 overAtMs = shownAtMs + std::lround(FramePeriodMs());
  lastPictureTimer_.start(static_cast<int>(std::max<qint64>(0, overAtMs - clock_())));
}

void TMpvEndWatch::PictureOver() {
  atEnd_ = true;
  endTold_ = true;
}

bool TMpvEndWatch::Leave() {
  const bool wasAtEnd = atEnd_;
  atEnd_ = false;
  endTold_ = false;
  return wasAtEnd;
}

void TMpvEndWatch::TellEnd(bool pictureOver, bool paused) {
  if (!atEnd_ || endTold_ || (!pictureOver && !paused)) return;
  StopLastPicture();
  endTold_ = true;
  Q_EMIT EofChanged(true);
}

void TMpvEndWatch::StopLastPicture() {
  lastPictureTimer_.stop();
  awaitingLastPicture_ = false;
  lastPictureOver_ = false;
  endPositionKnown_ = false;
}

void TMpvEndWatch::LastPictureOver() {
  lastPictureOver_ = true;
  EndAtLastPicture();
}

void TMpvEndWatch::EndAtLastPicture() {
  // libmpv reports the position of the frame it hands over, one ahead of the one shown, and
  // after the end the later end of the sound and of the picture in place of the last frame's;
  // until that report has come the movie is not taken to have ended. A sound that goes on for
  // more than half a frame after the picture is heard to its end, the last picture held, as
  // libmpv does: cut at the picture's end it would be lost or, played out, heard over the next
  // movie's.
  if (!lastPictureOver_ || !endPositionKnown_) return;
  const double periodMs = FramePeriodMs();
  const double pictureEndMs = earlierPositionMs_ + 2 * periodMs;
  if (positionMs_ - pictureEndMs > periodMs / 2) return;
  TellEnd(true, false);
}
