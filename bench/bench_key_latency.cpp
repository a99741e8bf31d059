// SPDX-License-Identifier: GPL-3.0-or-later
// Key press to repaint of the movie window while its playlist holds entries that hang or fail
// slowly, against the same window playing the same good entries alone (the baseline, measured
// in the same run). Keys are pressed at the X server at random moments 50 to 150 ms apart, and
// each press is timed to the window's next paint after it took the key: first Page Up and Page
// Down in turn (the size steps), then, as a second set, Up and Down in turn (a tenth of the movie
// on and back: seeks, each shown by the picture at its new place).
//
// The bad entries, between short good clips: files on a share that stops answering (names that
// hang in stat(), and files that answer stat() but whose reads never return), a 10 GB sparse file
// that starts with a real AVI header, an empty .mp4, and files removed after the playlist was
// loaded. The share is a FUSE file system; when it cannot be mounted, its entries are left out
// and the run says so. Should the window stop answering for good, the share is cut (its server
// killed, which fails every call still waiting) some seconds after the presses were due to end,
// and the run says so: the keys then waited as long as the benchmark let them.
//
// Each window runs in a child process of this program, so that a window held up for good can be
// freed or ended from outside and the share is always unmounted.
//
// Usage: bench_key_latency [seconds per set of keys] [rounds]   (10 and 2 by default)
#include "app/ProgramParts.h"
#include "bench/BenchSupport.h"
#include "bench/HangingShare.h"
#include "bench/KeyLatencyProbe.h"
#include "bench/StoredPlaylist.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kDefaultSeconds = 10;
constexpr int kDefaultRounds = 2;
// How often each playlist repeats its pattern of entries: more than a round plays.
constexpr int kCycles = 8;
// How long a window may take to come up and look for its files before pressing starts.
constexpr double kSetUpMs = 30000;
// How long after the presses were due to end the keys may still be answered before the share
// is cut: longer than any bounded wait of the player.
constexpr double kGraceMs = 15000;
// How long after that a window that has still not answered is given before it is ended.
constexpr double kAfterCutMs = 20000;
constexpr double kAimRatio = 1.5;
constexpr double kAimMaxMs = 100;
// The seeks' aims: their ratio is held tighter than the size steps'.
constexpr double kSeekAimRatio = 1.2;
constexpr double kSeekAimMaxMs = 100;
// How long a set's presses still unanswered at its end are waited for before they are given as
// such.
constexpr int kAnswerWaitMs = 5000;
// Marks the end of the size keys' set in the window's log, where the refused entries are counted.
constexpr char kSeekSetMark[] = "bench_key_latency: the seek keys from here";

// Set by Ctrl+C or SIGTERM: the parent stops at once, unmounting the share on its way out.
volatile std::sig_atomic_t interrupted = 0;

// ---- the child: one window, timed ----

// Presses one set of keys at the window for the given time, then prints "<set> latencies" of the
// answered presses, "<set> movie" with 1 for each of those the window took with a movie open and
// 0 for the others (taken while one was being opened, or between movies), "<set> waiting" with the
// time the unanswered presses have waited, and "<set> movies" with the movies opened meanwhile.
bool PressKeys(TMovieForm& form, Bench::KeyLatencyProbe::TKeys keys, int seconds,
               const int& movies) {
  const char* set = keys == Bench::KeyLatencyProbe::TKeys::Size ? "size" : "seek";
  Bench::KeyLatencyProbe probe(form, keys);
  probe.SetMovieOpen([&form] { return form.Vp1->DeviceID() != 0; });
  if (!probe.Start()) {
    std::fprintf(stderr, "bench_key_latency: no keys can be pressed at the X server\n");
    return false;
  }
  const int moviesBefore = movies;
  std::printf("pressing\n");
  std::fflush(stdout);
  QTest::qWait(seconds * 1000);
  probe.Stop();
  // Presses still unanswered after this are given as such, with how long they waited.
  static_cast<void>(
      QTest::qWaitFor([&] { return probe.Answered() == probe.Pressed(); }, kAnswerWaitMs));

  std::printf("%s latencies", set);
  for (const double ms : probe.Latencies())
    std::printf(" %.2f", ms);
  std::printf("\n%s movie", set);
  for (size_t i = 0; i < probe.Latencies().size(); ++i)
    std::printf(" %d", probe.TakenWithMovie()[i] ? 1 : 0);
  std::printf("\n%s waiting", set);
  for (const double ms : probe.Waiting())
    std::printf(" %.2f", ms);
  std::printf("\n%s movies %d\n", set, movies - moviesBefore);
  std::fflush(stdout);
  return true;
}

