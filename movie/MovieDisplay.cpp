// The movie window's geometry: size steps and placement in each display mode.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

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
