// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchSupport.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Bench {

// Makes clips with ffmpeg, runs child processes and measures what they cost. RunChild prepares
// arguments, environment and redirections first, then takes the time from MonotonicMs around the
// spawn and the wait, and the CPU time from the kernel's record of the ended child.
// ProcessCpuSeconds instead samples a process that still exists, for instance from RunChild's
// started callback. HdClipSetUp::Make has to succeed before its clip is played; its environment
// entries go to RunChild, which merges them over the parent's.
double Median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  // Four samples give middle 2, so the sorted samples 1 and 2 are averaged; five also give 2,
  // which is the central one itself.
  const size_t middle = samples.size() / 2;
  if (samples.size() % 2 == 1) return samples[middle];
  return (samples[middle - 1] + samples[middle]) / 2;
}

bool MakeClip(const QStringList& ffmpegArguments, const QString& path) {
  QProcess ffmpeg;
  // With -y ffmpeg overwrites an existing clip instead of asking.
  QStringList arguments{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                        QStringLiteral("error"), QStringLiteral("-y")};
  arguments << ffmpegArguments << path;
  ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
  // Also false when ffmpeg could not be started. A run still going after two minutes is killed by
  // the QProcess destructor.
  if (!ffmpeg.waitForFinished(120000)) return false;
  return ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

namespace {

// The parent's environment with the given entries put in place of those of the same name.
std::vector<QByteArray> MergedEnvironment(const QStringList& extra) {
  std::vector<QByteArray> merged;
  for (char** entry = environ; *entry; ++entry) {
    const QByteArray line(*entry);
    // The equals sign stays in the name, so an extra PATHEXT=x does not displace the parent's
    // PATH.
    const QByteArray name = line.left(line.indexOf('=') + 1);
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const QString& e) {
      return e.toLocal8Bit().startsWith(name);
    });
    if (!replaced) merged.push_back(line);
  }
  for (const QString& e : extra)
    merged.push_back(e.toLocal8Bit());
  return merged;
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

double ProcessCpuSeconds(pid_t pid) {
  // Fields 14 and 15 of /proc/PID/stat, in clock ticks; the name before them, in parentheses,
  // may hold spaces, so they are counted from its closing one.
  QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = file.readAll();
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return -1;
  // Skipping the parenthesis and the space makes index 0 field 3, so fields 14 and 15 are at 11
  // and 12. At 100 ticks a second, 250 and 50 ticks give 3 seconds.
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 13) return -1;
  const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

ChildRun RunChild(const QString& program, const QStringList& arguments,
                  const QStringList& environment, bool keepOutput, const QString& outputFile,
                  const std::function<void(pid_t)>& started) {
  ChildRun run;
  // Everything the child gets is prepared before the clock starts.
  std::vector<QByteArray> argumentBytes{program.toLocal8Bit()};
  argumentBytes.reserve(static_cast<size_t>(arguments.size()) + 1);
  for (const QString& a : arguments)
    argumentBytes.push_back(a.toLocal8Bit());
  // These pointers borrow the buffers of argumentBytes, which must stay alive and unchanged until
  // the spawn; envp depends on environmentBytes in the same way. Both arrays end with a null
  // pointer, as posix_spawn requires.
  std::vector<char*> argv;
  argv.reserve(argumentBytes.size() + 1);
  for (QByteArray& a : argumentBytes)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<QByteArray> environmentBytes = MergedEnvironment(environment);
  std::vector<char*> envp;
  envp.reserve(environmentBytes.size() + 1);
  for (QByteArray& e : environmentBytes)
    envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const QByteArray output = outputFile.toLocal8Bit();
  // A named output file takes precedence over keepOutput.
  if (!output.isEmpty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child carries the actions out in order, so standard output is already the file here.
    // Sharing one open file, the two streams also share its offset and do not overwrite each
    // other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (!keepOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  // A child that reads its input meets the end of file at once instead of waiting on the terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  pid_t pid = 0;
  // Taken before the spawn, so wallMs includes the creation of the process.
  run.startedAtMs = MonotonicMs();
  const int spawned =
      program.contains(QLatin1Char('/'))
          ? posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
          : posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The result keeps its defaults, ok false and status -1, when nothing was started.
  if (spawned != 0) return run;
  // The child has not been waited for yet, so its id cannot have been reused even if it has
  // already exited. The callback runs on this thread, and time it spends after the child's end
  // counts in wallMs.
  if (started) started(pid);

  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallMs = MonotonicMs() - run.startedAtMs;
  // A death by signal is reported the way shells do: signal 9 gives 137.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.userSeconds = Seconds(usage.ru_utime);
  run.systemSeconds = Seconds(usage.ru_stime);
  return run;
}

bool MakeHdClip(const QString& path) {
  return MakeClip(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("testsrc2=size=1280x720:rate=30:duration=10"), QStringLiteral("-c:v"),
       QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"),
       QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
      path);
}

bool HdClipSetUp::Make(const char* benchmark) {
  clip = dir.path() + QStringLiteral("/hd.mp4");
  // Set before ffmpeg runs, so clip and environment are filled even when Make returns false.
  environment = {QStringLiteral("VELMORA_AO=null"),
                 QStringLiteral("XDG_CONFIG_HOME=") + dir.path()};
  if (MakeHdClip(clip)) return true;
  std::fprintf(stderr, "%s: ffmpeg could not make the clip\n", benchmark);
  return false;
}

QStringList MpvWindowArguments(const QString& clip, const QStringList& extra) {
  return extra + QStringList{QStringLiteral("--ao=null"), QStringLiteral("--vo=x11"),
                             QStringLiteral("--no-config"), QStringLiteral("--autofit=320x240"),
                             clip};
}

void PrintSamples(const char* name, const std::vector<double>& samples, const char* format,
                  int width) {
  // The name is padded on the right to width, but a longer one is not cut.
  std::printf("  %-*s", width, name);
  // The format is used once for each sample, so it must hold exactly one conversion, for a double.
  for (double sample : samples)
    std::printf(format, sample);
  std::printf("\n");
}

}  // namespace Bench