// Plays the stored entries in a fresh movie window and presses each set of keys at it for the
// given time. Prints "pressing" when each set starts, its figures at its end, and "done".
int RunWindow(int seconds, const QString& entriesFile, const QStringList& removeAfterLoad) {
  QFile entries(entriesFile);
  if (!entries.open(QIODevice::ReadOnly)) return 1;
  const QStringList files =
      QString::fromUtf8(entries.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (!Bench::StorePlaylist(files, false)) return 1;

  TProgramParts parts({});
  parts.Start();
  TMovieForm& form = parts.Movie();
  TPlaylistDlg playlist;
  form.SetPlaylist(&playlist);
  // Movies opened: a seek stops and restarts playing within one movie.
  int movies = 0;
  QObject::connect(form.Vp1, &TMediaPlayer::OpenDone, &form,
                   [&](TLoadTicket, const TLoadResult& result) {
                     if (result.failure == TOpenFailure::None) ++movies;
                   });
  form.show();
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form, 10000)) {
    std::fprintf(stderr, "bench_key_latency: the movie window did not get the keyboard\n");
    return 1;
  }
  // The removed files were there when the list was loaded: they are listed, and then gone.
  if (!QTest::qWaitFor([&] { return !playlist.Model().CheckingFiles(); }, 15000))
    std::fprintf(stderr, "bench_key_latency: the playlist was still looking for its files\n");
  for (const QString& path : removeAfterLoad)
    QFile::remove(path);

  if (!PressKeys(form, Bench::KeyLatencyProbe::TKeys::Size, seconds, movies)) return 1;
  std::fprintf(stderr, "%s\n", kSeekSetMark);
  if (!PressKeys(form, Bench::KeyLatencyProbe::TKeys::Seek, seconds, movies)) return 1;
  std::printf("done\n");
  std::fflush(stdout);
  form.close();
  return 0;
}

// ---- the parent: files, the share, the figures ----

// What one set of keys gave in one window.
struct KeySetRun {
  std::vector<double> latencies;  // answered presses
  std::vector<double> movie;      // for each: 1 when taken with a movie open
  std::vector<double> waiting;    // presses never answered: how long they waited at least
  int movies = 0;
  qsizetype refused = 0;  // entries the window logged it cannot play
};

// What one window's run gave.
struct WindowRun {
  bool ok = false;
  KeySetRun size;    // Page Up / Page Down
  KeySetRun seek;    // Up / Down
  bool cut = false;  // the window was freed only by cutting the share
};

std::vector<double> Numbers(const QByteArray& line) {
  std::vector<double> numbers;
  const QList<QByteArray> words = line.split(' ');
  for (qsizetype i = 1; i < words.size(); ++i)
    numbers.push_back(words[i].toDouble());
  return numbers;
}

