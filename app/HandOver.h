// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// What a later start asks of the running player, as it travels over the local socket.
//
// A request is one frame, all numbers big-endian:
//   4 bytes  "VMH2": ours, format 2; a frame that starts otherwise is refused
//   1 byte   the command: 'P' play the paths now, in order; 'R' raise the movie window
//   8 bytes  the sender's deadline in nanoseconds of the system's monotonic clock: a player that
//            reads the request only after it (it was hung) must not act on it, since the sender
//            has already told its user that nothing happened
//   1 byte   the modes the start's options turn on, for the player's run (TMode bits)
//   4 bytes  the length of the paths that follow, at most kMaxPathsBytes (0 for 'R')
//   the paths, at least one for 'P': each 4 bytes of length (1 to kMaxPathBytes) and the path as
//            the file system names it: bytes, so a name that is not UTF-8 arrives unchanged
// The player answers with the one byte kAccepted once it has acted on the request.
namespace HandOver {

enum class TCommand : char { Play = 'P', Raise = 'R' };

// The modes a start's options turn on.
enum TMode : quint8 {
  kFullScreen = 1,
  kBlackBackground = 2,
  kStayOnTop = 4,
  kRandom = 8,
};
inline constexpr quint8 kAllModes = kFullScreen | kBlackBackground | kStayOnTop | kRandom;

struct TRequest {
  TCommand command = TCommand::Raise;
  qint64 deadlineNs = 0;
  QList<QByteArray> paths;
  quint8 modes = 0;
};

// Far beyond PATH_MAX, and small enough that a wrong length cannot make the player hoard memory.
inline constexpr qsizetype kMaxPathBytes = qsizetype{64} * 1024;
// All the paths of one request with their lengths: thousands of files chosen at once.
inline constexpr qsizetype kMaxPathsBytes = qsizetype{1024} * 1024;
inline constexpr qsizetype kHeaderBytes = 4 + 1 + 8 + 1 + 4;
inline constexpr char kAccepted = 'K';

// The request as one frame. Its paths must keep to the limits above (PathBytes counts them).
QByteArray Encode(const TRequest& request);

// How many bytes of the paths' part a path takes.
inline qsizetype PathBytes(const QByteArray& path) {
  return 4 + path.size();
}

enum class TDecoded { Incomplete, Complete, Invalid };

// Reads the one frame the buffer should hold. Incomplete while bytes the header announces are
// still to come (the request is then left as it was); Invalid for anything that is not exactly
// one well-formed frame.
TDecoded Decode(const QByteArray& buffer, TRequest& request);

}  // namespace HandOver
