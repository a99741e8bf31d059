// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/PlaylistFile.h"

#include "storage/FilePaths.h"

#include <QHash>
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

namespace {

// The one parse; lines, when given, receives the lines as written.
QStringList Parse(const QByteArray& bytes, const QString& folder, TPlaylistLines* lines) {
  QStringList paths;
  // One entry a line, near enough: a long list is then never copied while it grows.
  paths.reserve(bytes.count('\n') + 1);
  QByteArrayView rest(bytes);
  if (rest.startsWith(kByteOrderMark)) rest = rest.sliced(sizeof kByteOrderMark - 1);
  bool first = true;
  const auto keep = [&](QByteArrayView line) {
    if (lines) lines->otherLines.append({paths.size(), line.toByteArray()});
  };
  while (!rest.isEmpty()) {
    const qsizetype end = rest.indexOf('\n');
    QByteArrayView line = end < 0 ? rest : rest.first(end);
    rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
    if (line.endsWith('\r')) line.chop(1);
    const bool header = first && line == QByteArrayView("#EXTM3U");
    first = false;
    // Every file written gets its own header.
    if (header) continue;
    // An absolute path never looks like this, so a line of blanks is only ever padding.
    if (std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; })) {
      keep(line);
      continue;
    }
    // No file name holds a NUL: the part before it names some other file.
    if (line.contains('\0')) {
      if (lines) ++lines->nulLines;
      keep(line);
      continue;
    }
    if (line.startsWith('#')) {
      keep(line);
      continue;
    }
    QString path;
    if (const qsizetype scheme = UrlSchemeLength(line)) {
      if (line.first(scheme).compare("file", Qt::CaseInsensitive) == 0)
        path = FilePaths::FromUrl(UrlFromLine(line));
      if (path.isEmpty()) {
        keep(line);
        continue;
      }
    } else {
      // The view points into the file's bytes, which outlive this call: no copy is needed.
      path = FilePaths::FromNative(QByteArray::fromRawData(line.data(), line.size()));
      // ".." stays as written: the kernel resolves it through symbolic links, a clean-up of the
      // text would not.
      if (!path.startsWith(u'/')) path = Joined(folder, path);
    }
    // The line as the program would write it needs no copy of its own.
    if (lines && !(IsUsualPlainPath(path) && line.size() == path.size()) &&
        !(line.startsWith('/') && CanStandPlain(path) && FilePaths::ToNative(path) == line))
      lines->entryLines.append({paths.size(), line.toByteArray()});
    paths.append(path);
  }
  return paths;
}

// The line the program writes for a path, without its line end.
QByteArray PathLine(const QString& path, QString& current) {
  if (IsUsualPlainPath(path)) return path.toUtf8();
  QString absolute = path;
  if (!absolute.startsWith(u'/')) {
    if (current.isEmpty()) current = CurrentFolder();
    absolute = Joined(current, absolute);
  }
  return CanStandPlain(absolute) ? FilePaths::ToNative(absolute) : FilePaths::ToUrl(absolute);
}

}  // namespace

QStringList ParsePlaylistFile(const QByteArray& bytes, const QString& folder) {
  return Parse(bytes, folder, nullptr);
}

TPlaylistLines ParsePlaylistLines(const QByteArray& bytes, const QString& folder) {
  TPlaylistLines lines;
  lines.paths = Parse(bytes, folder, &lines);
  return lines;
}

QByteArray PlaylistFileBytes(const QStringList& paths, const TPlaylistLines* lines) {
  if (lines == nullptr || (lines->otherLines.isEmpty() && lines->entryLines.isEmpty()))
    return PlaylistFileBytes(paths);
  const qsizetype oldCount = lines->paths.size();
  // Each listed path to the first entry of the file with that path not taken yet.
  QHash<QString, QList<qsizetype>> byPath;
  for (qsizetype i = oldCount - 1; i >= 0; --i)
    byPath[lines->paths[i]].append(i);
  QList<qsizetype> fromFile(paths.size(), -1);
  QList<bool> listed(oldCount, false);
  for (qsizetype p = 0; p < paths.size(); ++p) {
    const auto found = byPath.find(paths[p]);
    if (found == byPath.end() || found->isEmpty()) continue;
    fromFile[p] = found->takeLast();
    listed[fromFile[p]] = true;
  }
  // A line whose entry is gone stands before the next entry of the file still listed.
  QList<qsizetype> anchor(oldCount + 1, oldCount);
  for (qsizetype i = oldCount - 1; i >= 0; --i)
    anchor[i] = listed[i] ? i : anchor[i + 1];
  QList<QList<QByteArray>> before(oldCount + 1);
  for (const auto& [index, line] : lines->otherLines)
    before[anchor[std::min(index, oldCount)]].append(line);
  QHash<qsizetype, QByteArray> written;
  for (const auto& [index, line] : lines->entryLines)
    written.insert(index, line);

  QByteArray bytes(kHeader);
  QString current;
  const auto add = [&bytes](const QByteArray& line) {
    bytes.append(line);
    bytes.append('\n');
  };
  for (qsizetype p = 0; p < paths.size(); ++p) {
    const qsizetype old = fromFile[p];
    if (old < 0) {
      add(PathLine(paths[p], current));
      continue;
    }
    for (const QByteArray& line : before[old])
      add(line);
    const auto own = written.constFind(old);
    add(own != written.cend() ? *own : PathLine(paths[p], current));
  }
  for (const QByteArray& line : before[oldCount])
    add(line);
  return bytes;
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
  auto lines = std::make_shared<TPlaylistLines>(ParsePlaylistLines(file.bytes, folder));
  read.paths = lines->paths;
  read.lines = std::move(lines);
  read.bytes = file.bytes;
  read.stamp = file.stamp;
  read.moving = file.moving;
  return read;
}

TPlaylistFileRead ReadPlaylistFile(const QString& path) {
  return PlaylistFromFile(path, ReadWholeFile(path, StorageLimits().playlistMaxBytes));
}

TPlaylistFile::TPlaylistFile(const QString& path)
    : file_(path, "playlist file", [this] {
        return [paths = paths_, lines = lines_] { return PlaylistFileBytes(paths, lines.get()); };
      }) {}

void TPlaylistFile::Save(const QStringList& paths) {
  paths_ = paths;
  file_.MarkChanged();
}
