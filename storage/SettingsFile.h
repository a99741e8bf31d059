// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/ReturnPath.h"
#include "storage/AtomicFile.h"
#include "storage/IniText.h"
#include "storage/OwnFileRead.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>

// One per-user INI file kept in memory for the life of the program.
//
// Reads and writes go to the copy in memory, so a value written is seen by the next read at
// once. Changes are written to the file off the calling thread, once per burst and at most once
// a second, atomically (see TAtomicFile): the text is made in memory when the write is handed
// over, and the writer never holds anything the caller waits for. Flush writes at once and
// waits, for shutdown.
//
// A line that is not UTF-8 loses its one value (the file as it was is copied aside), and values
// are read as text only. A file that cannot be read at all (no access, NUL bytes, larger than
// StorageLimits().settingsMaxBytes) is renamed aside (<name>.damaged-<time>) before anything is
// written, and the program starts from an empty store. Something that is not a regular file (a
// folder, a pipe, a device), a file whose file system does not answer within
// StorageLimits().readWait, or a damaged file that cannot be moved aside, is left as it is: the
// store starts empty and writes nothing.
//
// A file not taken in at start is looked at again every StorageLimits().settingsLookAgain, off
// the calling thread, until a good one stands at the path: someone else's is then taken in (its
// values replace those in memory, one log line says so) and written over as usual from then on;
// one of the store's own ends the looks. While the path holds nothing, the store writes there;
// while it holds something it cannot take in, the store writes nothing.
//
// Keys are "Name" for the file's own values and "Group/Name" below; called from one thread.
class TSettingsFile final {
 public:
  explicit TSettingsFile(const QString& path);
  ~TSettingsFile();
  TSettingsFile(const TSettingsFile&) = delete;
  TSettingsFile& operator=(const TSettingsFile&) = delete;

  const QString& Path() const { return file_.Path(); }

  std::optional<QString> Value(const QString& key) const;
  void SetValue(const QString& key, const QString& value);
  // The names of the values directly in the group ("" for the file's own values).
  QStringList ChildKeys(const QString& group) const;
  // Removes the group's values and subgroups ("" for everything); false when there were none.
  bool RemoveGroup(const QString& group);

  // Writes what changed now and waits until it is on disk.
  void Flush() { file_.Flush(); }

 private:
  void Load();
  // Takes in settings text (no NUL in it) in place of the values in memory.
  void TakeIn(const QByteArray& bytes);
  // Renames the file aside, and says so; false when it could not be moved.
  bool SetAside(const char* why);
  void Changed();
  // Nothing is written over what stands at the path.
  void Hold();
  void Resume();
  // Until a good file stands at the path: the looks at it, and what each finds.
  void WatchPath();
  void LookAgain();
  void TakeLook(const TWholeFile& read);

  TIniValues values_;
  bool held_ = false;
  bool changedWhileHeld_ = false;
  // A version of the file already found unfit: passed over unread.
  TFileStamp unfit_;
  QTimer lookTimer_;
  bool lookRunning_ = false;
  std::shared_ptr<TReturnPath> lookReturn_;
  // Last: its destructor writes what is left, from the values above.
  TAtomicFile file_;
};

// The open file for a path, opened on first use.
TSettingsFile& SettingsFileAt(const QString& path);

// Writes every changed file now. Called at shutdown and on SIGTERM, SIGINT and SIGHUP.
void FlushAllSettingsFiles();
