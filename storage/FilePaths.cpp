// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FilePaths.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace FilePaths {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the well-formed UTF-8 sequence at bytes[i], or 0 when it is not one (a stray
// continuation byte, a truncated or overlong sequence, an encoded surrogate, a code point past
// U+10FFFF).
int SequenceLength(const QByteArray& bytes, qsizetype i, char32_t& codePoint) {
  const auto byte = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  int length = 0;
  char32_t value = 0;
  char32_t lowest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
    lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    lowest = 0x10000;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  for (int k = 1; k < length; ++k) {
    const unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  codePoint = value;
  return length;
}

void AppendUtf8(QByteArray& out, char32_t codePoint) {
  if (codePoint < 0x80) {
    out.append(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.append(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.append(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.append(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.append(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.append(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.append(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

}  // namespace

QString FromNative(const QByteArray& bytes) {
  // Nearly every name is UTF-8, which Qt's decoder reads far faster; it only drops a leading
  // byte-order mark, which here is part of the name.
  if (bytes.isValidUtf8() && !bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes);
  QString text;
  text.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size();) {
    char32_t codePoint = 0;
    const int length = SequenceLength(bytes, i, codePoint);
    if (length == 0) {
      text.append(QChar(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
      ++i;
      continue;
    }
    if (codePoint < 0x10000) {
      text.append(QChar(static_cast<char16_t>(codePoint)));
    } else {
      text.append(QChar(QChar::highSurrogate(codePoint)));
      text.append(QChar(QChar::lowSurrogate(codePoint)));
    }
    i += length;
  }
  return text;
}

QByteArray ToAbsoluteNative(const QString& path) {
  QByteArray native = ToNative(path);
  if (native.isEmpty() || native.startsWith('/')) return native;
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return native;
  return QByteArray::fromStdString(folder.native()) + '/' + native;
}

QByteArray ToNative(const QString& path) {
  // Without surrogates there is neither a byte escape nor a character past U+FFFF, and Qt's
  // encoder writes the same bytes, far faster.
  if (std::none_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSurrogate(); }))
    return path.toUtf8();
  QByteArray bytes;
  bytes.reserve(path.size());
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
        QChar::isLowSurrogate(path[i + 1].unicode())) {
      AppendUtf8(bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
      ++i;
    } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
      bytes.append(static_cast<char>(unit - kEscapeBase));
    } else if (QChar::isSurrogate(unit)) {
      AppendUtf8(bytes, QChar::ReplacementCharacter);  // no name of ours holds one
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

QString AsText(const QString& path) {
  if (QString::fromUtf8(ToNative(path)) == path) return path;
  return QString::fromLatin1(ToUrl(path));
}

QString FromUrl(const QUrl& url) {
  if (!url.isLocalFile()) return QString();
  // The decoded path would turn undecodable bytes into U+FFFD: take the encoded one instead.
  return FromNative(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

QByteArray ToUrl(const QString& path) {
  return QByteArrayLiteral("file://") + ToNative(path).toPercentEncoding("/");
}

}  // namespace FilePaths
