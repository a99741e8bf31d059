// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileCheck.h"

#include "storage/FileLooks.h"
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Follows links, and any failure of stat counts as not regular. Read permission is not asked,
// unlike Probe, so TFileChecks answers File for a file this user cannot open.
bool IsRegularFile(const QByteArray& native) {
  struct stat info {};
  return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The order of the tests matters: the type is settled before access, so an unreadable folder is
// still Folder. EACCES from stat means a folder on the way refused the search; every other error,
// a dangling link included, is Missing. This may hang in the kernel, so it must be called without
// the pool's mutex.
TFileKind Probe(const QByteArray& native) {
  struct stat info {};
  if (::stat(native.constData(), &info) != 0)
    return errno == EACCES ? TFileKind::NoPermission : TFileKind::Missing;
  if (S_ISDIR(info.st_mode)) return TFileKind::Folder;
  if (!S_ISREG(info.st_mode)) return TFileKind::Special;
  return ::access(native.constData(), R_OK) == 0 ? TFileKind::Regular : TFileKind::NoPermission;
}

// As much as a player reads first of a file.
constexpr off_t kReadLookBytes = 4096;

TFileKind ReadLook(const QByteArray& native) {
  const TFileKind kind = Probe(native);
  if (kind != TFileKind::Regular) return kind;
  // Without waiting: the name may have become a pipe since.
  const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == EACCES ? TFileKind::NoPermission : TFileKind::Missing;
  struct stat info {};
  TFileKind answer = TFileKind::Special;
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // What the cache holds of it says nothing of whether the drive still answers.
    ::posix_fadvise(fd, 0, kReadLookBytes, POSIX_FADV_DONTNEED);
    // A read that fails answers too: only one that never returns tells of a drive gone.
    char buffer[kReadLookBytes];
    [[maybe_unused]] const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    answer = TFileKind::Regular;
  }
  ::close(fd);
  return answer;
}

TFileKind LookAt(const QByteArray& native, TLookDepth depth) {
  return depth == TLookDepth::Read ? ReadLook(native) : Probe(native);
}

}  // namespace

namespace {

// In "/mnt/My\040Disk" the backslash at 7 is followed by "040", octal for 32, a space; i moves to
// 10 and the loop goes on at the "D". A backslash without three octal digits after it is kept as
// it stands.
QByteArray Unescaped(const QByteArray& field) {
  // The mount table writes a space, a tab, a newline and a backslash as three octal digits.
  QByteArray out;
  out.reserve(field.size());
  for (qsizetype i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      bool ok = false;
      const int code = field.mid(i + 1, 3).toInt(&ok, 8);
      if (ok) {
        out += static_cast<char>(code);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

}  // namespace

namespace {

// The mount points of the kernel's mount table, read again only once it has changed: the table
// polls as changed after a mount or an unmount (proc(5)), so a look at a file, which needs its
// mount, costs one poll instead of a read of the whole table.
class TMountTable {
 public:
  QByteArray PointOf(const QByteArray& absolutePath) {
    const std::lock_guard lock(mutex_);
    Refresh();
    QByteArray best = "/";
    for (const QByteArray& point : points_) {
      if (point.size() <= best.size()) continue;
      if (absolutePath == point || absolutePath.startsWith(point + '/')) best = point;
    }
    return best;
  }

 private:
  void Refresh() {
    if (fd_ < 0) {
      fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) return;
    } else {
      pollfd changed{fd_, POLLPRI, 0};
      if (::poll(&changed, 1, 0) <= 0 || (changed.revents & (POLLPRI | POLLERR)) == 0) return;
    }
    QByteArray table;
    char buffer[4096];
    ::lseek(fd_, 0, SEEK_SET);
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      table.append(buffer, got);
    }
    points_.clear();
    for (const QByteArray& line : table.split('\n')) {
      // id parent major:minor root mount-point ...
      const QList<QByteArray> fields = line.split(' ');
      if (fields.size() >= 5) points_ << Unescaped(fields[4]);
    }
  }

  std::mutex mutex_;
  int fd_ = -1;  // kept open: its poll says when the table changed
  QList<QByteArray> points_;
};

}  // namespace

QByteArray MountPointOf(const QByteArray& absolutePath) {
  static auto* table = new TMountTable;
  return table->PointOf(absolutePath);
}

struct TFileProbe::TState {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<TFileKind> kind;                     // under mutex
  std::vector<std::function<void(TFileKind)>> then;  // under mutex, until answered

