// SPDX-License-Identifier: GPL-3.0-or-later
// CPU and log lines of a player whose whole playlist is broken files (random bytes, nothing at
// all, a movie cut off, sound alone), left running for a while, against the same player with an
// empty playlist (the baseline, measured in the same run: what running costs when there is
// nothing to try). User plus system seconds of the child, from wait4.
//
// Then the time from the program's start to the first movie of a playlist in which 0, 100 and
// 10,000 entries whose files are missing come before it, against a bare stat() of the same paths
// in this process (the least any look at them costs), measured in the same run.
//
// Usage: bench_bad_playlist [seconds]   (20 by default; "missing" for the second part alone)
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultSeconds = 20;
// The missing entries before the movie, the runs of each, and how long a run may wait for it.
constexpr int kMissingCounts[] = {0, 100, 10000};
constexpr int kMissingRuns = 3;
constexpr int kFirstMovieLimitMs = 60000;

struct Outcome {
  bool ok = false;
  double cpuSeconds = 0;
  qsizetype failureLines = 0;
};

// Runs the program on a fresh settings folder holding the playlist, stops it with SIGTERM after
// the given time, and counts the failures it logged.
// A fresh settings folder holding the playlist; empty when it cannot be written.
QString StorePlaylist(const QTemporaryDir& dir, const QString& name, const QStringList& playlist) {
  const QString config = dir.filePath(name);
  QDir().mkpath(config + QStringLiteral("/Velmora"));
  QFile list(config + QStringLiteral("/Velmora/Playlist.m3u8"));
  if (!list.open(QIODevice::WriteOnly)) return {};
  QByteArray text("#EXTM3U\n");
  for (const QString& path : playlist)
    text += path.toUtf8() + '\n';
  if (list.write(text) != text.size()) return {};
  return config;
}

Outcome RunFor(const QTemporaryDir& dir, const QString& name, const QStringList& playlist,
               int seconds) {
  const QString config = StorePlaylist(dir, name, playlist);
  if (config.isEmpty()) return {};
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

// Milliseconds from the program's start until it says it plays the movie; -1 when it did not
// within the limit.
double TimeToMovie(const QString& config, const QString& movie) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
  environment.insert(QStringLiteral("VELMORA_AO"), QStringLiteral("null"));
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.setStandardOutputFile(QProcess::nullDevice());
  program.setReadChannel(QProcess::StandardError);
  const QByteArray said = "playing " + movie.toUtf8();
  QElapsedTimer clock;
  clock.start();
  program.start(QStringLiteral(VELMORA_MOVIE_BINARY), {});
  double ms = -1;
  QByteArray line;
  while (ms < 0 && clock.elapsed() < kFirstMovieLimitMs &&
         program.state() != QProcess::NotRunning) {
    if (!program.canReadLine() && !program.waitForReadyRead(100)) continue;
    while (program.canReadLine()) {
      line = program.readLine();
      if (line.contains(said)) {
        ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        break;
      }
    }
  }
  program.terminate();
  if (!program.waitForFinished(5000)) program.kill();
  program.waitForFinished(5000);
  return ms;
}

// Milliseconds a bare stat() of every path takes here.
double StatAll(const std::vector<QByteArray>& paths) {
  QElapsedTimer clock;
  clock.start();
  int found = 0;
  for (const QByteArray& path : paths) {
    struct stat info {};
    found += ::stat(path.constData(), &info) == 0 ? 1 : 0;
  }
  const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  return found == 0 ? ms : -1;
}

// The time to the first movie after missing entries, against the stat()s of their paths.
int MissingEntries(const QTemporaryDir& dir, const QString& movie) {
  const QString gone = dir.filePath(QStringLiteral("gone"));
  QDir().mkpath(gone);
  std::printf(
      "the first movie after missing entries: ms from the program's start until it plays (median "
      "of %d), against a bare stat() of the missing paths here\n",
      kMissingRuns);
  double baseline = -1;
  for (const int count : kMissingCounts) {
    QStringList playlist;
    std::vector<QByteArray> natives;
    for (int i = 0; i < count; ++i) {
      playlist << QStringLiteral("%1/movie-%2.mp4").arg(gone).arg(i, 5, 10, QLatin1Char('0'));
      natives.push_back(QFile::encodeName(playlist.last()));
    }
    playlist << movie;
    const QString config = StorePlaylist(dir, QStringLiteral("missing-%1").arg(count), playlist);
    if (config.isEmpty()) return 1;
    std::vector<double> runs;
    std::vector<double> stats;
    bool late = false;
    for (int run = 0; run < kMissingRuns && !late; ++run) {
      const double ms = TimeToMovie(config, movie);
      late = ms < 0;
      runs.push_back(ms);
      stats.push_back(StatAll(natives));
    }
    if (late) {
      std::printf("  %5d missing: the movie did not play within %d s\n", count,
                  kFirstMovieLimitMs / 1000);
      continue;
    }
    const double ms = Bench::Median(runs);
    const double statMs = Bench::Median(stats);
    if (count == 0) {
      baseline = ms;
      std::printf("  %5d missing: %8.1f ms (baseline)\n", count, ms);
      continue;
    }
    const double extra = ms - baseline;
    std::printf(
        "  %5d missing: %8.1f ms, %8.1f ms more than none; stat() of the paths %7.2f ms; "
        "ratio to baseline + stat() %.2f\n",
        count, ms, extra, statMs, baseline > 0 ? ms / (baseline + statMs) : 0.0);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const bool missingOnly = argc > 1 && qstrcmp(argv[1], "missing") == 0;
  const int seconds = missingOnly ? kDefaultSeconds
                      : argc > 1  ? std::atoi(argv[1])
                                  : kDefaultSeconds;
  if (seconds < 1) {
    std::fprintf(stderr, "usage: bench_bad_playlist [seconds | missing]\n");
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
  if (missingOnly) return MissingEntries(dir, whole);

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
  return MissingEntries(dir, whole);
}
