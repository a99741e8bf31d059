// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

class TWaylandIdleInhibit;

// Keeps the screen from blanking while a movie plays, through every way the session offers:
//  - under Wayland, an idle inhibitor on the window's surface (wlroots kiosks, weston, GNOME, KDE);
//  - the xdg-desktop-portal's Inhibit, where a portal runs on the session bus;
//  - the desktop's org.freedesktop.ScreenSaver service on the session bus where there is one,
//    otherwise (on X11) by resetting the X screen saver every half minute.
// Nothing on D-Bus without a session bus the session names (see SessionBus). Everything held is
// given back when the movie stops or is held, and when the inhibitor goes.
class TScreenSaverInhibitor final : public QObject {
  Q_OBJECT
 public:
  // window: the movie window, whose surface holds the Wayland inhibitor; also the owner.
  explicit TScreenSaverInhibitor(QWidget* window = nullptr);
  ~TScreenSaverInhibitor() override;

  void SetInhibited(bool on);
  // Whether the Wayland compositor is asked to stay awake now.
  bool HoldsWaylandInhibitor() const;

 private:
  void Request();
  void Release();
  void RequestScreenSaver();
  void ReleaseScreenSaver();
  void RequestPortal();
  void ReleasePortal();
  void ResetX11ScreenSaver();

  QPointer<QWidget> window_;
  bool wanted_ = false;
  // org.freedesktop.ScreenSaver: a call on its way, and the cookie held while it inhibits for us.
  bool requesting_ = false;
  quint32 cookie_ = 0;
  bool haveCookie_ = false;
  // The portal: a call on its way, and the request that holds the inhibit until it is closed.
  bool portalRequesting_ = false;
  QString portalHandle_;  // the request's object path; empty when none
  QTimer x11Reset_;
  std::unique_ptr<TWaylandIdleInhibit> wayland_;
};
