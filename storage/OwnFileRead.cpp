// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/OwnFileRead.h"

#include "base/NamedLimits.h"
#include "storage/FileLooks.h"
#include "storage/FilePaths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <memory>

namespace {

// Reads whole files in a bounded way and takes stamps that tell one state of a file from another.
// A read opens the path, judges the open descriptor by its stamp, type and size, and only then
// loads the bytes, so whatever stops it early comes back as a status without content. The
// asynchronous form hands that same read to the worker of the file's mount, and the waiting form
// blocks on the asynchronous one through a promise. The limits they use are one object shared by
// the whole process.
TFileStamp StampFrom(const struct stat& info) {
  TFileStamp stamp;
  stamp.exists = true;
  stamp.device = static_cast<quint64>(info.st_dev);
  stamp.inode = static_cast<quint64>(info.st_ino);
  stamp.size = static_cast<qint64>(info.st_size);
  stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return stamp;
}

// Whether the last byte of the file, size bytes long, is a line break; read on its own, so that
// a file that is not ready yet is not read whole again and again.
bool LastByteIsLineBreak(int fd, qint64 size) {
  char last = 0;
  // pread leaves the descriptor's offset alone, so a full read afterwards still starts at byte 0.
  // An empty file or a failed read counts as having no line break.
  return size > 0 && ::pread(fd, &last, 1, static_cast<off_t>(size - 1)) == 1 && last == '\n';
}

}  // namespace

TStorageLimits& StorageLimits() {
  // Set up once, on the first call, and safely even when several threads make it; every later call
  // returns this same object.
  static TStorageLimits limits = [] {
    TStorageLimits given;
    SetLimitsFromEnvironment("storage", {{"playlistMaxBytes", &given.playlistMaxBytes},
                                         {"settingsMaxBytes", &given.settingsMaxBytes},
                                         {"readWait", &given.readWait},
                                         {"settle", &given.settle},
                                         {"maxLookThreads", &given.maxLookThreads},
                                         {"maxMountThreads", &given.maxMountThreads},
                                         {"maxQueuedLooks", &given.maxQueuedLooks},
                                         {"lookStuck", &given.lookStuck},
                                         {"settingsLookAgain", &given.settingsLookAgain},
                                         {"writeInterval", &given.writeInterval}});
    return given;
  }();
  return limits;
}

bool WrittenWithin(const TFileStamp& stamp, std::chrono::milliseconds quiet) {
  if (quiet.count() <= 0) return false;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // The wall clock, because modification times are wall-clock times too.
  const qint64 ageNs =
      static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec - stamp.modifiedNs;
  // With quiet at 500 ms the bound is 500,000,000 ns: an age of 499,999,999 is recent, 500,000,000
  // is not. A time in the future gives a negative age and is not recent, so a wrong clock cannot
  // hold a file back.
  return ageNs >= 0 && ageNs < static_cast<qint64>(quiet.count()) * 1000000;
}

TFileStamp StampOf(const QString& path) {
  struct stat info {};
  // Any failure, not only a missing file, gives the default stamp.
  if (::stat(FilePaths::ToNative(path).constData(), &info) != 0) return {};
  return StampFrom(info);
}

TFileStamp StampOfOpenFile(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  return StampFrom(info);
}

QString TWholeFile::Why() const {
  switch (status) {
    case TStatus::Missing:
    case TStatus::Read:
    case TStatus::Unchanged:
    case TStatus::Recent:
      return {};
    case TStatus::NotAFile:
      return QStringLiteral("it is not a regular file");
    case TStatus::TooBig:
      return QStringLiteral("it is too large to be ours");
    case TStatus::Failed:
      return qt_error_string(error);
    case TStatus::NoAnswer:
      return QStringLiteral("its file system does not answer");
  }
  return {};
}

