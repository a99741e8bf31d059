// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller: the tick, the playback commands and dropped files.
#include "movie/Movie.h"

#include "movie/Logging.h"
#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"
#include "platform/FileCheck.h"
#include "platform/FilePaths.h"
#include "playlist/Playlist.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

template <typename Command>
void TMovieForm::Guarded(Command command) {
  try {
    command();
  } catch (const EMCIDeviceError&) {
    // The player's errors never reach the user; the command just ends where it failed.
  }
}

void TMovieForm::Timer1Timer() {
  if (opening_.underWay) {
    // The player reports the outcome; a dropped or chosen file goes first: opening it replaces
    // the open under way.
    if (!HasPendingFile) return;
    opening_.underWay = false;
  }
  if (PlayState == psPlaying && Vp1->GetMode() == TMediaPlayer::mpStopped) PlayState = psFetch;
  PrepareNextMovie();
  if (PlayState == psPlaying || PlayState == psHeld) return;

  QString file;
  bool playlistEntry = false;
  if (!Started) {
    Started = true;
    if (!params_.isEmpty()) {
      file = params_.first();
      CommandLineMode = true;
    }
  }
  if (HasPendingFile) {
    HasPendingFile = false;
    file = PendingFile;
    playlistEntry = pendingIsEntry_;
  }
  if (file.isEmpty()) {
    if (CommandLineMode) {
      close();
      return;
    }
    // The still picture already says why nothing plays.
    if (failedRounds_.Waiting()) return;
    file = PlaylistStep();
    playlistEntry = true;
  }

  StartOpening(file, playlistEntry);
}

void TMovieForm::StartOpening(const QString& file, bool playlistEntry) {
  opening_ = {true, file, playlistEntry};
  keptCommands_.clear();
  Vp1->StartOpenVideo(file);
}

void TMovieForm::TakeOpenOutcome() {
  if (!opening_.underWay) return;
  const TMediaPlayer::TProgress progress = Vp1->OpenVideoProgress();
  if (progress == TMediaPlayer::TProgress::Opening) return;
  opening_.underWay = false;
  std::vector<std::function<void()>> kept;
  kept.swap(keptCommands_);
  if (progress == TMediaPlayer::TProgress::Opened) {
    MovieOpened(opening_.file, opening_.playlistEntry);
    // What was asked meanwhile, in order, as if the movie had opened at once.
    for (const std::function<void()>& command : kept)
      command();
  } else {
    OpenFailed(opening_.file, opening_.playlistEntry);
  }
}

bool TMovieForm::KeepForOpen(std::function<void()> command) {
  if (!opening_.underWay) return false;
  failedRounds_.EndWait();
  keptCommands_.push_back(std::move(command));
  return true;
}