WindowRun RunWindowInChild(const char* program, int seconds, const QString& entriesFile,
                           const QStringList& removeAfterLoad, Bench::HangingShare* share) {
  QProcess child;
  child.start(QString::fromLocal8Bit(program),
              QStringList{QStringLiteral("--child"), QString::number(seconds), entriesFile} +
                  removeAfterLoad);
  const double started = Bench::MonotonicMs();
  double pressingAt = 0;
  bool done = false;
  WindowRun run;
  QByteArray pending;
  while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
    child.waitForReadyRead(100);
    pending += child.readAllStandardOutput();
    qsizetype end = 0;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      if (line == "pressing") pressingAt = Bench::MonotonicMs();
      KeySetRun* set = line.startsWith("size ")   ? &run.size
                       : line.startsWith("seek ") ? &run.seek
                                                  : nullptr;
      const QByteArray figures = line.mid(5);
      if (set && figures.startsWith("latencies")) set->latencies = Numbers(figures);
      if (set && figures.startsWith("movie ")) set->movie = Numbers(figures);
      if (set && figures.startsWith("waiting")) set->waiting = Numbers(figures);
      if (set && figures.startsWith("movies ")) set->movies = figures.mid(7).toInt();
      if (line == "done") done = true;
    }
    const double now = Bench::MonotonicMs();
    const double due =
        (pressingAt > 0 ? pressingAt + seconds * 1000 : started + kSetUpMs) + kGraceMs;
    // Once the figures are in, the share is cut too: a player core still reading from it
    // would hold up the window's close.
    if (share && share->Serving() && (done || now > due)) {
      run.cut = !done;
      share->Cut();
    }
    if (now > due + kAfterCutMs || interrupted) break;
  }
  // A window held up on the share cannot end, even killed, until the share is cut.
  if (share) share->Cut();
  if (child.state() != QProcess::NotRunning) {
    child.kill();
    child.waitForFinished();
  }
  run.ok = done;
  const QByteArray log = child.readAllStandardError();
  const qsizetype mark = log.indexOf(kSeekSetMark);
  run.size.refused = log.left(mark < 0 ? log.size() : mark).count("cannot play");
  run.seek.refused = mark < 0 ? 0 : log.mid(mark).count("cannot play");
  if (!done && !interrupted)
    std::fprintf(stderr, "bench_key_latency: a window gave no figures:\n%s\n",
                 log.right(2000).constData());
  return run;
}

// A 1 s 320 x 240 H.264 clip of the lavfi source, in the container of the name's extension,
// with an MP4's index first, as most downloaded movies have it.
bool MakeShortClip(const char* source, const QString& path) {
  return Bench::MakeClip(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
       QStringLiteral("%1=size=320x240:rate=25:duration=1").arg(QLatin1String(source)),
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
       QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
       QStringLiteral("-movflags"), QStringLiteral("+faststart")},
      path);
}

QStringList MakeGoodClips(const QString& folder) {
  QStringList clips;
  for (const char* source : {"testsrc", "testsrc2", "smptebars"}) {
    clips << folder + QStringLiteral("/%1.mp4").arg(QLatin1String(source));
    if (!MakeShortClip(source, clips.back())) return {};
  }
  return clips;
}

// A 10 GB sparse file that begins as an AVI clip begins: libmpv takes it for a movie and reads
// on through the zeros for many seconds before it gives up. (The first KB of an MP4 fails at
// once, its index cut short; a Matroska one opens at once and then stalls in playback.)
bool MakeSlowHeader(const QString& folder, const QString& path) {
  const QString clip = folder + QStringLiteral("/header.avi");
  QFile source(clip);
  QFile file(path);
  return MakeShortClip("testsrc", clip) && source.open(QIODevice::ReadOnly) &&
         file.open(QIODevice::WriteOnly) && file.write(source.read(1024)) == 1024 &&
         file.resize(qint64{10} << 30);
}

bool WriteEntries(const QString& path, const QStringList& entries) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(entries.join(QLatin1Char('\n')).toUtf8() + '\n') >= 0;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<size_t>(rank, 1, samples.size()) - 1];
}

double Max(const std::vector<double>& samples) {
  return samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end());
}

