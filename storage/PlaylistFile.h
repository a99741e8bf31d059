// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/AtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

// The playlist's own file, Playlist.m3u8: an extended M3U playlist in UTF-8, one entry a line.
//
// Paths are the program's text for file names (see FilePaths.h), so a name that is not UTF-8
// holds lone surrogates standing for its bytes. Every path goes through the file and back byte
// for byte: a path is written as it stands when its bytes are UTF-8, it starts with "/" and it
// holds no line break; any other path is written as a file:// URL with its bytes
// percent-encoded.

// A playlist file's lines as written, so that a list saved over it keeps what the program does
// not play: lines with another URL scheme (http://…), comments it does not know, lines holding a
// NUL byte, blank lines, and each entry's own line (a relative name, a file URL) while the entry
// is listed.
struct TPlaylistLines {
  // The entries, in order.
  QStringList paths;
  // Lines of entries that are written otherwise than the program would write them, by index.
  QList<std::pair<qsizetype, QByteArray>> entryLines;
  // Lines that are not entries, each with the index of the entry it stood before (the number of
  // entries for after the last); in the order of the file.
  QList<std::pair<qsizetype, QByteArray>> otherLines;
  // Lines holding a NUL byte: kept, never played.
  qsizetype nulLines = 0;
};

// What reading the file found.
struct TPlaylistFileRead {
  enum class TStatus {
    Missing,     // nothing at the path: no list has been saved yet; not an error
    Read,        // the file was read whole; paths may be empty
    Unreadable,  // something is there but could not be read (a folder, a pipe, a device, no
                 // permission, I/O, a file system that does not answer)
    TooBig,      // a file larger than StorageLimits().playlistMaxBytes: not a list of ours
  };
  TStatus status = TStatus::Missing;
  QStringList paths;
  // The file as it was read, for TPlaylistFile::IsOwnContent; empty unless Read.
  QByteArray bytes;
  // Why the file could not be read, for a message; empty unless Unreadable or TooBig.
  QString error;
  // The version read; and whether it changed while it was read (a writer at it in place).
  TFileStamp stamp;
  bool moving = false;
  // The lines as written; null unless Read.
  std::shared_ptr<const TPlaylistLines> lines;
};

// The file's bytes for the paths, in order: "#EXTM3U", then one line per path, each ended by
// "\n". A path that is not absolute is taken against the current folder first, since that is
// the only place it names. Runs on any thread.
QByteArray PlaylistFileBytes(const QStringList& paths);

// The same, over a file read before: each of its lines that is not an entry stays in its place,
// before the entry it stood before (or the next entry that is still listed, or at the end), and
// each entry still listed keeps its line as written. Entries are matched by path, the same path
// listed twice in turn.
QByteArray PlaylistFileBytes(const QStringList& paths, const TPlaylistLines* lines);

// The paths a playlist file's bytes name, in order. Takes files written by other programs too:
// a UTF-8 byte-order mark, CRLF line ends and blank lines are passed over, and so is every line
// starting with "#" (#EXTM3U, #EXTINF:…). A file:// URL names the local file it encodes; a line
// with any other URL scheme (http://, rtsp://…) is skipped, as the program plays local files
// only. Other lines are paths, their bytes taken as they stand (a Latin-1 line keeps its
// bytes); a relative one is taken against folder, the playlist file's own folder. Runs on any
// thread.
QStringList ParsePlaylistFile(const QByteArray& bytes, const QString& folder);

// The same, with the lines as written. A line holding a NUL byte is never an entry.
TPlaylistLines ParsePlaylistLines(const QByteArray& bytes, const QString& folder);

// Parses a playlist file read whole (Read), or says why it was not (any other status).
TPlaylistFileRead PlaylistFromFile(const QString& path, const TWholeFile& file);

// Reads and parses the file at path (see ReadWholeFile). Blocks the calling thread for the read.
TPlaylistFileRead ReadPlaylistFile(const QString& path);

// The program's own playlist file: saves the newest list off the calling thread, atomically and
// at most once a second (see TAtomicFile).
//
// Save, Flush and the destructor are called from the thread that made the object, which runs
// an event loop; IsOwnContent from any thread.
class TPlaylistFile final {
 public:
  explicit TPlaylistFile(const QString& path);

  const QString& Path() const { return file_.Path(); }

  // Returns at once; the list is made into bytes and written on the writer's thread, over the
  // lines last given to SetLines.
  void Save(const QStringList& paths);
  // The file as last read, whose lines later saves keep; null for none.
  void SetLines(std::shared_ptr<const TPlaylistLines> lines) { lines_ = std::move(lines); }

  // Writes the newest list now, unless it is on disk already, and waits until it is; for
  // shutdown. A list whose write failed is tried once more. True when the newest list saved is
  // safely on disk (or nothing was ever saved).
  bool Flush() { return file_.Flush(); }

  // Whether bytes, the content of the file as read back, are what this object wrote last. The
  // program watches the file and reloads it only on edits by anything else: a notice of its own
  // write reads true, even while the writer is still finishing.
  bool IsOwnContent(const QByteArray& bytes) const { return file_.IsOwnContent(bytes); }

  // See TAtomicFile: an outside edit always wins over a list not yet on disk.
  void GuardOutsideEdits(std::function<void()> superseded) {
    file_.GuardOutsideEdits(std::move(superseded));
  }
  void TakenIn(const TFileStamp& stamp, TAtomicFile::TPending pending) {
    file_.TakenIn(stamp, pending);
  }
  // Nothing is saved from now on: what stands at the path is not a list of ours.
  void Hold() { file_.Hold(); }

 private:
  QStringList paths_;
  std::shared_ptr<const TPlaylistLines> lines_;
  // Last: its destructor writes what is left, from the list above.
  TAtomicFile file_;
};
