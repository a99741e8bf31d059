// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/AtomicFile.h"
#include "storage/IniText.h"

#include <QString>
#include <QStringList>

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
// folder, a pipe, a device), or a file whose file system does not answer within
// StorageLimits().readWait, is left as it is: the store starts empty and writes nothing.
//
// Keys are "Name" for the file's own values and "Group/Name" below; called from one thread.
class TSettingsFile final {
 public:
  explicit TSettingsFile(const QString& path);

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
  void SetAside(const char* why);

  TIniValues values_;
  // Last: its destructor writes what is left, from the values above.
  TAtomicFile file_;
};

// The open file for a path, opened on first use.
TSettingsFile& SettingsFileAt(const QString& path);

// Writes every changed file now. Called at shutdown and on SIGTERM, SIGINT and SIGHUP.
void FlushAllSettingsFiles();
