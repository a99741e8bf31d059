// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist model's stored list: loading, saving, the place to resume from, edits from
// outside, and waiting for a drive that is not there yet.
#include "playlist/PlaylistModel.h"

#include "base/LogText.h"
#include "base/ReturnPath.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "playlist/Logging.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"
#include "storage/PlaylistFile.h"
#include "storage/SilentFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString PathFromStored(const QString& stored) {
  if (stored.startsWith(QStringLiteral("file://")))
    return FilePaths::FromUrl(QUrl::fromEncoded(stored.toLatin1()));
  return stored;
}

}  // namespace

QStringList TPlaylistModel::ReadStoredEntries() {
  const TStorageLimits& limits = StorageLimits();
  const QString path = playlistFile_->Path();
  // Read off this thread: a file on a share that does not answer must not keep the window away.
  const TPlaylistFileRead read =
      PlaylistFromFile(path, ReadWholeFileWithin(path, limits.playlistMaxBytes, limits.readWait));
  switch (read.status) {
    case TPlaylistFileRead::TStatus::Read: {
      // Being written in place as it was read, or stopped mid-line a moment ago: shown as read,
      // but taken only once it is still and whole, and nothing is saved over it until then.
      const bool whole = !read.moving && (read.bytes.endsWith('\n') ||
                                          !WrittenWithin(read.stamp, limits_.unendedSettle));
      TakeInRead(read, whole);
      if (whole) {
        FinishOldFilesMove(read.paths);
      } else {
        qCInfo(lcPlaylist, "playlist file %s is being written; it is read again once it is whole",
               qUtf8Printable(LogText(path)));
        reloadTimer_.start();
      }
      return read.paths;
    }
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

void TPlaylistModel::TakeInRead(const TPlaylistFileRead& read, bool whole) {
  loadedBytes_ = read.bytes;
  // A version not taken whole is known as none: it is read again, and any save of ours finds
  // someone else's file in its place and is dropped.
  const TFileStamp taken = whole ? read.stamp : TFileStamp();
  seenStamp_ = taken;
  playlistFile_->TakenIn(taken, TAtomicFile::TPending::Drop);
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

void TPlaylistModel::RefuseFile(const QString& why) {
  // Whatever stands there may still be someone's list: it is neither read nor replaced, and it
  // is looked at again when it changes.
  if (fileUnreadable_) return;
  // In a settings folder said not to answer at start, this is what was said then.
  if (InSilentFolder(playlistFile_->Path()))
    qCInfo(lcPlaylist, "playlist file %s cannot be read (%s); changes will not be saved",
           qUtf8Printable(LogText(playlistFile_->Path())), qUtf8Printable(why));
  else
    qCWarning(lcPlaylist, "playlist file %s cannot be read (%s); changes will not be saved",
              qUtf8Printable(LogText(playlistFile_->Path())), qUtf8Printable(why));
  fileUnreadable_ = true;
}

void TPlaylistModel::SetAsideTooBig(const QString& why) {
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

QStringList TPlaylistModel::OldFilesSection() const {
  // The numbered values that are there, in the order of their numbers: "FileCnt" may say
  // anything ("-5", "abc", a count in the billions) and is not trusted.
  std::vector<std::pair<qulonglong, QString>> numbered;
  for (const QString& name : ReadRegValueNames(filesSection_)) {
    bool number = false;
    const qulonglong k = name.toULongLong(&number, 10);
    if (number && k > 0) numbered.emplace_back(k, name);
  }
  std::sort(numbered.begin(), numbered.end());
  QStringList entries;
  entries.reserve(static_cast<qsizetype>(numbered.size()));
  for (const auto& [k, name] : numbered)
    entries << ReadRegString(filesSection_, name);
  return entries;
}

QStringList TPlaylistModel::MoveOldFilesSection() {
  QStringList entries = OldFilesSection();
  if (entries.isEmpty()) return {};
  // The old section goes only once the list is safely in its own file: a stop in between finds
  // both, and the next start ends the move (FinishOldFilesMove).
  if (leaveStored_) return entries;
  playlistFile_->Save(entries);
  if (playlistFile_->Flush()) {
    EraseRegSection(filesSection_);
    loadedBytes_ = PlaylistFileBytes(entries);
    qCInfo(lcPlaylist,
           "the %lld entries of the settings file's old [Files] section were moved into %s",
           static_cast<long long>(entries.size()), qUtf8Printable(LogText(playlistFile_->Path())));
  }
  return entries;
}

void TPlaylistModel::FinishOldFilesMove(const QStringList& fileEntries) {
  if (leaveStored_ || ReadRegValueNames(filesSection_).isEmpty()) return;
  // Only a section whose list the playlist file already holds, entry for entry, was moved: any
  // other is someone's list (an earlier version run again since), left where it is.
  if (OldFilesSection() != fileEntries) return;
  EraseRegSection(filesSection_);
  qCInfo(lcPlaylist, "the settings file's old [Files] section, already in %s, was removed",
         qUtf8Printable(LogText(playlistFile_->Path())));
}

void TPlaylistModel::LoadPlaylist() {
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
  lookForFilesTimer_.setInterval(static_cast<int>(limits_.lookForFiles.count()));
  connect(&lookForFilesTimer_, &QTimer::timeout, this, &TPlaylistModel::LookForMissingFiles,
          Qt::UniqueConnection);
  checkTimer_.setInterval(static_cast<int>(limits_.checkPoll.count()));
  connect(&checkTimer_, &QTimer::timeout, this, &TPlaylistModel::TakeCheckedList,
          Qt::UniqueConnection);
  const QStringList stored = ReadStoredEntries();
  ShowStoredList(stored, [this, stored] {
    if (waitingForFiles_)
      qCInfo(lcPlaylist, "playlist %s loaded: none of its %lld files is there yet",
             qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(stored.size()));
    else
      qCInfo(lcPlaylist, "playlist %s loaded: %lld entries%s",
             qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(paths_.size()),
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

void TPlaylistModel::ShowStoredList(const QStringList& stored, std::function<void()> then) {
  fileChecks_ = std::make_unique<TFileChecks>(stored);
  checkedList_ = stored;
  afterCheck_ = std::move(then);
  if (fileChecks_->WaitFor(limits_.checkWait)) {
    TakeCheckedList();
    return;
  }
  qCInfo(lcPlaylist, "the files of the playlist are slow to answer; it plays once they have");
  // Meanwhile the list shows as stored.
  if (paths_ != stored) SetEntries(stored);
  checkClock_.start();
  checkTimer_.start();
}

void TPlaylistModel::TakeCheckedList() {
  if (CheckingFiles() && !fileChecks_->Finished() &&
      checkClock_.elapsed() < limits_.checkLimit.count())
    return;
  checkTimer_.stop();
  bool anyThere = false;
  missingAtLoad_ = 0;
  QSet<QString> missing;
  for (qsizetype i = 0; i < checkedList_.size(); ++i) {
    const TFileChecks::TAnswer answer = fileChecks_->Answer(i);
    anyThere = anyThere || answer == TFileChecks::TAnswer::File;
    if (answer == TFileChecks::TAnswer::NoFile) {
      ++missingAtLoad_;
      missing.insert(checkedList_[i]);
    }
  }
  const bool missingChanged = missing != missing_;
  missing_ = std::move(missing);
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
  if (missingChanged) Q_EMIT MissingChanged();
  const std::function<void()> then = std::move(afterCheck_);
  afterCheck_ = nullptr;
  if (then) then();
}

void TPlaylistModel::SetEntries(const QStringList& paths) {
  paths_ = paths;
  texts_.clear();
  texts_.reserve(paths.size());
  for (const QString& path : paths)
    texts_ << DisplayText(path);
  selection_ = TPlaylistSelection();
  selection_.flags.assign(static_cast<size_t>(Count()), false);
  Q_EMIT ListChanged();
}

void TPlaylistModel::ResumePlace() {
  // With no place stored there is no current entry yet, and the first entry plays first.
  bool stored = false;
  int current = ReadRegString(section_, Setting::kLastNum).toInt(&stored, 10);
  if (!stored || paths_.isEmpty()) current = -1;
  const QString lastFile = PathFromStored(ReadRegString(section_, Setting::kLastFile));
  const bool elsewhere = current < 0 || current >= paths_.size() || paths_[current] != lastFile;
  if (lastFile != Setting::kMissing && elsewhere && paths_.contains(lastFile))
    current = static_cast<int>(paths_.indexOf(lastFile));
  MoveCurrent(current);
  placeFile_ = current >= 0 && current < paths_.size() ? paths_[current] : lastFile;
}

void TPlaylistModel::LookForMissingFiles() {
  // A look still under way, or one whose worker hangs on a dead mount, is not doubled.
  if (!waitingForFiles_ || CheckingFiles() || (fileChecks_ && fileChecks_->Busy())) return;
  // Once some are there, the list loads as at a normal start, without the ones still missing.
  ShowStoredList(paths_, [this] {
    if (waitingForFiles_) return;
    ResumePlace();
    Changed(TMarks::Reset);
  });
}

void TPlaylistModel::StopWaitingForFiles() {
  waitingForFiles_ = false;
  lookForFilesTimer_.stop();
}

bool TPlaylistModel::Missing(int index) const {
  return index >= 0 && index < paths_.size() && missing_.contains(paths_[index]);
}

void TPlaylistModel::SavePlace() {
  const int current = current_;
  if (current < 0 || current >= paths_.size()) return;
  // It plays: its file is there now.
  if (missing_.remove(paths_[current])) Q_EMIT MissingChanged();
  if (leaveStored_) return;
  placeFile_ = paths_[current];
  WriteRegInt(section_, Setting::kLastNum, current);
  WriteRegString(section_, Setting::kLastFile, FilePaths::AsText(placeFile_));
}

void TPlaylistModel::SavePlaylist() {
  if (leaveStored_ || !playlistFile_) return;
  if (!fileUnreadable_) playlistFile_->Save(paths_);
  WriteRegInt(section_, Setting::kFileCnt, static_cast<int>(paths_.size()));
  WriteRegString(section_, Setting::kDir, dialogFolder_);
  // The place is the entry last started, wherever the list has moved it since; when it is gone
  // from the list, the current entry as the list keeps it.
  const int current = current_;
  int place = current;
  if (current < 0 || current >= paths_.size() || paths_[current] != placeFile_) {
    const qsizetype found = paths_.indexOf(placeFile_);
    if (found >= 0) place = static_cast<int>(found);
  }
  WriteRegInt(section_, Setting::kLastNum, place);
  if (place >= 0 && place < paths_.size())
    WriteRegString(section_, Setting::kLastFile, FilePaths::AsText(paths_[place]));
}

void TPlaylistModel::FlushPlaylist() {
  if (playlistFile_) playlistFile_->Flush();
}

void TPlaylistModel::WatchPlaylistFile() {
  watchTimer_.setInterval(StorageLimits().settingsLookAgain);
  connect(&watchTimer_, &QTimer::timeout, this, &TPlaylistModel::LookAtWatchedFolder,
          Qt::UniqueConnection);
  const QString folder = QFileInfo(playlistFile_->Path()).absolutePath();
  if (ProbeFileWithin(folder, StorageLimits().readWait) == TFileKind::NoAnswer)
    watchTimer_.start();
  else
    SetWatches();
  connect(&fileWatcher_, &QFileSystemWatcher::fileChanged, this,
          &TPlaylistModel::PlaylistFileChanged, Qt::UniqueConnection);
  connect(&fileWatcher_, &QFileSystemWatcher::directoryChanged, this,
          &TPlaylistModel::PlaylistFileChanged, Qt::UniqueConnection);
  connect(&reloadTimer_, &QTimer::timeout, this, &TPlaylistModel::ReloadPlaylistFile,
          Qt::UniqueConnection);
}

void TPlaylistModel::SetWatches() {
  // The folder too: a script or a sync tool replaces the file by renaming a new one over it,
  // which ends a watch on the file itself.
  const QString path = playlistFile_->Path();
  QDir().mkpath(QFileInfo(path).absolutePath());
  fileWatcher_.addPath(QFileInfo(path).absolutePath());
  fileWatcher_.addPath(path);
}

void TPlaylistModel::LookAtWatchedFolder() {
  if (!watchLook_) watchLook_.emplace(QFileInfo(playlistFile_->Path()).absolutePath());
  const std::optional<TFileKind> answer = watchLook_->Answer();
  if (!answer) return;
  watchLook_.reset();
  if (*answer == TFileKind::NoAnswer) return;
  watchTimer_.stop();
  SetWatches();
  // What changed there while it did not answer.
  reloadTimer_.start();
}

void TPlaylistModel::PlaylistFileChanged() {
  // A file replaced by a rename is another file: its watch is set again. (The folder also
  // changes with every write of the settings file beside it; the look that follows passes over
  // a playlist file that has not changed without reading it.)
  const QString path = playlistFile_->Path();
  if (!fileWatcher_.files().contains(path)) fileWatcher_.addPath(path);
  reloadTimer_.start();
}

void TPlaylistModel::ReloadPlaylistFile() {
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
  StartReadingWholeFile(path, limits.playlistMaxBytes,
                        {seenStamp_, limits.settle, limits_.unendedSettle},
                        [back = dropReturn_, this, path, look](TWholeFile file) {
                          auto shared = std::make_shared<TWholeFile>(std::move(file));
                          back->Post([this, path, look, shared] {
                            if (look == lookCount_) TakeLook(path, *shared);
                          });
                        });
}

void TPlaylistModel::TakeLook(const QString& path, const TWholeFile& file) {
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
      // Written a moment ago, or not ended by a line break yet: a writer may be at it still.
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
  TakeInRead(read, true);
  qCInfo(lcPlaylist, "playlist file %s changed; %lld entries loaded",
         qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(read.paths.size()));
  // The current entry stays on its file when that is still listed; the movie playing goes on.
  const QString currentFile =
      current_ >= 0 && current_ < paths_.size() ? paths_[current_] : QString();
  const int focus = selection_.focus;
  const auto keepCurrent = [this, currentFile] {
    const qsizetype found = currentFile.isEmpty() ? -1 : paths_.indexOf(currentFile);
    MoveCurrent(found >= 0 ? static_cast<int>(found) : -1);
  };
  ShowStoredList(read.paths, [this, keepCurrent, focus] {
    keepCurrent();
    Focus(focus);
    Changed(TMarks::Reset, TSave::No);
  });
  // Shown as read while its files answer, the current entry on its file all the same.
  if (CheckingFiles()) keepCurrent();
}
