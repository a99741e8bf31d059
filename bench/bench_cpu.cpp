// SPDX-License-Identifier: GPL-3.0-or-later
// CPU time to play a 10 s 1280 x 720 H.264 clip to its end at the normal window size: the program
// itself (velmora-movie with the clip on its command line plays it once and exits) against the
// mpv command-line player through its X11 output at the same window size (the baseline,
// measured in the same run). User plus system seconds of each child, from wait4.
#include "bench/BenchSupport.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int kRuns = 5;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Bench::HdClipSetUp setUp;
  if (!setUp.Make("bench_cpu")) return 1;
  const QString& clip = setUp.clip;
  const QStringList& environment = setUp.environment;
  const QString program = QStringLiteral(VELMORA_MOVIE_BINARY);
  const QStringList mpvArguments = Bench::MpvWindowArguments(clip);

  std::vector<double> ourCpu, ourWall, mpvCpu, mpvWall, ourUser, mpvUser;
  for (int run = 0; run < kRuns; ++run) {
    const Bench::ChildRun our = Bench::RunChild(program, {clip}, environment);
    const Bench::ChildRun their = Bench::RunChild(QStringLiteral("mpv"), mpvArguments, environment);
    if (!our.ok || !their.ok) {
      std::fprintf(stderr, "bench_cpu: a run failed (velmora-movie status %d, mpv status %d)\n",
                   our.status, their.status);
      return 1;
    }
    ourCpu.push_back(our.CpuSeconds());
    ourUser.push_back(our.userSeconds);
    ourWall.push_back(our.wallMs / 1000);
    mpvCpu.push_back(their.CpuSeconds());
    mpvUser.push_back(their.userSeconds);
    mpvWall.push_back(their.wallMs / 1000);
  }

  std::printf("CPU to play a 10 s 1280x720 H.264 clip at 320x240 (s, user+sys of the child)\n");
  Bench::PrintSamples("mpv --vo=x11 cpu", mpvCpu, " %6.2f");
  Bench::PrintSamples("velmora-movie cpu", ourCpu, " %6.2f");
  Bench::PrintSamples("mpv wall", mpvWall, " %6.2f");
  Bench::PrintSamples("velmora-movie wall", ourWall, " %6.2f");
  const double mpvMedian = Bench::Median(mpvCpu);
  const double ourMedian = Bench::Median(ourCpu);
  std::printf(
      "  median cpu: velmora-movie %.2f s (user %.2f), mpv %.2f s (user %.2f), "
      "ratio %.2f (aim <= 1.05)\n",
      ourMedian, Bench::Median(ourUser), mpvMedian, Bench::Median(mpvUser),
      mpvMedian > 0 ? ourMedian / mpvMedian : 0.0);
  return 0;
}
