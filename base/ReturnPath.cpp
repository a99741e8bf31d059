// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/ReturnPath.h"

#include <QMetaObject>
#include <QObject>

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
