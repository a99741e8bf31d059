// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and reading a 100,000-entry Playlist.m3u8, against writing and reading the same bytes
// as one plain file with QFile (the baseline, measured in the same run). "save" runs from the
// call to Save until the list is on disk: building the bytes, the temporary file, its fsync, the
// rename and the folder's fsync. The plain write syncs nothing, so a second baseline adds the
// file's fsync, to tell what the format costs from what the safety costs. Aim: save within 3 x
// the plain write.
//
// Each round times the save and its baselines back to back, and the ratios are taken round by
// round, so that other work on a shared machine slows both sides of a ratio alike.
#include "bench/BenchSupport.h"

#include "storage/FilePaths.h"
#include "storage/PlaylistFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kEntries = 100000;
constexpr int kRounds = 9;
// One name in this many is Latin-1, as copies from old media are, and goes out as a URL.
constexpr int kLatin1Every = 500;

QStringList EntryPaths() {
  QStringList paths;
  paths.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    QByteArray path = "/home/user/Movies/Series " + QByteArray::number(i / 1000) + "/Episode " +
                      QByteArray::number(i) + " - A Title.mkv";
    if (i % kLatin1Every == 0) path.replace("Title", "Pr\xE9sent\xE9");
    paths.append(FilePaths::FromNative(path));
  }
  return paths;
}

double Ms(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// A fresh file each time, as the save makes one, written by QFile; synced when asked.
double PlainWriteMs(const QString& path, const QByteArray& bytes, bool synced) {
  QFile::remove(path);
  QElapsedTimer clock;
  clock.start();
  QFile plain(path);
  plain.open(QIODevice::WriteOnly);
  plain.write(bytes);
  plain.flush();
  if (synced) ::fsync(plain.handle());
  plain.close();
  return Ms(clock);
}

struct Samples {
  std::vector<double> ms;
  std::vector<double> ratio;  // to the round's baseline
  void Add(double sample, double baseline) {
    ms.push_back(sample);
    ratio.push_back(sample / baseline);
  }
  double Ms() const { return Bench::Median(ms); }
  double Ratio() const { return Bench::Median(ratio); }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QString listPath = dir.filePath(QStringLiteral("Playlist.m3u8"));
  const QString plainPath = dir.filePath(QStringLiteral("plain.m3u8"));
  const QStringList paths = EntryPaths();
  const QByteArray bytes = PlaylistFileBytes(paths);

  Samples save, saveToSynced, build, read, parse;
  std::vector<double> saveCall, plainWrite, plainSynced, plainRead;
  TPlaylistFile file(listPath);
  QElapsedTimer clock;
  bool same = true;
  for (int round = 0; round < kRounds; ++round) {
    plainWrite.push_back(PlainWriteMs(plainPath, bytes, false));
    plainSynced.push_back(PlainWriteMs(plainPath, bytes, true));
    clock.start();
    file.Save(paths);
    saveCall.push_back(Ms(clock));
    same = file.Flush() && same;
    save.Add(Ms(clock), plainWrite.back());
    saveToSynced.Add(save.ms.back(), plainSynced.back());

    clock.start();
    same = PlaylistFileBytes(paths) == bytes && same;
    build.Add(Ms(clock), plainWrite.back());

    clock.start();
    QFile plain(plainPath);
    plain.open(QIODevice::ReadOnly);
    const QByteArray plainBytes = plain.readAll();
    plainRead.push_back(Ms(clock));

    clock.start();
    const TPlaylistFileRead list = ReadPlaylistFile(listPath);
    read.Add(Ms(clock), plainRead.back());
    same = same && list.paths == paths && list.bytes == plainBytes;

    clock.start();
    const QStringList parsed = ParsePlaylistFile(list.bytes, dir.path());
    parse.Add(Ms(clock), plainRead.back());
    same = same && parsed == paths;
  }

  std::printf("playlist file: %d entries (%d not UTF-8), %lld bytes; medians of %d rounds\n",
              kEntries, kEntries / kLatin1Every, static_cast<long long>(bytes.size()), kRounds);
  std::printf("  plain write %7.1f ms   plain write + fsync %7.1f ms   plain read %7.1f ms\n",
              Bench::Median(plainWrite), Bench::Median(plainSynced), Bench::Median(plainRead));
  std::printf(
      "  save        %7.1f ms   ratio %5.2f to the plain write (aim <= 3), %5.2f to the "
      "plain write + fsync\n",
      save.Ms(), save.Ratio(), saveToSynced.Ratio());
  std::printf("    of which the bytes %5.1f ms   ratio %5.2f to the plain write\n", build.Ms(),
              build.Ratio());
  std::printf("    on the caller's thread (Save itself) %.3f ms\n", Bench::Median(saveCall));
  std::printf("  read        %7.1f ms   ratio %5.2f to the plain read\n", read.Ms(), read.Ratio());
  std::printf("    parsing alone %5.1f ms   ratio %5.2f to the plain read\n", parse.Ms(),
              parse.Ratio());
  if (!same) std::printf("the list read back differs from the one saved\n");
  return same ? 0 : 1;
}