  void Set(TFileKind answer) {
    std::vector<std::function<void(TFileKind)>> waiting;
    {
      const std::lock_guard lock(mutex);
      kind = answer;
      waiting.swap(then);
    }
    answered.notify_all();
    for (const auto& done : waiting)
      done(answer);
  }
};

namespace {

std::shared_ptr<TFileProbe::TState> Answered(TFileKind kind) {
  auto state = std::make_shared<TFileProbe::TState>();
  state->kind = kind;
  return state;
}

// The looks under way, so that a second look at the same path shares the first.
class TLooksUnderWay {
 public:
  std::shared_ptr<TFileProbe::TState> Look(const QByteArray& native,
                                           std::chrono::milliseconds stuckAfter, TLookDepth depth) {
    const TKey key{native, depth};
    auto state = std::make_shared<TFileProbe::TState>();
    {
      std::unique_lock lock(mutex_);
      if (const auto same = looks_.find(key); same != looks_.end()) {
        std::shared_ptr<TFileProbe::TState> shared = same->second;
        lock.unlock();
        // A look waiting behind workers that are stuck is answered now, and so is this one.
        FileLooks::Answering(native, stuckAfter);
        return shared;
      }
      looks_.emplace(key, state);
    }
    // Queued without the lock: a look dropped at once answers through it.
    const auto answer = [this, key, state](TFileKind kind) {
      {
        const std::lock_guard lock(mutex_);
        if (const auto same = looks_.find(key); same != looks_.end() && same->second == state)
          looks_.erase(same);
      }
      state->Set(kind);
    };
    const bool queued = FileLooks::Run(
        native, stuckAfter,
        [answer, key] {
          answer(LookAt(key.first, key.second));
          return false;
        },
        [answer] { answer(TFileKind::NoAnswer); });
    if (!queued) answer(TFileKind::NoAnswer);
    return state;
  }

 private:
  using TKey = std::pair<QByteArray, TLookDepth>;
  std::mutex mutex_;
  std::map<TKey, std::shared_ptr<TFileProbe::TState>> looks_;
};

TLooksUnderWay& LooksUnderWay() {
  static auto* looks = new TLooksUnderWay;
  return *looks;
}

}  // namespace

TFileProbe::TFileProbe(const QString& path, std::chrono::milliseconds stuckAfter,
                       TLookDepth depth) {
  if (path.isEmpty()) {
    state_ = Answered(TFileKind::Missing);
    return;
  }
  state_ = LooksUnderWay().Look(FilePaths::ToAbsoluteNative(path), stuckAfter, depth);
}

int FileProbeThreads() {
  return FileLooks::Threads();
}

std::optional<TFileKind> TFileProbe::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  state_->answered.wait_for(lock, timeout, [this] { return state_->kind.has_value(); });
  return state_->kind;
}

void TFileProbe::Then(std::function<void(TFileKind)> done) const {
  std::unique_lock lock(state_->mutex);
  if (!state_->kind) {
    state_->then.push_back(std::move(done));
    return;
  }
  const TFileKind kind = *state_->kind;
  lock.unlock();
  done(kind);
}

// A timeout here does not cancel the look, so asking again while it runs joins it.
TFileKind ProbeFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  return TFileProbe(path).WaitFor(timeout).value_or(TFileKind::NoAnswer);
}

bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  return ProbeFileWithin(path, timeout) == TFileKind::Regular;
}

namespace {

// Paths of one mount checked before the worker turns to what else waits for that mount.
constexpr qsizetype kChecksInTurn = 64;

// One mount's paths of a check, and how far its worker has come.
struct TPart {
  std::vector<qsizetype> indexes;
  qsizetype next = 0;  // the worker's, or the dropper's once it has been dropped
};

}  // namespace

struct TFileChecks::TShared {
  TShared(const QStringList& list, std::function<void()> whenDone)
      : paths(list), answers(static_cast<std::size_t>(list.size())), done(std::move(whenDone)) {}

