// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <memory>

// A scripted media device: files are what the test says they are, and every call that changes
// the player is written to Calls ("load <path>", "pause", "play", "seek <ms>").
class FakeMediaDevice final : public TMediaDevice {
 public:
  struct Movie {
    bool video = true;
    int length = 2000;
  };

  // A surface only in a widget application: the controller's tests run without one.
  FakeMediaDevice()
      : surface_(qobject_cast<QApplication*>(QCoreApplication::instance())
                     ? std::make_unique<QWidget>()
                     : nullptr) {}

  // Files the device can open; anything else fails to load.
  QMap<QString, Movie> Movies;
  // Files that fail to load for the reason given (one not there, one that took too long); any
  // other file that is not among Movies is not a movie.
  QMap<QString, TOpenFailure> Failures;
  QStringList Calls;
  // The movie has played to its end (the test decides when, through End).
  bool AtEndNow = false;
  // The open movie plays to its end now, and the end is reported.
  void End() {
    AtEndNow = true;
    PostEnded();
  }
  // The last file named as the next one.
  QString Prepared;
  // The last volume and mute switch set; -1 before any volume.
  int Volume = -1;
  bool Muted = false;

  // Files whose open takes until the test says (FinishSlowLoad); every other outcome is known
  // at once.
  QStringList Slow;
  void FinishSlowLoad();

  TLoadTicket StartLoad(const QString& path) override;
  TLoadState LoadState() const override { return state_; }
  TOpenFailure LoadFailure() const override {
    return state_ == TLoadState::Failed ? Failures.value(loading_, TOpenFailure::NotAMovie)
                                        : TOpenFailure::None;
  }
  void Unload() override { open_ = false; }
  bool HasVideo() const override { return open_ && current_.video; }
  QSize VideoSize() const override { return HasVideo() ? QSize(320, 240) : QSize(); }
  int LengthMs() const override { return open_ ? current_.length : 0; }
  // A movie played to its end is at its end.
  int PositionMs() const override { return open_ && AtEndNow ? current_.length : position_; }
  bool AtEnd() const override { return open_ && AtEndNow; }
  void SetPaused(bool paused) override {
    Calls << (paused ? QStringLiteral("pause") : QStringLiteral("play"));
  }
  void SeekMs(int position) override;
  void PrepareNext(const QString& path) override { Prepared = path; }
  void SetVolume(int percent) override { Volume = percent; }
  void SetMuted(bool muted) override { Muted = muted; }
  QWidget* Surface() override { return surface_.get(); }

 private:
  std::unique_ptr<QWidget> surface_;
  bool open_ = false;
  TLoadState state_ = TLoadState::Failed;
  QString loading_;
  Movie current_;
  int position_ = 0;
};

// Delivers what the device reported (an end), runs one tick, then delivers what the device
// reported meanwhile: a scripted open's outcome comes from the event loop, as a real one does.
template <typename Form>
void TickAndSettle(Form& form) {
  QCoreApplication::sendPostedEvents();
  form.Playback->Tick();
  QCoreApplication::sendPostedEvents();
}
