// SPDX-License-Identifier: GPL-3.0-or-later
// Resident memory over a long run: the movie window plays a playlist of short clips of many
// codecs, containers and sizes, with broken files among them, at random, one movie after another.
// Memory is read after 200 movies and at the end (each time as the median over the starts of the
// 15 movies from there on); what it grows by in between is what a player running for weeks would
// keep growing by. The baseline, measured in the same run, plays one and the same clip as often:
// what the player holds once it has warmed up, without the mix.
//
// With --dead-share, the window plays the good clips at random with two entries on shares that
// stop answering among them (the tests' hanging file system: on one share a name that hangs in
// stat(), on another a "read-" name whose reads hang), and the player's threads (its entries in
// /proc/self/task) and memory are read at set times, by default at 10 and at 60 minutes; what
// they grow by from the first reading to the last is what a player left running for weeks with
// such a share in its list would keep growing by. The aim is no growth.
//
// Usage: bench_soak [movies]   (2000 by default; each soak takes about half a second a movie)
//        bench_soak --dead-share [minutes of each reading...]   (10 60 by default)
#include "app/ProgramParts.h"
#include "bench/BenchSupport.h"
#include "bench/HangingShare.h"
#include "bench/StoredPlaylist.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "storage/FileCheck.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <optional>

namespace {

constexpr int kFirstReading = 200;
constexpr int kDefaultMovies = 2000;
constexpr int kProgressEvery = 200;
// Movies whose starts make up one reading.
constexpr size_t kSamples = 15;
// A movie that takes this long means the window has stopped playing.
constexpr int kMovieTimeoutMs = 20000;

struct ClipKind {
  const char* name;  // file name
  const char* size;
  const char* video;  // ffmpeg video codec arguments, space-separated
  const char* audio;  // ffmpeg audio codec arguments; empty: no sound
};

// Every movie is another decoder, another container and often another picture size than the one
// before it.
const ClipKind kClips[] = {
    {"a.mp4", "320x240", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p", "-c:a aac"},
    {"b.avi", "352x288", "-c:v mpeg4 -q:v 5", "-c:a libmp3lame"},
    {"c.mpg", "480x270", "-c:v mpeg2video -q:v 5 -f mpeg", "-c:a mp2"},
    {"d.webm", "320x180", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k",
     "-c:a libopus"},
    {"e.ogv", "400x300", "-c:v libtheora -q:v 5", "-c:a libvorbis"},
    {"f.mov", "320x240", "-c:v mjpeg -q:v 5 -pix_fmt yuvj420p", "-c:a pcm_s16le"},
    {"g.mp4", "640x360", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p", ""},
    {"h.avi", "240x180", "-c:v mpeg4 -q:v 5", ""},
    {"i.mpg", "352x240", "-c:v mpeg2video -q:v 5 -f mpeg", "-c:a mp2"},
    {"j.webm", "426x240", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k", ""},
    {"k.ogv", "320x240", "-c:v libtheora -q:v 5", ""},
    {"l.mov", "288x216", "-c:v mjpeg -q:v 5 -pix_fmt yuvj420p", ""},
    {"m.mp4", "1280x720", "-c:v libx264 -preset ultrafast -pix_fmt yuv420p", "-c:a aac"},
    {"n.webm", "960x540", "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 500k", ""},
};

bool MakeClips(const QString& folder, QStringList& playlist, QString& uniform) {
  QStringList good;
  for (const ClipKind& kind : kClips) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(kind.name);
    QStringList arguments{
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1:rate=25:duration=0.4").arg(QLatin1String(kind.size))};
    const bool sound = kind.audio[0] != '\0';
    if (sound)
      arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                << QStringLiteral("sine=frequency=440:duration=0.4:sample_rate=48000");
    arguments << QString::fromLatin1(kind.video).split(QLatin1Char(' '));
    if (sound) arguments << QString::fromLatin1(kind.audio).split(QLatin1Char(' '));
    // The second soak finds the clips the first one made.
    if (QFileInfo(path).size() == 0 && !Bench::MakeClip(arguments, path)) {
      std::fprintf(stderr, "bench_soak: ffmpeg could not make %s\n", kind.name);
      return false;
    }
    good << path;
  }
  // Broken files: random bytes, nothing at all, and a movie cut off in its middle.
  const QString random = folder + QStringLiteral("/broken-random.avi");
  const QString empty = folder + QStringLiteral("/broken-empty.mp4");
  const QString cut = folder + QStringLiteral("/broken-cut.mp4");
  {
    QFile file(random);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QByteArray bytes(65536, '\0');
    for (char& byte : bytes)
      byte = static_cast<char>(std::rand());
    file.write(bytes);
  }
  QFile(empty).open(QIODevice::WriteOnly);
  {
    QFile source(good[6]);
    QFile file(cut);
    if (!source.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly)) return false;
    file.write(source.read(source.size() / 2));
  }
  playlist = good;
  playlist.insert(3, random);
  playlist.insert(8, empty);
  playlist.insert(12, cut);
  uniform = good[0];
  return true;
}

long ResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  }
  return 0;
}

struct Reading {
  long residentKb;
  long heapInUseKb;  // what the program's allocations hold now
  long heapHeldKb;   // what the allocator holds for them, free parts included
};

Reading Read() {
  const struct mallinfo2 info = mallinfo2();
  return {ResidentKb(), static_cast<long>((info.uordblks + info.hblkhd) / 1024),
          static_cast<long>((info.arena + info.hblkhd) / 1024)};
}

// What a movie holds while it plays depends on its codec and picture size: each figure is the
// median over the starts of several movies in a row.
Reading Median(const std::vector<Reading>& samples) {
  std::vector<double> resident;
  std::vector<double> inUse;
  std::vector<double> held;
  for (const Reading& sample : samples) {
    resident.push_back(static_cast<double>(sample.residentKb));
    inUse.push_back(static_cast<double>(sample.heapInUseKb));
    held.push_back(static_cast<double>(sample.heapHeldKb));
  }
  return {static_cast<long>(Bench::Median(resident)), static_cast<long>(Bench::Median(inUse)),
          static_cast<long>(Bench::Median(held))};
}

void Print(const char* what, int movies, const Reading& reading, double seconds) {
  std::printf(
      "  %-8s after %5d movies (%6.0f s): resident %7.1f MB, heap in use %7.1f MB, "
      "heap held %7.1f MB\n",
      what, movies, seconds, reading.residentKb / 1024.0, reading.heapInUseKb / 1024.0,
      reading.heapHeldKb / 1024.0);
  std::fflush(stdout);
}

// One soak in this process: the playlist in a fresh movie window until the count is reached.
// Prints "result <first resident kB> <last resident kB>" last.
int Soak(const char* what, const QStringList& files, int movies) {
  // The mix in random order, as a screen that runs for weeks plays it: every change of codec,
  // container and size sooner or later.
  if (!Bench::StorePlaylist(files, files.size() > 1)) return 1;

  TProgramParts parts({});
  parts.Start();
  TMovieForm& form = parts.Movie();
  TPlaylistDlg playlist;
  form.SetPlaylist(&playlist);
  int started = 0;
  int milestone = kProgressEvery;
  std::vector<Reading> samples;
  QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, &form, [&](bool playing) {
    if (!playing) return;
    ++started;
    if (started >= milestone && samples.size() < kSamples) samples.push_back(Read());
  });
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;

