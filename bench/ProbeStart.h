// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QApplication;
class TMovieForm;
class TMpvSurface;
class TProgramParts;

// What the probes start as velmora-movie starts with one movie on its command line: the
// application set up, and the movie window made for the movie.
struct TProbeStart {
  TProbeStart();
  TProbeStart(TProbeStart&&) noexcept;
  ~TProbeStart();
  std::unique_ptr<TProgramParts> parts;  // the movie window and what it shows
  TMovieForm* movie = nullptr;
  TMpvSurface* surface = nullptr;  // the window's picture; none when the player made none
};

TProbeStart StartProbe(QApplication& app, const char* movie);
