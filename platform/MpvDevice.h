// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileCheck.h"
#include "platform/MediaDevice.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <memory>

struct mpv_handle;
struct mpv_event;
class TMpvRenderer;

// The media device on libmpv, set up for an embedded player: no terminal, no user configuration,
// no key bindings or on-screen controller, hardware decoding where safe and a GPU is there, frames
// drawn by our own surface. A file stays open at its end, holding its last frame.
//
// A player that stops answering (a file whose reads never return keeps libmpv's core waiting
// for ever) is given up: its threads are left to themselves, never waited for, and a fresh player
// with a new surface takes its place.
class TMpvDevice final : public TMediaDevice {
 public:
  // Audio output: the default, or "null" for tests and benchmarks (VELMORA_AO overrides).
  TMpvDevice();
  ~TMpvDevice() override;
  TMpvDevice(const TMpvDevice&) = delete;
  TMpvDevice& operator=(const TMpvDevice&) = delete;

  void StartLoad(const QString& path) override;
  TLoadState LoadState() override;
  TLoadState WaitLoad(std::chrono::milliseconds timeout) override;
  TOpenFailure LoadFailure() const override { return failure_; }
  void Unload() override;
  bool HasVideo() const override { return hasVideo_; }
  QSize VideoSize() const override { return videoSize_; }
  int LengthMs() override;
  int PositionMs() override;
  bool AtEnd() override;
  void SetPaused(bool paused) override;
  void SeekMs(int position) override;
  void SetVolume(int percent) override;
  void SetMuted(bool muted) override;
  void PrepareNext(const QString& path) override;
  QWidget* Surface() override;

 private:
  // The file handed to libmpv to follow the open one, and what libmpv has done with it so far.
  struct NextFile {
    int64_t entry = -1;  // its playlist entry; -1 when it was refused or none was asked for
    QString path;
    bool started = false;
    bool loaded = false;
    bool failed = false;
  };

  // The open under way: the file is looked at first (off this thread), then handed to libmpv.
  struct Opening {
    std::optional<TFileProbe> probe;
    QString path;
    int64_t entry = -1;  // its playlist entry, once handed over
    bool started = false;
    bool stopping = false;  // taking too long: told to stop
    QElapsedTimer clock;
  };

  void CreatePlayer();
  void GiveUpPlayer();
  bool StopWithin(int timeoutMs);
  void AdvanceLoad();
  void HandToPlayer();
  void FinishLoad(TOpenFailure failure);
  void TakeNext();
  void ForgetNext();
  void WatchForStall();
  void ReplacePlayer();
  void ClearOpenFile();
  void LoadedNow(int64_t entry);
  void DrainEvents();
  void Handle(const mpv_event& event);
  void ReadTracks();
  double DoubleProperty(const char* name) const;
  bool SeekPending();

  mpv_handle* handle_ = nullptr;
  std::unique_ptr<TMpvRenderer> renderer_;
  bool loaded_ = false;
  bool hasVideo_ = false;
  QSize videoSize_;
  bool eofReached_ = false;  // held at the end (the last file in libmpv's playlist)
  bool ended_ = false;       // played to its end and left for the next file
  bool paused_ = true;
  int64_t entry_ = -1;  // the open file's playlist entry
  NextFile next_;
  int pendingSeek_ = -1;  // target of a seek not yet carried out
  TOpenFailure failure_ = TOpenFailure::None;
  TLoadState loadState_ = TLoadState::Failed;
  Opening opening_;
  QTimer loadTimer_;  // looks after the open under way
  bool idle_ = true;  // libmpv has no file
  // A movie playing on whose position has not moved since the clock started: its reads may
  // have stopped coming back.
  QElapsedTimer stallClock_;
  int64_t stallPosition_ = -1;
  bool positionAsked_ = false;
  QElapsedTimer positionAskClock_;
};
