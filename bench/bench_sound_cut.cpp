// SPDX-License-Identifier: GPL-3.0-or-later
// What is heard at the cuts between movies: the movie window plays a playlist of two 2 s clips
// (320x240 H.264, a steady 440 Hz tone in AAC) over and over through a PulseAudio server of the
// benchmark's own, whose one output is a null sink; the sink's monitor is recorded with parec, and
// the recording is read for the silence between two movies' sounds, sounds that overlap, and
// sounds that stop mid-wave (a click: a step between two samples far beyond the tone's largest).
// The mpv player plays the same list in the same run (its own playlist, gapless sound), as the
// baseline. Needs pulseaudio, parec (pulseaudio-utils), ffmpeg, mpv and an X server.
// Usage: bench_sound_cut [seconds of each recording, 11 by default]
#include "bench/BenchSupport.h"
#include "bench/StoredPlaylist.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kToneHz = 440;
constexpr int kClipMs = 2000;

struct THeard {
  std::vector<double> gapsMs;     // silence between the end of one sound and the next
  double overlapMs = 0;           // two sounds at once (the level well above one tone's)
  std::vector<double> periodsMs;  // from the start of one movie's sound to the next one's
  int cutEnds = 0;                // sounds that stopped mid-wave
  int ends = 0;                   // sounds that stopped, the recording's end left out
};

// Reads a recording of 16-bit mono samples in 1 ms windows: a window is sound when its peak is
// above a tenth of the tone's, and two sounds at once when above 1.5 times it.
THeard Hear(const QByteArray& recording) {
  THeard heard;
  const auto* samples = reinterpret_cast<const qint16*>(recording.constData());
  const qsizetype count = recording.size() / 2;
  constexpr int kWindow = kRate / 1000;
  std::vector<int> peaks;
  for (qsizetype start = 0; start + kWindow <= count; start += kWindow) {
    int peak = 0;
    for (int i = 0; i < kWindow; ++i)
      peak = std::max(peak, std::abs(static_cast<int>(samples[start + i])));
    peaks.push_back(peak);
  }
  if (peaks.empty()) return heard;
  // One tone's level: the most common peak of the loud windows, not the sum of two.
  std::vector<int> loud;
  for (const int peak : peaks)
    if (peak > 0) loud.push_back(peak);
  if (loud.empty()) return heard;
  std::nth_element(loud.begin(), loud.begin() + static_cast<qsizetype>(loud.size()) / 2,
                   loud.end());
  const double tone = loud[loud.size() / 2];
  const double largestStep = tone * 2 * std::numbers::pi * kToneHz / kRate;
  const auto cutMidWave = [&](size_t window) {
    // The few samples around the window's end.
    const qsizetype end = static_cast<qsizetype>(window + 1) * kWindow;
    for (qsizetype i = std::max<qsizetype>(1, end - kWindow); i < std::min(count, end + kWindow);
         ++i) {
      if (std::abs(samples[i] - samples[i - 1]) > 3 * largestStep) return true;
    }
    return false;
  };
  bool sound = false;
  double lastStart = -1;
  double lastEnd = -1;
  for (size_t w = 0; w < peaks.size(); ++w) {
    const bool now = peaks[w] > tone / 10;
    if (peaks[w] > tone * 1.5) ++heard.overlapMs;
    if (now && !sound) {
      if (lastEnd >= 0) heard.gapsMs.push_back(static_cast<double>(w) - lastEnd);
      if (lastStart >= 0) heard.periodsMs.push_back(static_cast<double>(w) - lastStart);
      lastStart = static_cast<double>(w);
    } else if (!now && sound) {
      lastEnd = static_cast<double>(w);
      // The last sound is the recording's end, not a cut; it is taken back below.
      ++heard.ends;
      if (cutMidWave(w - 1)) ++heard.cutEnds;
    }
    sound = now;
  }
  if (!sound && heard.ends > 0) {
    // The sound that stopped last was the player being ended.
    --heard.ends;
    if (cutMidWave(static_cast<size_t>(lastEnd) - 1)) --heard.cutEnds;
  }
  return heard;
}

// Records the sink's monitor while the player runs for the given time, then ends the player.
QByteArray Record(const QString& server, const QString& program, const QStringList& arguments,
                  const QProcessEnvironment& environment, int ms) {
  QProcess recorder;
  recorder.start(QStringLiteral("parec"),
                 {QStringLiteral("--server=") + server, QStringLiteral("--device=bench.monitor"),
                  QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
                  QStringLiteral("--channels=1"), QStringLiteral("--raw")});
  if (!recorder.waitForStarted(5000)) return {};
  QProcess player;
  player.setProcessEnvironment(environment);
  player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  player.setStandardOutputFile(QProcess::nullDevice());
  player.start(program, arguments);
  QByteArray recording;
  // The playing time, reading the recording as it comes.
  const QDeadlineTimer deadline(ms);
  while (!deadline.hasExpired() && player.state() != QProcess::NotRunning) {
    recorder.waitForReadyRead(50);
    recording += recorder.readAllStandardOutput();
  }
  player.terminate();
  if (!player.waitForFinished(5000)) player.kill();
  recorder.waitForReadyRead(200);
  recording += recorder.readAllStandardOutput();
  recorder.terminate();
  recorder.waitForFinished(2000);
  return recording;
}

