// SPDX-License-Identifier: GPL-3.0-or-later
// Threads of a playlist model whose entries lie on a share that has stopped answering: after its
// load (the baseline, measured in the same run), after the playlist file is replaced from
// outside again and again with other entries on that share, and after a storm of drops of names
// there. Every look at the share hangs for good, so each thread that reaches it stays: what is
// counted is what the looks keep.
//
// Usage: bench_hung_threads [replacements] [drops]   (20 and 50 by default)
#include "bench/HangingShare.h"

#include "playlist/PlaylistModel.h"
#include "shell/VelRegi.h"
#include "storage/PlaylistFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

int ThreadsNow() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Written aside and renamed over the list, as a sync tool does.
bool Replace(const QString& path, const QStringList& entries) {
  const QString next = path + QStringLiteral(".next");
  QFile file(next);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(PlaylistFileBytes(entries));
  file.close();
  return QFile::remove(path) || !QFile::exists(path) ? QFile::rename(next, path) : false;
}

QStringList DeadEntries(const Bench::HangingShare& share, int round) {
  QStringList entries;
  for (int i = 0; i < 4; ++i)
    entries << share.HangsInStat(round * 4 + i);
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int replacements = argc > 1 ? std::atoi(argv[1]) : 20;
  const int drops = argc > 2 ? std::atoi(argv[2]) : 50;
  Bench::HangingShare share;
  if (!share.Mounted()) {
    std::printf("no FUSE mount here: %s\n", qPrintable(share.Why()));
    return 1;
  }
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  const QString list = config.path() + QStringLiteral("/Velmora/Playlist.m3u8");
  QDir().mkpath(QFileInfo(list).absolutePath());
  Replace(list, DeadEntries(share, 0));

  const int before = ThreadsNow();
  int loaded = 0;
  int replaced = 0;
  int dropped = 0;
  int seen = 0;
  {
    TPlaylistModel model;
    QTest::qWait(1000);
    loaded = ThreadsNow();
    for (int round = 1; round <= replacements; ++round) {
      Replace(list, DeadEntries(share, round));
      // Each version is looked at before the next comes.
      if (QTest::qWaitFor([&] { return model.Paths() == DeadEntries(share, round); }, 3000)) ++seen;
    }
    QTest::qWait(1000);
    replaced = ThreadsNow();
    for (int i = 0; i < drops; ++i)
      model.Drop(model.Count(), {share.HangsInStat(1000 + i), share.HangsInRead(i)});
    QTest::qWait(1500);
    dropped = ThreadsNow();
    // The model goes with its looks still hanging: only the share's end frees their threads.
  }
  std::printf("threads before the model: %d\n", before);
  std::printf("threads after its load (baseline): %d\n", loaded);
  std::printf("threads after %d outside replacements (%d of them loaded): %d (%+d, ratio %.2f)\n",
              replacements, seen, replaced, replaced - loaded,
              static_cast<double>(replaced) / loaded);
  std::printf("threads after %d drops on the share: %d (%+d, ratio %.2f)\n", drops, dropped,
              dropped - loaded, static_cast<double>(dropped) / loaded);
  FlushRegistry();
  share.Cut();
  return 0;
}
