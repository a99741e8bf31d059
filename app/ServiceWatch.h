// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class TMovieForm;

// Lets systemd watch the player (Type=notify, WatchdogSec=): "ready" once the movie window shows,
// "stopping" when it closes, and the watchdog message from the window's own tick, on the window's
// thread. A window thread that stops (a driver, a deadlock) sends nothing more, and systemd
// restarts the player. Owned by the movie window; does nothing outside such a service.
class TServiceWatch final : public QObject {
  Q_OBJECT
 public:
  explicit TServiceWatch(TMovieForm& movie);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();

  std::chrono::milliseconds pingGap_{0};  // zero: no watchdog asked for
  QElapsedTimer sincePing_;
  bool ready_ = false;
};
