// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QRect>
#include <QWidget>

// A real window manager on the test's X server: the one already running, or openbox started for
// the guard's life. Window placement, full screen and frames behave differently under one, and
// every desktop has one.
class TWindowManager final {
 public:
  TWindowManager();
  ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // A window manager has taken the screen.
  static bool Running();

 private:
  QProcess openbox_;
};

// Where the X server has the window's contents on the screen (its frame excluded): what the user
// sees, whatever the toolkit believes. Empty when the window is not mapped.
QRect ServerGeometry(const QWidget* window);
