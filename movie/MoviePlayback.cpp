// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's side of playback: the picture of a movie opened, the still picture.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/StillPicture.h"

#include <QFileInfo>

void TMovieForm::ShowMovie(const QString& file) {
  Panel1->setAccessibleName(QFileInfo(file).fileName());
  SetStillMessage(QString());
  Image1->hide();
  ChangeSize(0);
  Skeleton->raise();
}

void TMovieForm::ShowStill(const QString& message) {
  Panel1->setAccessibleName(QStringLiteral("No movie"));
  ChangeSize(0);
  SetStillMessage(message);
  Image1->show();
  Image1->raise();
  Skeleton->raise();
  Image1->repaint();
}

void TMovieForm::ShowDark(bool dark) {
  // The end of the dark is the next movie's or still picture's to show.
  if (!dark) return;
  Panel1->setAccessibleName(QStringLiteral("Off hours"));
  // The player has closed and hidden its picture: the panel's own black is all there is.
  Image1->hide();
  Skeleton->raise();
}
