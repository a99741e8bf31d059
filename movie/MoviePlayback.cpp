// The playback controller: the tick, the playback commands and dropped files.
#include "movie/Movie.h"

#include "controls/ColorBoxs.h"
#include "playlist/MovieCom.h"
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
  if (!PlaylistDlg || PlaylistDlg->FileList.isEmpty()) return QString();
  TColorListBox* list = PlaylistDlg->ListBox;
  list->SetCurIndex(
      NextEntryIndex(list->CurIndex(), list->Items().Count(), PlaylistDlg->RandomOn()));
  PlaylistDlg->CurrentEntryChanged();
  return PlaylistDlg->FileList[list->CurIndex()];
}

void TMovieForm::PrepareNextMovie() {
  // The player can then go straight on to the next movie at the end; the tick still decides,
  // and opens what it decides.
  if (PlayState == 1 && !CommandLineMode && !HasPendingFile) Vp1->PrepareNext(PlaylistPeek());
}

QString TMovieForm::PlaylistPeek() {
  if (!PlaylistDlg || PlaylistDlg->FileList.isEmpty()) return QString();
  const TColorListBox* list = PlaylistDlg->ListBox;
  return PlaylistDlg->FileList[PeekNextEntryIndex(list->CurIndex(), list->Items().Count(),
                                                  PlaylistDlg->RandomOn())];
}

void TMovieForm::PlaylistPlayEntry(TPlaylistDlg* sender) {
  TColorListBox* list = sender->ListBox;
  const int chosen = list->ItemIndex;
  // Enter over an entry with nothing selected: there is no entry to play.
  if (chosen < 0 || chosen >= sender->FileList.size()) return;
  HasPendingFile = true;
  PendingFile = sender->FileList[chosen];
  list->SetCurIndex(chosen);
  sender->CurrentEntryChanged();
  PlayState = 1;
  NextMIClick();
  if (sender->RandomOn()) MarkPlayed(chosen, static_cast<int>(sender->FileList.size()));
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
