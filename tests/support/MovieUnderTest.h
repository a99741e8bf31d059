// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"

#include <QStringList>

#include <memory>

// What a movie window is handed, built as the program builds it: the display modes on the
// movie section's settings, the player on its device (libmpv when none), the controller.
struct TMovieParts {
  TMovieParts(QStringList params, std::unique_ptr<TMediaDevice> device);
  std::unique_ptr<TDisplayModes> modes;
  TVideoPlayer* player = nullptr;           // the window's, once it is made
  TPlaybackController* playback = nullptr;  // likewise
};

// A movie window on parts of its own, its playback started as the program starts it. The parts
// come first and go last: the modes outlive the window.
class TMovieUnderTest final : private TMovieParts, public TMovieForm {
 public:
  explicit TMovieUnderTest(QStringList params, std::unique_ptr<TMediaDevice> device = nullptr);
};
