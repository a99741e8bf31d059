// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProbeStart.h"

#include "app/Application.h"
#include "media/MpvRenderer.h"
#include "movie/Movie.h"

#include <QApplication>

TProbeStart StartProbe(QApplication& app, const char* movie) {
  SetUpApplication(app);
  TProbeStart start;
  start.movie = std::make_unique<TMovieForm>(QStringList{QString::fromLocal8Bit(movie)});
  start.surface = start.movie->Panel1->findChild<TMpvSurface*>();
  return start;
}