TWholeFile ReadWholeFile(const QString& path, qint64 maxBytes, const TReadCheck& check) {
  TWholeFile read;
  // O_NONBLOCK: a pipe with no writer would hold open() up for good; a regular file reads the
  // same with it.
  const int fd =
      ::open(FilePaths::ToNative(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Only ENOENT keeps the default status; a path through something that is not a folder
    // (ENOTDIR) ends as Failed below.
    if (errno == ENOENT) return read;
    // A socket, or a device with no driver behind it.
    read.status = errno == ENXIO || errno == ENODEV ? TWholeFile::TStatus::NotAFile
                                                    : TWholeFile::TStatus::Failed;
    read.error = errno;
    return read;
  }
  struct stat before {};
  // Asked of the descriptor, not the path, so the checks and the read concern the same file even
  // if another is renamed over it meanwhile.
  if (::fstat(fd, &before) != 0) {
    read.status = TWholeFile::TStatus::Failed;
    read.error = errno;
  } else if (!S_ISREG(before.st_mode)) {
    read.status = TWholeFile::TStatus::NotAFile;
  } else if (check.known.exists && StampFrom(before) == check.known) {
    // Tested before the recent check, so a file the caller already knows is Unchanged however
    // lately it was written.
    read.status = TWholeFile::TStatus::Unchanged;
    read.stamp = check.known;
  } else if (WrittenWithin(StampFrom(before), check.quiet) ||
             (WrittenWithin(StampFrom(before), check.unended) &&
              !LastByteIsLineBreak(fd, static_cast<qint64>(before.st_size)))) {
    // Either written within quiet, or within unended and still lacking its final line break; the
    // stamp lets the caller see whether it changes again.
    read.status = TWholeFile::TStatus::Recent;
    read.stamp = StampFrom(before);
  } else if (before.st_size > maxBytes) {
    read.status = TWholeFile::TStatus::TooBig;
  } else {
    read.status = TWholeFile::TStatus::Read;
    // One more byte than the size, so that a file that has grown meanwhile is still read to
    // its end without a second allocation in the usual case; never more than the cap and one.
    read.bytes.resize(static_cast<qsizetype>(before.st_size) + 1);
    qsizetype filled = 0;
    while (true) {
      if (filled == read.bytes.size()) {
        // Reaching maxBytes + 1 bytes proves the file outgrew the cap after fstat; exactly
        // maxBytes is still accepted.
        if (filled > maxBytes) {
          read.status = TWholeFile::TStatus::TooBig;
          break;
        }
        // With a cap of 100 and a size of 60, the buffer goes from 61 to 101, not 122. As filled
        // is at most maxBytes here, it always gains at least one byte.
        read.bytes.resize(std::min<qsizetype>(read.bytes.size() * 2, maxBytes + 1));
      }
      const ssize_t got =
          ::read(fd, read.bytes.data() + filled, static_cast<size_t>(read.bytes.size() - filled));
      if (got < 0) {
        if (errno == EINTR) continue;
        read.status = TWholeFile::TStatus::Failed;
        read.error = errno;
        break;
      }
      if (got == 0) break;
      filled += got;
    }
    read.bytes.truncate(filled);
    struct stat after {};
    if (read.status == TWholeFile::TStatus::Read && ::fstat(fd, &after) == 0) {
      read.stamp = StampFrom(after);
      // Moving when the stamp changed during the read, or when the bytes read do not match the
      // final size: the content may mix two states.
      read.moving = !(StampFrom(before) == read.stamp) || filled != after.st_size;
    }
  }
  ::close(fd);
  // A read that failed or passed the cap midway hands out no partial content.
  if (read.status != TWholeFile::TStatus::Read) read.bytes = QByteArray();
  return read;
}

// done runs on the worker's thread, or on this one before returning when the work is refused; if
// queued work is dropped later, on the thread that found the mount stuck.
void StartReadingWholeFile(const QString& path, qint64 maxBytes, const TReadCheck& check,
                           std::function<void(TWholeFile)> done) {
  // Shared with the work: a refused one is dropped unrun, and done is still there to answer.
  auto answer = std::make_shared<std::function<void(TWholeFile)>>(std::move(done));
  const auto noAnswer = [answer] {
    TWholeFile none;
    none.status = TWholeFile::TStatus::NoAnswer;
    (*answer)(std::move(none));
  };
  const bool queued = FileLooks::Run(
      FilePaths::ToAbsoluteNative(path), StorageLimits().lookStuck,
      [path, maxBytes, check, answer] {
        (*answer)(ReadWholeFile(path, maxBytes, check));
        // Never run again: a second run would answer twice.
        return false;
      },
      noAnswer);
  // Run calls dropped only for work it had queued, so a refusal is answered here.
  if (!queued) noAnswer();
}

TWholeFile ReadWholeFileWithin(const QString& path, qint64 maxBytes,
                               std::chrono::milliseconds timeout) {
  // Shared with the callback, so an answer that comes after the timeout still has a promise to
  // land in.
  auto answer = std::make_shared<std::promise<TWholeFile>>();
  std::future<TWholeFile> future = answer->get_future();
  StartReadingWholeFile(path, maxBytes, {},
                        [answer](TWholeFile read) { answer->set_value(std::move(read)); });
  // Giving up does not cancel the read; its late result is discarded.
  if (future.wait_for(timeout) != std::future_status::ready) {
    TWholeFile none;
    none.status = TWholeFile::TStatus::NoAnswer;
    return none;
  }
  return future.get();
}
