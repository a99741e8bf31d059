// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/OwnFileRead.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// A file the program rewrites whole, off the calling thread: the settings file and the
// playlist file.
//
// Writes are atomic: the bytes go to a temporary file in the same folder; every write() is
// checked, the file's data is synced and only then is it renamed over the old one. A crash, a
// kill or a full disk at any instant leaves either the whole old file or the whole new one. The
// folder is not synced: after a power cut the rename of the last second may be undone, which
// brings back the whole file before it, and a sync of the folder would double the cost of every
// write. A write that fails removes its temporary file, keeps the old file and logs one
// warning in lcStorage (one for a run of failures: a disk that stays full says so once); the
// next change, or Flush, tries again. When the path is a symbolic link to a file, the file it
// points to is replaced and the link stays.
//
// MarkChanged, Flush and the destructor are called from the thread that made the object, which
// runs an event loop; IsOwnContent from any thread.
class TAtomicFile final {
 public:
  // Makes the file's bytes; runs on the writer thread.
  using TContent = std::function<QByteArray()>;
  // Takes what is to be written, on the calling thread, at the moment a write is handed to the
  // writer: the caller's data is read there and nowhere else, so it needs no lock.
  using TSnapshot = std::function<TContent()>;

  // what names the file in log lines ("settings file").
  TAtomicFile(const QString& path, const char* what, TSnapshot snapshot);
  // Flushes, then stops the writer.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  const QString& Path() const { return path_; }

  // Returns at once. A burst of changes makes one write, of the newest content: the first
  // change after a quiet StorageLimits().writeInterval (a second) is written at the next turn of
  // the event loop, later ones no sooner than that interval after the write before.
  void MarkChanged();

  // Writes the newest content now, unless it is on disk already, and waits until it is; for
  // shutdown. Content whose write failed is tried once more. True when the newest content is
  // safely on disk (or nothing was ever changed).
  bool Flush();

  // Whether bytes, the content of the file as read back, are what this object wrote last. A
  // write counts from just before the rename that makes it visible. False before the first.
  bool IsOwnContent(const QByteArray& bytes) const;

  // Nothing is written from now on, Flush included: what stands at the path is not ours to
  // replace.
  void Hold();
  // Writes are allowed again after Hold: the path holds something of ours again, or nothing.
  void Resume();

  // For a file that others edit too: a write never replaces a version of the file this object
  // has not taken in. Just before its rename, the writer looks at the file; when it is neither
  // the version last taken in (TakenIn) nor the one this object wrote last, someone else has
  // written it since, and the write is dropped: superseded then runs on the writer thread, so
  // that the owner reads the new version. Called once, before the first MarkChanged.
  void GuardOutsideEdits(std::function<void()> superseded);
  // The caller has read the file as stamp. With Drop, it has taken in someone else's version:
  // content marked changed before this call is not written any more, not even by a write
  // already under way, unless it has already been renamed into place; changes marked after it
  // are written as usual. With Keep, the version holds nothing new to the caller (its own, or
  // the same list again), and what is pending is still written over it.
  enum class TPending { Drop, Keep };
  void TakenIn(const TFileStamp& stamp, TPending pending);

 private:
  void HandOver();
  void WriterLoop();
  // False for a write that failed; a write dropped as superseded counts as done.
  bool Write(const QByteArray& bytes, quint64 generation);
  // Removes the temporary file, if there is one yet, and logs the step that failed, unless the
  // write before failed too.
  void Fail(const char* step, int error, const QByteArray& temporary = QByteArray());

  const QString path_;
  const char* const what_;
  const TSnapshot snapshot_;
  const std::chrono::milliseconds writeInterval_;

  // The calling thread's side.
  QTimer handOverTimer_;
  QElapsedTimer lastHandOver_;
  bool changed_ = false;

  // Shared with the writer thread.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // a job or the end for the writer
  std::condition_variable idle_;  // the writer has nothing left to do
  std::optional<TContent> job_;
  // Which taking-in the job belongs to: a job handed over before the last TakenIn is dropped.
  quint64 jobGeneration_ = 0;
  quint64 generation_ = 0;
  bool held_ = false;
  bool guarded_ = false;
  std::function<void()> superseded_;
  // The version of the file this object knows: the one last taken in or written.
  TFileStamp known_;
  bool busy_ = false;
  bool stop_ = false;
  // The newest content handed over whose write failed, kept for Flush's second try.
  std::optional<TContent> failed_;
  // What the file holds if our last rename went through, and what a running write is about to
  // put there.
  std::optional<QByteArray> written_;
  std::optional<QByteArray> renaming_;
  // Written by the writer thread only.
  bool failing_ = false;

  std::thread writer_;
};
