// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaOptions.h"
#include "media/OpenFailure.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>

class QWidget;

// Names one StartLoad, and with it the file it opened: reports carry it, so that a listener
// tells a report of the file open now from a late one of a file before. Never 0.
using TLoadTicket = std::uint64_t;

// What a load came to, as LoadDone reports it.
struct TLoadResult {
  TOpenFailure failure = TOpenFailure::None;  // None: the file is open
  bool video = false;                         // as HasVideo answers
  QSize size;                                 // as VideoSize answers
  int lengthMs = 0;                           // as LengthMs answers
};

// A media device: what the media player control needs of the thing that decodes and shows a
// movie. One implementation runs on libmpv (TMpvDevice); tests script a fake one.
//
// Times are in milliseconds. At most one file is open at a time; loading a file replaces the
// one that was open. All calls come from the GUI thread, and none waits on the player: commands
// take effect later, and queries answer what the player has reported so far, changing nothing.
//
// The device reports through its signals only, and always from the event loop: a report is
// posted, never delivered from inside a call of the device, so a listener may call the device
// again straight away.
class TMediaDevice : public QObject {
  Q_OBJECT
 public:
  ~TMediaDevice() override = default;

  // How far the last StartLoad has come.
  enum class TLoadState { Loading, Loaded, Failed };

  // Starts opening the file, held still at its start, and answers at once with the load's
  // ticket: what was open is closed. The outcome is reported once, by LoadDone, within a few
  // seconds at most. A relative path is taken from the working folder.
  virtual TLoadTicket StartLoad(const QString& path) = 0;
  // The last StartLoad's outcome so far.
  virtual TLoadState LoadState() const = 0;
  // Why the last load failed; None after one that succeeded or is still under way.
  virtual TOpenFailure LoadFailure() const = 0;
  // Closes the open file, if any.
  virtual void Unload() = 0;

  // The open file has a real video track or is a still image (not a sound file's cover picture).
  // A still image is shown for the options' picture time, which its length and position then
  // answer as a movie of that length would; pause holds that time.
  virtual bool HasVideo() const = 0;
  // The picture's own size, empty without video.
  virtual QSize VideoSize() const = 0;
  virtual int LengthMs() const = 0;
  // Where the movie is; right after a seek, its target, until the player is there.
  virtual int PositionMs() const = 0;
  // The movie has played to its end and holds its last frame.
  virtual bool AtEnd() const = 0;
  virtual void SetPaused(bool paused) = 0;
  // Exact seek, without waiting for it; the position reads the target at once.
  virtual void SeekMs(int position) = 0;
  // The sound's loudness in percent, 0 silent to 100 as recorded, and whether it is silenced;
  // both hold for the open file and every later one, and may be set with no file open.
  virtual void SetVolume(int percent) = 0;
  virtual void SetMuted(bool muted) = 0;
  // How files are shown (subtitles, a picture's time), from the next file opened on; may be set
  // with no file open. A device that cannot do either may ignore it.
  virtual void SetOptions(const TMediaOptions& options) { Q_UNUSED(options) }

  // Names the file most likely loaded next, while the open one plays or after a load that failed,
  // so that the device can make it ready ahead: a Load of that same file then finds it open, held
  // still at its start like any other (a prepared file never plays before the caller says so: it
  // may turn out to have no picture), or finds out at once that it cannot be shown. Naming another
  // file replaces it; Unload lets it go. Only a hint: a device may ignore it. Empty: no next file.
  virtual void PrepareNext(const QString& path) = 0;

  // The widget the device draws the picture into; the device owns it. After a Load of a prepared
  // file it may be another widget, which holds that file's first picture already; the one before
  // keeps the last picture until the caller hides it, and the caller shows the new one in its
  // place.
  virtual QWidget* Surface() = 0;
  // How long ago a frame of the open file last reached the screen, in milliseconds; -1 when none
  // has yet, or the device cannot tell.
  virtual qint64 SinceFrameShownMs() const { return -1; }

 Q_SIGNALS:
  // The playing movie of that load reached its end, and is still there when this arrives.
  void Ended(TLoadTicket ticket);
  // The outcome of that StartLoad, reported once, while it is still the last load.
  void LoadDone(TLoadTicket ticket, const TLoadResult& result);
  // The widget the picture is drawn into has been replaced by a new one (the player behind it
  // stopped answering and was given up); the old one is gone.
  void SurfaceReplaced();

 protected:
  // A new load: its ticket.
  TLoadTicket BeginLoad() { return ++ticket_; }
  // Post the reports of the last load to the event queue; a report dies with the device, and
  // one overtaken on its way (another load, a seek away from the end) is not delivered.
  void PostEnded() {
    const TLoadTicket ticket = ticket_;
    QMetaObject::invokeMethod(
        this,
        [this, ticket] {
          if (ticket == ticket_ && AtEnd()) Q_EMIT Ended(ticket);
        },
        Qt::QueuedConnection);
  }
  void PostLoadDone(const TLoadResult& result) {
    const TLoadTicket ticket = ticket_;
    QMetaObject::invokeMethod(
        this,
        [this, ticket, result] {
          if (ticket == ticket_) Q_EMIT LoadDone(ticket, result);
        },
        Qt::QueuedConnection);
  }
  void PostSurfaceReplaced() {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT SurfaceReplaced(); }, Qt::QueuedConnection);
  }

 private:
  TLoadTicket ticket_ = 0;
};
