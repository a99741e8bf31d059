// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlaylistBenchTree.h"

#include "playlist/FolderWalk.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// Makes a tree of movie and other files on disk for the benchmarks to walk, and deletes it with
// the object. The constructor first checks both extension tables against the walk's own list, then
// makes a fresh root, then fills it folder by folder, recording the movies but not the extras. A
// step that fails there ends the process.
const char* const kExtensions[] = {".avi", ".mpg", ".mov", ".mp4", ".mkv", ".webm", ".m4v"};
// Files a movie folder holds beside its movies, the walk passing them by: a subtitle, a folder's
// settings, a download not finished, notes.
const char* const kOthers[] = {".txt", ".ini", ".srt", ".avi.part", ".nfo"};

// The tree is read by the walk with its own list of extensions: a movie here must be one it
// takes, and an other file one it passes by, or the benchmarks' counts mean nothing.
bool WalkTakes(const char* extension) {
  return kMovieExtensions.contains(QString::fromLatin1(extension), Qt::CaseInsensitive);
}

void CheckExtensions() {
  for (const char* extension : kExtensions)
    if (!WalkTakes(extension)) {
      std::fprintf(stderr, "movie extension %s is not one the folder walk takes\n", extension);
      std::exit(1);
    }
  for (const char* other : kOthers) {
    // Only the last suffix is looked up, so ".avi.part" is checked as ".part".
    const char* last = std::strrchr(other, '.');
    if (WalkTakes(last)) {
      std::fprintf(stderr, "other file %s is one the folder walk takes\n", other);
      std::exit(1);
    }
  }
}

bool Create(const QByteArray& path, qint64 size, qint64 modified) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // Sets the length without writing data, so a file of gigabytes takes next to no disk space where
  // sparse files are supported.
  bool ok = size == 0 || ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  if (modified >= 0) {
    const timespec times[2] = {{static_cast<time_t>(modified), 0},
                               {static_cast<time_t>(modified), 0}};
    // The times go last, since changing the length would set the modification time anew. A
    // negative time skips this and leaves the file's own.
    ok = ok && ::futimens(fd, times) == 0;
  }
  // close() comes first in the condition so that the descriptor is released even when an earlier
  // step failed.
  return ::close(fd) == 0 && ok;
}

}  // namespace

TPlaylistBenchTree::TPlaylistBenchTree(int folders, int filesPerFolder, int extrasPerFolder,
                                       bool varied) {
  CheckExtensions();
  // mkdtemp() overwrites the six X's in this buffer with the name it picked.
  QByteArray pattern = QFile::encodeName(QDir::tempPath()) + "/velmora-bench-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  root_ = QFile::decodeName(pattern);
  // The fixed seed gives repeated runs the same sizes and times.
  std::mt19937_64 generator(12345);
  std::uniform_int_distribution<qint64> size(0, qint64(6) << 30);
  std::uniform_int_distribution<qint64> time(315532800, 2000000000);  // 1980 to 2033
  movies_.reserve(qsizetype{folders} * filesPerFolder);
  for (int f = 0; f < folders; ++f) {
    // Folder 37 becomes "Collection 3/Series 037 (1997)".
    const QString folder = root_ + QStringLiteral("/Collection %1/Series %2 (%3)")
                                       .arg(f / 10)
                                       .arg(f, 3, 10, QLatin1Char('0'))
                                       .arg(1990 + f % 30);
    if (!QDir().mkpath(folder)) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
      std::exit(1);
    }
    const QByteArray native = QFile::encodeName(folder);
    for (int i = 0; i < filesPerFolder; ++i) {
      // The 7 below is the length of kExtensions and must change with it; folder 2, file 6 gets
      // entry 1, ".mpg".
      const QByteArray name = "/Episode " + QByteArray::number(i) + " - A Title of Some Length" +
                              kExtensions[(f + i) % 7];
      if (!Create(native + name, varied ? size(generator) : 0, varied ? time(generator) : -1)) {
        std::perror(native.constData());
        std::exit(1);
      }
      movies_.append(folder + QFile::decodeName(name));
    }
    for (int i = 0; i < extrasPerFolder; ++i) {
      const QByteArray name = "/notes " + QByteArray::number(i) + kOthers[i % 5];
      if (!Create(native + name, 0, -1)) std::exit(1);
    }
  }
}

TPlaylistBenchTree::~TPlaylistBenchTree() {
  if (!QDir(root_).removeRecursively())
    std::fprintf(stderr, "could not remove %s\n", qPrintable(root_));
}
