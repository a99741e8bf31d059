// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's side of playback: the picture of a movie opened, the still picture.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/StillPicture.h"

void TMovieForm::ShowMovie() {
  SetStillMessage(QString());
  Image1->hide();
  ChangeSize(0);
  Skeleton->raise();
}

void TMovieForm::ShowStill(const QString& message) {
  ChangeSize(0);
  SetStillMessage(message);
  Image1->show();
  Image1->raise();
  Skeleton->raise();
  Image1->repaint();
}
