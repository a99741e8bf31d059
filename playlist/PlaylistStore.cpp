// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's stored list: loading, saving, the place to resume from, and waiting for
// a drive that is not there yet.
#include "playlist/Playlist.h"

#include "base/LogText.h"
#include "base/ReturnPath.h"
#include "controls/ColorBoxs.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "playlist/Logging.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"
#include "storage/PlaylistFile.h"

#include <QDateTime>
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
QString PathFromStored(const QString& stored) {
  if (stored.startsWith(QStringLiteral("file://")))
    return FilePaths::FromUrl(QUrl::fromEncoded(stored.toLatin1()));
  return stored;
}

}  // namespace

QStringList TPlaylistDlg::ReadStoredEntries() {
  const TStorageLimits& limits = StorageLimits();
  const QString path = playlistFile_->Path();
  // Read off this thread: a file on a share that does not answer must not keep the window away.
  const TPlaylistFileRead read =
      PlaylistFromFile(path, ReadWholeFileWithin(path, limits.playlistMaxBytes, limits.readWait));
  switch (read.status) {
    case TPlaylistFileRead::TStatus::Read:
      TakeInRead(read);
      // Being written in place as it was read: read again once it is still.
      if (read.moving) reloadTimer_.start();
      return read.paths;
    case TPlaylistFileRead::TStatus::Unreadable:
      RefuseFile(read.error);
      return {};
    case TPlaylistFileRead::TStatus::TooBig:
      SetAsideTooBig(read.error);
      return {};
    case TPlaylistFileRead::TStatus::Missing:
      break;
  }
  return MoveOldFilesSection();
}

void TPlaylistDlg::TakeInRead(const TPlaylistFileRead& read) {
  loadedBytes_ = read.bytes;
  seenStamp_ = read.stamp;
  playlistFile_->TakenIn(read.stamp, TAtomicFile::TPending::Drop);
  // What the list does not play stays in the file as it was written.
  playlistFile_->SetLines(read.lines);
  if (read.lines && read.lines->nulLines > 0)
    qCWarning(lcPlaylist,
              "playlist file %s has %lld lines holding a NUL byte; they are kept in the file and "
              "never played",
              qUtf8Printable(LogText(playlistFile_->Path())),
              static_cast<long long>(read.lines->nulLines));
  if (fileUnreadable_) {
    fileUnreadable_ = false;
    qCInfo(lcPlaylist, "playlist file %s can be read again",
           qUtf8Printable(LogText(playlistFile_->Path())));
  }
}

void TPlaylistDlg::RefuseFile(const QString& why) {
  // Whatever stands there may still be someone's list: it is neither read nor replaced, and it
  // is looked at again when it changes.
  if (fileUnreadable_) return;
  qCWarning(lcPlaylist, "playlist file %s cannot be read (%s); changes will not be saved",
            qUtf8Printable(LogText(playlistFile_->Path())), qUtf8Printable(why));
  fileUnreadable_ = true;
}

void TPlaylistDlg::SetAsideTooBig(const QString& why) {
  const QString path = playlistFile_->Path();
  const QString aside =
      path + QStringLiteral(".damaged-") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  if (!QDir().rename(path, aside)) {
    RefuseFile(why);
    return;
  }
  qCWarning(lcPlaylist, "playlist file %s is damaged (%s); kept as %s",
            qUtf8Printable(LogText(path)), qUtf8Printable(why), qUtf8Printable(LogText(aside)));
  seenStamp_ = TFileStamp();
  playlistFile_->TakenIn(TFileStamp(), TAtomicFile::TPending::Keep);
  playlistFile_->SetLines(nullptr);
  fileUnreadable_ = false;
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
  // A save of ours that found someone else's list in its place was dropped: that list is read.
  playlistFile_->GuardOutsideEdits([back = dropReturn_, this] {
    back->Post([this] {
      resaveAfterLook_ = true;
      reloadTimer_.start();
    });
  });
  reloadTimer_.setSingleShot(true);
  // A writer that takes a moment is read once it is done.
  reloadTimer_.setInterval(static_cast<int>(StorageLimits().settle.count()));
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
             qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(stored.size()));
    else
      qCInfo(lcPlaylist, "playlist %s loaded: %lld entries%s",
             qUtf8Printable(LogText(playlistFile_->Path())),
             static_cast<long long>(FileList.size()),
             missingAtLoad_ > 0
                 ? qUtf8Printable(QStringLiteral(", %1 of them missing for now (kept, passed over "
                                                 "until their files are there)")
                                      .arg(missingAtLoad_))
                 : "");
    ResumePlace();
  });
  // Shown as stored while its files answer, from its place.
  if (CheckingFiles()) ResumePlace();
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
  bool anyThere = false;
  missingAtLoad_ = 0;
  for (qsizetype i = 0; i < checkedList_.size(); ++i) {
    const TFileChecks::TAnswer answer = fileChecks_->Answer(i);
    anyThere = anyThere || answer == TFileChecks::TAnswer::File;
    if (answer == TFileChecks::TAnswer::NoFile) ++missingAtLoad_;
  }
  // Every entry stays, its file there or not: a drive that mounts later brings the missing ones
  // back, and only the user removes entries. Missing ones are passed over when their turn comes.
  SetEntries(checkedList_);
  // None of the files there, though entries are stored: most likely a drive that mounts later.
  // Nothing plays, and the files are looked for again.
  if (!anyThere && !checkedList_.isEmpty()) {
    waitingForFiles_ = true;
    lookForFilesTimer_.start();
  } else {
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
  fileWatcher_.addPath(path);
  connect(&fileWatcher_, &QFileSystemWatcher::fileChanged, this, &TPlaylistDlg::PlaylistFileChanged,
          Qt::UniqueConnection);
  connect(&fileWatcher_, &QFileSystemWatcher::directoryChanged, this,
          &TPlaylistDlg::PlaylistFileChanged, Qt::UniqueConnection);
  connect(&reloadTimer_, &QTimer::timeout, this, &TPlaylistDlg::ReloadPlaylistFile,
          Qt::UniqueConnection);
}

