// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A FUSE file system (hanging_fs.py, python3-fusepy) as on a share whose server has gone: every
// name hangs in stat() for ever, except names starting with "read-", which are regular files of
// a megabyte whose reads hang for ever, names starting with "stall-", which are the files of the
// source folder, read as they are but for their third quarter, where the reads hang, and names
// starting with "slow-", the source's files again, whose first read after each open answers after
// 1.5 s (HANGING_FS_SLOW in the environment of the test changes it). The root
// answers and lists one name that hangs, so a walk of it (Path of an empty name) hangs too. It
// goes with the object: the process is killed, which fails every call still waiting.
class HangingShare final {
 public:
  explicit HangingShare(const QString& source = {});
  ~HangingShare();
  HangingShare(const HangingShare&) = delete;
  HangingShare& operator=(const HangingShare&) = delete;

  // False where FUSE cannot be mounted (no /dev/fuse, no rights); Why says what it said.
  bool Mounted() const { return mounted_; }
  QString Why();
  QString Path(const QString& name) const { return folder_.filePath(name); }
  // The server comes back: every call that hangs answers, and so does every later one.
  void Release();

 private:
  QTemporaryDir folder_;
  QProcess process_;
  bool mounted_ = false;
};
