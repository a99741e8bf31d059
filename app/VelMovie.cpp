// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: options, start-up and shutdown order.
#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/ConfigHomeLook.h"
#include "app/DarkScreen.h"
#include "app/FleetReports.h"
#include "app/HandOver.h"
#include "app/LogFile.h"
#include "app/Logging.h"
#include "app/Mpris.h"
#include "app/OnHoursWatch.h"
#include "app/ProgramParts.h"
#include "app/ServiceWatch.h"
#include "app/SingleInstance.h"
#include "app/StartOptions.h"
#include "desktop/HelpViewer.h"
#include "desktop/SessionBus.h"
#include "desktop/ShutdownSignals.h"
#include "media/PicturePath.h"
#include "movie/PlaybackController.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments << FilePaths::FromNative(QByteArray(argv[i]));
  const TCommandLine command = ParseCommandLine(arguments);
  if (command.action == TCommandLine::ShowHelp) {
    std::fputs(qUtf8Printable(UsageText()), stdout);
    return 0;
  }
  if (command.action == TCommandLine::ShowVersion) {
    std::printf("velmora-movie %s\n", VELMORA_VERSION);
    return 0;
  }
  if (command.action == TCommandLine::BadUsage) {
    std::fprintf(stderr, "velmora-movie: %s\n\n%s", qUtf8Printable(command.error),
                 qUtf8Printable(UsageText()));
    return 2;
  }
  InstallLogHandler(command.logFile);
  SessionBus::KeepFromLaunching();
  LookAtConfigHome();

  // Every OpenGL context of the program in one group: the picture drawn by OpenGL on a thread of
  // its own is shown by the window's context (and the group's context says which renderer draws).
  if (OpenGlMayDraw()) QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // Qt sees no arguments of ours: a movie named like a Qt option still plays.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  // An empty name is no movie: it is not taken.
  QStringList movies;
  for (const QString& param : command.params) {
    if (param.isEmpty())
      qCWarning(lcApp) << "an empty name is not a movie: not taken";
    else
      movies << param;
  }
  quint8 modes = command.Modes();

  // Settled before anything reads the settings: a later start leaves them to the running player.
  TSingleInstance instance(SettingsFolder());
  QStringList moviePaths;
  for (const QString& movie : movies)
    moviePaths << AbsoluteMoviePath(movie);
  switch (instance.Start(moviePaths, modes)) {
    case TSingleInstance::Player:
      break;
    case TSingleInstance::HandedOver:
      // What only a start of the player itself can take.
      if (!command.screen.isEmpty())
        qCWarning(lcApp).noquote()
            << "a player is running: --screen" << command.screen << "not taken";
      if (!command.logFile.isEmpty())
        qCWarning(lcApp).noquote()
            << "a player is running: --log" << command.logFile << "not taken by it";
      if (!command.statusFile.isEmpty() || !command.playLog.isEmpty())
        qCWarning(lcApp) << "a player is running: --status-file and --play-log not taken by it";
      if (!command.onHours.isEmpty())
        qCWarning(lcApp) << "a player is running: --on-hours not taken";
      if (command.resume) qCWarning(lcApp) << "a player is running: --resume not taken";
      if (command.noSubtitles) qCWarning(lcApp) << "a player is running: --no-subtitles not taken";
      if (command.imageTime > 0) qCWarning(lcApp) << "a player is running: --image-time not taken";
      return 0;
    case TSingleInstance::NoAnswer:
      std::fputs(
          "velmora-movie: a player is already running for these settings but does not answer; "
          "not starting another\n",
          stderr);
      return 1;
  }

  // A stop by signal ends the run as Exit does, also one that comes while the windows are being
  // made: it is taken once the event loop runs, when the movie window is there to close.
  std::unique_ptr<TProgramParts> parts;
  OnShutdownSignal([&parts] {
    if (parts)
      parts->MovieWindow().close();
    else
      QCoreApplication::quit();
  });
  SetUpApplication(app);
  Help::SetHelpFile(QStringLiteral("VelMovie.html"));
  // The movies given play in their order.
  if (!movies.isEmpty() && (modes & HandOver::kRandom) != 0) {
    qCWarning(lcApp) << "--random not taken: the movies given play in order";
    modes &= ~HandOver::kRandom;
  }

  parts = std::make_unique<TProgramParts>(movies);
  TPlaybackController& playback = parts->Playback();
  parts->Start();
  // Movies given play once: there is nothing to resume.
  if (command.resume && movies.isEmpty())
    playback.SetResume(true);
  else if (command.resume)
    qCWarning(lcApp) << "--resume not taken: the movies given play once";
  if (command.noSubtitles) playback.SetSubtitles(false);
  if (command.imageTime > 0) playback.SetImageTime(command.imageTime);
  parts->AddPlaylist(movies.isEmpty() ? TPlaylistModel::TStore::ReadWrite
                                      : TPlaylistModel::TStore::ReadOnly);
  TPlaylistModel* playlist = parts->Playlist();
  QWidget& movieWindow = parts->MovieWindow();
  ApplyModes(parts->Modes(), playlist, modes, TChangeSource::Option);
  if (!command.screen.isEmpty()) parts->PlaceOnStartScreen(command.screen);
  parts->QuitWhenMovieWindowCloses();
  ServeHandOvers(instance, movieWindow, playback, parts->Modes(), playlist);
  // Owned by the movie window: requests end with it.
  auto* mpris = new TMprisService(movieWindow, playback, parts->Modes(), playlist);
  mpris->Register();
  new TServiceWatch(movieWindow);
  new TFleetReports(playback, FleetOptions(command.statusFile, command.playLog), &movieWindow);
  // After the reports, which say the dark the hours may begin with. The movies given play once,
  // at whatever hour they are given.
  QString hoursText = command.onHours;
  if (hoursText.isEmpty()) hoursText = ReadRegString(Setting::kMovieSection, Setting::kOnHours);
  if (hoursText == Setting::kMissing) hoursText.clear();
  if (movies.isEmpty()) {
    auto* hours = new TOnHoursWatch(
        TOnHoursWatch::Read(hoursText), hoursText, [] { return QDateTime::currentDateTime(); },
        &movieWindow);
    new TDarkScreen(playback, &movieWindow);
    QObject::connect(hours, &TOnHoursWatch::Changed, &playback, &TPlaybackController::SetOnHours);
    playback.SetOnHours(hours->On());
  } else if (!command.onHours.isEmpty()) {
    qCWarning(lcApp) << "--on-hours not taken: the movies given play once";
  }
  instance.Listen();

  movieWindow.show();
  parts->SaveAtAbruptExit(true);
  const int loopStatus = app.exec();
  parts->SaveAtAbruptExit(false);
  const int status = loopStatus != 0 ? loopStatus : playback.ExitStatus();
  // Before anything below waits on a thread (one stuck on a dead share may never end): a
  // process left behind keeps neither the bus name nor the socket from the next player. Later
  // starts now wait for the lock, which this player keeps until its settings are written.
  mpris->Unregister();
  instance.StopListening();

  // Windows go in the reverse order of their creation, the playlist (saved on its way out) right
  // after its window; then everything written reaches disk.
  parts.reset();
  FinishApplication(status);
  return status;
}