void TPlaylistDlg::PlaylistFileChanged() {
  // A file replaced by a rename is another file: its watch is set again. (The folder also
  // changes with every write of the settings file beside it; the look that follows passes over
  // a playlist file that has not changed without reading it.)
  const QString path = playlistFile_->Path();
  if (!fileWatcher_.files().contains(path)) fileWatcher_.addPath(path);
  reloadTimer_.start();
}

void TPlaylistDlg::ReloadPlaylistFile() {
  if (leaveStored_) return;
  const TStorageLimits& limits = StorageLimits();
  // One look at a time, unless the one under way hangs (a dead share): its answer, should it
  // ever come, is then passed over for the newer one's.
  if (lookRunning_ && lookClock_.elapsed() < limits.readWait.count()) {
    lookAgain_ = true;
    return;
  }
  lookRunning_ = true;
  lookClock_.start();
  const quint64 look = ++lookCount_;
  const QString path = playlistFile_->Path();
  // Read off this thread; the answer comes back through the window's event queue.
  StartReadingWholeFile(path, limits.playlistMaxBytes, {seenStamp_, limits.settle},
                        [back = dropReturn_, this, path, look](TWholeFile file) {
                          auto shared = std::make_shared<TWholeFile>(std::move(file));
                          back->Post([this, path, look, shared] {
                            if (look == lookCount_) TakeLook(path, *shared);
                          });
                        });
}

void TPlaylistDlg::TakeLook(const QString& path, const TWholeFile& file) {
  lookRunning_ = false;
  if (lookAgain_) {
    lookAgain_ = false;
    reloadTimer_.start();
  }
  switch (file.status) {
    case TWholeFile::TStatus::Unchanged:
    case TWholeFile::TStatus::NoAnswer:
      return;
    case TWholeFile::TStatus::Missing:
      // A file being removed and written again reads Missing for a moment. What could not be
      // read is gone: the list is saved in its place again.
      seenStamp_ = TFileStamp();
      if (fileUnreadable_) {
        fileUnreadable_ = false;
        playlistFile_->TakenIn(TFileStamp(), TAtomicFile::TPending::Keep);
        SavePlaylist();
      }
      return;
    case TWholeFile::TStatus::Recent:
      // Written a moment ago: a writer may be at it still.
      reloadTimer_.start();
      return;
    case TWholeFile::TStatus::NotAFile:
    case TWholeFile::TStatus::Failed:
      seenStamp_ = TFileStamp();
      RefuseFile(file.Why());
      return;
    case TWholeFile::TStatus::TooBig:
      SetAsideTooBig(file.Why());
      return;
    case TWholeFile::TStatus::Read:
      break;
  }
  if (file.moving) {
    reloadTimer_.start();
    return;
  }
  const TPlaylistFileRead read = PlaylistFromFile(path, file);
  seenStamp_ = read.stamp;
  // The program's own saves are known by their bytes, and a list that holds nothing new is not
  // loaded again; what is pending is still saved over it.
  if (!fileUnreadable_ && (read.bytes == loadedBytes_ || playlistFile_->IsOwnContent(read.bytes))) {
    playlistFile_->TakenIn(read.stamp, TAtomicFile::TPending::Keep);
    if (resaveAfterLook_) SavePlaylist();
    resaveAfterLook_ = false;
    return;
  }
  resaveAfterLook_ = false;
  // Someone else's list: it wins over whatever of ours is not on disk yet.
  TakeInRead(read);
  qCInfo(lcPlaylist, "playlist file %s changed; %lld entries loaded",
         qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(read.paths.size()));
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
