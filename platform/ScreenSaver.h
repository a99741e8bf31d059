// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QTimer>

// Keeps the screen from blanking while a movie plays: through the desktop's
// org.freedesktop.ScreenSaver service on the session bus where there is one, otherwise (on X11)
// by resetting the X screen saver every half minute.
class TScreenSaverInhibitor final : public QObject {
  Q_OBJECT
 public:
  explicit TScreenSaverInhibitor(QObject* parent = nullptr);
  ~TScreenSaverInhibitor() override;

  void SetInhibited(bool on);

 private:
  void Request();
  void Release();
  void ResetX11ScreenSaver();

  bool wanted_ = false;
  bool requesting_ = false;  // an Inhibit call is on its way
  quint32 cookie_ = 0;       // held while the service inhibits for us
  bool haveCookie_ = false;
  QTimer x11Reset_;
};
