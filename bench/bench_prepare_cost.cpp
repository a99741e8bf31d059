// SPDX-License-Identifier: GPL-3.0-or-later
// What making the next movie ready costs while a movie plays: the program's resident memory,
// threads and CPU time as it plays the 10 s 1280 x 720 H.264 clip from its command line (one
// player, nothing made ready: the program as it was before movies were made ready) and as the
// first entry of a playlist of two such clips (the second made ready in a second player while the
// first plays), read from /proc over 4 s of its playing, from 1 s after the program says it plays
// (the start left out), on the cores the benchmark is given.
// Usage: bench_prepare_cost [runs, 3 by default]
#include "bench/BenchSupport.h"
#include "bench/StoredPlaylist.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kDefaultRuns = 3;
// The measured span of playing: the start is left out, then the readings span this long.
constexpr auto kSettle = std::chrono::seconds(1);
constexpr auto kFor = std::chrono::seconds(4);
// How long the program may take to say it plays, and how often its log is looked at meanwhile.
constexpr auto kStartLimit = std::chrono::seconds(20);
constexpr auto kLogLook = std::chrono::milliseconds(20);

struct TReading {
  double residentMb = 0;
  double threads = 0;
  double cpuPerSecond = 0;
};

// A field of /proc/<pid>/status, as a number ("VmRSS:  1234 kB" gives 1234).
double StatusField(pid_t pid, const QByteArray& name) {
  QFile file(QStringLiteral("/proc/%1/status").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (line.startsWith(name + ':'))
      return line.mid(name.size() + 1).trimmed().split(' ')[0].toDouble();
  }
  return 0;
}

// True once the program's log says a movie plays; false when it has not said so in time.
bool WaitUntilPlaying(const QString& log) {
  const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly) && file.readAll().contains("playing ")) return true;
    std::this_thread::sleep_for(kLogLook);
  }
  return false;
}

// Runs the program with the arguments, its log written to log, reads it over the measured time
// once it plays, and ends it.
TReading Measure(const QStringList& arguments, const QStringList& environment, const QString& log) {
  TReading reading;
  std::thread reader;
  const auto read = [&reading, log](pid_t pid) {
    if (!WaitUntilPlaying(log)) {
      std::fprintf(stderr, "bench_prepare_cost: the movie did not play\n");
      kill(pid, SIGTERM);
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const double before = Bench::ProcessCpuSeconds(pid);
    std::this_thread::sleep_for(kFor);
    const double after = Bench::ProcessCpuSeconds(pid);
    reading.residentMb = StatusField(pid, "VmRSS") / 1024;
    reading.threads = StatusField(pid, "Threads");
    reading.cpuPerSecond = (after - before) / std::chrono::duration<double>(kFor).count();
    kill(pid, SIGTERM);
  };
  Bench::RunChild(QStringLiteral(VELMORA_MOVIE_BINARY), arguments, environment, false, log,
                  [&](pid_t pid) { reader = std::thread(read, pid); });
  if (reader.joinable()) reader.join();
  return reading;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  Bench::HdClipSetUp setUp;
  if (!setUp.Make("bench_prepare_cost")) return 1;
  const QString second = setUp.dir.filePath(QStringLiteral("hd-2.mp4"));
  qputenv("XDG_CONFIG_HOME", setUp.dir.path().toLocal8Bit());
  if (!QFile::copy(setUp.clip, second) || !Bench::StorePlaylist({setUp.clip, second}, false)) {
    std::fprintf(stderr, "bench_prepare_cost: the playlist could not be made\n");
    return 1;
  }

  std::vector<double> oneMb, oneThreads, oneCpu, twoMb, twoThreads, twoCpu;
  for (int run = 0; run < runs; ++run) {
    const QString log = setUp.dir.filePath(QStringLiteral("player.log"));
    const TReading one = Measure({setUp.clip}, setUp.environment, log);
    const TReading two = Measure({}, setUp.environment, log);
    oneMb.push_back(one.residentMb);
    oneThreads.push_back(one.threads);
    oneCpu.push_back(one.cpuPerSecond);
    twoMb.push_back(two.residentMb);
    twoThreads.push_back(two.threads);
    twoCpu.push_back(two.cpuPerSecond);
  }
  std::printf("a 1280x720 H.264 movie playing, read over 4 s from 1 s after it plays; %d cores\n",
              QThread::idealThreadCount());
  Bench::PrintSamples("resident MB, one player", oneMb, " %7.1f", 34);
  Bench::PrintSamples("resident MB, next made ready", twoMb, " %7.1f", 34);
  Bench::PrintSamples("threads, one player", oneThreads, " %7.0f", 34);
  Bench::PrintSamples("threads, next made ready", twoThreads, " %7.0f", 34);
  Bench::PrintSamples("cpu per second, one player", oneCpu, " %7.3f", 34);
  Bench::PrintSamples("cpu per second, next made ready", twoCpu, " %7.3f", 34);
  std::printf("  median resident ratio %.2f, cpu ratio %.2f (aim <= 1.30 each)\n",
              Bench::Median(twoMb) / Bench::Median(oneMb),
              Bench::Median(twoCpu) / Bench::Median(oneCpu));
  return 0;
}
