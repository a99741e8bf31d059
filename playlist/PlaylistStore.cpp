// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's stored list: loading, saving, the place to resume from, and waiting for
// a drive that is not there yet.
#include "playlist/Playlist.h"

#include "controls/ColorBoxs.h"
#include "platform/FilePaths.h"
#include "platform/PlaylistFile.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "playlist/Logging.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// How often the files of a stored list are looked for while none of them is there.
constexpr int kLookForFilesMs = 5000;
// How long the window waits for the files of a stored list before it shows the list as stored
// and takes the answers as they come, and how long they may take in all.
constexpr std::chrono::milliseconds kCheckWaitMs{100};
constexpr qint64 kCheckLimitMs = 5000;
constexpr int kCheckPollMs = 50;
// How long the playlist file must be quiet after a change before it is read again.
constexpr int kReloadSettleMs = 300;

// What tells one version of a file from another without reading it: its inode, size and the
// time of its last write, to the nanosecond.
QString FileStamp(const QString& path) {
  struct stat info {};
  if (::stat(FilePaths::ToNative(path).constData(), &info) != 0) return QString();
  return QStringLiteral("%1 %2 %3.%4")
      .arg(info.st_ino)
      .arg(info.st_size)
      .arg(info.st_mtim.tv_sec)
      .arg(info.st_mtim.tv_nsec);
}

QString PathFromStored(const QString& stored) {
  if (stored.startsWith(QStringLiteral("file://")))
    return FilePaths::FromUrl(QUrl::fromEncoded(stored.toLatin1()));
  return stored;
}

}  // namespace

QStringList TPlaylistDlg::ReadStoredEntries() {
  const TPlaylistFileRead read = ReadPlaylistFile(playlistFile_->Path());
  switch (read.status) {
    case TPlaylistFileRead::TStatus::Read:
      loadedBytes_ = read.bytes;
      return read.paths;
    case TPlaylistFileRead::TStatus::Unreadable:
      // Whatever stands there may still be someone's list: it is neither read nor replaced.
      qCWarning(lcPlaylist, "playlist file %s cannot be read (%s); changes will not be saved",
                qUtf8Printable(playlistFile_->Path()), qUtf8Printable(read.error));
      fileUnreadable_ = true;
      return {};
    case TPlaylistFileRead::TStatus::Missing:
      break;
  }
  return MoveOldFilesSection();
}

QStringList TPlaylistDlg::MoveOldFilesSection() {
  // The numbered values that are there, in the order of their numbers: "FileCnt" may say
  // anything ("-5", "abc", a count in the billions) and is not trusted.
  std::vector<std::pair<qulonglong, QString>> numbered;
  for (const QString& name : ReadRegValueNames(FilesSection)) {
    bool number = false;
    const qulonglong k = name.toULongLong(&number, 10);
    if (number && k > 0) numbered.emplace_back(k, name);
  }
  if (numbered.empty()) return {};
  std::sort(numbered.begin(), numbered.end());
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(numbered.size()));
  for (const auto& [k, name] : numbered)
    entries << ReadRegString(FilesSection, name);
  // The old section goes only once the list is safely in its own file.
  if (leaveStored_) return entries;
  playlistFile_->Save(entries);
  if (playlistFile_->Flush()) {
    EraseRegSection(FilesSection);
    loadedBytes_ = PlaylistFileBytes(entries);
  }
  return entries;
}

void TPlaylistDlg::LoadPlaylist() {
  playlistFile_ =
      std::make_unique<TPlaylistFile>(SettingsFolder() + QStringLiteral("/Playlist.m3u8"));
  lookForFilesTimer_.setInterval(kLookForFilesMs);
  connect(&lookForFilesTimer_, &QTimer::timeout, this, &TPlaylistDlg::LookForMissingFiles,
          Qt::UniqueConnection);
  checkTimer_.setInterval(kCheckPollMs);
  connect(&checkTimer_, &QTimer::timeout, this, &TPlaylistDlg::TakeCheckedList,
          Qt::UniqueConnection);
  const QStringList stored = ReadStoredEntries();
  ShowStoredList(stored, [this, stored] {
    if (waitingForFiles_)
      qCInfo(lcPlaylist, "playlist %s loaded: none of its %lld files is there yet",
             qUtf8Printable(playlistFile_->Path()), static_cast<long long>(stored.size()));
    else
      qCInfo(lcPlaylist, "playlist %s loaded: %lld entries%s",
             qUtf8Printable(playlistFile_->Path()), static_cast<long long>(FileList.size()),
             stored.size() > FileList.size()
                 ? qUtf8Printable(QStringLiteral(", %1 missing files left out")
                                      .arg(stored.size() - FileList.size()))
                 : "");
    ResumePlace();
  });
  // Shown as stored while its files answer, from its place.
  if (CheckingFiles()) ResumePlace();
  seenStamp_ = FileStamp(playlistFile_->Path());
  WatchPlaylistFile();
}

