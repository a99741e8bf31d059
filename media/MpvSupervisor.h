// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaLimits.h"
#include "media/RunClock.h"
#include "storage/FileCheck.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TMpvCore;

// Watches the playing core against the limits, and looks after the cores given up.
//
// The device says what the core is doing (opening a file, playing a movie that should move on,
// anything else) and when it moves on; the supervisor's own timer decides, from that alone, when
// an open has taken too long (OpenTooLong: the device tells the core to stop), when a core told
// to stop has not (OpenStuck) and when a playing movie stands still (Stalled). Nothing is
// decided in a query, and a paused, held or ended movie is never watched. Only time in which the
// process ran counts (TRunClock): after a freeze, the movie plays on from its place.
//
// A core given up is retired (told to stop first) and kept until it reports it has stopped, then
// destroyed on a thread of the supervisor's, one at a time (destruction joins libmpv's threads,
// which may still wait on a read); a core that never stops is kept for the program's life.
//
// Whether the mount of the file it was reading still answers is asked of the file itself, with a
// look that reads it (TFileProbe): until that look answers, the mount counts as stuck, as a file
// there would only tie up another player. A core stuck on something else (a pipe or a device it
// was led to) does not condemn the mount; nor does one that is merely slow to stop.
class TMpvSupervisor final : public QObject {
  Q_OBJECT
 public:
  explicit TMpvSupervisor(const TMediaLimits& limits);
  ~TMpvSupervisor() override;
  TMpvSupervisor(const TMpvSupervisor&) = delete;
  TMpvSupervisor& operator=(const TMpvSupervisor&) = delete;

  const TMediaLimits& Limits() const { return limits_; }

  // What the watched core is doing now.
  enum class TActivity : std::uint8_t {
    Other,    // nothing to watch: no file, paused, held, at the end
    Opening,  // a file handed to libmpv whose outcome has not come
    Playing,  // a movie that should move on
  };
  void Watch(TActivity activity);
  // The playing movie moved on (a new position, a seek done or started): its stall clock starts
  // again.
  void Moved();
  // The open under way was told to stop: OpenStuck follows unless it stops within the limit.
  void StopAsked();

  // Takes a core given up; native: the absolute name of the file it was reading (empty: none).
  void Retire(std::unique_ptr<TMpvCore> core, const QByteArray& native);
  // The look at the file of a core given up on this mount has not answered yet, while that core
  // is kept, waits to be destroyed or is being destroyed (which joins its threads, one of which
  // may still wait on a read there): a file there would hang another.
  bool MountStuck(const QByteArray& mount) const;
  // Cores given up and not destroyed yet (stuck ones included).
  int RetiredCores() const;

 Q_SIGNALS:
  void OpenTooLong();
  void OpenStuck();
  void Stalled();

 private:
  struct TRetired {
    std::unique_ptr<TMpvCore> core;
    QByteArray mount;
    std::optional<TFileProbe> look;  // at the file it was reading
  };
  struct TReaper;

  void Look();
  void Reap(TMpvCore* core);

  TMediaLimits limits_;
  QTimer timer_;
  TActivity activity_ = TActivity::Other;
  TRunClock since_;  // the open's start, or the movie's last move
  bool stopAsked_ = false;
  TRunClock stopClock_;
  std::vector<TRetired> retired_;
  // Reaped cores, emptied: deleted at the next look, never inside their own report.
  std::vector<std::unique_ptr<TMpvCore>> reaped_;
  std::shared_ptr<TReaper> reaper_;
};
