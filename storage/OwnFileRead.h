// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// The limits of the program's own files (the settings file and the playlist file), in one place
// so that tests can shorten them.
struct TStorageLimits {
  // A file larger than this is not ours, or not any more: it is set aside as damaged.
  qint64 playlistMaxBytes = qint64(64) << 20;
  // Earlier versions kept the whole list in the settings file (a [Files] section, read once to
  // move it into the playlist file): as large as the largest playlist file, with each entry's
  // number on top.
  qint64 settingsMaxBytes = qint64(96) << 20;
  // How long the window's thread waits for a read of its own file before it goes on without it
  // (a dead share, a stuck disk).
  std::chrono::milliseconds readWait{500};
  // How long a file must stand still (size and write time) before it is read: a writer that
  // writes in place is read once it is done.
  std::chrono::milliseconds settle{300};
  // The bounded service for work on the file system (FileLooks): its workers in all, and for
  // one mount (a mount that stops answering keeps these until it answers), the work that may
  // wait for one mount, and how long a mount's workers may be at their work before more for
  // that mount is refused at once.
  int maxLookThreads = 8;
  int maxMountThreads = 2;
  int maxQueuedLooks = 1024;
  std::chrono::milliseconds lookStuck{1500};
  // How often a settings file that could not be taken in at start (something else in its place,
  // a damaged file, a share that did not answer) is looked at again, until a good one stands
  // there.
  std::chrono::milliseconds settingsLookAgain{2000};
  // A file is rewritten at most this often, whatever its callers do (TAtomicFile): a window that
  // changes its list on every failed entry would otherwise rewrite the file ten times a second.
  std::chrono::milliseconds writeInterval{1000};
};

// The limits in force (base/NamedLimits.h), named "storage.<name>" in VELMORA_LIMITS.
TStorageLimits& StorageLimits();

// What tells one version of a file from another without reading it.
struct TFileStamp {
  bool exists = false;
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = 0;
  qint64 modifiedNs = 0;  // the time of the last write, in ns since the epoch

  bool operator==(const TFileStamp&) const = default;
};

// The stamp of the file at the path (links followed); not exists when nothing answers stat().
// Blocks the calling thread for the stat().
TFileStamp StampOf(const QString& path);

// The stamp of an open file; not exists when fstat() fails.
TFileStamp StampOfOpenFile(int fd);

// A file read whole, as it is now.
struct TWholeFile {
  enum class TStatus {
    Missing,    // nothing at the path: nothing has been saved there yet; not an error
    Read,       // read whole, into bytes
    NotAFile,   // a folder, a pipe, a device or a socket stands there: refused unread
    TooBig,     // a regular file over the cap: not read
    Failed,     // there, but it could not be read (no access, a loop of links, I/O); see error
    NoAnswer,   // its file system did not answer in time
    Unchanged,  // the file is the version given as known: not read
    Recent,     // the file was written less than the quiet time given ago: not read yet
  };
  TStatus status = TStatus::Missing;
  // errno for Failed.
  int error = 0;
  QByteArray bytes;
  // The file as it was read (from the descriptor, after the read).
  TFileStamp stamp;
  // The file's size or write time changed while it was read: someone writes it in place.
  bool moving = false;

  // What went wrong, for a log line; empty for Missing and Read.
  QString Why() const;
};

// What a read may pass over.
struct TReadCheck {
  // The version already known: when the file is this one, it is Unchanged.
  TFileStamp known;
  // When the file was written less than this ago, it is Recent: a writer may be at it still.
  std::chrono::milliseconds quiet{0};
  // When it does not end in a line break (an empty file does not either) and was written less
  // than this ago, it is Recent too: a writer that writes it in place may have stopped mid-line.
  std::chrono::milliseconds unended{0};
};

// Whether the version was written less than quiet ago. A write time ahead of the clock (a share
// whose server keeps another time) never counts: the file would otherwise never be read.
bool WrittenWithin(const TFileStamp& stamp, std::chrono::milliseconds quiet);

// Reads the file at the path whole, at most maxBytes: only a regular file (after links), opened
// without waiting (a pipe with no writer does not hold the call up), checked with fstat() before
// a byte is read. Blocks the calling thread for the read.
TWholeFile ReadWholeFile(const QString& path, qint64 maxBytes, const TReadCheck& check = {});

// The same read on the file looks' worker for its mount (FileLooks), waited for at most timeout: a
// file on a share that does not answer is NoAnswer, and its worker is left to end on its own.
TWholeFile ReadWholeFileWithin(const QString& path, qint64 maxBytes,
                               std::chrono::milliseconds timeout);

// The same read on the file looks' worker for its mount; done runs on that thread with what it
// found, whenever that is (never, on a share that never answers). NoAnswer at once, on the
// calling thread, when the service refuses it (its mount stuck, every worker taken).
void StartReadingWholeFile(const QString& path, qint64 maxBytes, const TReadCheck& check,
                           std::function<void(TWholeFile)> done);
