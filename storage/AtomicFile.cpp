// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/AtomicFile.h"

#include "base/LogText.h"
#include "storage/FilePaths.h"
#include "storage/Logging.h"

#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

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

TAtomicFile::TAtomicFile(const QString& path, const char* what, TSnapshot snapshot)
    : path_(path),
      what_(what),
      snapshot_(std::move(snapshot)),
      writeInterval_(StorageLimits().writeInterval) {
  handOverTimer_.setSingleShot(true);
  // A coarse timer may fire a little early, which would break the promise of the interval.
  handOverTimer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&handOverTimer_, &QTimer::timeout, [this] { HandOver(); });
  writer_ = std::thread([this] { WriterLoop(); });
}

TAtomicFile::~TAtomicFile() {
  Flush();
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  writer_.join();
}

void TAtomicFile::MarkChanged() {
  {
    const std::lock_guard lock(mutex_);
    if (held_) return;
  }
  changed_ = true;
  if (handOverTimer_.isActive()) return;
  const qint64 interval = writeInterval_.count();
  const qint64 since = lastHandOver_.isValid() ? lastHandOver_.elapsed() : interval;
  handOverTimer_.start(static_cast<int>(std::max<qint64>(0, interval - since)));
}

void TAtomicFile::HandOver() {
  if (!changed_) return;
  changed_ = false;
  TContent content = snapshot_();
  {
    const std::lock_guard lock(mutex_);
    // A job the writer has not started yet is older than this one: this one replaces it.
    job_ = std::move(content);
    jobGeneration_ = generation_;
  }
  wake_.notify_one();
  lastHandOver_.start();
}

bool TAtomicFile::Flush() {
  if (handOverTimer_.isActive()) handOverTimer_.stop();
  const bool handed = changed_;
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

void TAtomicFile::Hold() {
  handOverTimer_.stop();
  changed_ = false;
  const std::lock_guard lock(mutex_);
  held_ = true;
  job_.reset();
  failed_.reset();
}

void TAtomicFile::Resume() {
  const std::lock_guard lock(mutex_);
  held_ = false;
}

void TAtomicFile::GuardOutsideEdits(std::function<void()> superseded) {
  const std::lock_guard lock(mutex_);
  guarded_ = true;
  superseded_ = std::move(superseded);
}

void TAtomicFile::TakenIn(const TFileStamp& stamp, TPending pending) {
  const std::lock_guard lock(mutex_);
  known_ = stamp;
  if (pending == TPending::Keep) return;
  handOverTimer_.stop();
  changed_ = false;
  ++generation_;
  job_.reset();
  failed_.reset();
}

bool TAtomicFile::IsOwnContent(const QByteArray& bytes) const {
  const std::lock_guard lock(mutex_);
  return (written_ && *written_ == bytes) || (renaming_ && *renaming_ == bytes);
}

void TAtomicFile::WriterLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [this] { return job_ || stop_; });
    if (!job_) return;
    TContent content = std::move(*job_);
    const quint64 generation = jobGeneration_;
    job_.reset();
    busy_ = true;
    lock.unlock();
    const bool written = Write(content(), generation);
    lock.lock();
    busy_ = false;
    if (written)
      failed_.reset();
    else
      failed_ = std::move(content);
    idle_.notify_all();
  }
}

bool TAtomicFile::Write(const QByteArray& bytes, quint64 generation) {
  const QByteArray target = ResolvedTarget(FilePaths::ToNative(path_));
  const QByteArray folder = FolderOf(target);
  if (!MakeFolders(folder)) {
    Fail("make its folder", errno);
    return false;
  }

  // A folder, a pipe or a device in the file's place is someone else's: never replaced.
  struct stat standing {};
  if (::stat(target.constData(), &standing) == 0 && !S_ISREG(standing.st_mode)) {
    Fail("replace what stands there, which is not a regular file", 0);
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
  // empty file in place of the old one. The data and its size are enough: the name comes with
  // the rename.
  if (::fdatasync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    Fail("sync", error, temporary);
    return false;
  }
  const TFileStamp mine = StampOfOpenFile(fd);
  if (::close(fd) != 0) {
    Fail("close", errno, temporary);
    return false;
  }

  // Looked at before the lock: a stat() on a dead share must not hold up the caller's thread.
  const TFileStamp there = guarded_ ? StampOf(FilePaths::FromNative(target)) : TFileStamp();
  bool dropped = false;
  {
    const std::lock_guard lock(mutex_);
    dropped = generation != generation_ || held_ || (guarded_ && there.exists && there != known_);
    if (!dropped) renaming_ = bytes;
  }
  if (dropped) {
    // Someone else's version is there, or has been taken in meanwhile: it wins over this older
    // content, which is not written.
    ::unlink(temporary.constData());
    if (superseded_) superseded_();
    return true;
  }
  const bool renamed = ::rename(temporary.constData(), target.constData()) == 0;
  const int renameError = errno;
  {
    const std::lock_guard lock(mutex_);
    if (renamed) {
      written_ = bytes;
      // A rename keeps the inode, the size and the write time.
      known_ = mine;
    }
    renaming_.reset();
  }
  if (!renamed) {
    Fail("replace the old file", renameError, temporary);
    return false;
  }

  failing_ = false;
  return true;
}

void TAtomicFile::Fail(const char* step, int error, const QByteArray& temporary) {
  if (!temporary.isEmpty()) ::unlink(temporary.constData());
  if (failing_) return;
  failing_ = true;
  if (error == 0)
    qCWarning(lcStorage, "%s %s could not be written (could not %s)", what_,
              qUtf8Printable(LogText(path_)), step);
  else
    qCWarning(lcStorage, "%s %s could not be written (could not %s: %s)", what_,
              qUtf8Printable(LogText(path_)), step, qUtf8Printable(qt_error_string(error)));
}