  const double begin = Bench::MonotonicMs();
  Reading first{};
  Reading last{};
  for (; milestone <= movies; milestone += kProgressEvery) {
    const int before = started;
    const bool moving = QTest::qWaitFor([&] { return samples.size() >= kSamples; },
                                        kMovieTimeoutMs * (milestone + kSamples - before));
    if (!moving) {
      std::fprintf(stderr, "bench_soak: the movie window stopped after %d movies\n", started);
      return 1;
    }
    last = Median(samples);
    samples.clear();
    if (milestone == kFirstReading) first = last;
    Print(what, milestone, last, (Bench::MonotonicMs() - begin) / 1000);
  }
  std::printf("result %ld %ld\n", first.residentKb, last.residentKb);
  std::fflush(stdout);
  form.close();
  return 0;
}

// Runs one soak in a child process of this program, so that each starts from a fresh heap, and
// answers its growth in MB; none when it failed.
std::optional<double> SoakInChild(const char* program, const char* what, int movies) {
  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(QString::fromLocal8Bit(program),
              {QStringLiteral("--child"), QString::fromLatin1(what), QString::number(movies)});
  std::optional<double> growth;
  QByteArray pending;
  while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
    child.waitForReadyRead(1000);
    pending += child.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (line.startsWith("result ")) {
        const QList<QByteArray> values = line.split(' ');
        growth = (values[2].toDouble() - values[1].toDouble()) / 1024;
      } else {
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
      }
    }
  }
  if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return std::nullopt;
  return growth;
}

// ---- threads and memory over time with entries on shares that stop answering ----

const double kDefaultReadingMinutes[] = {10, 60};
// A window that starts no movie for this long has stopped playing.
constexpr double kStoppedMs = 60000;