  const QStringList paths;
  std::vector<std::atomic<TAnswer>> answers;
  std::atomic<bool> abandoned{false};
  mutable std::mutex mutex;
  mutable std::condition_variable finished;
  qsizetype answered = 0;      // under mutex
  int working = 0;             // parts queued or under way, under mutex
  std::function<void()> done;  // under mutex; dropped once run or abandoned

  void Answer(qsizetype index, TAnswer answer) {
    answers[static_cast<std::size_t>(index)] = answer;
    std::function<void()> call;
    {
      const std::lock_guard lock(mutex);
      if (++answered != paths.size()) return;
      call.swap(done);
    }
    finished.notify_all();
    if (call) call();
  }

  void PartEnded() {
    const std::lock_guard lock(mutex);
    --working;
  }
};

TFileChecks::TFileChecks(const QStringList& paths, std::function<void()> done)
    : shared_(std::make_shared<TShared>(paths, std::move(done))) {
  if (paths.isEmpty()) {
    std::function<void()> call;
    call.swap(shared_->done);
    if (call) call();
    return;
  }
  // Each mount's paths in list order. The entries of one folder mostly follow each other: its
  // mount is looked up once for them.
  std::map<QByteArray, std::vector<qsizetype>> byMount;
  QByteArray folder;
  std::vector<qsizetype>* sameFolder = nullptr;
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (paths[i].isEmpty()) continue;
    const QByteArray native = FilePaths::ToAbsoluteNative(paths[i]);
    const qsizetype slash = native.lastIndexOf('/');
    if (sameFolder != nullptr && slash == folder.size() && native.startsWith(folder)) {
      sameFolder->push_back(i);
      continue;
    }
    const QByteArray mount = MountPointOf(native);
    std::vector<qsizetype>& place = byMount[mount];
    place.push_back(i);
    // A path that is a mount point of its own says nothing of its folder's.
    sameFolder = mount == native ? nullptr : &place;
    folder = native.left(slash);
  }
  std::vector<qsizetype> refused;
  for (auto& [mount, indexes] : byMount) {
    {
      const std::lock_guard lock(shared_->mutex);
      ++shared_->working;
    }
    auto part = std::make_shared<TPart>();
    part->indexes = std::move(indexes);
    const bool queued = FileLooks::Run(
        mount, StorageLimits().lookStuck,
        [shared = shared_, part] {
          const qsizetype end =
              std::min<qsizetype>(part->next + kChecksInTurn, std::ssize(part->indexes));
          for (; part->next < end && !shared->abandoned; ++part->next) {
            const qsizetype index = part->indexes[static_cast<std::size_t>(part->next)];
            const bool file = IsRegularFile(FilePaths::ToNative(shared->paths[index]));
            shared->Answer(index, file ? TAnswer::File : TAnswer::NoFile);
          }
          const bool again = part->next < std::ssize(part->indexes) && !shared->abandoned;
          if (!again) shared->PartEnded();
          return again;
        },
        // Behind a worker that is stuck: what is left answers NoAnswer.
        [shared = shared_, part] {
          for (; part->next < std::ssize(part->indexes); ++part->next)
            shared->Answer(part->indexes[static_cast<std::size_t>(part->next)], TAnswer::NoAnswer);
          shared->PartEnded();
        });
    if (!queued) {
      shared_->PartEnded();
      refused.insert(refused.end(), part->indexes.begin(), part->indexes.end());
    }
  }
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (paths[i].isEmpty()) shared_->Answer(i, TAnswer::NoFile);
  }
  for (const qsizetype index : refused)
    shared_->Answer(index, TAnswer::NoAnswer);
}

TFileChecks::~TFileChecks() {
  // Parts still queued or running take no new paths and call no one; each keeps the shared part
  // alive until it ends.
  shared_->abandoned = true;
  const std::lock_guard lock(shared_->mutex);
  shared_->done = nullptr;
}

bool TFileChecks::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->finished.wait_for(lock, timeout,
                                    [this] { return shared_->answered == shared_->paths.size(); });
}

bool TFileChecks::Finished() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->answered == shared_->paths.size();
}

// Can still be true for a moment after Finished, until the last worker has left its loop.
bool TFileChecks::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->working > 0;
}

// The index is not checked: it must lie within the list given to the constructor.
TFileChecks::TAnswer TFileChecks::Answer(qsizetype index) const {
  return shared_->answers[static_cast<std::size_t>(index)];
}
