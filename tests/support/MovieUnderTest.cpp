// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/MovieUnderTest.h"

#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "shell/SettingNames.h"

// Builds a movie window's parts, then the window on them; playback's initialiser dereferences
// player, so player must stay declared before it.
TMovieParts::TMovieParts(QStringList params, std::unique_ptr<TMediaDevice> device)
    : modes(std::make_unique<TDisplayModes>(Setting::kMovieSection)),
      player(device ? new TVideoPlayer(std::move(device), nullptr) : new TVideoPlayer(nullptr)),
      playback(new TPlaybackController(*player, std::move(params))) {}

TMovieUnderTest::TMovieUnderTest(QStringList params, std::unique_ptr<TMediaDevice> device)
    : TMovieParts(std::move(params), std::move(device)), TMovieForm(*modes, *playback, *player) {
  // Runs once both bases are complete, so the window is already built when playback starts.
  Playback->Start();
}
