// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

// What the user chose for how files are shown, the same for every file and every player.
struct TMediaOptions {
  // Subtitles are drawn over the picture: a file of the movie's name beside it, and the
  // movie's own tracks flagged default or forced.
  bool subtitles = true;
  // How long a picture (a still image, not a cover picture) is shown before it counts as ended.
  std::chrono::milliseconds pictureTime{10000};

  bool operator==(const TMediaOptions&) const = default;
};
