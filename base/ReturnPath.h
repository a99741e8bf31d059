// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// The way back from a worker thread to an object's thread, through the object's event queue.
// Workers hold it by shared pointer and may outlive the object: its owner closes it before the
// object goes, and whatever a worker posts after that is dropped, so no call ever reaches an
// object that has gone. A call posted before the close and not yet run goes with the object's
// queued events.
class TReturnPath final : public std::enable_shared_from_this<TReturnPath> {
 public:
  explicit TReturnPath(QObject* context) : context_(context) {}
  TReturnPath(const TReturnPath&) = delete;
  TReturnPath& operator=(const TReturnPath&) = delete;

  // Any thread: the call runs later on the object's thread, unless the path is closed by then.
  void Post(std::function<void()> call);
  // The object's thread, on a path held by shared pointer: the call runs there after the delay
  // (a deadline for work that may never answer), unless the path is closed by then.
  void PostAfter(std::chrono::milliseconds delay, std::function<void()> call);
  // The object's thread, before the object goes.
  void Close();

 private:
  std::mutex mutex_;
  QObject* context_;  // under mutex_; null once closed
};