void Print(const char* name, const THeard& heard) {
  const double cuts = static_cast<double>(heard.gapsMs.size());
  std::printf(
      "  %-14s cuts %3.0f  silence median %5.1f ms, max %5.1f ms  overlap %5.0f ms  "
      "sounds cut off mid-wave %d of %d  period median %6.1f ms (clip %d ms)\n",
      name, cuts, Bench::Median(heard.gapsMs),
      heard.gapsMs.empty() ? 0.0 : *std::max_element(heard.gapsMs.begin(), heard.gapsMs.end()),
      heard.overlapMs, heard.cutEnds, heard.ends, Bench::Median(heard.periodsMs), kClipMs);
}

bool MakeToneClip(const QString& colour, const QString& path) {
  return Bench::MakeClip(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("color=c=%1:size=320x240:rate=25:duration=2").arg(colour),
       QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("sine=frequency=%1:sample_rate=%2:duration=2").arg(kToneHz).arg(kRate),
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
       QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
       QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest")},
      path);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 11;
  for (const char* tool : {"pulseaudio", "parec", "mpv", "ffmpeg"}) {
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
      std::fprintf(stderr, "bench_sound_cut: %s is not installed\n", tool);
      return 1;
    }
  }
  QTemporaryDir dir;
  // The movie window's playlist is stored where the program will look for it.
  qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
  const QString red = dir.filePath(QStringLiteral("tone-red.mp4"));
  const QString blue = dir.filePath(QStringLiteral("tone-blue.mp4"));
  if (!MakeToneClip(QStringLiteral("red"), red) || !MakeToneClip(QStringLiteral("blue"), blue)) {
    std::fprintf(stderr, "bench_sound_cut: ffmpeg could not make the clips\n");
    return 1;
  }
  if (!Bench::StorePlaylist({red, blue}, false)) {
    std::fprintf(stderr, "bench_sound_cut: the playlist could not be stored\n");
    return 1;
  }

  // A sound server of the benchmark's own, heard by nobody.
  const QString runtime = dir.filePath(QStringLiteral("pulse"));
  const QString socket = runtime + QStringLiteral("/native");
  const QString server = QStringLiteral("unix:") + socket;
  QDir().mkpath(runtime);
  QProcess pulse;
  QProcessEnvironment pulseEnvironment = QProcessEnvironment::systemEnvironment();
  pulseEnvironment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), runtime);
  pulseEnvironment.insert(QStringLiteral("HOME"), dir.path());
  pulse.setProcessEnvironment(pulseEnvironment);
  pulse.setStandardOutputFile(QProcess::nullDevice());
  pulse.setStandardErrorFile(QProcess::nullDevice());
  pulse.start(QStringLiteral("pulseaudio"),
              {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
               QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
               QStringLiteral("--load=module-null-sink sink_name=bench"),
               QStringLiteral("--load=module-native-protocol-unix socket=") + socket});
  // Ready once its socket is there; it may also stop at once, or never get that far.
  QEventLoop started;
  QFileSystemWatcher runtimeWatch({runtime});
  QObject::connect(&runtimeWatch, &QFileSystemWatcher::directoryChanged, &started, [&] {
    if (QFile::exists(socket)) started.quit();
  });
  QObject::connect(&pulse, &QProcess::finished, &started, &QEventLoop::quit);
  QTimer::singleShot(10000, &started, &QEventLoop::quit);
  if (!QFile::exists(socket)) started.exec();
  if (!QFile::exists(socket)) {
    std::fprintf(stderr, "bench_sound_cut: pulseaudio did not start\n");
    return 1;
  }

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("PULSE_SERVER"), server);
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
  environment.remove(QStringLiteral("VELMORA_AO"));
  const int ms = seconds * 1000;
  const QByteArray ours = Record(server, QStringLiteral(VELMORA_MOVIE_BINARY), {}, environment, ms);
  const QByteArray theirs = Record(
      server, QStringLiteral("mpv"),
      {QStringLiteral("--no-config"), QStringLiteral("--really-quiet"),
       QStringLiteral("--ao=pulse"), QStringLiteral("--vo=x11"),
       QStringLiteral("--geometry=320x240+0+0"), QStringLiteral("--loop-playlist=inf"), red, blue},
      environment, ms);
  pulse.terminate();
  pulse.waitForFinished(5000);
  if (ours.isEmpty() || theirs.isEmpty()) {
    std::fprintf(stderr, "bench_sound_cut: nothing was recorded\n");
    return 1;
  }
  std::printf("sound at the cuts between two 2 s clips with a steady tone, %d s of each player\n",
              seconds);
  Print("velmora-movie", Hear(ours));
  Print("mpv playlist", Hear(theirs));
  std::printf("  aim: silence at most one frame (40 ms), no overlap, no sound cut off mid-wave\n");
  return 0;
}
