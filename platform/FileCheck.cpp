// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileCheck.h"

#include "platform/FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Enough to keep the disk or the network busy with a long list; few enough that a dead mount,
// which keeps each worker that reaches it, ties up only these.
constexpr unsigned kMaxWorkers = 8;

// stat follows links, so a link to a regular file counts; any stat error answers false.
bool IsRegularFile(const QByteArray& native) {
  struct stat info {};
  return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

TFileKind Probe(const QByteArray& native) {
  struct stat info {};
  // EACCES here means a folder on the way may not be searched; other errors all count as Missing.
  if (::stat(native.constData(), &info) != 0)
    return errno == EACCES ? TFileKind::NoPermission : TFileKind::Missing;
  if (S_ISDIR(info.st_mode)) return TFileKind::Folder;
  if (!S_ISREG(info.st_mode)) return TFileKind::Special;
  return ::access(native.constData(), R_OK) == 0 ? TFileKind::Regular : TFileKind::NoPermission;
}

}  // namespace

// The thread holds the promise and its own copy of the name, not this object, so the probe may be
// destroyed while stat still hangs.
TFileProbe::TFileProbe(const QString& path) {
  // An empty path is answered at once, without a thread.
  if (path.isEmpty()) {
    std::promise<TFileKind> missing;
    missing.set_value(TFileKind::Missing);
    answer_ = missing.get_future().share();
    return;
  }
  auto probe = std::make_shared<std::promise<TFileKind>>();
  answer_ = probe->get_future().share();
  std::thread([probe, native = FilePaths::ToNative(path)] {
    probe->set_value(Probe(native));
  }).detach();
}

// Can be called again after a timeout: the shared future keeps the answer for later calls.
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
  // Runs past the end of the list, as each worker takes one index too many before it stops.
  std::atomic<qsizetype> next{0};
  std::atomic<bool> abandoned{false};
  mutable std::mutex mutex;
  mutable std::condition_variable done;
  qsizetype answered = 0;  // under mutex
  unsigned working = 0;    // under mutex

  void Work() {
    while (!abandoned) {
      // The atomic increment gives each path to one worker only.
      const qsizetype index = next++;
      if (index >= paths.size()) break;
      const QString& path = paths[index];
      const bool file = !path.isEmpty() && IsRegularFile(FilePaths::ToNative(path));
      answers[static_cast<std::size_t>(index)] = file ? TAnswer::File : TAnswer::NoFile;
      // The answer is stored before it is counted, so whoever sees the full count under the mutex
      // finds every answer in place.
      const std::lock_guard lock(mutex);
      if (++answered == paths.size()) done.notify_all();
    }
    const std::lock_guard lock(mutex);
    --working;
  }
};

TFileChecks::TFileChecks(const QStringList& paths) : shared_(std::make_shared<TShared>(paths)) {
  // Never more workers than paths: on 4 hardware threads, 3 paths get min(3, 8) = 3 workers and
  // 100 get 8. An unknown thread count (0) is raised to 2.
  const auto count = static_cast<unsigned>(std::min<qsizetype>(
      paths.size(), std::clamp(std::thread::hardware_concurrency() * 2, 2u, kMaxWorkers)));
  // Set before the first thread starts, since each worker counts itself out.
  shared_->working = count;
  for (unsigned i = 0; i < count; ++i)
    std::thread([shared = shared_] { shared->Work(); }).detach();
}

TFileChecks::~TFileChecks() {
  // Workers that still run take no new paths; each keeps the shared part alive until it ends.
  shared_->abandoned = true;
}

// True once every path is answered, at once for an empty list; false on timeout, and the workers
// go on.
bool TFileChecks::WaitFor(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->done.wait_for(lock, timeout,
                                [this] { return shared_->answered == shared_->paths.size(); });
}

bool TFileChecks::Finished() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->answered == shared_->paths.size();
}

// Can still be true just after Finished, until the last workers have left their loop.
bool TFileChecks::Busy() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->working > 0;
}

// Takes no lock, as each answer is atomic; the index must lie within the list.
TFileChecks::TAnswer TFileChecks::Answer(qsizetype index) const {
  return shared_->answers[static_cast<std::size_t>(index)];
}
