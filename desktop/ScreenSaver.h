// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <memory>

class TWaylandIdleInhibit;
class TX11ScreenSaver;

// Keeps the screen from blanking while a movie plays, through every way the session offers:
//  - under Wayland, an idle inhibitor on the window's surface (wlroots kiosks, weston, GNOME, KDE);
//  - the xdg-desktop-portal's Inhibit, where a portal runs on the session bus;
//  - the desktop's org.freedesktop.ScreenSaver service on the session bus where there is one,
//    otherwise (on X11) by suspending the X server's own screen saver (see TX11ScreenSaver).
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
  // One inhibit asked for over D-Bus. Shared with the call on its way, which may answer after
  // the inhibitor has gone: what it hands out then is given back at once.
  struct DBusHold;

  void Request();
  void Release();
  void RequestScreenSaver();
  void ReleaseScreenSaver();
  void RequestPortal();
  void ReleasePortal();
  static void Ask(const std::shared_ptr<DBusHold>& hold, const QString& method,
                  const QVariantList& arguments);
  static void GiveBack(DBusHold& hold);

  QPointer<QWidget> window_;
  bool wanted_ = false;
  // org.freedesktop.ScreenSaver's cookie, and the portal's request, while they inhibit for us.
  std::shared_ptr<DBusHold> screenSaver_;
  std::shared_ptr<DBusHold> portal_;
  TX11ScreenSaver* x11_;
  std::unique_ptr<TWaylandIdleInhibit> wayland_;
};
