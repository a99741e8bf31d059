// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include <functional>
#include <vector>

// Small pieces the media benchmarks share: clips made on the spot, children run and timed,
// medians.
namespace Bench {

// The median of the samples (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> samples);

// Runs ffmpeg quietly with the given arguments, writing the clip at path. False when it failed.
bool MakeClip(const QStringList& ffmpegArguments, const QString& path);

// The 10 s 1280 x 720 H.264 test clip of the start-up and CPU benchmarks.
bool MakeHdClip(const QString& path);

// What the benchmarks that run the program and mpv on the HD clip share: a temporary folder that
// holds the clip and serves as the children's configuration folder, and the children's
// environment (null audio output, that folder).
struct HdClipSetUp {
  QTemporaryDir dir;
  QString clip;
  QStringList environment;
  // Makes the clip; false, with a line on stderr naming the benchmark, when ffmpeg failed.
  bool Make(const char* benchmark);
};

// mpv's arguments to play the clip through its X11 output at the movie window's normal size,
// without audio or user configuration; extra options go first.
QStringList MpvWindowArguments(const QString& clip, const QStringList& extra = {});

// One line: the name, then every sample in the printf format (for example " %6.2f").
void PrintSamples(const char* name, const std::vector<double>& samples, const char* format,
                  int width = 24);

// One child process run to its end: wall time from spawn to exit, and its CPU time.
struct ChildRun {
  bool ok = false;  // started and exited with status 0
  int status = -1;
  double wallMs = 0;
  double userSeconds = 0;
  double systemSeconds = 0;
  double CpuSeconds() const { return userSeconds + systemSeconds; }
  // CLOCK_MONOTONIC milliseconds at the spawn, for children that report their own moments.
  double startedAtMs = 0;
};

// Starts program (looked up in PATH when it has no slash) with the arguments and the extra
// environment entries ("NAME=value", replacing the parent's), its output thrown away unless
// keepOutput, or written to outputFile when one is named, and waits for it; started, when
// given, is told the child's process id as soon as it runs.
ChildRun RunChild(const QString& program, const QStringList& arguments,
                  const QStringList& environment = {}, bool keepOutput = false,
                  const QString& outputFile = {}, const std::function<void(pid_t)>& started = {});

// User plus system seconds that a running process has taken so far (all its threads), from
// /proc; -1 when it cannot be read.
double ProcessCpuSeconds(pid_t pid);

// CLOCK_MONOTONIC in milliseconds; the same clock in every process of the machine.
double MonotonicMs();

}  // namespace Bench
