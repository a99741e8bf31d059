// The playback controller: the tick, the playback commands and dropped files.
#include "movie/Movie.h"

#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"

#include <QFileInfo>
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
  if (PlayState == 1 && Vp1->GetMode() == TMediaPlayer::mpStopped) PlayState = 0;
  PrepareNextMovie();
  if (PlayState == 1 || PlayState == 2) return;

  QString file;
  if (!Started) {
    Started = true;
    if (!Params.isEmpty()) {
      file = Params.first();
      CommandLineMode = true;
    }
  }
  if (HasPendingFile) {
    HasPendingFile = false;
    file = PendingFile;
  }
  if (file.isEmpty()) {
    if (CommandLineMode) {
      close();
      return;
    }
    file = PlaylistStep();
  }

  if (Vp1->OpenVideo(file)) {
    Image1->hide();
    ChangeSize(0);
    if (PlayState == 0) {
      Guarded([this] { Vp1->Play(); });
      PlayState = 1;
    } else {
      PlayState = 2;
    }
    Skeleton->raise();
  } else {
    ChangeSize(0);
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
  if (PlayState == 1 && !CommandLineMode && !HasPendingFile) Vp1->PrepareNext(PlaylistPeek());
}

QString TMovieForm::PlaylistPeek() {
  return PlaylistDlg ? PlaylistDlg->PeekNextEntry() : QString();
}

void TMovieForm::PlaylistPlayEntry(TPlaylistDlg* sender) {
  const QString chosen = sender->TakeFocusEntry();
  if (chosen.isEmpty()) return;
  HasPendingFile = true;
  PendingFile = chosen;
  // Played even when the current movie is held: Next turns 1 into 0.
  PlayState = 1;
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
    if (PlayState == 1) Vp1->Play();
  });
}

void TMovieForm::BackMIClick() {
  Guarded([this] {
    if (Vp1->Position() < Vp1->StepLength())
      Vp1->Seek(0);
    else
      Vp1->Back();
    Vp1->Play();
    if (PlayState == 2) Vp1->Pause();
  });
}

void TMovieForm::NextMIClick() {
  if (PlayState == 1)
    PlayState = 0;
  else if (PlayState == 2)
    PlayState = 3;
}

void TMovieForm::PrevMIClick() {
  Guarded([this] {
    Vp1->Seek(0);
    Vp1->Play();
    if (PlayState == 2) Vp1->Pause();
  });
}

void TMovieForm::PauseMIClick() {
  Guarded([this] {
    if (Vp1->GetMode() == TMediaPlayer::mpPlaying) {
      Vp1->Pause();
      PlayState = 2;
    } else {
      Vp1->Play();
      PlayState = 1;
    }
  });
}

void TMovieForm::WMDropFiles(const QList<QUrl>& urls) {
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  const QString name = urls.first().toLocalFile();
  const QFileInfo info(name);
  if (name.isEmpty() || !info.exists() || info.isDir()) return;
  HasPendingFile = true;
  PendingFile = name;
  PlayState = 1;
  NextMIClick();
}
