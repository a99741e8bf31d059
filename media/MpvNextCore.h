// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaLimits.h"
#include "media/MpvCore.h"
#include "media/OpenFailure.h"
#include "media/RunClock.h"
#include "storage/FileCheck.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class TReturnPath;

// The next movie, made ready in a player core of its own while the open one plays in another:
// the file is looked at off this thread (TFileProbe), handed to libmpv held still, and decoded
// up to its first picture, which is drawn into the core's own surface, out of sight. A file that
// cannot be shown is known as such before its turn comes.
//
// The device takes the core once its movie is asked for (Take) and hands back the core whose
// movie has just ended (Adopt), in which the movie after is made ready in turn: two cores with
// pictures at most. A prepared core never plays; only the device, once it has taken it, lets it.
//
// libmpv gets the open limit to make the file ready, as for any open: a file it has not opened by
// then has failed (TimedOut), whenever its turn comes, and its core, which may hang on a read, is
// for the device to give up (GiveUp). As for the playing core, only time in which the process
// ran counts (TRunClock).
class TMpvNextCore final : public QObject {
  Q_OBJECT
 public:
  enum class TState : std::uint8_t {
    None,     // nothing asked for
    Looking,  // the file is being looked at
    Loading,  // handed to libmpv: its tracks or its first picture have not come yet
    Ready,    // open, held at its first picture (or, without video, at its start)
    Failed,   // it cannot be shown: Failure says why
  };

  explicit TMpvNextCore(const TMediaLimits& limits);
  ~TMpvNextCore() override;
  TMpvNextCore(const TMpvNextCore&) = delete;
  TMpvNextCore& operator=(const TMpvNextCore&) = delete;

  // Starts making the file ready (native: its absolute name for libmpv); what was prepared before
  // is let go. size: the device pixels its picture is drawn at until it is on the screen.
  void Prepare(const QString& path, const QByteArray& native, QSize size);
  // Lets go of the file prepared or being prepared; the core stays for the next one.
  void Forget();

  const QString& Path() const { return path_; }
  const QByteArray& Native() const { return native_; }
  TState State() const { return state_; }
  TOpenFailure Failure() const { return failure_; }
  const TMpvCore::TFileInfo& Info() const { return info_; }
  // libmpv's playlist entry of the file in the core.
  std::int64_t Entry() const { return entry_; }

  // The core that holds the prepared file (or is still opening it), to be played; this holds no
  // core and nothing prepared afterwards, until Adopt or the next Prepare.
  std::unique_ptr<TMpvCore> Take();
  // The core, which did not get the file open in time: the file stays Failed, and the next one is
  // made ready in a fresh core.
  std::unique_ptr<TMpvCore> GiveUp();
  // A core whose movie has ended: the next file is prepared in it. Its surface keeps the last
  // picture until the caller has put the other one in its place.
  void Adopt(std::unique_ptr<TMpvCore> core);

  // The sound of every core made ready here (silent while held, but kept for when it plays).
  void SetVolume(int percent);
  void SetMuted(bool muted);
  // And how they show files; a file made ready before keeps what it was opened with.
  void SetOptions(const TMediaOptions& options);

 Q_SIGNALS:
  // Ready or Failed was reached.
  void Settled();

 private:
  void Connect();
  void LookAtProbe();
  void HandToCore();
  void Settle(TState state, TOpenFailure failure = TOpenFailure::None);
  void CheckReady();

  // The core's reports.
  void FileQueued(std::uint64_t request, std::int64_t entry);
  void FileStarted(std::int64_t entry);
  void FileReady(std::int64_t entry, const TMpvCore::TFileInfo& info);
  void FileEnded(std::int64_t entry, TMpvCore::TEndReason reason);
  void Restarted();

  const TMediaLimits limits_;
  std::unique_ptr<TMpvCore> core_;
  QTimer probeTimer_;  // counts the time of the look under way
  std::optional<TFileProbe> probe_;
  TRunClock probeClock_;
  // Where the looks hand in their answers; only the newest look's is taken.
  std::shared_ptr<TReturnPath> probeReturn_;
  std::uint64_t probeCount_ = 0;

  QString path_;
  QByteArray native_;
  QSize size_;
  TState state_ = TState::None;
  TOpenFailure failure_ = TOpenFailure::None;
  std::uint64_t request_ = 0;
  std::int64_t entry_ = -1;
  std::int64_t startedEntry_ = -1;  // the entry libmpv began opening last
  quint64 framesAtStart_ = 0;
  bool haveInfo_ = false;   // its tracks and length are known
  bool restarted_ = false;  // decoded up to its first picture, which is drawn next
  quint64 framesAtRestart_ = 0;
  QTimer graceTimer_;
  bool graceOver_ = false;
  QTimer openTimer_;  // looks at the open limit, from the hand-over to libmpv
  TRunClock openClock_;
  bool handWhenHeld_ = false;  // the file goes to the core once its last movie is played out
  TMpvCore::TFileInfo info_;
  int volume_ = -1;
  bool muted_ = false;
  TMediaOptions options_;
};
