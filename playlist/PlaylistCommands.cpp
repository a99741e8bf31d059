// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's commands: drop, add, remove, move, play now, keys and toggles.
#include "playlist/Playlist.h"

#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"
#include "desktop/HelpViewer.h"
#include "playlist/DisplayText.h"
#include "playlist/DroppedEntries.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"

#include <QCursor>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

// How long a command holds up the window for the file system. A drop of a few files, or of a
// folder of a few hundred, goes in within the drop itself.
constexpr std::chrono::milliseconds kFileWaitTime{100};

}  // namespace

void TPlaylistDlg::WMDropFiles(const QList<QUrl>& urls, QPoint screenPos) {
  const QPoint at = ListBox->mapFromGlobal(screenPos);
  InsertPos = ListBox->ItemAtPos(at.x(), at.y());
  if (InsertPos == -1) InsertPos = static_cast<int>(FileList.size());
  ClearSelection();
  QStringList names;
  for (const QUrl& url : urls)
    names << FilePaths::FromUrl(url);
  InsertDropped(names);
}

void TPlaylistDlg::InsertFile(const QString& path) {
  InsertFiles({path});
  EntriesChanged(TMarks::Reset);
}

void TPlaylistDlg::AddFolderFiles(const QString& folder) {
  InsertDropped({folder});
}

void TPlaylistDlg::InsertDropped(const QStringList& names) {
  // A share that stops answering, or a tree of many thousand files, must not freeze the window:
  // the names are looked at and the folders walked off this thread.
  const int position = InsertPos;
  const std::optional<QStringList> block = DroppedEntriesWithin(
      names, kFileWaitTime, dropReturn_,
      [this, position](const QStringList& late) { InsertLateBlock(position, late); });
  if (!block) return;
  InsertFiles(*block);
  EntriesChanged(TMarks::Reset);
}

void TPlaylistDlg::InsertLateBlock(int position, const QStringList& block) {
  // Nothing came of the drop, and the list has not changed since: the marks stay.
  if (block.isEmpty()) return;
  // The block goes in whole at the position the drop pointed at. The list may have been edited
  // meanwhile: the position is then only a number, kept within the list (a list grown shorter
  // takes the block at its end); following an entry through the edits would put it nowhere
  // better when that entry has gone.
  InsertPos = position;
  InsertFiles(block);
  EntriesChanged(TMarks::Reset);
}

void TPlaylistDlg::InsertFiles(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const int count = static_cast<int>(paths.size());
  InsertPos = std::clamp(InsertPos, 0, static_cast<int>(FileList.size()));
  if (ListBox->CurIndex() >= InsertPos) ListBox->SetCurIndex(ListBox->CurIndex() + count);
  QStringList texts;
  texts.reserve(count);
  for (const QString& path : paths)
    texts << DisplayText(path);
  FileList.insert(InsertPos, count, QString());
  std::copy(paths.begin(), paths.end(), FileList.begin() + InsertPos);
  // The selection flags first: the list control sizes its flags to the items when they change,
  // and must find them in step already.
  ListBox->Selected.insert(
      ListBox->Selected.begin() + std::min<qsizetype>(InsertPos, ListBox->Selected.size()),
      static_cast<size_t>(count), false);
  ListBox->Items().InsertBlock(InsertPos, texts);
  InsertPos += count;
}

void TPlaylistDlg::AddBtnClick() {
  const QStringList chosen = ChooseFiles ? ChooseFiles(this) : [this] {
    QFileDialog dialog(this, QStringLiteral("Add file(s) to playlist"), OpenDlgFolder());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(kOpenDlgFilter.split(QStringLiteral(";;")));
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
  }();
  if (chosen.isEmpty()) return;
  QStringList texts;
  for (const QString& path : chosen)
    texts << DisplayText(path);
  FileList << chosen;
  ListBox->Items().InsertBlock(ListBox->Items().Count(), texts);
  ListBox->Selected.resize(static_cast<size_t>(FileList.size()), false);
  OpenDlgInitialDir = QFileInfo(chosen.first()).absolutePath() + QLatin1Char('/');
  EntriesChanged(TMarks::Reset);
}

QString TPlaylistDlg::OpenDlgFolder() const {
  // Asked off this thread: a folder on a share that has stopped answering is passed over.
  const auto isFolder = [](const QString& path) {
    return ProbeFileWithin(path, kFileWaitTime) == TFileKind::Folder;
  };
  if (QDir::isAbsolutePath(OpenDlgInitialDir) && isFolder(OpenDlgInitialDir))
    return OpenDlgInitialDir;
  QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
  if (!videos.isEmpty() && isFolder(videos)) return videos;
  return QDir::homePath();
}

void TPlaylistDlg::DelBtnClick() {
  if (ListBox->ItemIndex == -1) return;
  // The same positions leave both lists, in one pass each.
  QStringList kept;
  kept.reserve(FileList.size());
  const auto& selected = ListBox->Selected;
  for (qsizetype i = 0; i < FileList.size(); ++i)
    if (static_cast<size_t>(i) >= selected.size() || !selected[static_cast<size_t>(i)])
      kept << FileList[i];
  FileList.swap(kept);
  ListBox->DeleteSelected();
  ListBox->Selected.resize(static_cast<size_t>(FileList.size()), false);
  EntriesChanged(TMarks::Reset);
}

void TPlaylistDlg::ListBoxItemMove() {
  FileList.move(ListBox->MovedFrom, ListBox->MovedTo);
  // The marks stay with the positions, not with the moved entries.
  EntriesChanged(TMarks::Keep);
}

bool TPlaylistDlg::PointerOverEntry() const {
  const QPoint at = ListBox->mapFromGlobal(QCursor::pos());
  return ListBox->ItemAtPos(at.x(), at.y()) != -1;
}

void TPlaylistDlg::ListBoxDblClick() {
  if (PointerOverEntry()) Q_EMIT OnPlayEntry(this);
}

void TPlaylistDlg::ListBoxKeyDown(int& key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      ListBoxDblClick();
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
  MTImg->setVisible(MuteBtn->Down());
  WriteRegFlag(RegSection(), Setting::kMute, MuteBtn->Down());
}

void TPlaylistDlg::RandomBtnClick() {
  RDImg->setVisible(RandomBtn->Down());
  WriteRegFlag(RegSection(), Setting::kRandom, RandomBtn->Down());
  // The order changes; the marks stay as they are.
  Q_EMIT OnOrderChanged(this);
}
