// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOver.h"

#include <QtEndian>

#include <algorithm>

namespace HandOver {

namespace {

constexpr char kMagic[] = "VMH1";
constexpr qsizetype kMagicBytes = 4;

bool IsCommand(char byte) {
  return byte == static_cast<char>(TCommand::Play) || byte == static_cast<char>(TCommand::Raise);
}

}  // namespace

QByteArray Encode(const TRequest& request) {
  QByteArray frame(kMagic, kMagicBytes);
  frame.append(static_cast<char>(request.command));
  char number[8];
  qToBigEndian<qint64>(request.deadlineNs, number);
  frame.append(number, 8);
  qToBigEndian<quint32>(static_cast<quint32>(request.path.size()), number);
  frame.append(number, 4);
  frame.append(request.path);
  return frame;
}

TDecoded Decode(const QByteArray& buffer, TRequest& request) {
  // What has come so far is checked at once: a stranger is refused before it sends a whole header.
  const qsizetype known = std::min(buffer.size(), kMagicBytes);
  if (buffer.first(known) != QByteArray(kMagic, known)) return TDecoded::Invalid;
  if (buffer.size() > kMagicBytes && !IsCommand(buffer.at(kMagicBytes))) return TDecoded::Invalid;
  if (buffer.size() < kHeaderBytes) return TDecoded::Incomplete;

  const char* header = buffer.constData();
  const quint32 length = qFromBigEndian<quint32>(header + kMagicBytes + 1 + 8);
  if (length > kMaxPathBytes) return TDecoded::Invalid;
  const qsizetype total = kHeaderBytes + static_cast<qsizetype>(length);
  if (buffer.size() < total) return TDecoded::Incomplete;
  if (buffer.size() > total) return TDecoded::Invalid;

  request.command = static_cast<TCommand>(header[kMagicBytes]);
  request.deadlineNs = qFromBigEndian<qint64>(header + kMagicBytes + 1);
  request.path = buffer.sliced(kHeaderBytes);
  return TDecoded::Complete;
}

}  // namespace HandOver
