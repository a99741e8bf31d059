// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/LineBudget.h"
#include "media/MediaOptions.h"
#include "media/MpvEndWatch.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSize>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct mpv_handle;
struct mpv_event;
struct mpv_node;
class TMpvPictureOutput;
class QWidget;

// One libmpv player: its handle and its renderer, owned together, set up for an embedded player
// (no terminal, no user configuration, no key bindings or on-screen controller, local files
// only, frames drawn by our own surface, a file held at its end).
//
// Nothing here waits on libmpv's core: commands and property changes are sent without waiting
// (their outcome comes back as a report), and what the player says arrives as typed signals,
// read from libmpv's event queue on the GUI thread whenever libmpv wakes it. A core whose reads
// hang keeps answering calls; it only stops reporting.
//
// Every call comes from the GUI thread.
class TMpvCore final : public QObject {
  Q_OBJECT
 public:
  // What libmpv found in a file it opened.
  struct TFileInfo {
    bool video = false;    // a real video track or a still image (not a cover picture)
    bool picture = false;  // the video is a still image, shown for the options' time
    QSize size;            // the picture's own size, upright
    int rotation = 0;      // the clockwise degrees the file says its picture is to be turned by
    bool drawable = true;  // the picture can be drawn upright
    int lengthMs = 0;      // a still image: the time it is shown for
    double frameRate = 0;  // of the picture as the file gives it; 0: not known
  };
  // Why a file ended.
  enum class TEndReason : std::uint8_t { Eof, Error, Stopped, Other };

  TMpvCore();
  // Only a core that is idle, or was never started, may be destroyed: anything else may wait on a
  // read that never returns. See Retire.
  ~TMpvCore() override;
  TMpvCore(const TMpvCore&) = delete;
  TMpvCore& operator=(const TMpvCore&) = delete;

  // libmpv started, with a render context.
  bool Valid() const;
  QWidget* Surface() const;
  // The size pictures are drawn at, in device pixels, for a surface not on the screen yet (one on
  // it follows its own size).
  void SetTargetSize(QSize size);
  // Pictures given to the surface so far; FrameShown says each one.
  quint64 FramesShown() const;
  // Pictures drawn for the surface so far, on the screen or not; FrameDrawn says each one.
  quint64 FramesDrawn() const;
  // When the last picture reached the screen (TPictureSurface::SteadyMs), 0 before the first.
  qint64 LastShownAtMs() const;

  // Hands the file to libmpv in place of the one open. Answers the request's number, which
  // FileQueued reports with the file's playlist entry; 0 when libmpv refused it at once.
  std::uint64_t LoadFile(const QByteArray& absolutePath);
  // Answers the request's number, which SeekDone reports.
  std::uint64_t SeekTo(int positionMs);
  void Stop();
  void SetPaused(bool paused);
  void SetVolume(int percent);
  void SetMuted(bool muted);
  // Hold from the next file on (a picture open now keeps the time it was opened with).
  void SetOptions(const TMediaOptions& options);

  // Stops whatever the player does, before anything else, and reports nothing further but its
  // going idle (Idle) or away (Gone). Its surface goes at once.
  void Retire();
  // No file is open: stopped, or never given one.
  bool IdleNow() const { return idle_; }
  // At its end, with the last of its sound still being played; HeldAtEnd follows.
  bool PlayingOut() const { return endWatch_.AtEnd() && !paused_; }

  // Takes the handle and the renderer out of a retired core that went idle, for destruction off
  // the GUI thread (DestroyPlayer, render context first). The core then holds nothing.
  struct TPlayer {
    mpv_handle* handle = nullptr;
    TMpvPictureOutput* renderer = nullptr;
  };
  TPlayer TakePlayer();
  // Destroys a player taken out; any thread. The renderer is left for the GUI thread to delete.
  static void DestroyPlayer(TPlayer player);
  // Leaves the player behind for good: never destroyed, as its threads may never return.
  void Abandon();

  // Waits at most the timeout for a stop to take effect, on the calling thread; only for the
  // program's end, when nothing else is left to do. True when the player went idle.
  bool StopAndWait(int timeoutMs);

 Q_SIGNALS:
  void FileQueued(std::uint64_t request, std::int64_t entry);  // entry -1: refused
  void FileStarted(std::int64_t entry);
  void FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info);
  void FileEnded(std::int64_t entry, TMpvCore::TEndReason reason);
  void SeekDone(std::uint64_t request, bool ok);
  // Playback (re)started after an open or a seek.
  void Restarted();
  void PositionChanged(int positionMs);
  // The movie is held at its end, its sound played out (true), or left it again (false).
  void EofChanged(bool reached);
  // libmpv holds the movie at its end, everything played.
  void HeldAtEnd();
  void Idle();
  void Gone();
  void FrameShown();
  void FrameDrawn();

 private:
  void Drain();
  void Handle(const mpv_event& event);
  void LastPictureShown();
  void AskFileInfo(std::int64_t entry);
  // The events of a file waiting to be turned upright; true when the event was one of them.
  bool HandleOpenHook(const mpv_event& event);
  void TurnUpright(const mpv_node& tracks);
  void ContinueOpen();
  // Gives libmpv the sound output chosen now (TSoundOutput), when it is not the one it has.
  void FollowSound();
  void Log(const char* prefix, const char* text);
  void TellLinesLeftOut();
  // A still image is timed here: its time runs while libmpv plays it, and its end is told once
  // it is over, as a movie's is.
  double PicturePositionMs() const;
  void RunPictureClock();
  void PictureTick();
  void SeekPicture(std::uint64_t request, int positionMs);

  mpv_handle* handle_ = nullptr;
  std::unique_ptr<TMpvPictureOutput> renderer_;
  bool retired_ = false;
  bool idle_ = true;
  bool paused_ = true;      // as libmpv last said
  bool pauseAsked_ = true;  // as last asked of it
  TMpvEndWatch endWatch_;
  enum class TRequest : std::uint8_t { Load, Seek };
  std::map<std::uint64_t, TRequest> requests_;  // commands whose reply is awaited
  std::uint64_t nextRequest_ = 16;              // below: the fixed replies
  std::int64_t infoEntry_ = -1;                 // the file whose tracks and length were asked for
  // A file being opened waits while its picture is turned upright (outputs that do not draw
  // rotated frames): libmpv decodes nothing until it is told to go on.
  std::optional<std::uint64_t> openHook_;  // libmpv waits on it
  bool turned_ = false;                    // the file being opened has its filter
  TFileInfo info_;
  TLineBudget logBudget_;              // libmpv's lines
  QTimer leftOutTimer_;                // tells the lines left out once their window has closed
  std::atomic<bool> drainDue_{false};  // a drain is queued: libmpv's wakeups queue one at a time
  TMediaOptions options_;
  QByteArray soundOutput_;      // libmpv's "ao" as last given
  bool soundFixed_ = false;     // the environment named it: it is never chosen
  int pictureTimeMs_ = 0;       // of the picture open, as the options were when it was opened
  double pictureShownMs_ = 0;   // how long it was up before pictureClock_ last started
  QElapsedTimer pictureClock_;  // valid while its time runs
  QTimer pictureTimer_;         // says its position while its time runs, and its end
};
