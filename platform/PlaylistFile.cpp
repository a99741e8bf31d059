// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PlaylistFile.h"

#include "platform/FilePaths.h"
#include "platform/Logging.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <system_error>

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

// The program's text for a line's bytes, as FilePaths::FromNative makes it. Qt's decoder gives
// the same text for valid UTF-8, much faster, except that it drops a leading byte-order mark,
// which here would be a character of the name.
QString PathText(QByteArrayView line) {
  if (line.isValidUtf8() && !line.startsWith(kByteOrderMark)) return QString::fromUtf8(line);
  // The view points into the file's bytes, which outlive this call: no copy is needed.
  return FilePaths::FromNative(QByteArray::fromRawData(line.data(), line.size()));
}

QString ErrorText(int error) {
  return QString::fromStdString(std::generic_category().message(error));
}

// The folder part of a native path, "." when it has none.
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  if (slash == 0) return QByteArrayLiteral("/");
  return path.left(slash);
}

// mkdir -p. The folders are made private to the user, as the XDG base directory rules ask of
// a configuration folder that did not exist.
bool MakeFolders(const QByteArray& folder) {
  struct stat info {};
  if (::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
  for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
    const QByteArray part = slash < 0 ? folder : folder.left(slash);
    if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST) return false;
    if (slash < 0) break;
  }
  if (::stat(folder.constData(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// The file the path names: the target when the path is a symbolic link that leads to one, so
// that a link into (say) a repository of dotfiles stays a link.
QByteArray ResolvedTarget(const QByteArray& path) {
  struct stat info {};
  if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char* resolved = ::realpath(path.constData(), nullptr);
  if (resolved == nullptr) return path;
  QByteArray target(resolved);
  std::free(resolved);
  return target;
}

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* next = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    // A short count means the disk took only part; the next call reports why.
    const ssize_t written = ::write(fd, next, static_cast<size_t>(left));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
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
    const QString path = PathText(line);
    // ".." stays as written: the kernel resolves it through symbolic links, a clean-up of the
    // text would not.
    paths.append(path.startsWith(u'/') ? path : Joined(folder, path));
  }
  return paths;
}

TPlaylistFileRead ReadPlaylistFile(const QString& path) {
  TPlaylistFileRead read;
  const QByteArray native = FilePaths::ToNative(path);
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      read.status = TPlaylistFileRead::TStatus::Unreadable;
      read.error = ErrorText(errno);
    }
    return read;
  }
  struct stat info {};
  QByteArray bytes;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else {
    // One more byte than the size, so that a file that has grown meanwhile is still read to
    // its end without a second allocation in the usual case.
    bytes.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype filled = 0;
    while (true) {
      if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
      const ssize_t got =
          ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
      if (got < 0) {
        if (errno == EINTR) continue;
        error = errno;
        break;
      }
      if (got == 0) break;
      filled += got;
    }
    bytes.truncate(filled);
  }
  ::close(fd);
  if (error != 0) {
    read.status = TPlaylistFileRead::TStatus::Unreadable;
    read.error = ErrorText(error);
    return read;
  }
  QString folder = FilePaths::FromNative(FolderOf(native));
  if (!folder.startsWith(u'/')) folder = Joined(CurrentFolder(), folder);
  read.status = TPlaylistFileRead::TStatus::Read;
  read.paths = ParsePlaylistFile(bytes, folder);
  read.bytes = bytes;
  return read;
}

TPlaylistFile::TPlaylistFile(const QString& path) : path_(path) {
  handOverTimer_.setSingleShot(true);
  // A coarse timer may fire a little early, which would break the one-write-a-second promise.
  handOverTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&handOverTimer_, &QTimer::timeout, [this] { HandOver(); });
  writer_ = std::thread([this] { WriterLoop(); });
}

