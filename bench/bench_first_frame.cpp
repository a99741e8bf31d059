// SPDX-License-Identifier: GPL-3.0-or-later
// Start to first frame of a 1280 x 720 H.264 clip: the program's start-up (first_frame_probe, a
// fresh process that starts as velmora-movie does and exits once its first frame is painted)
// against the mpv command-line player showing one frame through its X11 output at the same
// window size (the baseline, measured in the same run), once with its own default of software
// decoding and once with the program's setting, hardware decoding where safe (which costs a probe
// of the decoders at each open). All are started by this process and timed from the spawn to
// their exit, shutdown included.
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kRuns = 7;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Bench::HdClipSetUp setUp;
  if (!setUp.Make("bench_first_frame")) return 1;
  const QString& clip = setUp.clip;
  const QStringList& environment = setUp.environment;
  const QString probe = QStringLiteral(VELMORA_FIRST_FRAME_PROBE);
  const QString report = setUp.dir.path() + QStringLiteral("/first-frame");
  const QStringList mpvArguments = Bench::MpvWindowArguments(clip, {QStringLiteral("--frames=1")});
  const QStringList mpvHwdecArguments = Bench::MpvWindowArguments(
      clip, {QStringLiteral("--frames=1"), QStringLiteral("--hwdec=auto-safe")});

  std::vector<double> ours;
  std::vector<double> oursPainted;
  std::vector<double> mpv;
  std::vector<double> mpvHwdec;
  // One run of each first, not counted: the clip and the libraries come into the page cache.
  for (int run = -1; run < kRuns; ++run) {
    QFile::remove(report);
    const Bench::ChildRun our = Bench::RunChild(probe, {clip, report}, environment);
    const Bench::ChildRun their = Bench::RunChild(QStringLiteral("mpv"), mpvArguments, environment);
    const Bench::ChildRun theirHwdec =
        Bench::RunChild(QStringLiteral("mpv"), mpvHwdecArguments, environment);
    if (!our.ok || !their.ok || !theirHwdec.ok) {
      std::fprintf(stderr,
                   "bench_first_frame: a run failed (probe status %d, mpv status %d and %d)\n",
                   our.status, their.status, theirHwdec.status);
      return 1;
    }
    if (run < 0) continue;
    ours.push_back(our.wallMs);
    mpv.push_back(their.wallMs);
    mpvHwdec.push_back(theirHwdec.wallMs);
    QFile painted(report);
    if (painted.open(QIODevice::ReadOnly))
      oursPainted.push_back(painted.readAll().toDouble() - our.startedAtMs);
  }

  std::printf("start to first frame, 1280x720 H.264 shown at 320x240 (ms, spawn to exit)\n");
  Bench::PrintSamples("mpv --vo=x11 --frames=1", mpv, " %6.0f", 26);
  Bench::PrintSamples("  the same, hwdec=auto-safe", mpvHwdec, " %6.0f", 26);
  Bench::PrintSamples("velmora (first_frame_probe)", ours, " %6.0f", 26);
  Bench::PrintSamples("  of which to first paint", oursPainted, " %6.0f", 26);
  const double mpvMedian = Bench::Median(mpv);
  const double mpvHwdecMedian = Bench::Median(mpvHwdec);
  const double ourMedian = Bench::Median(ours);
  std::printf(
      "  median: velmora %.0f ms (first paint at %.0f ms), mpv %.0f ms, ratio %.2f "
      "(aim <= 1.1)\n",
      ourMedian, Bench::Median(oursPainted), mpvMedian,
      mpvMedian > 0 ? ourMedian / mpvMedian : 0.0);
  std::printf("  against mpv with the same hardware decoding setting: %.0f ms, ratio %.2f\n",
              mpvHwdecMedian, mpvHwdecMedian > 0 ? ourMedian / mpvHwdecMedian : 0.0);
  return 0;
}
