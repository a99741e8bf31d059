// SPDX-License-Identifier: GPL-3.0-or-later
// Sorting and shuffling a playlist of 100,000 real files: building each button's keys and the
// stable order, against std::sort of the same 100,000 keys. Aim: every sort within 0.5 s. The
// date and size keys cost one stat() per entry; bench_load_check shows that cost alone.
// Then a playlist of 1,000,000 entries in the model: how long the window's thread is held by a
// sort, its order worked out off that thread, against the same sort worked out on it. Aim: held
// under 100 ms.
#include "PlaylistBenchTree.h"

#include "base/Random.h"
#include "playlist/DisplayText.h"
#include "playlist/PlaylistModel.h"
#include "playlist/PlaylistSort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

constexpr int kRounds = 3;
constexpr int kLongList = 1000000;

// The longest the model's thread is held by one sort, in ms: the call, then each pass of the
// event loop until the sorted order is in.
double HeldMs(TPlaylistModel& model, TSortKey key) {
  double held = 0;
  QElapsedTimer clock;
  clock.start();
  const QStringList before = model.Paths();
  model.Sort(key);
  held = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  while (model.Paths() == before) {
    QThread::msleep(1);
    clock.restart();
    QCoreApplication::processEvents();
    held = std::max(held, static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  return held;
}

void LongList() {
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QStringList paths;
  paths.reserve(kLongList);
  std::mt19937 generator(11);
  for (int i = 0; i < kLongList; ++i)
    paths << QStringLiteral("/media/archive/folder %1/movie %2.mp4")
                 .arg(generator() % 1000)
                 .arg(generator());
  std::printf("\n%d entries in the model: the window's thread held by one sort\n", kLongList);
  std::printf("%-8s %16s %16s %8s\n", "key", "on the thread ms", "off the thread ms", "ratio");
  bool within = true;
  for (const auto& [name, key] :
       {std::pair{"name", TSortKey::Name}, std::pair{"path", TSortKey::Path},
        std::pair{"shuffle", TSortKey::Shuffle}}) {
    double held[2] = {0, 0};
    for (const bool away : {false, true}) {
      PlaylistLimits().sortAwayFrom = away ? 50000 : kLongList + 1;
      TPlaylistModel model(TPlaylistModel::TStore::ReadOnly);
      model.Insert(0, paths);
      held[away ? 1 : 0] = HeldMs(model, key);
    }
    within = within && held[1] < 100;
    std::printf("%-8s %16.1f %16.1f %8.2f  %s\n", name, held[0], held[1], held[1] / held[0],
                held[1] < 100 ? "(under 100 ms)" : "(OVER 100 ms)");
  }
  PlaylistLimits() = TPlaylistLimits();
  std::printf("\n%s\n", within ? "the window held under 100 ms by every sort"
                               : "some sort held the window 100 ms or more");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("Generating 100 folders x 1000 files with random sizes and times...\n");
  const TPlaylistBenchTree tree(100, 1000, 0, true);
  // The playlist in an order unrelated to any key.
  QStringList files = tree.Movies();
  std::shuffle(files.begin(), files.end(), std::mt19937(7));
  QStringList items;
  items.reserve(files.size());
  for (const QString& file : files)
    items.append(DisplayText(file));
  std::printf("%lld entries\n\n", static_cast<long long>(files.size()));

  const std::vector<QByteArray> pathKeys = SortKeys(TSortKey::Path, items, files);
  const double baseline = BestMs(kRounds, [&pathKeys] {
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
  const double shuffleMs =
      BestMs(kRounds, [&] { (void)ShuffleOrder(static_cast<int>(files.size())); });
  const double total = keysMs + shuffleMs;
  within = within && total < 500;
  std::printf("%-8s %10.1f %12.1f %13s %10.1f %14.2f %14.2f  %s\n", "shuffle", keysMs, shuffleMs,
              "-", total, total / baseline, shuffleMs / baseline,
              total < 500 ? "(within 0.5 s)" : "(OVER 0.5 s)");
  std::printf("\n%s\n", within ? "every sort within 0.5 s" : "some sort took longer than 0.5 s");
  LongList();
  return 0;
}
