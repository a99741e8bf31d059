// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/FileCheck.h"

#include "storage/FilePaths.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Enough to keep the disk or the network busy with a long list; few enough that a dead mount,
// which keeps each worker that reaches it, ties up only these.
constexpr unsigned kMaxWorkers = 8;

bool IsRegularFile(const QByteArray& native) {
  struct stat info {};
  return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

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

// Looks at few mounts at once: each one that stops answering keeps its worker until it answers.
constexpr int kMaxProbeThreads = 8;
// Looks waiting for a busy mount's worker; more answer NoAnswer at once.
constexpr std::size_t kMaxQueuedLooks = 64;

std::shared_future<TFileKind> Answered(TFileKind kind) {
  std::promise<TFileKind> answer;
  answer.set_value(kind);
  return answer.get_future().share();
}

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

// The looks under way: one worker per mount, serving that mount's looks in turn.
class TProbePool {
 public:
  std::shared_future<TFileKind> Look(const QByteArray& native, std::chrono::milliseconds stuckAfter,
                                     TLookDepth depth) {
    const QByteArray mount = MountPointOf(native);
    const TKey key{native, depth};
    const std::lock_guard lock(mutex_);
    if (const auto same = looks_.find(key); same != looks_.end()) return same->second;
    TMount& place = mounts_[mount];
    if (place.working && std::chrono::steady_clock::now() - place.since >= stuckAfter)
      return Answered(TFileKind::NoAnswer);
    if (place.queue.size() >= kMaxQueuedLooks) return Answered(TFileKind::NoAnswer);
    if (!place.working && threads_ >= kMaxProbeThreads) return Answered(TFileKind::NoAnswer);
    auto promise = std::make_shared<std::promise<TFileKind>>();
    std::shared_future<TFileKind> answer = promise->get_future().share();
    looks_.emplace(key, answer);
    place.queue.push_back({key, std::move(promise)});
    if (!place.working) {
      place.working = true;
      place.since = std::chrono::steady_clock::now();
      ++threads_;
      // The pool lives as long as the program, so a worker it never waits for can always finish.
      std::thread([this, mount] { Work(mount); }).detach();
    }
    return answer;
  }

  int Threads() {
    const std::lock_guard lock(mutex_);
    return threads_;
  }

 private:
  using TKey = std::pair<QByteArray, TLookDepth>;
  struct TLook {
    TKey key;
    std::shared_ptr<std::promise<TFileKind>> promise;
  };
  struct TMount {
    std::deque<TLook> queue;
    bool working = false;
    std::chrono::steady_clock::time_point since;  // the current look's start
  };

  void Work(const QByteArray& mount) {
    std::unique_lock lock(mutex_);
    for (;;) {
      TMount& place = mounts_[mount];
      if (place.queue.empty()) {
        mounts_.erase(mount);
        --threads_;
        return;
      }
      TLook look = std::move(place.queue.front());
      place.queue.pop_front();
      place.since = std::chrono::steady_clock::now();
      lock.unlock();
      const TFileKind kind = LookAt(look.key.first, look.key.second);
      lock.lock();
      look.promise->set_value(kind);
      looks_.erase(look.key);
    }
  }

  std::mutex mutex_;
  std::map<QByteArray, TMount> mounts_;
  std::map<TKey, std::shared_future<TFileKind>> looks_;
  int threads_ = 0;
};

TProbePool& Pool() {
  static auto* pool = new TProbePool;
  return *pool;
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

TFileProbe::TFileProbe(const QString& path, std::chrono::milliseconds stuckAfter,
                       TLookDepth depth) {
  if (path.isEmpty()) {
    answer_ = Answered(TFileKind::Missing);
    return;
  }
  answer_ = Pool().Look(FilePaths::ToAbsoluteNative(path), stuckAfter, depth);
}

int FileProbeThreads() {
  return Pool().Threads();
}

std::optional<TFileKind> TFileProbe::WaitFor(std::chrono::milliseconds timeout) const {
  if (answer_.wait_for(timeout) != std::future_status::ready) return std::nullopt;
  return answer_.get();
}

TFileKind ProbeFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  return TFileProbe(path).WaitFor(timeout).value_or(TFileKind::NoAnswer);
}

bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  return ProbeFileWithin(path, timeout) == TFileKind::Regular;
}

struct TFileChecks::TShared {
  explicit TShared(const QStringList& list)
      : paths(list), answers(static_cast<std::size_t>(list.size())) {}

  const QStringList paths;
  std::vector<std::atomic<TAnswer>> answers;
  std::atomic<qsizetype> next{0};
  std::atomic<bool> abandoned{false};
  mutable std::mutex mutex;
  mutable std::condition_variable done;
  qsizetype answered = 0;  // under mutex
  unsigned working = 0;    // under mutex

  void Work() {
    while (!abandoned) {
      const qsizetype index = next++;
      if (index >= paths.size()) break;
      const QString& path = paths[index];
      const bool file = !path.isEmpty() && IsRegularFile(FilePaths::ToNative(path));
      answers[static_cast<std::size_t>(index)] = file ? TAnswer::File : TAnswer::NoFile;
      const std::lock_guard lock(mutex);
      if (++answered == paths.size()) done.notify_all();
    }
    const std::lock_guard lock(mutex);
    --working;
  }
};

TFileChecks::TFileChecks(const QStringList& paths) : shared_(std::make_shared<TShared>(paths)) {
  const auto count = static_cast<unsigned>(std::min<qsizetype>(
      paths.size(), std::clamp(std::thread::hardware_concurrency() * 2, 2u, kMaxWorkers)));
  shared_->working = count;
  for (unsigned i = 0; i < count; ++i)
    std::thread([shared = shared_] { shared->Work(); }).detach();
}

TFileChecks::~TFileChecks() {
  // Workers that still run take no new paths; each keeps the shared part alive until it ends.
  shared_->abandoned = true;
}

bool TFileChecks::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->done.wait_for(lock, timeout,
                                [this] { return shared_->answered == shared_->paths.size(); });
}

bool TFileChecks::Finished() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->answered == shared_->paths.size();
}

bool TFileChecks::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->working > 0;
}

TFileChecks::TAnswer TFileChecks::Answer(qsizetype index) const {
  return shared_->answers[static_cast<std::size_t>(index)];
}
