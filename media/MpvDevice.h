// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "media/MediaLimits.h"
#include "media/MpvCore.h"
#include "media/MpvNextCore.h"
#include "media/MpvSupervisor.h"
#include "media/RunClock.h"
#include "storage/FileCheck.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class TReturnPath;

// The media device on libmpv: the contract of TMediaDevice over one playing core (TMpvCore),
// watched by a supervisor (TMpvSupervisor), and a second one in which the next movie is made
// ready (TMpvNextCore). It keeps what the core has reported and answers
// queries from that alone; it turns the core's reports into the open's outcome, the end and the
// position; and it acts on the supervisor's word: an open that takes too long is stopped, a core
// that does not stop, or whose movie stands still while it should play, is retired and a fresh
// one takes its place, with a new surface. The next movie, once asked for, plays in the core it
// was made ready in, whose surface already holds its first picture; the core whose movie ended
// makes the one after ready.
//
// A file is looked at before libmpv gets it (TFileProbe, off this thread): only a regular file
// this user may read is handed over.
class TMpvDevice final : public TMediaDevice {
 public:
  // With the media limits in force (MediaLimits()), copied now.
  TMpvDevice();
  ~TMpvDevice() override;
  TMpvDevice(const TMpvDevice&) = delete;
  TMpvDevice& operator=(const TMpvDevice&) = delete;

  TLoadTicket StartLoad(const QString& path) override;
  TLoadState LoadState() const override { return loadState_; }
  TOpenFailure LoadFailure() const override { return failure_; }
  void Unload() override;
  bool HasVideo() const override { return loaded_ && info_.video; }
  QSize VideoSize() const override { return loaded_ ? info_.size : QSize(); }
  int LengthMs() const override { return loaded_ ? info_.lengthMs : 0; }
  int PositionMs() const override;
  bool AtEnd() const override { return loaded_ && pendingSeek_ < 0 && (eof_ || ended_); }
  void SetPaused(bool paused) override;
  void SeekMs(int position) override;
  void SetVolume(int percent) override;
  void SetMuted(bool muted) override;
  void SetOptions(const TMediaOptions& options) override;
  void PrepareNext(const QString& path) override;
  QWidget* Surface() override;
  qint64 SinceFrameShownMs() const override;

  // The file made ready to follow the open one, its first picture drawn; empty when there is none
  // (for tests).
  QString PreparedFile() const {
    return next_.State() == TMpvNextCore::TState::Ready ? next_.Path() : QString();
  }
  // Cores given up and not yet destroyed (for tests and benchmarks).
  int RetiredCores() const { return supervisor_.RetiredCores(); }

 private:
  // The open under way.
  struct Opening {
    QString path;
    QByteArray native;  // absolute
    std::optional<TFileProbe> probe;
    TRunClock probeClock{TMediaLimits().late};
    std::uint64_t request = 0;  // the loadfile sent, until libmpv says which entry it is
    std::int64_t entry = -1;
    bool stopping = false;  // took too long: told to stop
    bool prepared = false;  // the file made ready in the second core, not yet settled there
  };
  void CreateCore();
  void ConnectCore();
  void ReplaceCore(const QByteArray& native);
  void LookAtProbes();
  void HandToCore();
  void FinishLoad(TOpenFailure failure);
  void TakeNext();
  // The prepared file is settled: its core becomes the playing one.
  void NextSettled();
  // The pixels the picture is drawn at now (for the next one, until it is on the screen).
  QSize PictureSize() const;
  void ClearOpenFile();
  void Loaded(std::int64_t entry, const TMpvCore::TFileInfo& info);
  void Supervise();
  // The look at the file of a player given up on the mount that holds this file has not
  // answered.
  bool OnStuckMount(const QByteArray& native) const;

  // The core's reports.
  void FileQueued(std::uint64_t request, std::int64_t entry);
  void FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info);
  void FileEnded(std::int64_t entry, TMpvCore::TEndReason reason);
  void SeekDone(std::uint64_t request, bool ok);
  void Restarted();
  void PositionChanged(int positionMs);
  void EofChanged(bool reached);

  // The supervisor's.
  void OpenTooLong();
  void OpenStuck();
  void Stalled();

  TMpvSupervisor supervisor_;
  std::unique_ptr<TMpvCore> core_;
  QTimer probeTimer_;  // counts the time of the look under way
  // Where the looks hand in their answers; only the newest look's is taken.
  std::shared_ptr<TReturnPath> probeReturn_;
  std::uint64_t probeCount_ = 0;

  TLoadState loadState_ = TLoadState::Failed;
  TOpenFailure failure_ = TOpenFailure::None;
  Opening opening_;
  TMpvNextCore next_;

  // The open file.
  bool loaded_ = false;
  std::int64_t entry_ = -1;
  QByteArray native_;
  TMpvCore::TFileInfo info_;
  int position_ = 0;
  bool eof_ = false;    // held at its end (the last file in libmpv's playlist)
  bool ended_ = false;  // played to its end and left for the next file, or given up
  bool paused_ = true;
  int pendingSeek_ = -1;  // the target of a seek not yet done
  std::uint64_t seekRequest_ = 0;
  QString deferredNext_;     // named while a seek was under way, made ready once it is done
  bool seekQueued_ = false;  // libmpv took the seek: the next restart is its end

  int volume_ = -1;
  bool muted_ = false;
  TMediaOptions options_;
};
