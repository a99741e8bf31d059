// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// A generated movie folder tree for the playlist benchmarks, removed with its object.
class TPlaylistBenchTree final {
 public:
  // folders x filesPerFolder movie files (empty, or with a random sparse size and last-write
  // time when varied), plus extrasPerFolder other files in each folder, of names the folder walk
  // passes by (checked against its list of extensions). Folders are grouped ten
  // to a parent folder, so the walk goes two levels deep.
  TPlaylistBenchTree(int folders, int filesPerFolder, int extrasPerFolder, bool varied);
  ~TPlaylistBenchTree();
  Q_DISABLE_COPY_MOVE(TPlaylistBenchTree)

  const QString& Root() const { return root_; }
  // The movie files in creation order.
  const QStringList& Movies() const { return movies_; }

 private:
  QString root_;
  QStringList movies_;
};

// Milliseconds of the fastest of rounds runs of work.
template <typename Work>
double BestMs(int rounds, Work work) {
  double best = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    if (spent.count() < best) best = spent.count();
  }
  return best;
}