void TPlaylistDlg::ShowStoredList(const QStringList& stored, std::function<void()> then) {
  fileChecks_ = std::make_unique<TFileChecks>(stored);
  checkedList_ = stored;
  afterCheck_ = std::move(then);
  if (fileChecks_->WaitFor(kCheckWaitMs)) {
    TakeCheckedList();
    return;
  }
  qCInfo(lcPlaylist, "the files of the playlist are slow to answer; it plays once they have");
  // Meanwhile the list shows as stored.
  if (FileList != stored) SetEntries(stored);
  checkClock_.start();
  checkTimer_.start();
}

void TPlaylistDlg::TakeCheckedList() {
  if (CheckingFiles() && !fileChecks_->Finished() && checkClock_.elapsed() < kCheckLimitMs) return;
  checkTimer_.stop();
  QStringList kept;
  bool anyThere = false;
  for (qsizetype i = 0; i < checkedList_.size(); ++i) {
    const TFileChecks::TAnswer answer = fileChecks_->Answer(i);
    anyThere = anyThere || answer == TFileChecks::TAnswer::File;
    if (answer != TFileChecks::TAnswer::NoFile) kept << checkedList_[i];
  }
  // None of the files there, though entries are stored: most likely a drive that mounts later.
  // The list stays as stored, so that no save can make it shorter, and is looked at again.
  if (!anyThere && !checkedList_.isEmpty()) {
    SetEntries(checkedList_);
    waitingForFiles_ = true;
    lookForFilesTimer_.start();
  } else {
    SetEntries(kept);
    StopWaitingForFiles();
  }
  checkedList_.clear();
  const std::function<void()> then = std::move(afterCheck_);
  afterCheck_ = nullptr;
  if (then) then();
}

void TPlaylistDlg::SetEntries(const QStringList& paths) {
  FileList = paths;
  QStringList texts;
  texts.reserve(paths.size());
  for (const QString& path : paths)
    texts << DisplayText(path);
  ListBox->SetItems(texts);
  ClearSelection();
}

void TPlaylistDlg::ResumePlace() {
  // With no place stored there is no current entry yet, and the first entry plays first.
  bool stored = false;
  int current = ReadRegString(RegSection(), Setting::kLastNum).toInt(&stored, 10);
  if (!stored || FileList.isEmpty()) current = -1;
  const QString lastFile = PathFromStored(ReadRegString(RegSection(), Setting::kLastFile));
  const bool elsewhere = current < 0 || current >= FileList.size() || FileList[current] != lastFile;
  if (lastFile != Setting::kMissing && elsewhere && FileList.contains(lastFile))
    current = static_cast<int>(FileList.indexOf(lastFile));
  ListBox->SetCurIndex(current);
  placeFile_ = current >= 0 && current < FileList.size() ? FileList[current] : lastFile;
}

void TPlaylistDlg::LookForMissingFiles() {
  // A look still under way, or one whose worker hangs on a dead mount, is not doubled.
  if (!waitingForFiles_ || CheckingFiles() || (fileChecks_ && fileChecks_->Busy())) return;
  // Once some are there, the list loads as at a normal start, without the ones still missing.
  ShowStoredList(FileList, [this] {
    if (waitingForFiles_) return;
    ResumePlace();
    EntriesChanged(TMarks::Reset);
  });
}

void TPlaylistDlg::StopWaitingForFiles() {
  waitingForFiles_ = false;
  lookForFilesTimer_.stop();
}

void TPlaylistDlg::SavePlace() {
  const int current = ListBox->CurIndex();
  if (leaveStored_ || current < 0 || current >= FileList.size()) return;
  placeFile_ = FileList[current];
  WriteRegInt(RegSection(), Setting::kLastNum, current);
  WriteRegString(RegSection(), Setting::kLastFile, FilePaths::AsText(placeFile_));
}

