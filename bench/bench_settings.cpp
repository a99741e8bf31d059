// SPDX-License-Identifier: GPL-3.0-or-later
// One "LastNum" change, as every change of movie writes it, with a 100,000-entry playlist beside
// the settings: from the call until the settings file is on disk, against writing the same bytes
// as one plain atomic file (the baseline, measured in the same run). The playlist's own file must
// not be touched by it.
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/PlaylistFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sys/stat.h>

#include <cstdio>

namespace {

constexpr int kEntries = 100000;
constexpr int kRounds = 5;

QString EntryPath(int i) {
  return QStringLiteral("/home/user/Movies/Series %1/Episode %2.mkv").arg(i / 100).arg(i);
}

struct stat StatOf(const QString& path) {
  struct stat info {};
  ::stat(QFile::encodeName(path).constData(), &info);
  return info;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  const QString folder = dir.path() + QStringLiteral("/Velmora");

  QStringList paths;
  paths.reserve(kEntries);
  for (int i = 1; i <= kEntries; ++i)
    paths.append(EntryPath(i));
  {
    TPlaylistFile list(folder + QStringLiteral("/Playlist.m3u8"));
    list.Save(paths);
    list.Flush();
  }
  WriteRegInt(Setting::kMovieSection, Setting::kFileCnt, kEntries);
  WriteRegString(Setting::kMovieSection, Setting::kDir, QStringLiteral("/home/user/Movies"));
  WriteRegFlag(Setting::kMovieSection, Setting::kRandom, true);
  FlushRegistry();
  const struct stat before = StatOf(folder + QStringLiteral("/Playlist.m3u8"));

  double best = 1e9;
  double bestBaseline = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    QThread::msleep(1100);  // the store writes at once after a quiet second
    QElapsedTimer clock;
    clock.start();
    WriteRegInt(Setting::kMovieSection, Setting::kLastNum, 4711 + round);
    QCoreApplication::processEvents();
    FlushRegistry();  // waits for the writer
    best = std::min(best, clock.nsecsElapsed() / 1e6);

    QFile settings(folder + QStringLiteral("/Movie.conf"));
    settings.open(QIODevice::ReadOnly);
    const QByteArray bytes = settings.readAll();
    clock.restart();
    QSaveFile plain(dir.path() + QStringLiteral("/plain.conf"));
    plain.open(QIODevice::WriteOnly);
    plain.write(bytes);
    plain.commit();
    bestBaseline = std::min(bestBaseline, clock.nsecsElapsed() / 1e6);
  }
  const struct stat after = StatOf(folder + QStringLiteral("/Playlist.m3u8"));
  const bool untouched = before.st_ino == after.st_ino &&
                         before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
                         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;

  std::printf("one \"LastNum\" change beside a %d-entry playlist (best of %d)\n", kEntries,
              kRounds);
  std::printf("  until on disk          %7.2f ms   (aim < 1 ms)\n", best);
  std::printf("  plain atomic write     %7.2f ms   ratio %5.2f\n", bestBaseline,
              best / bestBaseline);
  std::printf("  playlist file          %s\n", untouched ? "untouched" : "REWRITTEN");
  return untouched ? 0 : 1;
}
