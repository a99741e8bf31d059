// Program entry: options, start-up and shutdown order.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "movie/Movie.h"
#include "platform/HelpViewer.h"
#include "platform/ShutdownSignals.h"
#include "playlist/Playlist.h"

#include <QApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const TCommandLine command = ParseCommandLine(arguments);
  if (command.action == TCommandLine::ShowHelp) {
    std::fputs(qUtf8Printable(UsageText()), stdout);
    return 0;
  }
  if (command.action == TCommandLine::ShowVersion) {
    std::printf("velmora-movie %s\n", VELMORA_VERSION);
    return 0;
  }

  // Qt sees no arguments of ours: a movie named like a Qt option still plays.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  SetUpApplication(app);
  Help::SetHelpFile(QStringLiteral("VelMovie.html"));

  auto movie = std::make_unique<TMovieForm>(command.params);
  auto playlist = std::make_unique<TPlaylistDlg>();
  movie->PlaylistDlg = playlist.get();
  QObject::connect(movie.get(), &TMovieForm::Closed, &app, &QCoreApplication::quit);
  OnShutdownSignal([&movie] { movie->close(); });

  movie->show();
  const int status = app.exec();

  // Windows go in the reverse order of their creation; then everything written reaches disk.
  playlist.reset();
  movie->PlaylistDlg = nullptr;
  movie.reset();
  FinishApplication();
  return status;
}