// All the rounds of one kind of playlist.
struct Scenario {
  std::vector<double> latencies;  // with the never-answered presses' waits, as lower bounds
  // The answered presses, by whether the window took them with a movie open. The others came
  // while a movie was being opened (they wait for the open's outcome) or between movies (they
  // have nothing to act on); the next movie's first picture answers them.
  std::vector<double> withMovie;
  std::vector<double> withoutMovie;
  size_t unanswered = 0;
  int movies = 0;
  qsizetype refused = 0;
  int cutRounds = 0;
  void Add(const KeySetRun& run, bool cut) {
    latencies.insert(latencies.end(), run.latencies.begin(), run.latencies.end());
    latencies.insert(latencies.end(), run.waiting.begin(), run.waiting.end());
    for (size_t i = 0; i < run.latencies.size() && i < run.movie.size(); ++i)
      (run.movie[i] != 0 ? withMovie : withoutMovie).push_back(run.latencies[i]);
    unanswered += run.waiting.size();
    movies += run.movies;
    refused += run.refused;
    cutRounds += cut ? 1 : 0;
  }
  void Print(const char* name) const {
    std::printf(
        "  %-36s %4zu keys  median %8.1f ms  p95 %8.1f ms  max %8.1f ms  %3d movies played, %lld "
        "refused\n",
        name, latencies.size(), Bench::Median(latencies), Percentile(latencies, 0.95),
        Max(latencies), movies, static_cast<long long>(refused));
    if (unanswered > 0)
      std::printf("  %-36s %zu keys never answered (counted with the time they waited)\n", "",
                  unanswered);
    if (cutRounds > 0)
      std::printf(
          "  %-36s in %d round(s) the window answered only once the share was cut, %.0f s after "
          "the presses were due to end\n",
          "", cutRounds, kGraceMs / 1000);
  }
};

void PrintPart(const char* name, const std::vector<double>& latencies) {
  std::printf("  %-36s %4zu keys  median %8.1f ms  p95 %8.1f ms  max %8.1f ms\n", name,
              latencies.size(), Bench::Median(latencies), Percentile(latencies, 0.95),
              Max(latencies));
}

const char* Met(bool met) {
  return met ? "met" : "NOT met";
}

// The ratios of one set of keys, with and without the bad entries, and its longest wait.
void PrintAims(const std::vector<double>& good, const std::vector<double>& mixed, double aimRatio,
               double aimMaxMs) {
  const double goodMedian = Bench::Median(good);
  const double goodP95 = Percentile(good, 0.95);
  const double medianRatio = goodMedian > 0 ? Bench::Median(mixed) / goodMedian : 0;
  const double p95Ratio = goodP95 > 0 ? Percentile(mixed, 0.95) / goodP95 : 0;
  std::printf("  ratio with / without the bad entries: median %.2f, p95 %.2f (aim <= %.1f): %s\n",
              medianRatio, p95Ratio, aimRatio,
              Met(medianRatio <= aimRatio && p95Ratio <= aimRatio));
  std::printf("  longest wait with the bad entries: %.1f ms (aim <= %.0f ms): %s\n", Max(mixed),
              aimMaxMs, Met(Max(mixed) <= aimMaxMs));
}

