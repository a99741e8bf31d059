// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/ProbeStart.h"

#include "app/Application.h"
#include "app/ProgramParts.h"
#include "media/MpvRenderer.h"
#include "movie/Movie.h"

#include <QApplication>

// Starts the program's parts for one movie and returns them with pointers to its window and
// picture. The special members are defined here, where TProgramParts is complete, as unique_ptr
// needs to delete it.
TProbeStart::TProbeStart() = default;
TProbeStart::TProbeStart(TProbeStart&&) noexcept = default;
TProbeStart::~TProbeStart() = default;

TProbeStart StartProbe(QApplication& app, const char* movie) {
  SetUpApplication(app);
  TProbeStart start;
  start.parts = std::make_unique<TProgramParts>(QStringList{QString::fromLocal8Bit(movie)});
  start.parts->Start();
  start.movie = &start.parts->Movie();
  start.surface = start.movie->Panel1->findChild<TMpvSurface*>();
  return start;
}
