// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// When a movie that libmpv has played to its end counts as ended, for TMpvCore: the end is told
// (EofChanged(true)) once the movie has been heard and seen to its end, never while its last
// sound or its last picture is still playing out, and at most once until it is left again.
//
// libmpv says it reached the end once it has handed the last of the movie to the picture and the
// sound output, which play it out in the following tenth of a second (a sound server's buffer):
// told then, the next movie would cut off the end of the sound mid-wave, and the last frames of
// the picture. The movie ends once libmpv holds it at its end, paused, which it does when the
// sound output has played everything, some tens of milliseconds after the last of it was heard;
// or, sooner, when the last picture has been on the screen for its frame's duration: the picture
// follows the sound, so the sound has been heard to that point.
//
// It knows nothing of libmpv: the core tells it what libmpv reports. A still image's end is the
// core's own (PictureOver, Leave), told by the core itself. Every call comes from the GUI thread.
class TMpvEndWatch final : public QObject {
  Q_OBJECT
 public:
  // clock: the time, in ms, of the clock the pictures shown are stamped with
  // (TPictureSurface::SteadyMs).
  explicit TMpvEndWatch(std::function<qint64()> clock);

  // libmpv's end-of-file flag changed; paused: as libmpv last said; frameRate: of the open
  // file's video, 0 when it has none or its rate is not known (its last picture is not timed).
  void EofReached(bool reached, bool paused, double frameRate);
  // libmpv's pause flag changed.
  void PauseChanged(bool paused);
  // libmpv reported the position of the frame it hands over.
  void PositionReported(double positionMs);
  // A picture reached the screen at shownAtMs (the clock's).
  void PictureShown(qint64 shownAtMs);

  // A still image's time is over: at its end and told.
  void PictureOver();
  // A still image left its end (a seek, another file): whether it was at its end.
  bool Leave();
  // A still image's position, the time it has been up: not libmpv's report of a frame.
  void PicturePosition(double positionMs) { positionMs_ = positionMs; }

  // libmpv said it reached the end, or a picture is over.
  bool AtEnd() const { return atEnd_; }
  // The last picture is on the screen, for its frame's duration.
  bool LastPictureUp() const { return lastPictureTimer_.isActive(); }

 Q_SIGNALS:
  void EofChanged(bool reached);

 private:
  // pictureOver: the last picture has been up for its duration.
  void TellEnd(bool pictureOver, bool paused);
  void StopLastPicture();
  void LastPictureOver();
  void EndAtLastPicture();
  double FramePeriodMs() const { return 1000 / frameRate_; }

  const std::function<qint64()> clock_;
  bool atEnd_ = false;                // libmpv said it reached the end, or a picture is over
  bool endTold_ = false;              // and EofChanged has told it
  double frameRate_ = 0;              // of the file at its end
  bool awaitingLastPicture_ = false;  // at the end, the last picture is still to be shown
  qint64 endSeenAtMs_ = 0;            // when the end was reported (the clock's)
  QTimer lastPictureTimer_;           // runs while the last picture is up, for its duration
  bool lastPictureOver_ = false;      // it has been up for its duration
  bool endPositionKnown_ = false;     // libmpv has reported its position at the end
  double positionMs_ = 0;             // the last two positions libmpv reported
  double earlierPositionMs_ = 0;
};
