// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

#include <vector>

// libmpv's own transition between playlist entries, as the baseline of the movie window's: a bare
// player (no configuration, null audio, frames drawn in software on a render thread of its own at
// the given size) plays the files as one playlist. Each sample is the time from the end-file event
// of one entry to the first frame rendered that shows the next entry's colour.
//
// colours: for each file, the colour its frames have (see Bench::ColourOf).
namespace Bench {
struct GapSample;
}
std::vector<Bench::GapSample> MpvPlaylistGaps(const QStringList& files,
                                              const std::vector<int>& colours, int width,
                                              int height);

namespace Bench {

// One movie-to-movie transition: the whole gap, and the part of it until the next movie was
// loaded (libmpv's file-loaded event; the window's handler of the end having returned).
struct GapSample {
  double totalMs = 0;
  double loadedMs = 0;
  // What the viewer sees: from the last new picture of one movie to the first picture of the
  // next (redraws of the same picture do not count; every frame of the clips differs).
  double frameToFrameMs = 0;
};

enum Colour { kOther = 0, kRed = 1, kBlue = 2 };

// Which of the clip colours a pixel shows.
Colour ColourOf(int red, int green, int blue);

}  // namespace Bench
