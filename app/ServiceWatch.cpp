// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceWatch.h"

#include "app/Logging.h"
#include "desktop/ServiceManager.h"
#include "movie/PlaybackController.h"

#include <QEvent>
#include <QWidget>

TServiceWatch::TServiceWatch(QWidget& movieWindow, TPlaybackController& playback)
    : QObject(&movieWindow) {
  using namespace std::chrono;
  const microseconds interval = ServiceManager::WatchdogInterval();
  if (interval.count() > 0) {
    // A quarter of systemd's limit between messages: a late tick or two never trips it, and
    // systemd is not woken at every tick.
    pingGap_ = duration_cast<milliseconds>(interval / 4);
    qCInfo(lcApp).noquote() << "systemd watches the window's thread every"
                            << duration_cast<milliseconds>(interval).count() << "ms";
  }
  movieWindow.installEventFilter(this);
  connect(&playback, &TPlaybackController::Ticked, this, &TServiceWatch::Tick);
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

void TServiceWatch::Tick() {
  if (pingGap_.count() <= 0) return;
  if (sincePing_.isValid() && sincePing_.elapsed() < pingGap_.count()) return;
  ServiceManager::NotifyWatchdog();
  sincePing_.start();
}
