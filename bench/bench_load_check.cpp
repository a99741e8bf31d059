// SPDX-License-Identifier: GPL-3.0-or-later
// IsExistingFile over the 100,000 paths of a loaded playlist, against a bare ::stat loop over
// the same paths already encoded. Aim: within 2x.
#include "PlaylistBenchTree.h"

#include "playlist/FileChecks.h"

#include <QFile>

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRounds = 5;

}  // namespace

int main() {
  std::printf("Generating 100 folders x 1000 files...\n");
  const TPlaylistBenchTree tree(100, 1000, 0, false);
  QStringList paths = tree.Movies();
  // Every tenth entry names a file that is not there, as in an old playlist.
  for (qsizetype i = 0; i < paths.size(); i += 10)
    paths[i] += QStringLiteral(".gone");

  std::vector<QByteArray> native;
  native.reserve(paths.size());
  for (const QString& path : paths)
    native.push_back(QFile::encodeName(path));

  int existing = 0;
  const double checkMs = BestMs(kRounds, [&] {
    existing = 0;
    for (const QString& path : paths)
      existing += IsExistingFile(path);
  });
  int bareExisting = 0;
  const double bareMs = BestMs(kRounds, [&] {
    bareExisting = 0;
    struct stat info {};
    for (const QByteArray& path : native)
      bareExisting += ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
  });
  if (existing != bareExisting) {
    std::fprintf(stderr, "IsExistingFile found %d files, stat %d\n", existing, bareExisting);
    return 1;
  }
  std::printf("\n%lld paths, %d existing\n", static_cast<long long>(paths.size()), existing);
  std::printf("IsExistingFile loop  %8.1f ms\n", checkMs);
  std::printf("bare ::stat loop     %8.1f ms   ratio %5.2f  (aim < 2)\n", bareMs, checkMs / bareMs);
  return 0;
}