TPlaylistFile::~TPlaylistFile() {
  Flush();
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void TPlaylistFile::Save(const QStringList& paths) {
  pending_ = paths;
  if (handOverTimer_.isActive()) return;
  const qint64 since = lastHandOver_.isValid() ? lastHandOver_.elapsed() : kMinWriteIntervalMs;
  handOverTimer_.start(static_cast<int>(std::max<qint64>(0, kMinWriteIntervalMs - since)));
}

void TPlaylistFile::HandOver() {
  if (!pending_) return;
  {
    const std::lock_guard lock(mutex_);
    // A job the writer has not started yet is older than this one: this one replaces it.
    job_ = std::move(pending_);
  }
  pending_.reset();
  wake_.notify_one();
  lastHandOver_.start();
}

bool TPlaylistFile::Flush() {
  handOverTimer_.stop();
  const bool handed = pending_.has_value();
  HandOver();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return !job_ && !busy_; });
  if (failed_ && !handed) {
    job_ = std::move(failed_);
    failed_.reset();
    wake_.notify_one();
    idle_.wait(lock, [this] { return !job_ && !busy_; });
  }
  return !failed_;
}

bool TPlaylistFile::IsOwnContent(const QByteArray& bytes) const {
  const std::lock_guard lock(mutex_);
  return (written_ && *written_ == bytes) || (renaming_ && *renaming_ == bytes);
}

void TPlaylistFile::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return job_ || stop_; });
    if (!job_) return;
    const QStringList paths = std::move(*job_);
    job_.reset();
    busy_ = true;
    lock.unlock();
    const bool written = Write(PlaylistFileBytes(paths));
    lock.lock();
    busy_ = false;
    if (written)
      failed_.reset();
    else
      failed_ = paths;
    idle_.notify_all();
  }
}

bool TPlaylistFile::Write(const QByteArray& bytes) {
  const QByteArray target = ResolvedTarget(FilePaths::ToNative(path_));
  const QByteArray folder = FolderOf(target);
  if (!MakeFolders(folder)) {
    Fail("make its folder", errno);
    return false;
  }

  // A name of our own beside the file: rename() is atomic only within one file system.
  QByteArray temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temporary = target + QByteArrayLiteral(".tmp-") +
                QByteArray::number(QRandomGenerator::global()->generate(), 36);
    fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    Fail("create a temporary file", errno);
    return false;
  }
  // Keep a mode the user gave the old file; a new one gets the usual mode under the umask.
  struct stat old {};
  if (::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode))
    (void)::fchmod(fd, old.st_mode & 07777);

  if (!WriteAll(fd, bytes)) {
    const int error = errno;
    ::close(fd);
    Fail("write", error, temporary);
    return false;
  }
  // Without this the rename may reach the disk before the data, and a crash would leave an
  // empty file in place of the old list.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("sync", error, temporary);
    return false;
  }
  if (::close(fd) != 0) {
    Fail("close", errno, temporary);
    return false;
  }

  {
    const std::lock_guard lock(mutex_);
    renaming_ = bytes;
  }
  const bool renamed = ::rename(temporary.constData(), target.constData()) == 0;
  const int renameError = errno;
  {
    const std::lock_guard lock(mutex_);
    if (renamed) written_ = bytes;
    renaming_.reset();
  }
  if (!renamed) {
    Fail("replace the old file", renameError, temporary);
    return false;
  }

  // The rename itself lives in the folder; until the folder is synced, a crash may undo it.
  const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 || ::fsync(folderFd) != 0) {
    const int error = errno;
    if (folderFd >= 0) ::close(folderFd);
    qCWarning(lcPlatform, "playlist file %s: written, but its folder could not be synced: %s",
              qUtf8Printable(path_), qUtf8Printable(ErrorText(error)));
    return false;
  }
  ::close(folderFd);
  return true;
}

void TPlaylistFile::Fail(const char* step, int error, const QByteArray& temporary) {
  if (!temporary.isEmpty()) ::unlink(temporary.constData());
  qCWarning(lcPlatform, "playlist file %s: could not %s: %s; the old file is kept",
            qUtf8Printable(path_), step, qUtf8Printable(ErrorText(error)));
}
