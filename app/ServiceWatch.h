// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWidget;

// Lets systemd watch the player (Type=notify, WatchdogSec=): "ready" once the movie window shows,
// "stopping" when it closes, and the watchdog message from a timer of the window's thread (the
// playback tick runs only when there is something to fetch, so it is no heartbeat). A window thread
// that stops (a driver, a deadlock) sends nothing more, and systemd restarts the player. Owned by
// the movie window; does nothing outside such a service.
class TServiceWatch final : public QObject {
  Q_OBJECT
 public:
  explicit TServiceWatch(QWidget& movieWindow);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer ping_;  // runs only when systemd asks for the watchdog message
  bool ready_ = false;
};
