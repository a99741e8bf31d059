// SPDX-License-Identifier: GPL-3.0-or-later
// CPU and log lines of a player whose whole playlist is broken files (random bytes, nothing at
// all, a movie cut off, sound alone), left running for a while, against the same player with an
// empty playlist (the baseline, measured in the same run: what running costs when there is
// nothing to try). User plus system seconds of the child, from wait4.
//
// Usage: bench_bad_playlist [seconds]   (20 by default)
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultSeconds = 20;

struct Outcome {
  bool ok = false;
  double cpuSeconds = 0;
  qsizetype failureLines = 0;
};

// Runs the program on a fresh settings folder holding the playlist, stops it with SIGTERM after
// the given time, and counts the failures it logged.
Outcome RunFor(const QTemporaryDir& dir, const QString& name, const QStringList& playlist,
               int seconds) {
  const QString config = dir.filePath(name);
  QDir().mkpath(config + QStringLiteral("/Velmora"));
  QFile list(config + QStringLiteral("/Velmora/Playlist.m3u8"));
  if (!list.open(QIODevice::WriteOnly)) return {};
  list.write("#EXTM3U\n");
  for (const QString& path : playlist)
    list.write(path.toUtf8() + '\n');
  list.close();
  const QString log = dir.filePath(name + QStringLiteral(".log"));
  const QString command = QStringLiteral("timeout -s TERM %1 \"$0\" 2>\"$1\"; true").arg(seconds);
  const Bench::ChildRun run = Bench::RunChild(
      QStringLiteral("sh"),
      {QStringLiteral("-c"), command, QStringLiteral(VELMORA_MOVIE_BINARY), log},
      {QStringLiteral("XDG_CONFIG_HOME=") + config, QStringLiteral("VELMORA_AO=null")});
  QFile lines(log);
  if (!run.ok || !lines.open(QIODevice::ReadOnly)) return {};
  return {true, run.CpuSeconds(), lines.readAll().count("cannot play")};
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : kDefaultSeconds;
  if (seconds < 1) {
    std::fprintf(stderr, "usage: bench_bad_playlist [seconds]\n");
    return 2;
  }
  QTemporaryDir dir;
  const QString sound = dir.filePath(QStringLiteral("sound.mp3"));
  const QString whole = dir.filePath(QStringLiteral("whole.mp4"));
  if (!Bench::MakeClip({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("sine=frequency=440:duration=2")},
                       sound) ||
      !Bench::MakeClip(
          {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
           QStringLiteral("testsrc=size=320x240:rate=25:duration=2"), QStringLiteral("-c:v"),
           QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
          whole)) {
    std::fprintf(stderr, "bench_bad_playlist: ffmpeg could not make the clips\n");
    return 1;
  }
  QStringList bad{sound};
  {
    QFile source(whole);
    QFile cut(dir.filePath(QStringLiteral("cut.mp4")));
    QFile random(dir.filePath(QStringLiteral("random.avi")));
    QFile empty(dir.filePath(QStringLiteral("empty.avi")));
    if (!source.open(QIODevice::ReadOnly) || !cut.open(QIODevice::WriteOnly) ||
        !random.open(QIODevice::WriteOnly) || !empty.open(QIODevice::WriteOnly))
      return 1;
    cut.write(source.read(source.size() / 2));
    QByteArray bytes(65536, '\0');
    for (char& byte : bytes)
      byte = static_cast<char>(std::rand());
    random.write(bytes);
    bad << cut.fileName() << random.fileName() << empty.fileName();
  }

  const Outcome idle = RunFor(dir, QStringLiteral("empty"), {}, seconds);
  const Outcome broken = RunFor(dir, QStringLiteral("broken"), bad, seconds);
  if (!idle.ok || !broken.ok) {
    std::fprintf(stderr, "bench_bad_playlist: a run failed\n");
    return 1;
  }
  std::printf("a player left running %d s (user+sys seconds of the child, failures logged)\n",
              seconds);
  std::printf("  empty playlist (baseline)      cpu %6.2f s (%5.1f%% of a core)\n", idle.cpuSeconds,
              100 * idle.cpuSeconds / seconds);
  std::printf(
      "  4 broken entries               cpu %6.2f s (%5.1f%% of a core), %lld failures "
      "logged\n",
      broken.cpuSeconds, 100 * broken.cpuSeconds / seconds,
      static_cast<long long>(broken.failureLines));
  std::printf("  ratio broken / empty: %.2f\n",
              idle.cpuSeconds > 0 ? broken.cpuSeconds / idle.cpuSeconds : 0.0);
  return 0;
}
