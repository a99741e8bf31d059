// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "desktop/Cursors.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistModel.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("velmora-movie"));
  // The .desktop file's name, the app id: Wayland compositors and task bars find the icon
  // through it.
  app.setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
  app.setWindowIcon(QIcon(QStringLiteral(":/movie/velmora-movie.png")));
  app.setQuitOnLastWindowClosed(false);
  qCInfo(lcApp, "velmora-movie %s started", VELMORA_VERSION);
}

void ServeHandOvers(TSingleInstance& instance, TMovieForm& movie, TPlaylistModel* playlist) {
  QPointer<TPlaylistModel> model(playlist);
  QObject::connect(&instance, &TSingleInstance::ModesRequested, &movie,
                   [&movie, model](quint8 modes) {
                     ApplyModes(movie, model.data(), modes, TChangeSource::HandOver);
                   });
  QObject::connect(&instance, &TSingleInstance::PlayRequested, &movie,
                   [&movie](const QStringList& paths) {
                     QList<QUrl> urls;
                     for (const QString& path : paths)
                       urls << QUrl::fromEncoded(FilePaths::ToUrl(path));
                     movie.Playback->PlayUrls(urls, TPlaybackController::TPassedOver::Warned);
                   });
  QObject::connect(&instance, &TSingleInstance::RaiseRequested, &movie,
                   [&movie] { RaiseMovieWindow(movie); });
}

void RaiseMovieWindow(TMovieForm& movie) {
  // Back from minimized, and still full screen or maximized if it was.
  movie.setWindowState((movie.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  movie.raise();
  movie.activateWindow();
  qCInfo(lcApp) << "raised the movie window";
}

namespace {

TMovieForm* abruptExitMovie = nullptr;
TPlaylistDlg* abruptExitPlaylist = nullptr;
TPlaylistModel* abruptExitModel = nullptr;

void SaveBeforeExit() {
  if (!abruptExitMovie || !abruptExitPlaylist || !abruptExitModel) return;
  // Plain stderr: Qt's logging may already be gone this late.
  std::fputs("velmora-movie: ending without the windows' close; saving the settings\n", stderr);
  // Only what the closes save, from the windows' own records: the X server may be gone.
  abruptExitMovie->FormClose();
  abruptExitPlaylist->FormDestroy();
  abruptExitModel->SavePlaylist();
  abruptExitModel->FlushPlaylist();
  FlushRegistry();
}

}  // namespace

void SaveAtAbruptExit(TMovieForm* movie, TPlaylistDlg* playlist, TPlaylistModel* model) {
  static const bool registered = std::atexit(SaveBeforeExit) == 0;
  if (!registered) return;
  abruptExitMovie = movie;
  abruptExitPlaylist = playlist;
  abruptExitModel = model;
}

void FinishApplication(int status) {
  FlushRegistry();
  Cursors::Clear();
  qCInfo(lcApp, "velmora-movie %s exits with status %d", VELMORA_VERSION, status);
}
