// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "media/PlayerControl.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

// The media player control: it opens one movie at a time on a media device and plays, pauses,
// steps and seeks it, and puts its picture in the display window it is given. No widget of its
// own: the picture is the device's surface. See TPlayerControl for the modes and what raises.
class TMediaPlayer : public TPlayerControl {
  Q_OBJECT
 public:
  TMediaPlayer(std::unique_ptr<TMediaDevice> device, QObject* parent);
  ~TMediaPlayer() override;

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
  void Close() override;

  int GetMode() const override;
  int Position() const override;
  qint64 SinceFrameShownMs() const override { return opened_ ? device_->SinceFrameShownMs() : -1; }
  int Length() override;
  void Seek(int position) override;
  void Play() override;
  void Pause() override;
  void Step() override;
  void Back() override;
  // So that the change to it waits for nothing. Opening it still goes through an open; naming
  // another replaces it.
  void PrepareNext(const QString& fileName) override;

  // A volume outside 0 to 100 % is brought within.
  int Volume() const override { return volume_; }
  void SetVolume(int percent) override;
  bool Muted() const override { return muted_; }
  void SetMuted(bool muted) override;
  const TMediaOptions& Options() const override { return options_; }
  void SetOptions(const TMediaOptions& options) override;

  int StepLength() const override { return stepLength_; }
  int DeviceID() const override { return opened_ ? deviceId_ : 0; }
  bool HasVideo() const { return opened_ && result_.video; }

  // The window the picture is drawn into (none: it is not shown; the picture is kept out of
  // sight, unparented, until there is one).
  QWidget* Display() const { return display_; }
  void SetDisplay(QWidget* display);
  // Where the picture goes inside the display window (left, top, width, height); width and
  // height 0 mean the picture's own size. Only with a movie with video open.
  void SetDisplayRect(const QRect& rect);
  // The picture's rectangle; with no movie with video open, the caller's rectangle is left as is.
  void GetDisplayRect(QRect& rect) const;

 Q_SIGNALS:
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