namespace {

// How long a drop waits for its file to answer, and how long of that the window may wait.
constexpr std::chrono::milliseconds kDropCheckTime{1000};
constexpr std::chrono::milliseconds kDropLookTime{50};

QString LengthText(int ms) {
  const int seconds = (ms + 500) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

void TMovieForm::MovieOpened(const QString& file, bool playlistEntry) {
  // The place the next run resumes from: an entry that really plays, not one skipped.
  if (playlistEntry && PlaylistDlg) PlaylistDlg->Model().SavePlace();
  failedRounds_.MoviePlayed();
  if (CommandLineMode) exitStatus_ = 0;
  SetStillMessage(QString());
  Image1->hide();
  ChangeSize(0);
  const QString length = LengthText(Vp1->Length());
  if (PlayState == psFetch) {
    Guarded([this] { Vp1->Play(); });
    PlayState = psPlaying;
    qCInfo(lcMovie, "playing %s (%s)", qUtf8Printable(FilePaths::AsText(file)),
           qUtf8Printable(length));
  } else {
    PlayState = psHeld;
    qCInfo(lcMovie, "opened %s (%s), held paused", qUtf8Printable(FilePaths::AsText(file)),
           qUtf8Printable(length));
  }
  Skeleton->raise();
}

void TMovieForm::OpenFailed(const QString& file, bool playlistEntry) {
  // The empty name is no file: an empty playlist, or one whose drive is not there yet.
  if (!file.isEmpty()) {
    qCWarning(lcMovie, "cannot play %s: %s", qUtf8Printable(FilePaths::AsText(file)),
              qUtf8Printable(OpenFailureText(Vp1->Failure())));
    if (CommandLineMode) exitStatus_ = 1;
    if (playlistEntry && PlaylistDlg && failedRounds_.EntryFailed(PlaylistDlg->Model().Count()))
      qCWarning(lcMovie,
                "no movie of the playlist could be played (%d entries tried); "
                "trying again in %lld s",
                failedRounds_.EntriesTried(), failedRounds_.WaitMs() / 1000);
  }
  QString message;
  if (PlaylistDlg && PlaylistDlg->Model().WaitingForFiles()) {
    message = QStringLiteral(
        "The playlist's files cannot be found yet.\n"
        "Waiting for their drive...");
  } else if (const int tried = failedRounds_.EntriesTried(); tried > 0) {
    const QString entries =
        tried == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(tried);
    message = QStringLiteral(
                  "No movie of the playlist could be played.\n"
                  "%1 tried; trying again shortly...")
                  .arg(entries);
  }
  ChangeSize(0);
  SetStillMessage(message);
  Image1->show();
  Image1->raise();
  Skeleton->raise();
  Image1->repaint();
}

QString TMovieForm::PlaylistStep() {
  return PlaylistDlg ? PlaylistDlg->Model().StepToNextEntry() : QString();
}

void TMovieForm::PlaylistChanged() {
  failedRounds_.ListChanged();
  PrepareNextMovie();
}

void TMovieForm::PrepareNextMovie() {
  // The player can then go straight on to the next movie at the end; the tick still decides,
  // and opens what it decides.
  if (PlayState == psPlaying && !CommandLineMode && !HasPendingFile)
    Vp1->PrepareNext(PlaylistPeek());
}

QString TMovieForm::PlaylistPeek() {
  return PlaylistDlg ? PlaylistDlg->Model().PeekNextEntry() : QString();
}

void TMovieForm::PlaylistPlayEntry(const QString& chosen) {
  if (chosen.isEmpty()) return;
  HasPendingFile = true;
  PendingFile = chosen;
  pendingIsEntry_ = true;
  // Played even when the current movie is held, and in place of an open under way.
  failedRounds_.EndWait();
  PlayState = psFetch;
}

void TMovieForm::StepMIClick() {
  if (KeepForOpen([this] { StepMIClick(); })) return;
  failedRounds_.EndWait();
  Guarded([this] {
    const int remaining = Vp1->Length() - Vp1->Position();
    if (remaining < Vp1->StepLength()) {
      NextMIClick();
      return;
    }
    Vp1->Step();
    if (PlayState == psPlaying) Vp1->Play();
  });
}

void TMovieForm::BackMIClick() {
  if (KeepForOpen([this] { BackMIClick(); })) return;
  failedRounds_.EndWait();
  Guarded([this] {
    if (Vp1->Position() < Vp1->StepLength())
      Vp1->Seek(0);
    else
      Vp1->Back();
    Vp1->Play();
    if (PlayState == psHeld) Vp1->Pause();
  });
}

void TMovieForm::NextMIClick() {
  if (KeepForOpen([this] { NextMIClick(); })) return;
  // Like every command, it ends a wait after a playlist that could not play.
  failedRounds_.EndWait();
  if (PlayState == psPlaying)
    PlayState = psFetch;
  else if (PlayState == psHeld)
    PlayState = psFetchHeld;
}

void TMovieForm::PrevMIClick() {
  SeekTo(0);
}

void TMovieForm::SeekTo(int position) {
  if (KeepForOpen([this, position] { SeekTo(position); })) return;
  failedRounds_.EndWait();
  Guarded([this, position] {
    Vp1->Seek(position);
    Vp1->Play();
    if (PlayState == psHeld) Vp1->Pause();
  });
}

void TMovieForm::PauseMIClick() {
  failedRounds_.EndWait();
  if (opening_.underWay) {
    // The movie being opened will be held, or played after all: as if it had opened at once
    // and been paused, or played, then.
    PlayState = PlayState == psFetchHeld ? psFetch : psFetchHeld;
    return;
  }
  Guarded([this] {
    if (Vp1->GetMode() == TMediaPlayer::mpPlaying) {
      Vp1->Pause();
      PlayState = psHeld;
    } else {
      Vp1->Play();
      PlayState = psPlaying;
    }
  });
}

void TMovieForm::WMDropFiles(const QList<QUrl>& urls) {
  if (urls.isEmpty()) return;
  const QString name = FilePaths::FromUrl(urls.first());
  // Looked at off this thread: a local file answers at once; one on a slow drive is taken when
  // it answers, and one on a share that has stopped answering is passed over.
  auto probe = std::make_shared<TFileProbe>(name);
  if (const std::optional<TFileKind> kind = probe->WaitFor(kDropLookTime)) {
    if (*kind == TFileKind::Regular) TakeDroppedFile(name);
    return;
  }
  auto* look = new QTimer(this);
  look->setInterval(kDropLookTime);
  QElapsedTimer clock;
  clock.start();
  connect(look, &QTimer::timeout, this, [this, look, probe, name, clock] {
    const std::optional<TFileKind> kind = probe->Answer();
    if (!kind && clock.elapsed() < kDropCheckTime.count()) return;
    look->stop();
    look->deleteLater();
    if (kind == TFileKind::Regular) TakeDroppedFile(name);
  });
  look->start();
}

void TMovieForm::TakeDroppedFile(const QString& name) {
  HasPendingFile = true;
  PendingFile = name;
  pendingIsEntry_ = false;
  failedRounds_.EndWait();
  PlayState = psFetch;
}
