// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "desktop/Cursors.h"
#include "movie/PlaybackController.h"
#include "playlist/PlaylistModel.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QWidget>

// Covers the program's edges: naming the application object at the start, passing a later start's
// requests to the running player, and the last flush at the end. Each hand-over connection turns a
// signal of the single instance into a mode change, a play or a raised window. The movie window is
// their context object, so Qt drops them when it is destroyed.
void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("velmora-movie"));
  // The .desktop file's name, the app id: Wayland compositors and task bars find the icon
  // through it.
  app.setDesktopFileName(QStringLiteral(VELMORA_APP_ID));
  app.setWindowIcon(QIcon(QStringLiteral(":/movie/velmora-movie.png")));
  // Qt would otherwise quit by itself once the last visible window closes; from here on the end
  // has to be asked for.
  app.setQuitOnLastWindowClosed(false);
  qCInfo(lcApp, "velmora-movie %s started", VELMORA_VERSION);
}

void ServeHandOvers(TSingleInstance& instance, QWidget& movieWindow, TPlaybackController& playback,
                    TDisplayModes& modes, TPlaylistModel* playlist) {
  // A guarded pointer, as the model may be deleted while the connection lives; the lambda then
  // passes on null, as it does when no playlist was given.
  QPointer<TPlaylistModel> model(playlist);
  // The lambdas hold modes and playback by reference, so both must live until the movie window or
  // the instance is gone.
  QObject::connect(&instance, &TSingleInstance::ModesRequested, &movieWindow,
                   [&modes, model](quint8 asked) {
                     ApplyModes(modes, model.data(), asked, TChangeSource::HandOver);
                   });
  QObject::connect(&instance, &TSingleInstance::PlayRequested, &movieWindow,
                   [&playback](const QStringList& paths) {
                     QList<QUrl> urls;
                     for (const QString& path : paths)
                       urls << QUrl::fromEncoded(FilePaths::ToUrl(path));
                     playback.PlayUrls(urls, TPlaybackController::TPassedOver::Warned);
                   });
  QObject::connect(&instance, &TSingleInstance::RaiseRequested, &movieWindow,
                   [&movieWindow] { RaiseMovieWindow(movieWindow); });
}

void RaiseMovieWindow(QWidget& movieWindow) {
  // Back from minimized, and still full screen or maximized if it was.
  movieWindow.setWindowState((movieWindow.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  movieWindow.raise();
  movieWindow.activateWindow();
  qCInfo(lcApp) << "raised the movie window";
}

void FinishApplication(int status) {
  FlushRegistry();
  Cursors::Clear();
  qCInfo(lcApp, "velmora-movie %s exits with status %d", VELMORA_VERSION, status);
}
