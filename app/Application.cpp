// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/SingleInstance.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "platform/Cursors.h"
#include "platform/FilePaths.h"
#include "shell/VelRegi.h"

#include <QApplication>
#include <QIcon>
#include <QUrl>

void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("velmora-movie"));
  app.setApplicationDisplayName(QStringLiteral(" Velmora Movie !"));
  // The .desktop file's name: Wayland compositors and task bars find the icon through it.
  app.setDesktopFileName(QStringLiteral("velmora-movie"));
  app.setWindowIcon(QIcon(QStringLiteral(":/movie/velmora-movie.png")));
  app.setQuitOnLastWindowClosed(false);
}

void ServeHandOvers(TSingleInstance& instance, TMovieForm& movie) {
  QObject::connect(&instance, &TSingleInstance::PlayRequested, &movie,
                   [&movie](const QString& path) {
                     movie.WMDropFiles({QUrl::fromEncoded(FilePaths::ToUrl(path))});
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

void LogPlayback(TMovieForm& movie) {
  TVideoPlayer* player = movie.Vp1;
  QObject::connect(player, &TMediaPlayer::PlayingChanged, player, [player](bool playing) {
    if (playing)
      qCInfo(lcApp).noquote() << "playing"
                              << QString::fromLatin1(
                                     FilePaths::ToUrl(AbsoluteMoviePath(player->FileName)));
  });
}

void FinishApplication() {
  FlushRegistry();
  Cursors::Clear();
}
