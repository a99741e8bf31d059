// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WindowPlacement.h"

#include "desktop/Logging.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace WindowPlacement {

void SetStaysOnTop(QWidget* window, bool on) {
  if (!window) return;
  if (on && !CanPlaceWindows()) {
    // The flag is still set (XWayland and a later X11 session honour it); the user learns once
    // why it does nothing here.
    static bool said = false;
    if (!said) {
      said = true;
      qCInfo(lcDesktop) << "Stay on Top: this Wayland display server has no request to keep a "
                           "window above others; the window stays where the compositor puts it";
    }
  }
  if (QWindow* native = window->windowHandle()) {
    native->setFlag(Qt::WindowStaysOnTopHint, on);
    if (on) window->raise();
  } else {
    // Not created yet: the flag goes into the window when it is.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  }
}

bool StaysOnTop(const QWidget* window) {
  if (const QWindow* native = window->windowHandle())
    return native->flags().testFlag(Qt::WindowStaysOnTopHint);
  return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

namespace {

void AskFullScreenState(QWidget* window, bool on) {
  const Qt::WindowStates state = window->windowState();
  window->setWindowState(on ? (state | Qt::WindowFullScreen) : (state & ~Qt::WindowFullScreen));
}

const QString kKeeperName = QStringLiteral("velmora-full-screen-keeper");

// Keeps a window to the full-screen state last asked for while the compositor's answers come in
// (Wayland): one per window, a child of it, watching its events.
class FullScreenKeeper final : public QObject {
 public:
  explicit FullScreenKeeper(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kKeeperName);
    window->installEventFilter(this);
  }

  static FullScreenKeeper* Of(QWidget* window) {
    // Only a keeper has this name.
    if (auto* keeper = window->findChild<QObject*>(kKeeperName, Qt::FindDirectChildrenOnly))
      return static_cast<FullScreenKeeper*>(keeper);
    return new FullScreenKeeper(window);
  }

  void Asked(bool on, std::function<void()> place) {
    on_ = on;
    askAgain_ = true;
    place_ = std::move(place);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || !event->spontaneous()) return false;
    const bool fullScreen = window_->windowState().testFlag(Qt::WindowFullScreen);
    if (event->type() == QEvent::WindowStateChange && fullScreen != on_ && askAgain_) {
      // The answer to an earlier request: what was asked since went unsent. Asked again once
      // this event is through, now that Qt knows the compositor's state.
      askAgain_ = false;
      QTimer::singleShot(0, this, [this] {
        if (window_->windowState().testFlag(Qt::WindowFullScreen) == on_) return;
        AskFullScreenState(window_, on_);
        if (!on_ && place_) place_();
      });
    } else if (event->type() == QEvent::Resize && !on_ && !fullScreen && place_) {
      QTimer::singleShot(0, this, [this] {
        if (!on_ && place_ && !window_->windowState().testFlag(Qt::WindowFullScreen)) place_();
      });
    }
    return false;
  }

 private:
  QWidget* const window_;
  bool on_ = false;
  bool askAgain_ = false;
  std::function<void()> place_;
};

}  // namespace

void SetFullScreenState(QWidget* window, bool on, std::function<void()> place) {
  if (!CanPlaceWindows()) FullScreenKeeper::Of(window)->Asked(on, std::move(place));
  AskFullScreenState(window, on);
}

bool CanPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

}  // namespace WindowPlacement
