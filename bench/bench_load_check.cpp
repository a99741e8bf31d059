// SPDX-License-Identifier: GPL-3.0-or-later
// IsExistingFile over the 100,000 paths of a loaded playlist, and the load's own check of them
// (TFileChecks, on the bounded file looks' workers), against a bare ::stat loop over the same
// paths already encoded. Aim: within 2x.
#include "PlaylistBenchTree.h"

#include "playlist/FileChecks.h"
#include "storage/FileCheck.h"

#include <QFile>

#include <sys/stat.h>

#include <chrono>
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
  int checkedExisting = 0;
  const double checksMs = BestMs(kRounds, [&] {
    const TFileChecks checks(paths);
    checks.WaitFor(std::chrono::minutes(1));
    checkedExisting = 0;
    for (qsizetype i = 0; i < paths.size(); ++i)
      checkedExisting += checks.Answer(i) == TFileChecks::TAnswer::File;
  });
  if (existing != bareExisting || checkedExisting != bareExisting) {
    std::fprintf(stderr, "IsExistingFile found %d files, TFileChecks %d, stat %d\n", existing,
                 checkedExisting, bareExisting);
    return 1;
  }
  std::printf("\n%lld paths, %d existing\n", static_cast<long long>(paths.size()), existing);
  std::printf("IsExistingFile loop  %8.1f ms\n", checkMs);
  std::printf("TFileChecks          %8.1f ms\n", checksMs);
  std::printf("bare ::stat loop     %8.1f ms   ratios %5.2f and %5.2f  (aim < 2)\n", bareMs,
              checkMs / bareMs, checksMs / bareMs);
  return 0;
}
