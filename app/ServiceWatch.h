// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <chrono>

class QWidget;
class TPlaybackController;

// Lets systemd watch the player (Type=notify, WatchdogSec=): "ready" once the movie window shows,
// "stopping" when it closes, and the watchdog message from the controller's tick, on the window's
// thread. A window thread that stops (a driver, a deadlock) sends nothing more, and systemd
// restarts the player. Owned by the movie window; does nothing outside such a service.
class TServiceWatch final : public QObject {
  Q_OBJECT
 public:
  TServiceWatch(QWidget& movieWindow, TPlaybackController& playback);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Tick();

  std::chrono::milliseconds pingGap_{0};  // zero: no watchdog asked for
  QElapsedTimer sincePing_;
  bool ready_ = false;
};