// Set by Ctrl+C or SIGTERM: the soak stops at once, unmounting the shares on its way out.
volatile std::sig_atomic_t interrupted = 0;

int Threads() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// What the process holds at a movie's start.
struct ShareSample {
  Reading memory;
  int threads;
};

// One reading: medians over the starts of the last few movies, as what a movie holds depends on
// its codec and picture size (and a movie's decoder threads come and go with it), with the range
// they spread over; and the threads at the moment of the reading.
struct ShareReading {
  double minutes = 0;
  int movies = 0;
  Reading memory{};
  long residentLowKb = 0;
  long residentHighKb = 0;
  double threads = 0;
  int threadsLow = 0;
  int threadsHigh = 0;
  int threadsNow = 0;
  int probeThreads = 0;
};

ShareReading Take(double minutes, int movies, const std::deque<ShareSample>& samples) {
  ShareReading reading;
  reading.minutes = minutes;
  reading.movies = movies;
  std::vector<Reading> memory;
  std::vector<double> threads;
  for (const ShareSample& sample : samples) {
    memory.push_back(sample.memory);
    threads.push_back(sample.threads);
  }
  reading.memory = Median(memory);
  const auto [low, high] = std::minmax_element(samples.begin(), samples.end(),
                                               [](const ShareSample& a, const ShareSample& b) {
                                                 return a.memory.residentKb < b.memory.residentKb;
                                               });
  reading.residentLowKb = low->memory.residentKb;
  reading.residentHighKb = high->memory.residentKb;
  reading.threads = Bench::Median(threads);
  reading.threadsLow = static_cast<int>(*std::min_element(threads.begin(), threads.end()));
  reading.threadsHigh = static_cast<int>(*std::max_element(threads.begin(), threads.end()));
  reading.threadsNow = Threads();
  reading.probeThreads = FileProbeThreads();
  return reading;
}

void Print(const ShareReading& reading) {
  std::printf(
      "  at %5.1f min (%5d movies): threads %5.1f (%d-%d; %d now, %d looking at files), "
      "resident %6.1f MB (%.1f-%.1f), heap in use %6.1f MB, heap held %6.1f MB\n",
      reading.minutes, reading.movies, reading.threads, reading.threadsLow, reading.threadsHigh,
      reading.threadsNow, reading.probeThreads, reading.memory.residentKb / 1024.0,
      reading.residentLowKb / 1024.0, reading.residentHighKb / 1024.0,
      reading.memory.heapInUseKb / 1024.0, reading.memory.heapHeldKb / 1024.0);
  std::fflush(stdout);
}

const char* Met(bool met) {
  return met ? "met" : "NOT met";
}

