// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/FileCheck.h"
#include "storage/OwnFileRead.h"

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class TPlaylistFile;
class TReturnPath;
struct TPlaylistFileRead;
struct TPlaylistLimits;

// What the store saves of the playlist, taken from the model when a save is due.
struct TPlaylistSnapshot {
  QStringList paths;
  int current = -1;
  QString dialogFolder;
};

// The stored playlist: the playlist file (read off the window's thread, watched for edits from
// outside and read again), the look at the stored list's files, the wait for a drive that is
// not there yet, and the place to resume from in the settings. It holds no entries of its own:
// it tells the model what it loaded (ListShown while the files are looked at, ListLoaded once
// they have answered), and saves the snapshots the model gives it.
//
// The field's hardening: a list is taken only once it ends in a line break (or has stood still
// long) and has settled; nothing is saved over a list not taken whole, nor over something that
// is not a list of ours; a file too large to be ours is set aside, never lost.
class TPlaylistStore final : public QObject {
  Q_OBJECT
 public:
  // Where a list the store hands over comes from.
  enum class TLoad : std::uint8_t {
    Start,       // the stored list, at start
    FilesBack,   // the same list, looked at again while none of its files was there
    FromOutside  // the file, written by someone else
  };

  // snapshot gives the list as the model has it, for the saves the store makes on its own (a
  // file that could not be read is gone, someone else's save replaced ours).
  TPlaylistStore(const TPlaylistLimits& limits, bool leaveStored,
                 std::function<TPlaylistSnapshot()> snapshot);
  ~TPlaylistStore() override;
  TPlaylistStore(const TPlaylistStore&) = delete;
  TPlaylistStore& operator=(const TPlaylistStore&) = delete;

  // Reads the stored list and starts the look at its files, then watches the file.
  void Load();
  // The place the next run is to resume from, as an index into the entries: "LastNum", or where
  // "LastFile" is listed when that entry is another file; -1 for none. It becomes the place kept.
  int TakeResumePlace(const QStringList& paths);

  bool WaitingForFiles() const { return waitingForFiles_; }
  bool CheckingFiles() const { return checkDeadline_.isActive(); }
  bool Missing(const QString& path) const { return missing_.contains(path); }

  // The model's entries changed: a look at the stored files under way is ended (the list as it
  // is now stands), and while the stored files are awaited, an entry whose file is there ends the
  // wait.
  void EntriesChanged(const QStringList& paths);
  // The entry started to play: its file is there, and it is the place to resume from.
  void SavePlace(int index, const QString& path);
  // Queues a save of the whole list: the file, "FileCnt", "Dir" and "LastNum" with "LastFile".
  void Save(const TPlaylistSnapshot& snapshot);
  // Writes what is queued now and waits until it is on disk; for shutdown.
  void Flush();

 Q_SIGNALS:
  // The list as read, shown while its files are looked at (slow to answer); nothing plays yet.
  void ListShown(const QStringList& paths, TLoad load);
  // The list once its files have answered, or their time is up: every entry, missing ones
  // included.
  void ListLoaded(const QStringList& paths, TLoad load);
  // Which paths are missing changed.
  void MissingChanged();

 private:
  QStringList ReadStoredEntries();
  // The entries of a [Files] section in the settings file, where earlier versions kept them:
  // moved once into the playlist file.
  QStringList MoveOldFilesSection();
  QStringList OldFilesSection() const;
  // The playlist file was read: a [Files] section it already holds is removed (a move that
  // stopped between the file's write and the section's removal).
  void FinishOldFilesMove(const QStringList& fileEntries);
  // The watches are set once the folder has answered a look (they look at it on this thread).
  void WatchPlaylistFile();
  void SetWatches();
  void LookAtWatchedFolder();
  void WatchedFolderAnswered(TFileKind kind);
  void PlaylistFileChanged();
  // Looks at the file off this thread; TakeLook takes what the look found.
  void ReloadPlaylistFile();
  void TakeLook(const QString& path, const TWholeFile& file);
  // A list read from the file becomes the version taken in; one not whole (being written, or
  // stopped mid-line) is shown, but counts as not read.
  void TakeInRead(const TPlaylistFileRead& read, bool whole);
  // Something that is not a list of ours stands at the path: it is not saved over.
  void RefuseFile(const QString& why);
  // A file too large to be ours is renamed aside; the list in memory is saved in its place.
  void SetAsideTooBig(const QString& why);
  // The list's files are looked for off this thread; their answers come back once all are in, or
  // the deadline ends the look (a file that has not answered stays listed). An answer within a
  // moment is taken at once; a later one when it comes, while the list shows as stored.
  void CheckStoredList(const QStringList& stored, TLoad load);
  void TakeCheckedList();
  void LookForMissingFiles();
  void StopWaitingForFiles();
  void SaveSnapshot() { Save(snapshot_()); }

  const TPlaylistLimits& limits_;
  const bool leaveStored_;
  const std::function<TPlaylistSnapshot()> snapshot_;
  const QString section_;
  const QString filesSection_;
  std::unique_ptr<TPlaylistFile> playlistFile_;
  QFileSystemWatcher fileWatcher_;
  // Until the playlist's folder answers (a share that has stopped): the next look at it.
  QTimer watchTimer_;
  bool watchLooking_ = false;
  QTimer reloadTimer_;
  // What the file held when last read, so that a notice of no real change is passed over.
  QByteArray loadedBytes_;
  // The playlist file's version when last looked at.
  TFileStamp seenStamp_;
  // A look at the file is under way; another was asked for meanwhile.
  bool lookRunning_ = false;
  bool lookAgain_ = false;
  QElapsedTimer lookClock_;
  // Looks started; only the newest one's answer is taken.
  quint64 lookCount_ = 0;
  // A save of ours was dropped for someone else's version: once that is read, the list in memory
  // is saved again unless it is replaced.
  bool resaveAfterLook_ = false;
  // Something that cannot be read stands where the playlist file should be: the list is not
  // saved over it.
  bool fileUnreadable_ = false;
  bool waitingForFiles_ = false;
  // The files found missing at the last look at the stored list.
  QSet<QString> missing_;
  QTimer lookForFilesTimer_;
  std::unique_ptr<TFileChecks> fileChecks_;
  QStringList checkedList_;
  TLoad checkedLoad_ = TLoad::Start;
  // Runs while the stored list's files are looked for: when it ends, those that have not
  // answered stay listed.
  QTimer checkDeadline_;
  // Checks started; only the newest one's end is taken.
  quint64 checkCount_ = 0;
  // The entry last started, as the next run is to find it.
  QString placeFile_;
  // Where the looks at files hand in what they found.
  std::shared_ptr<TReturnPath> back_;
};
