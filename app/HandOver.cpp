// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOver.h"

#include <QtEndian>

#include <algorithm>

namespace HandOver {

namespace {

// Packs a request into one binary frame and reads it back, for two processes that share only this
// layout. Encode trusts its caller to respect the limits, while Decode checks them all again.
// Decode is meant to be called with the whole buffer each time more bytes arrive, keeps no state
// between calls, and fills the request only once the entire frame has passed.
constexpr char kMagic[] = "VMH2";
constexpr qsizetype kMagicBytes = 4;
constexpr qsizetype kCommandAt = kMagicBytes;
constexpr qsizetype kDeadlineAt = kCommandAt + 1;
constexpr qsizetype kModesAt = kDeadlineAt + 8;
// The offsets come to 4 for the command, 5 for the deadline, 13 for the modes and 14 for the
// length; the paths start at 18, which must equal kHeaderBytes.
constexpr qsizetype kLengthAt = kModesAt + 1;

bool IsCommand(char byte) {
  return byte == static_cast<char>(TCommand::Play) || byte == static_cast<char>(TCommand::Raise);
}

void AppendNumber(QByteArray& frame, quint32 number) {
  char bytes[4];
  qToBigEndian<quint32>(number, bytes);
  frame.append(bytes, 4);
}

// The paths' part read whole: each path has a length within the limit and the part ends with
// the last one.
bool ReadPaths(const QByteArray& part, QList<QByteArray>& paths) {
  qsizetype at = 0;
  while (at < part.size()) {
    if (part.size() - at < 4) return false;
    const quint32 length = qFromBigEndian<quint32>(part.constData() + at);
    at += 4;
    // Checked before slicing: a length of 17 with 16 bytes left is refused.
    if (length == 0 || length > kMaxPathBytes || length > part.size() - at) return false;
    paths << part.sliced(at, length);
    at += length;
  }
  return true;
}

}  // namespace

QByteArray Encode(const TRequest& request) {
  QByteArray frame(kMagic, kMagicBytes);
  frame.append(static_cast<char>(request.command));
  char number[8];
  qToBigEndian<qint64>(request.deadlineNs, number);
  frame.append(number, 8);
  frame.append(static_cast<char>(request.modes));
  // Built apart from the frame because its total length has to be written before it. One 5-byte
  // path makes a part of 9 bytes and a frame of 27.
  QByteArray part;
  for (const QByteArray& path : request.paths) {
    AppendNumber(part, static_cast<quint32>(path.size()));
    part.append(path);
  }
  AppendNumber(frame, static_cast<quint32>(part.size()));
  frame.append(part);
  return frame;
}

TDecoded Decode(const QByteArray& buffer, TRequest& request) {
  // What has come so far is checked at once: a stranger is refused before it sends a whole header.
  const qsizetype known = std::min(buffer.size(), kMagicBytes);
  // Compares only the bytes present: "VM" may still become a frame, "VX" cannot.
  if (buffer.first(known) != QByteArray(kMagic, known)) return TDecoded::Invalid;
  if (buffer.size() > kCommandAt && !IsCommand(buffer.at(kCommandAt))) return TDecoded::Invalid;
  if (buffer.size() > kModesAt && (static_cast<quint8>(buffer.at(kModesAt)) & ~kAllModes) != 0)
    return TDecoded::Invalid;
  if (buffer.size() < kHeaderBytes) return TDecoded::Incomplete;

  const char* header = buffer.constData();
  const quint32 length = qFromBigEndian<quint32>(header + kLengthAt);
  const auto command = static_cast<TCommand>(header[kCommandAt]);
  if (length > kMaxPathsBytes) return TDecoded::Invalid;
  // Raise must come without paths and Play must come with some; either mismatch is refused.
  if ((command == TCommand::Raise) != (length == 0)) return TDecoded::Invalid;
  const qsizetype total = kHeaderBytes + static_cast<qsizetype>(length);
  if (buffer.size() < total) return TDecoded::Incomplete;
  if (buffer.size() > total) return TDecoded::Invalid;

  QList<QByteArray> paths;
  if (!ReadPaths(buffer.sliced(kHeaderBytes), paths)) return TDecoded::Invalid;
  request.command = command;
  request.deadlineNs = qFromBigEndian<qint64>(header + kDeadlineAt);
  request.modes = static_cast<quint8>(header[kModesAt]);
  request.paths = paths;
  return TDecoded::Complete;
}

}  // namespace HandOver
