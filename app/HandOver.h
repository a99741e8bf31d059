// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// What a later start asks of the running player, as it travels over the local socket.
//
// A request is one frame, all numbers big-endian:
//   4 bytes  "VMH1": ours, format 1; a frame that starts otherwise is refused
//   1 byte   the command: 'P' play the path now, 'R' raise the movie window
//   8 bytes  the sender's deadline in nanoseconds of the system's monotonic clock: a player that
//            reads the request only after it (it was hung) must not act on it, since the sender
//            has already told its user that nothing happened
//   4 bytes  the path's length, at most kMaxPathBytes (0 for 'R')
//   n bytes  the path as the file system names it: bytes, so a name that is not UTF-8 arrives
//            unchanged
// The player answers with the one byte kAccepted once it has acted on the request.
namespace HandOver {

enum class TCommand : char { Play = 'P', Raise = 'R' };

struct TRequest {
  TCommand command = TCommand::Raise;
  qint64 deadlineNs = 0;
  QByteArray path;
};

// Far beyond PATH_MAX, and small enough that a wrong length cannot make the player hoard memory.
inline constexpr qsizetype kMaxPathBytes = qsizetype{64} * 1024;
inline constexpr qsizetype kHeaderBytes = 4 + 1 + 8 + 4;
inline constexpr char kAccepted = 'K';

QByteArray Encode(const TRequest& request);

enum class TDecoded { Incomplete, Complete, Invalid };

// Reads the one frame the buffer should hold. Incomplete while bytes the header announces are
// still to come (the request is then left as it was); Invalid for anything that is not exactly
// one well-formed frame.
TDecoded Decode(const QByteArray& buffer, TRequest& request);

}  // namespace HandOver
