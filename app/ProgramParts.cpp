// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramParts.h"

#include "app/Logging.h"
#include "app/StartOptions.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QCoreApplication>
#include <QScreen>

#include <cstdio>
#include <cstdlib>

TProgramParts::TProgramParts(QStringList params, std::unique_ptr<TMediaDevice> device)
    : modes_(std::make_unique<TDisplayModes>(Setting::kMovieSection)) {
  // The player and the controller become the window's, which they end with.
  auto* player = device ? new TVideoPlayer(std::move(device), nullptr) : new TVideoPlayer(nullptr);
  playback_ = new TPlaybackController(*player, std::move(params));
  movie_ = std::make_unique<TMovieForm>(*modes_, *playback_, *player);
}

TProgramParts::~TProgramParts() {
  SaveAtAbruptExit(false);
  playlistWindow_.reset();
  playlist_.reset();
  movie_.reset();
}

void TProgramParts::AddPlaylist(TPlaylistModel::TStore store) {
  playlist_ = std::make_unique<TPlaylistModel>(store);
  playlistWindow_ = std::make_unique<TPlaylistDlg>(*playlist_);
  movie_->SetPlaylist(playlistWindow_.get());
}

void TProgramParts::Start() {
  playback_->Start();
}

void TProgramParts::QuitWhenMovieWindowCloses() {
  QObject::connect(movie_.get(), &TMovieForm::Closed, qApp, &QCoreApplication::quit);
}

QWidget& TProgramParts::MovieWindow() const {
  return *movie_;
}

void TProgramParts::PlaceOnStartScreen(const QString& nameOrNumber) {
  QScreen* screen = FindScreen(nameOrNumber);
  if (!screen) {
    qCWarning(lcApp).noquote()
        << QStringLiteral("no screen %1: starting where the window was").arg(nameOrNumber);
    return;
  }
  const QString& section = Setting::kMovieSection;
  const QPoint saved(ReadRegIntIn(section, Setting::kLeft, -kMaxStoredPixels, kMaxStoredPixels, 0),
                     ReadRegIntIn(section, Setting::kTop, -kMaxStoredPixels, kMaxStoredPixels, 0));
  // The size the first movie is shown at (the window has none until then).
  const QPoint place = StartPlace(saved, modes_->PictureSize(), screen->geometry());
  movie_->setScreen(screen);
  movie_->PlaceWindow(place.x(), place.y());
  // The window's own placement keeps a window within the primary screen; on the chosen screen
  // the place found here stands.
  if (!modes_->FullScreen() && !modes_->BlackBackground()) movie_->move(place);
  qCInfo(lcApp).noquote() << "starting on screen" << screen->name();
}

namespace {

TProgramParts* abruptExitParts = nullptr;

}  // namespace

void TProgramParts::SaveBeforeExit() {
  if (!abruptExitParts) return;
  TProgramParts& parts = *abruptExitParts;
  abruptExitParts = nullptr;
  // Plain stderr: Qt's logging may already be gone this late.
  std::fputs("velmora-movie: ending without the windows' close; saving the settings\n", stderr);
  // Only what the closes save, from the windows' own records: the X server may be gone.
  parts.movie_->FormClose();
  parts.playlistWindow_->FormDestroy();
  parts.playlist_->SavePlaylist();
  parts.playlist_->FlushPlaylist();
  FlushRegistry();
}

void TProgramParts::SaveAtAbruptExit(bool on) {
  if (!on) {
    if (abruptExitParts == this) abruptExitParts = nullptr;
    return;
  }
  static const bool registered = std::atexit(&TProgramParts::SaveBeforeExit) == 0;
  if (registered && playlistWindow_) abruptExitParts = this;
}
