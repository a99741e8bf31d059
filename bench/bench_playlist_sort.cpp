// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting and shuffling a playlist of 100,000 real files: building each button's keys and the
// stable order, against std::sort of the same 100,000 keys. Aim: every sort within 0.5 s. The
// date and size keys cost one stat() per entry; bench_load_check shows that cost alone.
#include "PlaylistBenchTree.h"

#include "base/Random.h"
#include "playlist/DisplayText.h"
#include "playlist/PlaylistSort.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// Times key building and ordering separately, for four sort keys and then for a shuffle, over one
// generated tree. The file list is put out of order first, and display texts are derived from it
// index by index; both lists feed SortKeys, and the keys it leaves are what SortOrder is timed on.
// Each row sums the two costs and holds the sum to 500 ms.
constexpr int kRounds = 3;

}  // namespace

int main() {
  std::printf("Generating 100 folders x 1000 files with random sizes and times...\n");
  const TPlaylistBenchTree tree(100, 1000, 0, true);
  // The playlist in an order unrelated to any key.
  QStringList files = tree.Movies();
  // The fixed seed gives the same order on each run with the same standard library, so timings can
  // be compared.
  std::shuffle(files.begin(), files.end(), std::mt19937(7));
  QStringList items;
  items.reserve(files.size());
  for (const QString& file : files)
    items.append(DisplayText(file));
  std::printf("%lld entries\n\n", static_cast<long long>(files.size()));

  const std::vector<QByteArray> pathKeys = SortKeys(TSortKey::Path, items, files);
  const double baseline = BestMs(kRounds, [&pathKeys] {
    // std::sort works in place, so each round needs its own unsorted copy; the baseline therefore
    // includes the copying.
    std::vector<QByteArray> copy = pathKeys;
    std::sort(copy.begin(), copy.end());
  });
  std::printf("baseline: std::sort of the 100,000 path keys   %8.1f ms\n\n", baseline);

  std::printf("%-8s %10s %12s %13s %10s %14s %14s\n", "key", "keys ms", "ascending ms",
              "descending ms", "total ms", "total/baseline", "order/baseline");
  const struct {
    const char* name;
    TSortKey key;
  } sorts[] = {{"name", TSortKey::Name},
               {"path", TSortKey::Path},
               {"date", TSortKey::Date},
               {"size", TSortKey::Size}};
  bool within = true;
  for (const auto& sort : sorts) {
    std::vector<QByteArray> keys;
    const double keysMs = BestMs(kRounds, [&] { keys = SortKeys(sort.key, items, files); });
    const double upMs = BestMs(kRounds, [&] { (void)SortOrder(keys, true); });
    const double downMs = BestMs(kRounds, [&] { (void)SortOrder(keys, false); });
    // One sort runs in one direction, so only the slower counts: keys 120 ms, ascending 60 and
    // descending 80 give 200 ms.
    const double total = keysMs + std::max(upMs, downMs);
    within = within && total < 500;
    std::printf("%-8s %10.1f %12.1f %13.1f %10.1f %14.2f %14.2f  %s\n", sort.name, keysMs, upMs,
                downMs, total, total / baseline, std::max(upMs, downMs) / baseline,
                total < 500 ? "(within 0.5 s)" : "(OVER 0.5 s)");
  }
  Random::Seed();
  std::vector<QByteArray> shuffleKeys;
  const double keysMs =
      BestMs(kRounds, [&] { shuffleKeys = SortKeys(TSortKey::Shuffle, items, files); });
  // ShuffleOrder takes only the count, yet the key time above still goes into the total.
  const double shuffleMs =
      BestMs(kRounds, [&] { (void)ShuffleOrder(static_cast<int>(files.size())); });
  const double total = keysMs + shuffleMs;
  within = within && total < 500;
  std::printf("%-8s %10.1f %12.1f %13s %10.1f %14.2f %14.2f  %s\n", "shuffle", keysMs, shuffleMs,
              "-", total, total / baseline, shuffleMs / baseline,
              total < 500 ? "(within 0.5 s)" : "(OVER 0.5 s)");
  std::printf("\n%s\n", within ? "every sort within 0.5 s" : "some sort took longer than 0.5 s");
  // The exit status is 0 even when a sort exceeds the limit; only the printed text tells.
  return 0;
}
