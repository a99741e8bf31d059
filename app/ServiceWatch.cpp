// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceWatch.h"

#include "app/Logging.h"
#include "desktop/ServiceManager.h"

#include <QEvent>
#include <QWidget>

TServiceWatch::TServiceWatch(QWidget& movieWindow) : QObject(&movieWindow) {
  using namespace std::chrono;
  const microseconds interval = ServiceManager::WatchdogInterval();
  if (interval.count() > 0) {
    // A quarter of systemd's limit between messages: a late turn of the event loop or two never
    // trips it.
    ping_.setInterval(duration_cast<milliseconds>(interval / 4));
    connect(&ping_, &QTimer::timeout, this, [] { ServiceManager::NotifyWatchdog(); });
    ping_.start();
    qCInfo(lcApp).noquote() << "systemd watches the window's thread every"
                            << duration_cast<milliseconds>(interval).count() << "ms";
  }
  movieWindow.installEventFilter(this);
}

bool TServiceWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && !ready_) {
    ready_ = true;
    ServiceManager::NotifyReady();
  }
  // The movie window takes every close: the player is stopping.
  if (event->type() == QEvent::Close) ServiceManager::NotifyStopping();
  return QObject::eventFilter(watched, event);
}
