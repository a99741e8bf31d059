// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DarkScreen.h"

#include "app/Logging.h"
#include "movie/PlaybackController.h"

#include <QDir>
#include <QStringList>

// Acts on the controller's DarkChanged signal in two independent ways: through the X11 display's
// power and, where a cec* device is found, through a CEC object. That look is made once, in the
// constructor, so a device that appears later is not used. Follow tries both ways when the dark
// begins and names those it used in the log.
TDarkScreen::TDarkScreen(TPlaybackController& playback, QObject* parent) : QObject(parent) {
  // A machine without HDMI-CEC gets no thread for it.
  const TCecLimits cecLimits;
  if (!QDir(cecLimits.folder)
           .entryList({QStringLiteral("cec*")}, QDir::System | QDir::Files)
           .isEmpty())
    cec_ = std::make_unique<TCecPower>(cecLimits);
  connect(&playback, &TPlaybackController::DarkChanged, this, &TDarkScreen::Follow);
}

TDarkScreen::~TDarkScreen() = default;

void TDarkScreen::Follow(bool dark) {
  if (dark) {
    QStringList ways;
    if (display_.Darken()) ways << QStringLiteral("X11 display power");
    if (cec_) {
      cec_->Standby();
      ways << QStringLiteral("HDMI-CEC standby");
    }
    qCInfo(lcApp).noquote() << "the screen goes dark:"
                            << (ways.isEmpty() ? QStringLiteral("left to the desktop's idle policy")
                                               : ways.join(QStringLiteral(" and ")));
    return;
  }
  // Called whether or not Darken reported success, as that result is not kept.
  display_.Lighten();
  if (cec_) cec_->Wake();
  qCInfo(lcApp) << "the screen comes back";
}
