// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's geometry: size steps, placement in each display mode, the mode commands.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"
#include "platform/HelpViewer.h"
#include "platform/WindowPlacement.h"
#include "playlist/Playlist.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include <algorithm>

QSize TMovieForm::ScreenSize() const {
  if (ScreenSizeSource) return ScreenSizeSource();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->size() : QSize(1024, 768);
}

void TMovieForm::ChangeSize(int delta) {
  if (!FullScreenMI->isChecked()) {
    const QSize screen = ScreenSize();
    SizeStep += delta;
    const int width = 320 + 32 * SizeStep;
    const int height = 240 + 24 * SizeStep;
    if (width < 50 || height < 50) {
      SizeStep += 1;
      return;
    }
    if (width > screen.width() + 50 && height > screen.height() + 50) {
      SizeStep -= 1;
      return;
    }
    if (!BlackBackgroundMI->isChecked()) resize(width, height);
    Panel1->resize(width, height);
  }
  Vp1->SetDisplay(Panel1);
  QRect rect(0, 0, Panel1->width(), Panel1->height());
  Vp1->SetDisplayRect(rect);
  Vp1->GetDisplayRect(rect);
  Skeleton->setGeometry(rect);
  Vp1->GetDisplayRect(rect);
  Image1->setGeometry(rect);
}

void TMovieForm::ClampSizeStep() {
  // The smallest step is -7 (96 x 72); the largest is the last one whose width fits within the
  // screen width + 50 or whose height fits within the screen height + 50.
  const QSize screen = ScreenSize();
  const auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const int largest =
      std::max(floorDiv(screen.width() + 50 - 320, 32), floorDiv(screen.height() + 50 - 240, 24));
  SizeStep = std::clamp(SizeStep, -7, std::max(-7, largest));
}

void TMovieForm::PlaceWindow(int left, int top) {
  const QSize screen = ScreenSize();
  if (FullScreenMI->isChecked()) {
    FullScreenLeft = left;
    FullScreenTop = top;
    setGeometry(0, 0, screen.width(), screen.height());
    Panel1->setGeometry(0, 0, screen.width(), screen.height());
  } else if (BlackBackgroundMI->isChecked()) {
    setGeometry(0, 0, screen.width(), screen.height());
    int panelTop = top;
    int panelLeft = left;
    if (screen.height() - 50 < panelTop) panelTop = 1;
    if (screen.width() - 50 < panelLeft) panelLeft = 1;
    Panel1->move(panelLeft, panelTop);
  } else {
    int windowTop = top;
    int windowLeft = left;
    if (screen.height() - 50 < windowTop) windowTop = 1;
    if (screen.width() - 50 < windowLeft) windowLeft = 1;
    setGeometry(windowLeft, windowTop, Panel1->width(), Panel1->height());
    Panel1->move(0, 0);
  }
}

// The mode commands run when their menu item has been triggered, which has already inverted its
// check mark.
void TMovieForm::BlackBackgroundMIClick() {
  const bool on = BlackBackgroundMI->isChecked();
  WriteRegFlag(RegSection(), Setting::kBackground, on);
  if (on) {
    if (!FullScreenMI->isChecked()) PlaceWindow(x(), y());
  } else if (FullScreenMI->isChecked()) {
    PlaceWindow(FullScreenLeft, FullScreenTop);
  } else {
    // The window shrinks back to the picture, where the picture was on the screen.
    PlaceWindow(Panel1->x(), Panel1->y());
  }
}

void TMovieForm::FullScreenMIClick() {
  const bool on = FullScreenMI->isChecked();
  WriteRegFlag(RegSection(), Setting::kFullScreen, on);
  if (on) {
    HidePointer();
    if (BlackBackgroundMI->isChecked())
      PlaceWindow(Panel1->x(), Panel1->y());
    else
      PlaceWindow(x(), y());
  } else {
    ShowPointer();
  }
  WindowPlacement::SetFullScreenState(this, on);
  PlaceWindow(FullScreenLeft, FullScreenTop);
  ChangeSize(0);
}

void TMovieForm::StayOnTopMIClick() {
  const bool on = StayOnTopMI->isChecked();
  WriteRegFlag(RegSection(), Setting::kStayOnTop, on);
  WindowPlacement::SetStaysOnTop(this, on);
}

void TMovieForm::PlaylistMIClick() {
  if (!PlaylistDlg) return;
  PlaylistDlg->show();
  PlaylistDlg->raise();
  PlaylistDlg->activateWindow();
}

void TMovieForm::HelpMIClick() {
  Help::ShowContext(Help::kMovieWindowTopic);
}

void TMovieForm::SetStillMessage(const QString& message) {
  if (message == stillMessage_) return;
  stillMessage_ = message;
  QPixmap still(QStringLiteral(":/movie/still.png"));
  if (!message.isEmpty()) {
    // The hint at the foot of the picture gives way to the message, in the same lettering on the
    // picture's own dark ground.
    QPainter painter(&still);
    const QRect hint(0, 174, still.width(), still.height() - 174);
    QLinearGradient ground(0, 0, 0, still.height());
    ground.setColorAt(0, QColor(18, 18, 40));
    ground.setColorAt(1, QColor(0, 0, 0));
    painter.fillRect(hint, ground);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 230));
    painter.drawText(hint.adjusted(10, 4, -10, -10), Qt::AlignCenter | Qt::TextWordWrap, message);
  }
  Image1->setPixmap(still);
}
