// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>
#include <stdexcept>

// Raised by the player's operations that need an open device when none is open.
class EMCIDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The media player control: an invisible widget that opens one movie at a time on a media device
// and plays, pauses, steps and seeks it. Times are milliseconds.
//
// Mode: 0 nothing open, 1 stopped (also after open, after a seek or a step, and at the end of the
// movie, which stays open there), 2 playing, 5 paused.
class TMediaPlayer : public QWidget {
  Q_OBJECT
 public:
  enum Mode { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpPaused = 5 };

  TMediaPlayer(std::unique_ptr<TMediaDevice> device, QWidget* parent);
  ~TMediaPlayer() override;

  QString FileName;
  // Play and Step from the very end first go back to the start.
  bool AutoRewind = true;

  // Opens without waiting: StartOpen closes the open movie, starts opening FileName and answers
  // the open's ticket; OpenDone reports the outcome with it, once, from the event loop, and
  // OpenProgress and LastOpen answer it from then on. Until then nothing is open, but the last
  // picture stays up. The picture is not shown until the display is set (SetDisplay).
  enum class TProgress { Opening, Opened, Failed };
  TLoadTicket StartOpen();
  TProgress OpenProgress() const { return opening_ ? TProgress::Opening : outcome_; }
  // What the last open came to.
  const TLoadResult& LastOpen() const { return result_; }
  void Close();

  int GetMode() const;
  int Position() const;
  int Length();             // raises
  void Seek(int position);  // raises; leaves the movie stopped there
  void Play();              // raises
  void Pause();             // raises; pauses a playing movie, resumes a paused one
  void Step();              // raises; forward one step length, needs video
  void Back();              // raises; back one step length, needs video
  // While a movie plays, or after an open that failed: the one most likely opened next, so that
  // the change to it waits for nothing. Opening it still goes through Open; naming another
  // replaces it.
  void PrepareNext(const QString& fileName);

  // The sound, 0 to 100 % (a value outside is brought within), and its mute switch; kept across
  // movies, and settable with none open.
  int Volume() const { return volume_; }
  void SetVolume(int percent);
  bool Muted() const { return muted_; }
  void SetMuted(bool muted);
  // How movies and pictures are shown, from the next one opened on.
  const TMediaOptions& Options() const { return options_; }
  void SetOptions(const TMediaOptions& options);

  // A tenth of the movie's length, taken at open.
  int StepLength() const { return stepLength_; }
  // Non-zero while a movie is open.
  int DeviceID() const { return opened_ ? deviceId_ : 0; }
  bool HasVideo() const { return opened_ && result_.video; }

  // The window the picture is drawn into (none: it is not shown).
  QWidget* Display() const { return display_; }
  void SetDisplay(QWidget* display);
  // Where the picture goes inside the display window (left, top, width, height); width and
  // height 0 mean the picture's own size. Only with a movie with video open.
  void SetDisplayRect(const QRect& rect);
  // The picture's rectangle; with no movie with video open, the caller's rectangle is left as is.
  void GetDisplayRect(QRect& rect) const;

 Q_SIGNALS:
  // The playing movie of that open reached its end (also seen as mode 1 at the next look).
  void Ended(TLoadTicket ticket);
  // The open with that ticket has its outcome.
  void OpenDone(TLoadTicket ticket, const TLoadResult& result);
  // The movie started or stopped playing (mode 2 begins or ends).
  void PlayingChanged(bool playing);

 private:
  void DeviceEnded(TLoadTicket ticket);
  void DeviceLoadDone(TLoadTicket ticket, const TLoadResult& result);
  void AdoptSurface();
  void HideSurface();
  void RequireOpen() const;
  void SetState(Mode state);
  void RewindAtEnd();
  void SeekStopped(int position);
  void ShowSurface();

  std::unique_ptr<TMediaDevice> device_;
  QWidget* display_ = nullptr;
  QPointer<QWidget> shown_;  // the surface last put on the screen
  bool opened_ = false;
  bool opening_ = false;    // an open started and its outcome not yet taken
  TLoadTicket ticket_ = 0;  // the last open's
  TProgress outcome_ = TProgress::Failed;
  TLoadResult result_;
  int deviceId_ = 0;
  int stepLength_ = 0;
  Mode state_ = mpNotReady;
  bool parkedAtEnd_ = false;
  bool atStart_ = false;  // opened and not moved since
  int volume_ = 100;
  bool muted_ = false;
  TMediaOptions options_;
};