int RunBench(const char* program, int seconds, int rounds) {
  QTemporaryDir dir;
  const QStringList good = MakeGoodClips(dir.path());
  const QString slow = dir.filePath(QStringLiteral("slow-header.avi"));
  const QString empty = dir.filePath(QStringLiteral("empty.mp4"));
  if (good.isEmpty() || !MakeSlowHeader(dir.path(), slow) ||
      !QFile(empty).open(QIODevice::WriteOnly)) {
    std::fprintf(stderr, "bench_key_latency: the clips could not be made\n");
    return 1;
  }
  QStringList goodOnly;
  for (int cycle = 0; cycle < kCycles; ++cycle)
    goodOnly << good[0] << good[1] << good[2] << good[0] << good[1];
  const QString goodEntries = dir.filePath(QStringLiteral("good.txt"));
  if (!WriteEntries(goodEntries, goodOnly)) return 1;

  std::printf(
      "key press to repaint of the movie window: Page Up / Page Down, then Up / Down, pressed at "
      "the X server at random 50-150 ms apart, %d round(s) of %d s a set; 1 s 320x240 H.264 "
      "clips\n",
      rounds, seconds);
  std::fflush(stdout);
  Scenario goodRuns;
  Scenario mixedRuns;
  Scenario goodSeeks;
  Scenario mixedSeeks;
  for (int round = 0; round < rounds; ++round) {
    const WindowRun goodRun = RunWindowInChild(program, seconds, goodEntries, {}, nullptr);
    if (!goodRun.ok || interrupted) return 1;
    goodRuns.Add(goodRun.size, goodRun.cut);
    goodSeeks.Add(goodRun.seek, goodRun.cut);

    // Every good entry of the list above, in the same order, with a bad one after each.
    Bench::HangingShare share;
    if (!share.Mounted())
      std::printf("  (the share could not be mounted, its entries are left out: %s)\n",
                  qPrintable(share.Why()));
    QStringList mixed;
    QStringList removed;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      const QString gone = dir.filePath(QStringLiteral("removed-%1.mp4").arg(cycle));
      QFile::remove(gone);
      if (!QFile::copy(good[2], gone)) return 1;
      removed << gone;
      mixed << good[0] << slow << good[1];
      if (share.Mounted()) mixed << share.HangsInRead(cycle);
      mixed << good[2] << empty << good[0] << gone << good[1];
      if (share.Mounted()) mixed << share.HangsInStat(cycle);
    }
    const QString mixedEntries = dir.filePath(QStringLiteral("mixed-%1.txt").arg(round));
    if (!WriteEntries(mixedEntries, mixed)) return 1;
    const WindowRun mixedRun = RunWindowInChild(program, seconds, mixedEntries, removed,
                                                share.Mounted() ? &share : nullptr);
    if (!mixedRun.ok || interrupted) return 1;
    mixedRuns.Add(mixedRun.size, mixedRun.cut);
    mixedSeeks.Add(mixedRun.seek, mixedRun.cut);
  }

  std::printf("Page Up / Page Down (size steps):\n");
  goodRuns.Print("good entries only (baseline)");
  mixedRuns.Print("with hung, slow-failing, missing");
  PrintAims(goodRuns.latencies, mixedRuns.latencies, kAimRatio, kAimMaxMs);
  std::printf("Up / Down (seeks a tenth of the movie on and back):\n");
  goodSeeks.Print("good entries only (baseline)");
  mixedSeeks.Print("with hung, slow-failing, missing");
  PrintAims(goodSeeks.latencies, mixedSeeks.latencies, kSeekAimRatio, kSeekAimMaxMs);
  // A seek asked for while a movie opens is kept for it and shows nothing until the open's
  // outcome is known (a failed open's seeks go with it), and one asked for between movies has
  // nothing to seek in: the next movie's first picture answers them. The presses taken with a
  // movie open show what the seeks themselves cost.
  std::printf(" of these, the presses taken with a movie open:\n");
  PrintPart("good entries only (baseline)", goodSeeks.withMovie);
  PrintPart("with hung, slow-failing, missing", mixedSeeks.withMovie);
  PrintAims(goodSeeks.withMovie, mixedSeeks.withMovie, kSeekAimRatio, kSeekAimMaxMs);
  std::printf(" and those taken while a movie was being opened, or between movies:\n");
  PrintPart("good entries only (baseline)", goodSeeks.withoutMovie);
  PrintPart("with hung, slow-failing, missing", mixedSeeks.withoutMovie);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("VELMORA_AO", "null");
  // A line for every movie and every failure would say nothing here, unless asked for.
  if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
    qputenv("QT_LOGGING_RULES", "velmora.*.info=false");
  if (argc >= 4 && QByteArray(argv[1]) == "--child") {
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QApplication app(argc, argv);
    QStringList removeAfterLoad;
    for (int i = 4; i < argc; ++i)
      removeAfterLoad << QString::fromLocal8Bit(argv[i]);
    return RunWindow(std::atoi(argv[2]), QString::fromLocal8Bit(argv[3]), removeAfterLoad);
  }

  QCoreApplication app(argc, argv);
  for (const int signal : {SIGINT, SIGTERM})
    std::signal(signal, [](int) { interrupted = 1; });
  const int seconds = argc > 1 ? std::atoi(argv[1]) : kDefaultSeconds;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : kDefaultRounds;
  if (seconds < 1 || rounds < 1) {
    std::fprintf(stderr, "usage: bench_key_latency [seconds per set of keys] [rounds]\n");
    return 2;
  }
  return RunBench(argv[0], seconds, rounds);
}
