// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/PlaylistStore.h"

#include "base/LogText.h"
#include "base/ReturnPath.h"
#include "playlist/DisplayText.h"
#include "playlist/FileChecks.h"
#include "playlist/Logging.h"
#include "playlist/PlaylistModel.h"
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

QStringList TPlaylistStore::ReadStoredEntries() {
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

void TPlaylistStore::TakeInRead(const TPlaylistFileRead& read, bool whole) {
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

void TPlaylistStore::RefuseFile(const QString& why) {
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

void TPlaylistStore::SetAsideTooBig(const QString& why) {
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

QStringList TPlaylistStore::OldFilesSection() const {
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

QStringList TPlaylistStore::MoveOldFilesSection() {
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

void TPlaylistStore::FinishOldFilesMove(const QStringList& fileEntries) {
  if (leaveStored_ || ReadRegValueNames(filesSection_).isEmpty()) return;
  // Only a section whose list the playlist file already holds, entry for entry, was moved: any
  // other is someone's list (an earlier version run again since), left where it is.
  if (OldFilesSection() != fileEntries) return;
  EraseRegSection(filesSection_);
  qCInfo(lcPlaylist, "the settings file's old [Files] section, already in %s, was removed",
         qUtf8Printable(LogText(playlistFile_->Path())));
}

TPlaylistStore::TPlaylistStore(const TPlaylistLimits& limits, bool leaveStored,
                               std::function<TPlaylistSnapshot()> snapshot)
    : limits_(limits),
      leaveStored_(leaveStored),
      snapshot_(std::move(snapshot)),
      section_(Setting::kMovieSection),
      filesSection_(section_ + QStringLiteral("\\Files")),
      back_(std::make_shared<TReturnPath>(this)) {}

TPlaylistStore::~TPlaylistStore() {
  // Looks still running (or hung on a share) hand nothing in from here on.
  back_->Close();
}

void TPlaylistStore::Load() {
  playlistFile_ =
      std::make_unique<TPlaylistFile>(SettingsFolder() + QStringLiteral("/Playlist.m3u8"));
  // A save of ours that found someone else's list in its place was dropped: that list is read.
  playlistFile_->GuardOutsideEdits([back = back_, this] {
    back->Post([this] {
      resaveAfterLook_ = true;
      reloadTimer_.start();
    });
  });
  reloadTimer_.setSingleShot(true);
  // A writer that takes a moment is read once it is done.
  reloadTimer_.setInterval(StorageLimits().settle);
  lookForFilesTimer_.setInterval(limits_.lookForFiles);
  connect(&lookForFilesTimer_, &QTimer::timeout, this, &TPlaylistStore::LookForMissingFiles);
  checkDeadline_.setSingleShot(true);
  checkDeadline_.setInterval(limits_.checkLimit);
  connect(&checkDeadline_, &QTimer::timeout, this, &TPlaylistStore::TakeCheckedList);
  CheckStoredList(ReadStoredEntries(), TLoad::Start);
  WatchPlaylistFile();
}

void TPlaylistStore::CheckStoredList(const QStringList& stored, TLoad load) {
  const quint64 check = ++checkCount_;
  // The answers come back once all are in; until then, or until the deadline, nothing is asked.
  fileChecks_ = std::make_unique<TFileChecks>(stored, [back = back_, this, check] {
    back->Post([this, check] {
      if (check == checkCount_ && CheckingFiles()) TakeCheckedList();
    });
  });
  checkedList_ = stored;
  checkedLoad_ = load;
  if (fileChecks_->WaitFor(limits_.checkWait)) {
    TakeCheckedList();
    return;
  }
  qCInfo(lcPlaylist, "the files of the playlist are slow to answer; it plays once they have");
  checkDeadline_.start();
  // Meanwhile the list shows as stored.
  Q_EMIT ListShown(stored, load);
}

void TPlaylistStore::TakeCheckedList() {
  checkDeadline_.stop();
  bool anyThere = false;
  qsizetype missingNow = 0;
  QSet<QString> missing;
  for (qsizetype i = 0; i < checkedList_.size(); ++i) {
    const TFileChecks::TAnswer answer = fileChecks_->Answer(i);
    anyThere = anyThere || answer == TFileChecks::TAnswer::File;
    if (answer == TFileChecks::TAnswer::NoFile) {
      ++missingNow;
      missing.insert(checkedList_[i]);
    }
  }
  const bool missingChanged = missing != missing_;
  missing_ = std::move(missing);
  // None of the files there, though entries are stored: most likely a drive that mounts later.
  // Nothing plays, and the files are looked for again.
  if (!anyThere && !checkedList_.isEmpty()) {
    waitingForFiles_ = true;
    lookForFilesTimer_.start();
  } else {
    StopWaitingForFiles();
  }
  const QStringList list = std::move(checkedList_);
  checkedList_.clear();
  if (checkedLoad_ == TLoad::Start) {
    if (waitingForFiles_)
      qCInfo(lcPlaylist, "playlist %s loaded: none of its %lld files is there yet",
             qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(list.size()));
    else
      qCInfo(lcPlaylist, "playlist %s loaded: %lld entries%s",
             qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(list.size()),
             missingNow > 0
                 ? qUtf8Printable(QStringLiteral(", %1 of them missing for now (kept, passed over "
                                                 "until their files are there)")
                                      .arg(missingNow))
                 : "");
  }
  // Every entry stays, its file there or not: a drive that mounts later brings the missing ones
  // back, and only the user removes entries. Missing ones are passed over when their turn comes.
  Q_EMIT ListLoaded(list, checkedLoad_);
  if (missingChanged) Q_EMIT MissingChanged();
}

int TPlaylistStore::TakeResumePlace(const QStringList& paths) {
  // With no place stored there is no current entry yet, and the first entry plays first.
  bool stored = false;
  int current = ReadRegString(section_, Setting::kLastNum).toInt(&stored, 10);
  if (!stored || paths.isEmpty()) current = -1;
  const QString lastFile = PathFromStored(ReadRegString(section_, Setting::kLastFile));
  const bool elsewhere = current < 0 || current >= paths.size() || paths[current] != lastFile;
  if (lastFile != Setting::kMissing && elsewhere && paths.contains(lastFile))
    current = static_cast<int>(paths.indexOf(lastFile));
  placeFile_ = current >= 0 && current < paths.size() ? paths[current] : lastFile;
  return current;
}

void TPlaylistStore::EntriesChanged(const QStringList& paths) {
  // A change while the stored list's files are looked for: the list as it is now stands.
  if (CheckingFiles()) {
    checkDeadline_.stop();
    checkedList_.clear();
  }
  if (!waitingForFiles_) return;
  // An entry the user put in while the stored files were missing: play from the list as it is.
  // Looked at off this thread, briefly: the stored files' drive may be a share that hangs.
  const TFileChecks checks(paths);
  checks.WaitFor(limits_.fileWait);
  for (qsizetype i = 0; i < paths.size(); ++i) {
    if (checks.Answer(i) == TFileChecks::TAnswer::File) {
      StopWaitingForFiles();
      return;
    }
  }
}

void TPlaylistStore::LookForMissingFiles() {
  // A look still under way, or one whose worker hangs on a dead mount, is not doubled.
  if (!waitingForFiles_ || CheckingFiles() || (fileChecks_ && fileChecks_->Busy())) return;
  // Once some are there, the list loads as at a normal start, without the ones still missing.
  CheckStoredList(snapshot_().paths, TLoad::FilesBack);
}

void TPlaylistStore::StopWaitingForFiles() {
  waitingForFiles_ = false;
  lookForFilesTimer_.stop();
}

void TPlaylistStore::SavePlace(int index, const QString& path) {
  // It plays: its file is there now.
  if (missing_.remove(path)) Q_EMIT MissingChanged();
  if (leaveStored_) return;
  placeFile_ = path;
  WriteRegInt(section_, Setting::kLastNum, index);
  WriteRegString(section_, Setting::kLastFile, FilePaths::AsText(placeFile_));
}

void TPlaylistStore::Save(const TPlaylistSnapshot& snapshot) {
  if (leaveStored_ || !playlistFile_) return;
  const QStringList& paths = snapshot.paths;
  if (!fileUnreadable_) playlistFile_->Save(paths);
  WriteRegInt(section_, Setting::kFileCnt, static_cast<int>(paths.size()));
  WriteRegString(section_, Setting::kDir, snapshot.dialogFolder);
  // The place is the entry last started, wherever the list has moved it since; when it is gone
  // from the list, the current entry as the list keeps it.
  const int current = snapshot.current;
  int place = current;
  if (current < 0 || current >= paths.size() || paths[current] != placeFile_) {
    const qsizetype found = paths.indexOf(placeFile_);
    if (found >= 0) place = static_cast<int>(found);
  }
  WriteRegInt(section_, Setting::kLastNum, place);
  if (place >= 0 && place < paths.size())
    WriteRegString(section_, Setting::kLastFile, FilePaths::AsText(paths[place]));
}

void TPlaylistStore::Flush() {
  if (playlistFile_) playlistFile_->Flush();
}

void TPlaylistStore::WatchPlaylistFile() {
  watchTimer_.setInterval(StorageLimits().settingsLookAgain);
  connect(&watchTimer_, &QTimer::timeout, this, &TPlaylistStore::LookAtWatchedFolder);
  const QString folder = QFileInfo(playlistFile_->Path()).absolutePath();
  if (ProbeFileWithin(folder, StorageLimits().readWait) == TFileKind::NoAnswer)
    watchTimer_.start();
  else
    SetWatches();
  connect(&fileWatcher_, &QFileSystemWatcher::fileChanged, this,
          &TPlaylistStore::PlaylistFileChanged);
  connect(&fileWatcher_, &QFileSystemWatcher::directoryChanged, this,
          &TPlaylistStore::PlaylistFileChanged);
  connect(&reloadTimer_, &QTimer::timeout, this, &TPlaylistStore::ReloadPlaylistFile);
}

void TPlaylistStore::SetWatches() {
  // The folder too: a script or a sync tool replaces the file by renaming a new one over it,
  // which ends a watch on the file itself.
  const QString path = playlistFile_->Path();
  QDir().mkpath(QFileInfo(path).absolutePath());
  fileWatcher_.addPath(QFileInfo(path).absolutePath());
  fileWatcher_.addPath(path);
}

void TPlaylistStore::LookAtWatchedFolder() {
  if (watchLooking_) return;
  watchLooking_ = true;
  TFileProbe(QFileInfo(playlistFile_->Path()).absolutePath())
      .Then([back = back_, this](TFileKind kind) {
        back->Post([this, kind] { WatchedFolderAnswered(kind); });
      });
}

void TPlaylistStore::WatchedFolderAnswered(TFileKind kind) {
  watchLooking_ = false;
  if (kind == TFileKind::NoAnswer) return;
  watchTimer_.stop();
  SetWatches();
  // What changed there while it did not answer.
  reloadTimer_.start();
}

void TPlaylistStore::PlaylistFileChanged() {
  // A file replaced by a rename is another file: its watch is set again. (The folder also
  // changes with every write of the settings file beside it; the look that follows passes over
  // a playlist file that has not changed without reading it.)
  const QString path = playlistFile_->Path();
  if (!fileWatcher_.files().contains(path)) fileWatcher_.addPath(path);
  reloadTimer_.start();
}

void TPlaylistStore::ReloadPlaylistFile() {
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
                        [back = back_, this, path, look](TWholeFile file) {
                          auto shared = std::make_shared<TWholeFile>(std::move(file));
                          back->Post([this, path, look, shared] {
                            if (look == lookCount_) TakeLook(path, *shared);
                          });
                        });
}

void TPlaylistStore::TakeLook(const QString& path, const TWholeFile& file) {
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
        SaveSnapshot();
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
    if (resaveAfterLook_) SaveSnapshot();
    resaveAfterLook_ = false;
    return;
  }
  resaveAfterLook_ = false;
  // Someone else's list: it wins over whatever of ours is not on disk yet.
  TakeInRead(read, true);
  qCInfo(lcPlaylist, "playlist file %s changed; %lld entries loaded",
         qUtf8Printable(LogText(playlistFile_->Path())), static_cast<long long>(read.paths.size()));
  // The current entry stays on its file when that is still listed; the movie playing goes on.
  CheckStoredList(read.paths, TLoad::FromOutside);
}
