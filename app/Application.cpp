#include "app/Application.h"

#include "app/CommandLine.h"
#include "app/Logging.h"
#include "app/SingleInstance.h"
#include "movie/Movie.h"
#include "platform/Cursors.h"
#include "platform/FilePaths.h"
#include "shell/VelRegi.h"

#include <QApplication>
#include <QIcon>
#include <QUrl>

void SetUpApplication(QApplication& app) {
  app.setApplicationName(QStringLiteral("velmora-movie"));
  app.setApplicationDisplayName(QStringLiteral(" Velmora Movie !"));
  app.setWindowIcon(QIcon(QStringLiteral(":/movie/velmora-movie.png")));
  app.setQuitOnLastWindowClosed(false);
  qCInfo(lcApp, "velmora-movie %s started", VELMORA_VERSION);
}

void ServeHandOvers(TSingleInstance& instance, TMovieForm& movie) {
  QObject::connect(&instance, &TSingleInstance::PlayRequested, &movie,
                   [&movie](const QString& path) {
                     movie.WMDropFiles({QUrl::fromEncoded(FilePaths::ToUrl(path))});
                   });
  QObject::connect(&instance, &TSingleInstance::RaiseRequested, &movie, [&movie] {
    // Back from minimized, and still full screen or maximized if it was.
    movie.setWindowState((movie.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    movie.raise();
    movie.activateWindow();
    qCInfo(lcApp) << "raised the movie window";
  });
}

void FinishApplication(int status) {
  FlushRegistry();
  Cursors::Clear();
  qCInfo(lcApp, "velmora-movie %s exits with status %d", VELMORA_VERSION, status);
}
