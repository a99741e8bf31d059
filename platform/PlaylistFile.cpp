// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlaylistFile.h"

#include "platform/FilePaths.h"

#include <QStringEncoder>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

constexpr char kHeader[] = "#EXTM3U\n";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

QString CurrentFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return QStringLiteral("/");
  return FilePaths::FromNative(QByteArray(buffer));
}

QString Joined(const QString& folder, const QString& name) {
  if (folder.endsWith(u'/')) return folder + name;
  return folder + u'/' + name;
}

// Whether the name holds a lone surrogate standing for a byte that is not UTF-8. A pair of
// surrogates is a character past U+FFFF, even when its low half falls in the escape range.
bool HoldsByteEscape(const QString& path) {
  for (qsizetype i = 0; i < path.size(); ++i) {
    const char16_t unit = path[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
        QChar::isLowSurrogate(path[i + 1].unicode())) {
      ++i;
    } else if (unit >= kFirstEscape && unit <= kLastEscape) {
      return true;
    }
  }
  return false;
}

// The usual name, which Qt's UTF-8 encoder writes as FilePaths::ToNative would, only faster: it
// is absolute and holds neither a surrogate (and so no byte escape) nor a control character
// (and so no line break). Anything else takes the careful way.
bool IsUsualPlainPath(QStringView path) {
  if (path.isEmpty() || path.front() != u'/') return false;
  return std::none_of(path.begin(), path.end(), [](QChar c) {
    const char16_t unit = c.unicode();
    return unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF);
  });
}

bool CanStandPlain(const QString& path) {
  return path.startsWith(u'/') && !path.contains(u'\n') && !path.contains(u'\r') &&
         !HoldsByteEscape(path);
}

// "scheme://" at the start of the line, as any URL has: the length of the scheme, or 0. ASCII
// only, whatever the locale says a letter is.
qsizetype UrlSchemeLength(QByteArrayView line) {
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (line.isEmpty() || !letter(line[0])) return 0;
  qsizetype i = 1;
  while (i < line.size() &&
         (letter(line[i]) || digit(line[i]) || line[i] == '+' || line[i] == '.' || line[i] == '-'))
    ++i;
  return line.sliced(i).startsWith("://") ? i : 0;
}

// Other programs write bytes past ASCII and spaces into file URLs as they stand; QUrl would
// read the bytes as UTF-8 and lose any that are not, so they are percent-encoded first. A "%"
// that starts no escape is left for QUrl's tolerant parsing, which reads it as itself.
QUrl UrlFromLine(QByteArrayView line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray encoded;
  encoded.reserve(line.size() + 16);
  for (const char c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      encoded.append('%');
      encoded.append(kHex[byte >> 4]);
      encoded.append(kHex[byte & 0xF]);
    } else {
      encoded.append(c);
    }
  }
  return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

}  // namespace

QByteArray PlaylistFileBytes(const QStringList& paths) {
  QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
  QByteArray bytes;
  // Typical paths run to some 60 bytes; a generous guess saves most regrowth of a long list.
  bytes.resize(qsizetype(sizeof kHeader) + paths.size() * 80);
  char* out = std::copy_n(kHeader, sizeof kHeader - 1, bytes.data());
  const auto room = [&](qsizetype needed) {
    const qsizetype used = out - bytes.data();
    if (used + needed > bytes.size()) bytes.resize(std::max(used + needed, bytes.size() * 2));
    out = bytes.data() + used;
  };
  QString current;
  for (const QString& path : paths) {
    if (IsUsualPlainPath(path)) {
      room(utf8.requiredSpace(path.size()) + 1);
      out = utf8.appendToBuffer(out, path);
    } else {
      QString absolute = path;
      if (!absolute.startsWith(u'/')) {
        if (current.isEmpty()) current = CurrentFolder();
        absolute = Joined(current, absolute);
      }
      const QByteArray line =
          CanStandPlain(absolute) ? FilePaths::ToNative(absolute) : FilePaths::ToUrl(absolute);
      room(line.size() + 1);
      out = std::copy(line.begin(), line.end(), out);
    }
    *out++ = '\n';
  }
  bytes.truncate(out - bytes.data());
  return bytes;
}

QStringList ParsePlaylistFile(const QByteArray& bytes, const QString& folder) {
  QStringList paths;
  // One entry a line, near enough: a long list is then never copied while it grows.
  paths.reserve(bytes.count('\n') + 1);
  QByteArrayView rest(bytes);
  if (rest.startsWith(kByteOrderMark)) rest = rest.sliced(sizeof kByteOrderMark - 1);
  while (!rest.isEmpty()) {
    const qsizetype end = rest.indexOf('\n');
    QByteArrayView line = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    if (line.endsWith('\r')) line.chop(1);
    // An absolute path never looks like this, so a line of blanks is only ever padding.
    if (std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; }))
      continue;
    if (line.startsWith('#')) continue;
    if (const qsizetype scheme = UrlSchemeLength(line)) {
      if (line.first(scheme).compare("file", Qt::CaseInsensitive) != 0) continue;
      const QString path = FilePaths::FromUrl(UrlFromLine(line));
      if (!path.isEmpty()) paths.append(path);
      continue;
    }
    // The view points into the file's bytes, which outlive this call: no copy is needed.
    const QString path = FilePaths::FromNative(QByteArray::fromRawData(line.data(), line.size()));
    // ".." stays as written: the kernel resolves it through symbolic links, a clean-up of the
    // text would not.
    paths.append(path.startsWith(u'/') ? path : Joined(folder, path));
  }
  return paths;
}

TPlaylistFileRead PlaylistFromFile(const QString& path, const TWholeFile& file) {
  TPlaylistFileRead read;
  switch (file.status) {
    case TWholeFile::TStatus::Missing:
      return read;
    case TWholeFile::TStatus::Read:
      break;
    case TWholeFile::TStatus::TooBig:
      read.status = TPlaylistFileRead::TStatus::TooBig;
      read.error = file.Why();
      return read;
    case TWholeFile::TStatus::NotAFile:
    case TWholeFile::TStatus::Failed:
    case TWholeFile::TStatus::NoAnswer:
    case TWholeFile::TStatus::Unchanged:
    case TWholeFile::TStatus::Recent:
      read.status = TPlaylistFileRead::TStatus::Unreadable;
      read.error = file.Why();
      return read;
  }
  const qsizetype slash = path.lastIndexOf(u'/');
  QString folder = slash < 0 ? QString() : path.left(std::max<qsizetype>(slash, 1));
  if (!folder.startsWith(u'/'))
    folder = folder.isEmpty() ? CurrentFolder() : Joined(CurrentFolder(), folder);
  read.status = TPlaylistFileRead::TStatus::Read;
  read.paths = ParsePlaylistFile(file.bytes, folder);
  read.bytes = file.bytes;
  read.stamp = file.stamp;
  read.moving = file.moving;
  return read;
}

TPlaylistFileRead ReadPlaylistFile(const QString& path) {
  return PlaylistFromFile(path, ReadWholeFile(path, StorageLimits().playlistMaxBytes));
}

TPlaylistFile::TPlaylistFile(const QString& path)
    : file_(path, "playlist file",
            [this] { return [paths = paths_] { return PlaylistFileBytes(paths); }; }) {}

void TPlaylistFile::Save(const QStringList& paths) {
  paths_ = paths;
  file_.MarkChanged();
}
