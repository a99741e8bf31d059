// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ReturnPath.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <utility>

void TReturnPath::Post(std::function<void()> call) {
  // Posted under the lock: Close waits for it, so the object is there while the event is queued,
  // and an event it has not run yet is removed with it.
  const std::lock_guard lock(mutex_);
  if (context_ != nullptr)
    QMetaObject::invokeMethod(context_, std::move(call), Qt::QueuedConnection);
}

void TReturnPath::Close() {
  const std::lock_guard lock(mutex_);
  context_ = nullptr;
}

void TReturnPath::PostAfter(std::chrono::milliseconds delay, std::function<void()> call) {
  QObject* context = nullptr;
  {
    const std::lock_guard lock(mutex_);
    context = context_;
  }
  if (context == nullptr) return;
  // The timer goes with the object; a path closed before it fires drops the call.
  QTimer::singleShot(delay, context, [path = weak_from_this(), call = std::move(call)] {
    const std::shared_ptr<TReturnPath> open = path.lock();
    if (!open) return;
    {
      const std::lock_guard lock(open->mutex_);
      if (open->context_ == nullptr) return;
    }
    call();
  });
}