// Plays the clips with the dead entries among them in a fresh movie window and reads the process
// at each of the times (minutes from the first movie's start, rising).
int ShareSoak(const std::vector<double>& minutes) {
  // Each kind of dead entry on a share of its own: on one share, a name that once hung in stat()
  // would make the player give up the whole share, and the other kind would no longer be tried.
  Bench::HangingShare statShare;
  Bench::HangingShare readShare;
  if (!statShare.Mounted() || !readShare.Mounted()) {
    std::fprintf(stderr, "bench_soak: the shares could not be mounted: %s\n",
                 qPrintable(statShare.Mounted() ? readShare.Why() : statShare.Why()));
    return 1;
  }
  QTemporaryDir clips;
  QStringList mixed;
  QString uniform;
  if (!MakeClips(clips.path(), mixed, uniform)) return 1;
  QStringList files;
  for (qsizetype i = 0; i < static_cast<qsizetype>(std::size(kClips)); ++i)
    files << clips.filePath(QLatin1String(kClips[i].name));
  files.insert(files.size() / 3, statShare.HangsInStat(0));
  files.insert(files.size() * 2 / 3, readShare.HangsInRead(0));
  // In random order, as a screen that runs for weeks plays it.
  if (!Bench::StorePlaylist(files, true)) return 1;

  std::printf(
      "threads and resident memory of the player over %.0f min: %lld short clips at random with "
      "2 entries on shares that stopped answering (one hangs in stat(), one in read())\n",
      minutes.back(), static_cast<long long>(files.size() - 2));
  std::fflush(stdout);

  int status = 0;
  std::vector<ShareReading> readings;
  {
    TProgramParts parts({});
    parts.Start();
    TMovieForm& form = parts.Movie();
    TPlaylistDlg playlist;
    form.SetPlaylist(&playlist);
    int started = 0;
    double lastStartMs = 0;
    std::deque<ShareSample> samples;
    QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, &form, [&](bool playing) {
      if (!playing) return;
      ++started;
      lastStartMs = Bench::MonotonicMs();
      samples.push_back({Read(), Threads()});
      if (samples.size() > kSamples) samples.pop_front();
    });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 1;
    if (!QTest::qWaitFor([&] { return started > 0; }, kMovieTimeoutMs)) {
      std::fprintf(stderr, "bench_soak: the movie window played nothing\n");
      return 1;
    }
    const double begin = lastStartMs;
    for (const double at : minutes) {
      while (Bench::MonotonicMs() - begin < at * 60000 && status == 0) {
        QTest::qWait(200);
        if (interrupted) status = 1;
        if (Bench::MonotonicMs() - lastStartMs > kStoppedMs) {
          std::fprintf(stderr, "bench_soak: the movie window stopped after %d movies\n", started);
          status = 1;
        }
      }
      if (status != 0) break;
      readings.push_back(Take((Bench::MonotonicMs() - begin) / 60000, started, samples));
      Print(readings.back());
    }
    // The players still reading from the shares are freed before the window goes.
    statShare.Cut();
    readShare.Cut();
    form.close();
  }
  if (status != 0) return status;

  const ShareReading& first = readings.front();
  const ShareReading& last = readings.back();
  const double threads = last.threads - first.threads;
  const double residentMb =
      static_cast<double>(last.memory.residentKb - first.memory.residentKb) / 1024;
  const double heapMb =
      static_cast<double>(last.memory.heapInUseKb - first.memory.heapInUseKb) / 1024;
  std::printf("  growth from %.1f to %.1f min: threads %+.1f (aim: none): %s\n", first.minutes,
              last.minutes, threads, Met(threads <= 0));
  std::printf(
      "  growth from %.1f to %.1f min: resident %+.1f MB, heap in use %+.1f MB (aim: none): %s\n",
      first.minutes, last.minutes, residentMb, heapMb, Met(residentMb <= 0));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("VELMORA_AO", "null");
  // A line for every movie would say nothing here.
  qputenv("QT_LOGGING_RULES", "velmora.*.info=false");
  if (argc == 4 && QByteArray(argv[1]) == "--child") {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    const QString folder = qEnvironmentVariable("BENCH_SOAK_CLIPS");
    QStringList mixed;
    QString uniform;
    if (!MakeClips(folder, mixed, uniform)) return 1;
    const bool isMixed = QByteArray(argv[2]) == "mixed";
    return Soak(argv[2], isMixed ? mixed : QStringList{uniform}, std::atoi(argv[3]));
  }

  if (argc >= 2 && QByteArray(argv[1]) == "--dead-share") {
    std::vector<double> minutes;
    for (int i = 2; i < argc; ++i)
      minutes.push_back(std::atof(argv[i]));
    if (minutes.empty())
      minutes.assign(std::begin(kDefaultReadingMinutes), std::end(kDefaultReadingMinutes));
    if (minutes.size() < 2 || minutes.front() <= 0 ||
        !std::is_sorted(minutes.begin(), minutes.end())) {
      std::fprintf(stderr,
                   "usage: bench_soak --dead-share [minutes of each reading...]   (at least two, "
                   "rising; 10 60 by default)\n");
      return 2;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    for (const int signal : {SIGINT, SIGTERM})
      std::signal(signal, [](int) { interrupted = 1; });
    return ShareSoak(minutes);
  }

  QCoreApplication app(argc, argv);
  const int movies = argc > 1 ? std::atoi(argv[1]) : kDefaultMovies;
  if (movies < kFirstReading) {
    std::fprintf(stderr, "usage: bench_soak [movies]   (at least %d)\n", kFirstReading);
    return 2;
  }
  QTemporaryDir clips;
  qputenv("BENCH_SOAK_CLIPS", clips.path().toUtf8());
  std::printf(
      "resident memory over %d short clips of H.264/MP4, MPEG-4/AVI, MPEG-2/MPG, "
      "VP9/WebM, Theora/Ogg and MJPEG/MOV, with broken files among them\n",
      movies);
  const std::optional<double> mixed = SoakInChild(argv[0], "mixed", movies);
  const std::optional<double> uniform = SoakInChild(argv[0], "uniform", movies);
  if (!mixed || !uniform) {
    std::fprintf(stderr, "bench_soak: a soak did not finish\n");
    return 1;
  }
  std::printf(
      "  growth from movie %d to movie %d: mixed clips %.1f MB (aim < 10 MB), one clip "
      "(baseline) %.1f MB, difference %.1f MB\n",
      kFirstReading, movies, *mixed, *uniform, *mixed - *uniform);
  return 0;
}
