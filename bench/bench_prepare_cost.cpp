// SPDX-License-Identifier: GPL-3.0-or-later
// What making the next movie ready costs while a movie plays: the program's resident memory,
// threads and CPU time as it plays the 10 s 1280 x 720 H.264 clip from its command line (one
// player, nothing made ready: the program as it was before movies were made ready) and as the
// first entry of a playlist of two such clips (the second made ready in a second player while the
// first plays), read from /proc from 3 s to 7 s into each run, on the cores the benchmark is given.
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
constexpr auto kFrom = std::chrono::seconds(3);
constexpr auto kFor = std::chrono::seconds(4);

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

// Runs the program with the arguments, reads it over the measured time and ends it.
TReading Measure(const QStringList& arguments, const QStringList& environment) {
  TReading reading;
  std::thread reader;
  Bench::RunChild(
      QStringLiteral(VELMORA_MOVIE_BINARY), arguments, environment, false, {}, [&](pid_t pid) {
        reader = std::thread([pid, &reading] {
          std::this_thread::sleep_for(kFrom);
          const double before = Bench::ProcessCpuSeconds(pid);
          std::this_thread::sleep_for(kFor);
          const double after = Bench::ProcessCpuSeconds(pid);
          reading.residentMb = StatusField(pid, "VmRSS") / 1024;
          reading.threads = StatusField(pid, "Threads");
          reading.cpuPerSecond = (after - before) / std::chrono::duration<double>(kFor).count();
          kill(pid, SIGTERM);
        });
      });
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
    const TReading one = Measure({setUp.clip}, setUp.environment);
    const TReading two = Measure({}, setUp.environment);
    oneMb.push_back(one.residentMb);
    oneThreads.push_back(one.threads);
    oneCpu.push_back(one.cpuPerSecond);
    twoMb.push_back(two.residentMb);
    twoThreads.push_back(two.threads);
    twoCpu.push_back(two.cpuPerSecond);
  }
  std::printf("a 1280x720 H.264 movie playing, read from 3 s to 7 s; %d cores\n",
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
