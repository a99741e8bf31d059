// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/OwnFileRead.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// What stands at a path, as far as opening it as a movie goes.
enum class TFileKind {
  Regular,       // a regular file (after links) that this user may read
  Missing,       // nothing, or a path through something that is not a folder
  Folder,        // a folder
  NoPermission,  // there, but this user may not read it (or not reach it)
  Special,       // a pipe, a socket or a device
  NoAnswer,      // its file system did not answer in time
};

// How far a look goes: to the name alone (what stands there), or on to the file's first bytes,
// read from the drive itself and not from the cache (for a share that still answers names but
// no longer reads, where a reader of one of its files hung). A read look opens only a regular
// file, and never waits on it: a pipe put in its place is not read.
enum class TLookDepth : std::uint8_t { Name, Read };

// Looks at the path on the file looks' worker for its mount (FileLooks), for a caller that must
// not wait. A look at a path already being looked at as deep shares that look; a look the
// service refuses (its mount's work out for longer than stuckAfter, a share that stopped
// answering, or every worker taken) answers NoAnswer at once. A worker stuck in the kernel is
// never waited for; the object may go first.
class TFileProbe final {
 public:
  explicit TFileProbe(const QString& path,
                      std::chrono::milliseconds stuckAfter = StorageLimits().lookStuck,
                      TLookDepth depth = TLookDepth::Name);

  // The answer, once there.
  std::optional<TFileKind> Answer() const { return WaitFor(std::chrono::milliseconds(0)); }
  // Waits at most the timeout for the answer.
  std::optional<TFileKind> WaitFor(std::chrono::milliseconds timeout) const;
  // done runs once with the answer: on the worker's thread when it comes, at once on this one
  // when it is there already (a caller goes back to its own thread through a TReturnPath).
  void Then(std::function<void(TFileKind)> done) const;

  struct TState;

 private:
  std::shared_ptr<TState> state_;
};

// The workers of the file looks right now, stuck ones included.
int FileProbeThreads();

// The mount point that holds the path, read from the kernel's mount table without touching the
// file system itself (which may not answer); "/" when nothing nearer holds it.
QByteArray MountPointOf(const QByteArray& absolutePath);

// Looks at the path, answering within the timeout. A path on a mount that does not answer in
// time is NoAnswer, so a dead network share cannot freeze the caller; the probe that hangs is
// left to finish on its own.
TFileKind ProbeFileWithin(const QString& path, std::chrono::milliseconds timeout);

// True when the path names a regular file this user may read, answered within the timeout.
bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout);

// Asks of each path whether it names a regular file (after links), each mount's paths in turn on
// the file looks' worker for that mount, so that a mount that does not answer holds up neither
// the caller nor the paths elsewhere. The paths of a mount the service refuses (stuck, or no
// worker to be had) answer NoAnswer at once. A worker stuck in the kernel is never waited for:
// the object may go while it hangs, and the worker ends on its own once the call returns.
class TFileChecks final {
 public:
  enum class TAnswer : std::uint8_t { Pending, File, NoFile, NoAnswer };

  // done, when given, runs once every path has answered: on the worker's thread that answered
  // last, or on this one before the constructor returns. Not once the object has gone (a call under
  // way as it goes may still end).
  explicit TFileChecks(const QStringList& paths, std::function<void()> done = {});
  ~TFileChecks();
  TFileChecks(const TFileChecks&) = delete;
  TFileChecks& operator=(const TFileChecks&) = delete;

  // Waits at most the timeout; true when every path is answered.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  bool Finished() const;
  // Whether some worker is still at a path (a check that never finishes has one that hangs).
  bool Busy() const;
  TAnswer Answer(qsizetype index) const;

 private:
  struct TShared;
  std::shared_ptr<TShared> shared_;
};
