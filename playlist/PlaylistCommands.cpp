// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's commands: drop, add, remove, move, play now, keys and toggles.
#include "playlist/Playlist.h"

#include "playlist/AddDialog.h"

#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"
#include "desktop/HelpViewer.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"

#include <QCursor>
#include <QDir>
#include <QStandardPaths>

void TPlaylistDlg::WMDropFiles(const QList<QUrl>& urls, QPoint screenPos) {
  const QPoint at = ListBox->mapFromGlobal(screenPos);
  InsertPos = ListBox->ItemAtPos(at.x(), at.y());
  if (InsertPos == -1) InsertPos = model_.Count();
  QStringList names;
  for (const QUrl& url : urls)
    names << FilePaths::FromUrl(url);
  model_.Drop(InsertPos, names);
}

void TPlaylistDlg::InsertFile(const QString& path) {
  model_.Insert(InsertPos, {path});
  ++InsertPos;
}

void TPlaylistDlg::AddFolderFiles(const QString& folder) {
  model_.Drop(InsertPos, {folder});
}

void TPlaylistDlg::AddBtnClick() {
  const QStringList chosen =
      ChooseFiles ? ChooseFiles(this)
                  : ChooseFilesToAdd(this, QStringLiteral("Add file(s) to playlist"),
                                     OpenDlgFolder(), kOpenDlgFilter.split(QStringLiteral(";;")));
  model_.AddChosen(chosen);
}

QString TPlaylistDlg::OpenDlgFolder() const {
  // Asked off this thread: a folder on a share that has stopped answering is passed over.
  const auto isFolder = [wait = PlaylistLimits().fileWait](const QString& path) {
    return ProbeFileWithin(path, wait) == TFileKind::Folder;
  };
  const QString& saved = model_.DialogFolder();
  if (QDir::isAbsolutePath(saved) && isFolder(saved)) return saved;
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (!videos.isEmpty() && isFolder(videos)) return videos;
  // A home on a share that has stopped too: the root, which always answers.
  if (isFolder(QDir::homePath())) return QDir::homePath();
  return QDir::rootPath();
}

void TPlaylistDlg::DelBtnClick() {
  TakeSelection();
  model_.RemoveSelected();
}

void TPlaylistDlg::ListBoxItemMove() {
  // The list box has moved the item already, with its selection flag and the current entry: the
  // model makes the same move, and the list box need not be shown it again.
  syncing_ = true;
  model_.Move(ListBox->MovedFrom, ListBox->MovedTo);
  syncing_ = false;
}

bool TPlaylistDlg::PointerOverEntry() const {
  const QPoint at = ListBox->mapFromGlobal(QCursor::pos());
  return ListBox->ItemAtPos(at.x(), at.y()) != -1;
}

void TPlaylistDlg::ListBoxDblClick() {
  if (!PointerOverEntry()) return;
  PlayFocusEntry();
}

void TPlaylistDlg::PlayFocusEntry() {
  // With no focus entry (nothing selected) nothing plays.
  TakeSelection();
  model_.PlayEntry(model_.Selection().focus);
}

void TPlaylistDlg::ListBoxKeyDown(int& key, Qt::KeyboardModifiers shift) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Ctrl with an arrow moves the selected entries one place, as dragging them a row does;
      // the list's own handling would move the selection instead.
      if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) ==
          Qt::ControlModifier) {
        TakeSelection();
        model_.MoveSelected(key == Qt::Key_Up ? -1 : 1);
        key = 0;
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // The entry the keyboard marks, wherever the pointer is: a list walked with the keys
      // plays from them alone.
      PlayFocusEntry();
      break;
    case Qt::Key_Delete:
      DelBtnClick();
      break;
    case Qt::Key_F1:
      Help::ShowContext(Help::kPlaylistWindowTopic);
      break;
    default:
      break;
  }
}

void TPlaylistDlg::MuteBtnClick() {
  model_.SetMute(MuteBtn->Down());
  MTImg->setVisible(model_.MuteOn());
}

void TPlaylistDlg::RandomBtnClick() {
  // The button went down or up with the click; the picture follows the model's flag.
  model_.SetRandom(RandomBtn->Down());
}
