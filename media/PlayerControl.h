// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "media/MediaOptions.h"

#include <QObject>
#include <QString>

#include <stdexcept>

// Raised by the player's operations that need an open device when none is open.
class EMCIDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The media player control as the playback controller drives it: what it opens, plays, moves
// and reports, and nothing of where the picture goes. The movie window's player implements it
// (TVideoPlayer); the controller knows no more of it than this. Times are milliseconds.
//
// Mode: 0 nothing open, 1 stopped (also after open, after a seek or a step, and at the end of the
// movie, which stays open there), 2 playing, 5 paused.
class TPlayerControl : public QObject {
  Q_OBJECT
 public:
  enum Mode { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpPaused = 5 };

  using QObject::QObject;

  // The file given to the last open.
  QString FileName;

  // Why an open with that outcome cannot be shown as video; None when it can.
  static TOpenFailure VideoFailure(const TLoadResult& result) {
    if (result.failure != TOpenFailure::None) return result.failure;
    return result.video ? TOpenFailure::None : TOpenFailure::NoVideo;
  }

  // Starts opening the movie without waiting and answers the open's ticket: OpenDone reports the
  // outcome with it (VideoFailure says whether it can be shown). Nothing is open until then, but
  // the last picture stays up.
  virtual TLoadTicket StartOpenVideo(const QString& path) = 0;
  virtual void Close() = 0;

  virtual int GetMode() const = 0;
  virtual int Position() const = 0;
  virtual int Length() = 0;             // raises
  virtual void Seek(int position) = 0;  // raises; leaves the movie stopped there
  virtual void Play() = 0;              // raises
  virtual void Pause() = 0;             // raises; pauses a playing movie, resumes a paused one
  virtual void Step() = 0;              // raises; forward one step length, needs video
  virtual void Back() = 0;              // raises; back one step length, needs video
  // A tenth of the movie's length, taken at open.
  virtual int StepLength() const = 0;
  // Non-zero while a movie is open, another for each movie.
  virtual int DeviceID() const = 0;
  // While a movie plays, or after an open that failed: the one most likely opened next.
  virtual void PrepareNext(const QString& fileName) = 0;

  // The sound, 0 to 100 %, and its mute switch; kept across movies, settable with none open.
  virtual int Volume() const = 0;
  virtual void SetVolume(int percent) = 0;
  virtual bool Muted() const = 0;
  virtual void SetMuted(bool muted) = 0;
  // How movies and pictures are shown, from the next one opened on.
  virtual const TMediaOptions& Options() const = 0;
  virtual void SetOptions(const TMediaOptions& options) = 0;
  // How long ago a frame of the open movie last reached the screen, in milliseconds; -1 with
  // none open or none shown yet: a picture that stands still while the movie plays says so here.
  virtual qint64 SinceFrameShownMs() const { return -1; }

 Q_SIGNALS:
  // The playing movie of that open reached its end (also seen as mode 1 at the next look).
  void Ended(TLoadTicket ticket);
  // The open with that ticket has its outcome, as the device reported it.
  void OpenDone(TLoadTicket ticket, const TLoadResult& result);
};