void TPlaylistDlg::SavePlaylist() {
  if (leaveStored_ || !playlistFile_) return;
  if (!fileUnreadable_) playlistFile_->Save(FileList);
  WriteRegInt(RegSection(), Setting::kFileCnt, static_cast<int>(FileList.size()));
  WriteRegString(RegSection(), Setting::kDir, OpenDlgInitialDir);
  // The place is the entry last started, wherever the list has moved it since; when it is gone
  // from the list, the current entry as the list keeps it.
  const int current = ListBox->CurIndex();
  int place = current;
  if (current < 0 || current >= FileList.size() || FileList[current] != placeFile_) {
    const qsizetype found = FileList.indexOf(placeFile_);
    if (found >= 0) place = static_cast<int>(found);
  }
  WriteRegInt(RegSection(), Setting::kLastNum, place);
  if (place >= 0 && place < FileList.size())
    WriteRegString(RegSection(), Setting::kLastFile, FilePaths::AsText(FileList[place]));
}

void TPlaylistDlg::WatchPlaylistFile() {
  // The folder too: a script or a sync tool replaces the file by renaming a new one over it,
  // which ends a watch on the file itself.
  const QString path = playlistFile_->Path();
  QDir().mkpath(QFileInfo(path).absolutePath());
  fileWatcher_.addPath(QFileInfo(path).absolutePath());
  if (QFileInfo::exists(path)) fileWatcher_.addPath(path);
  reloadTimer_.setSingleShot(true);
  // A writer that takes a moment is read once it is done.
  reloadTimer_.setInterval(kReloadSettleMs);
  connect(&fileWatcher_, &QFileSystemWatcher::fileChanged, this, &TPlaylistDlg::PlaylistFileChanged,
          Qt::UniqueConnection);
  connect(&fileWatcher_, &QFileSystemWatcher::directoryChanged, this,
          &TPlaylistDlg::PlaylistFileChanged, Qt::UniqueConnection);
  connect(&reloadTimer_, &QTimer::timeout, this, &TPlaylistDlg::ReloadPlaylistFile,
          Qt::UniqueConnection);
}

void TPlaylistDlg::PlaylistFileChanged() {
  const QString path = playlistFile_->Path();
  if (!fileWatcher_.files().contains(path) && QFileInfo::exists(path)) fileWatcher_.addPath(path);
  // The folder also changes with every write of the settings file beside it: only a playlist
  // file that is another file now, or was written since, is worth reading again.
  const QString stamp = FileStamp(path);
  if (stamp == seenStamp_) return;
  seenStamp_ = stamp;
  reloadTimer_.start();
}

void TPlaylistDlg::ReloadPlaylistFile() {
  if (leaveStored_ || fileUnreadable_) return;
  const TPlaylistFileRead read = ReadPlaylistFile(playlistFile_->Path());
  // Only a whole list written by someone else: a file being removed and written again reads
  // Missing for a moment, and the program's own saves are known by their bytes.
  if (read.status != TPlaylistFileRead::TStatus::Read || read.bytes == loadedBytes_ ||
      playlistFile_->IsOwnContent(read.bytes))
    return;
  loadedBytes_ = read.bytes;
  qCInfo(lcPlaylist, "playlist file %s changed; %lld entries loaded",
         qUtf8Printable(playlistFile_->Path()), static_cast<long long>(read.paths.size()));
  // The current entry stays on its file when that is still listed; the movie playing goes on.
  const int current = ListBox->CurIndex();
  const QString currentFile =
      current >= 0 && current < FileList.size() ? FileList[current] : QString();
  const int focus = ListBox->ItemIndex;
  const auto keepCurrent = [this, currentFile] {
    const qsizetype found = currentFile.isEmpty() ? -1 : FileList.indexOf(currentFile);
    ListBox->SetCurIndex(found >= 0 ? static_cast<int>(found) : -1);
  };
  ShowStoredList(read.paths, [this, keepCurrent, focus] {
    keepCurrent();
    if (focus >= 0 && focus < FileList.size()) ListBox->SetItemIndex(focus);
    EntriesChanged(TMarks::Reset, TSave::No);
  });
  // Shown as read while its files answer, the current entry on its file all the same.
  if (CheckingFiles()) keepCurrent();
}
