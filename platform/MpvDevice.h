#pragma once

#include "platform/MediaDevice.h"

#include <QObject>

#include <cstdint>
#include <memory>

struct mpv_handle;
struct mpv_event;
class TMpvRenderer;

// The media device on libmpv, set up for an embedded player: no terminal, no user configuration,
// no key bindings or on-screen controller, hardware decoding where safe, frames drawn by our own
// surface. A file stays open at its end, holding its last frame.
class TMpvDevice final : public TMediaDevice {
 public:
  // Audio output: the default, or "null" for tests and benchmarks (VELMORA_AO overrides).
  TMpvDevice();
  ~TMpvDevice() override;
  TMpvDevice(const TMpvDevice&) = delete;
  TMpvDevice& operator=(const TMpvDevice&) = delete;

  bool Load(const QString& path) override;
  void Unload() override;
  bool HasVideo() const override { return hasVideo_; }
  QSize VideoSize() const override { return videoSize_; }
  int LengthMs() override;
  int PositionMs() override;
  bool AtEnd() override;
  void SetPaused(bool paused) override;
  void SeekMs(int position) override;
  QWidget* Surface() override;

 private:
  void DrainEvents(bool fromEventLoop);
  void Handle(const mpv_event& event, bool fromEventLoop = false);
  void ReadTracks();
  double DoubleProperty(const char* name) const;
  bool SeekPending();

  mpv_handle* handle_ = nullptr;
  std::unique_ptr<TMpvRenderer> renderer_;
  QObject wakeRelay_;  // the wakeup callback's calls arrive on the GUI thread through it
  bool loaded_ = false;
  bool hasVideo_ = false;
  QSize videoSize_;
  bool eofReached_ = false;
  int pendingSeek_ = -1;  // target of a seek not yet carried out
};
