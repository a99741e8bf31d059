// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

#include <optional>

// The X server's own screen saver, held off while a movie plays, whatever its timeout. Held
// through the MIT-SCREEN-SAVER extension's suspend, which also stops DPMS's timeouts (one server
// timer drives both) and which the server drops when our connection closes, so a player that
// crashes leaves nothing held. On a server without the extension the saver is reset instead,
// more often than it would come on. Nothing happens off X11.
class TX11ScreenSaver final : public QObject {
  Q_OBJECT
 public:
  explicit TX11ScreenSaver(QObject* parent = nullptr);
  ~TX11ScreenSaver() override;

  void Hold();
  void Release();

 private:
  void Reset();

  bool suspended_ = false;
  // Whether the server can suspend, asked once: the question is a round trip to the X server,
  // which a movie's start (a cut between two movies) must not wait for.
  std::optional<bool> canSuspend_;
  QTimer reset_;
};
