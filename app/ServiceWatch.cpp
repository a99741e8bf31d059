// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ServiceWatch.h"

#include "app/Logging.h"
#include "desktop/ServiceManager.h"
#include "movie/Movie.h"

#include <QEvent>

TServiceWatch::TServiceWatch(TMovieForm& movie) : QObject(&movie) {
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
  movie.installEventFilter(this);
  connect(&movie, &TMovieForm::Closed, this, [] { ServiceManager::NotifyStopping(); });
}

bool TServiceWatch::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && !ready_) {
    ready_ = true;
    ServiceManager::NotifyReady();
  }
  return QObject::eventFilter(watched, event);
}
