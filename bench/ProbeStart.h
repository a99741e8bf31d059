// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

class QApplication;
class TMovieForm;
class TMpvSurface;

// What the probes start as velmora-movie starts with one movie on its command line: the
// application set up, and the movie window made for the movie.
struct TProbeStart {
  std::unique_ptr<TMovieForm> movie;
  TMpvSurface* surface = nullptr;  // the window's picture; none when the player made none
};

TProbeStart StartProbe(QApplication& app, const char* movie);
