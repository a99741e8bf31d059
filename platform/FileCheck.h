// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>

// True when the path names a regular file (after links), answered within the timeout. A path on
// a mount that does not answer in time counts as no file, so a dead network share cannot freeze
// the caller; the probe that hangs is left to finish on its own.
bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout);

// Asks of each path whether it names a regular file (after links), on worker threads of its own,
// so that a mount that does not answer holds up neither the caller nor the paths elsewhere. A
// worker stuck in the kernel is never waited for: the object may go while it hangs, and the
// worker ends on its own once the call returns.
class TFileChecks final {
 public:
  enum class TAnswer : std::uint8_t { Pending, File, NoFile };

  explicit TFileChecks(const QStringList& paths);
  ~TFileChecks();
  TFileChecks(const TFileChecks&) = delete;
  TFileChecks& operator=(const TFileChecks&) = delete;

  // Waits at most the timeout; true when every path is answered.
  bool WaitFor(std::chrono::milliseconds timeout) const;
  bool Finished() const;
  // Whether some worker is still at a path (a check that never finishes has one that hangs).
  bool Busy() const;
  TAnswer Answer(qsizetype index) const;

 private:
  struct TShared;
  std::shared_ptr<TShared> shared_;
};
