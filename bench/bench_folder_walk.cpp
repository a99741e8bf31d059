// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk over a generated tree of 100,000 movie files (100 folders x 1000, two levels,
// with other files among them), against `find <dir> -type f` run as a process and a bare
// readdir walk in this process. Aim: within 2x of find.
#include "PlaylistBenchTree.h"

#include "playlist/FolderWalk.h"

#include <QFile>
#include <QProcess>

#include <dirent.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;

// Names only, types from the directory entries: the least a walk can do.
void BareWalk(const std::string& folder, std::vector<std::string>& files) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    if (entry->d_type == DT_DIR)
      subfolders.push_back(folder + '/' + entry->d_name);
    else if (entry->d_type == DT_REG)
      files.push_back(folder + '/' + entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& subfolder : subfolders)
    BareWalk(subfolder, files);
}

}  // namespace

int main() {
  std::printf("Generating 100 folders x (1000 movie files + 50 others)...\n");
  const TPlaylistBenchTree tree(100, 1000, 50, false);

  QStringList found;
  const double walkMs = BestMs(kRounds, [&] { found = MovieFilesIn(tree.Root()); });
  if (found.size() != tree.Movies().size()) {
    std::fprintf(stderr, "walk found %lld files, expected %lld\n",
                 static_cast<long long>(found.size()),
                 static_cast<long long>(tree.Movies().size()));
    return 1;
  }

  const double findMs = BestMs(kRounds, [&] {
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    find.start(QStringLiteral("find"), {tree.Root(), QStringLiteral("-type"), QStringLiteral("f")});
    find.waitForFinished(-1);
  });
  std::size_t bareCount = 0;
  const double bareMs = BestMs(kRounds, [&] {
    std::vector<std::string> files;
    BareWalk(QFile::encodeName(tree.Root()).toStdString(), files);
    bareCount = files.size();
  });

  std::printf("\n%lld movie files found; %zu files in all\n", static_cast<long long>(found.size()),
              bareCount);
  std::printf("MovieFilesIn            %8.1f ms\n", walkMs);
  std::printf("find -type f (process)  %8.1f ms   ratio %5.2f  (aim < 2)\n", findMs,
              walkMs / findMs);
  std::printf("bare readdir walk       %8.1f ms   ratio %5.2f\n", bareMs, walkMs / bareMs);
  return 0;
}
