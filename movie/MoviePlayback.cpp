// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller: the tick, the playback commands and dropped files.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"
#include "platform/FilePaths.h"
#include "playlist/FileChecks.h"
#include "playlist/Playlist.h"

#include <QLabel>

template <typename Command>
void TMovieForm::Guarded(Command command) {
  try {
    command();
  } catch (const EMCIDeviceError&) {
    // The player's errors never reach the user; the command just ends where it failed.
  }
}

void TMovieForm::Timer1Timer() {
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
    file = PlaylistStep();
    playlistEntry = true;
  }

  if (Vp1->OpenVideo(file)) {
    // The place the next run resumes from: an entry that really plays, not one skipped.
    if (playlistEntry && PlaylistDlg) PlaylistDlg->SavePlace();
    SetStillMessage(QString());
    Image1->hide();
    ChangeSize(0);
    if (PlayState == psFetch) {
      Guarded([this] { Vp1->Play(); });
      PlayState = psPlaying;
    } else {
      PlayState = psHeld;
    }
    Skeleton->raise();
  } else {
    ChangeSize(0);
    SetStillMessage(PlaylistDlg && PlaylistDlg->WaitingForFiles()
                        ? QStringLiteral("The playlist's files cannot be found yet.\n"
                                         "Waiting for their drive...")
                        : QString());
    Image1->show();
    Image1->raise();
    Skeleton->raise();
    Image1->repaint();
  }
}

QString TMovieForm::PlaylistStep() {
  return PlaylistDlg ? PlaylistDlg->StepToNextEntry() : QString();
}

void TMovieForm::PrepareNextMovie() {
  // The player can then go straight on to the next movie at the end; the tick still decides,
  // and opens what it decides.
  if (PlayState == psPlaying && !CommandLineMode && !HasPendingFile)
    Vp1->PrepareNext(PlaylistPeek());
}

QString TMovieForm::PlaylistPeek() {
  return PlaylistDlg ? PlaylistDlg->PeekNextEntry() : QString();
}

void TMovieForm::PlaylistPlayEntry(TPlaylistDlg* sender) {
  const QString chosen = sender->TakeFocusEntry();
  if (chosen.isEmpty()) return;
  HasPendingFile = true;
  PendingFile = chosen;
  pendingIsEntry_ = true;
  // Played even when the current movie is held: Next turns psPlaying into psFetch.
  PlayState = psPlaying;
  NextMIClick();
}

void TMovieForm::StepMIClick() {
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
  if (PlayState == psPlaying)
    PlayState = psFetch;
  else if (PlayState == psHeld)
    PlayState = psFetchHeld;
}

void TMovieForm::PrevMIClick() {
  SeekTo(0);
}

void TMovieForm::SeekTo(int position) {
  Guarded([this, position] {
    Vp1->Seek(position);
    Vp1->Play();
    if (PlayState == psHeld) Vp1->Pause();
  });
}

void TMovieForm::PauseMIClick() {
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
  if (!IsExistingFile(name)) return;
  HasPendingFile = true;
  PendingFile = name;
  pendingIsEntry_ = false;
  PlayState = psPlaying;
  NextMIClick();
}
