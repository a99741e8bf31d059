// SPDX-License-Identifier: GPL-3.0-or-later
// The cut from one movie of the playlist to the next, seen from the screen: how long each movie's
// last picture stays up before the next movie's first one replaces it, in frame periods of the
// clips (25 fps), against libmpv's own playlist on the same clips (the baseline, measured in the
// same run, drawn by the same renderer and surface).
//
// The clips' frames alternate between a light and a dark shade of the clip's colour, so every
// new frame shows in the picture; each paint of a picture surface is timed (TPictureWatch).
#include "app/ProgramParts.h"
#include "bench/BenchSupport.h"
#include "bench/StoredPlaylist.h"
#include "media/MpvGapBaseline.h"
#include "media/PictureWatch.h"
#include "movie/Movie.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace {

constexpr double kFramePeriodMs = 40;  // every clip is 25 fps
constexpr int kCutsPerRow = 20;

using PictureWatch::kBlue;
using PictureWatch::kGreen;
using PictureWatch::kRed;
using PictureWatch::kYellow;
using PictureWatch::TColour;
using TPictures = std::vector<PictureWatch::TPicture>;

// A clip: its colour, size and codec.
struct TClip {
  TColour colour;
  const char* name;
  QSize size;
  QStringList codec;  // ffmpeg's output options
  QString path;
  bool sound = false;  // a tone beside the picture, as long as it
};

bool MakeClip(TClip& clip, const QString& folder) {
  static const std::map<TColour, std::pair<const char*, const char*>> rgb{
      {kRed, {"230:40:40", "140:20:20"}},
      {kYellow, {"230:230:40", "140:140:20"}},
      {kBlue, {"40:40:230", "20:20:140"}},
      {kGreen, {"40:230:40", "20:140:20"}},
  };
  const QStringList light = QString::fromLatin1(rgb.at(clip.colour).first).split(QLatin1Char(':'));
  const QStringList dark = QString::fromLatin1(rgb.at(clip.colour).second).split(QLatin1Char(':'));
  // Even frames light, odd ones dark.
  const QString geq = QStringLiteral(
                          "geq=r='if(mod(N,2),%1,%2)':g='if(mod(N,2),%3,%4)':"
                          "b='if(mod(N,2),%5,%6)'")
                          .arg(dark[0], light[0], dark[1], light[1], dark[2], light[2]);
  const QString source = QStringLiteral("color=c=black:size=%1x%2:rate=25:duration=1")
                             .arg(clip.size.width())
                             .arg(clip.size.height());
  clip.path = folder + QLatin1Char('/') + QLatin1String(clip.name);
  QStringList arguments{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        source};
  if (clip.sound) {
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1")
              << QStringLiteral("-c:a") << QStringLiteral("aac");
  } else {
    arguments << QStringLiteral("-an");
  }
  arguments << QStringLiteral("-vf") << QStringLiteral("format=rgb24,") + geq
            << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
  return Bench::MakeClip(arguments + clip.codec, clip.path);
}

// What one row measured, in frame periods.
struct TRow {
  std::vector<double> cuts;    // the last picture of each movie
  std::vector<double> frames;  // every other picture, inside the movies
  int unexpected = 0;          // cuts to a colour the playlist did not name next
};

// The row's cuts: those into entry `into` only, or every cut when `into` is -1.
TRow Measure(const TPictures& pictures, const std::vector<TColour>& colours, int into) {
  const PictureWatch::TCuts found = PictureWatch::CutsOf(pictures, colours);
  TRow row;
  for (const PictureWatch::TCut& cut : found.cuts) {
    if (into < 0 || static_cast<int>(cut.into) == into)
      row.cuts.push_back(cut.heldMs / kFramePeriodMs);
  }
  for (const double frame : found.framesMs)
    row.frames.push_back(frame / kFramePeriodMs);
  row.unexpected = found.unexpected;
  return row;
}

// Lets the movies play until the row has its cuts, or the movies should all have played.
void WaitForCuts(const TPictureWatch& watch, const std::vector<TColour>& colours, int into,
                 int movies, const char* player) {
  const bool done = PictureWatch::RunUntil(
      [&] {
        return static_cast<int>(Measure(watch.Pictures(), colours, into).cuts.size()) >=
               kCutsPerRow;
      },
      movies * 2000 + 10000);
  if (!done) std::fprintf(stderr, "bench_transition: %s did not finish\n", player);
}

// Plays the playlist in a fresh movie window until enough cuts of the row are seen.
TPictures WindowPictures(const QStringList& files, const std::vector<TColour>& colours, int into,
                         int movies) {
  if (!Bench::StorePlaylist(files, false)) return {};
  TProgramParts parts({});
  parts.Start();
  TMovieForm& form = parts.Movie();
  TPlaylistDlg playlist;
  form.SetPlaylist(&playlist);
  TPictureWatch watch(form.Panel1);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return {};
  WaitForCuts(watch, colours, into, movies, "the movie window");
  return watch.Pictures();
}

// The same playlist on libmpv's own, in a window of the movie window's normal size.
TPictures BaselinePictures(const QStringList& files, const std::vector<TColour>& colours, int into,
                           int movies, bool loop) {
  QWidget window;
  window.resize(320, 240);
  TMpvPlaylistBaseline baseline;
  if (!baseline.Valid()) return {};
  QWidget* surface = baseline.Surface();
  surface->setParent(&window);
  surface->setGeometry(0, 0, 320, 240);
  TPictureWatch watch(&window);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return {};
  baseline.Play(files, loop);
  WaitForCuts(watch, colours, into, movies, "libmpv's playlist");
  TPictures pictures = watch.Pictures();
  surface->setParent(nullptr);  // the baseline's to delete
  return pictures;
}

double Percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const auto at =
      static_cast<size_t>(std::ceil(fraction * static_cast<double>(samples.size()))) - 1;
  return samples[std::min(at, samples.size() - 1)];
}

void PrintRow(const char* name, const char* player, const TRow& row) {
  const std::vector<double>& cuts = row.cuts;
  std::printf("  %-30s %-16s %3zu  %5.2f  %5.2f  %5.2f   %5.2f  %5.2f", name, player, cuts.size(),
              Bench::Median(cuts), Percentile(cuts, 0.95),
              cuts.empty() ? 0.0 : *std::max_element(cuts.begin(), cuts.end()),
              Bench::Median(row.frames), Percentile(row.frames, 0.95));
  if (row.unexpected > 0) std::printf("  (%d cuts to another movie left out)", row.unexpected);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("VELMORA_AO", "null");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);

  const QStringList h264{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                         QStringLiteral("-preset"), QStringLiteral("veryfast")};
  const QStringList mpeg4{QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                          QStringLiteral("3")};
  const QStringList vp9{QStringLiteral("-c:v"),      QStringLiteral("libvpx-vp9"),
                        QStringLiteral("-deadline"), QStringLiteral("realtime"),
                        QStringLiteral("-cpu-used"), QStringLiteral("8"),
                        QStringLiteral("-b:v"),      QStringLiteral("1M")};
  TClip red{kRed, "red.mp4", {320, 240}, h264, {}};
  TClip yellow{kYellow, "yellow.mp4", {320, 240}, h264, {}};
  TClip yellowHd{kYellow, "yellow-hd.mp4", {1280, 720}, h264, {}};
  TClip blue{kBlue, "blue.avi", {320, 240}, mpeg4, {}};
  TClip green{kGreen, "green.webm", {640, 480}, vp9, {}};
  TClip redSound{kRed, "red-sound.mp4", {320, 240}, h264, {}, true};
  TClip yellowSound{kYellow, "yellow-sound.mp4", {320, 240}, h264, {}, true};
  for (TClip* clip : {&red, &yellow, &yellowHd, &blue, &green, &redSound, &yellowSound}) {
    if (!MakeClip(*clip, dir.path())) {
      std::fprintf(stderr, "bench_transition: ffmpeg could not make %s\n", clip->name);
      return 1;
    }
  }

  struct TCase {
    const char* name;
    std::vector<const TClip*> cycle;  // repeated to the playlist's length
    bool wrap;                        // a short list that wraps: only the cut to its first counts
  };
  const std::vector<TCase> cases{
      {"same clips (320x240 H.264)", {&red, &yellow}, false},
      {"sizes (320x240 <-> 1280x720)", {&red, &yellowHd}, false},
      {"codecs (H.264, MPEG-4, VP9)", {&red, &blue, &green}, false},
      {"the wrap (last to first)", {&red, &yellow}, true},
      {"with sound (H.264 + AAC)", {&redSound, &yellowSound}, false},
  };
  // A row's name, or part of it, on the command line measures only the rows it names.
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

  std::printf(
      "how long each movie's last picture stays up, in frame periods (40 ms; 1.00 = seamless); "
      "1 s clips at 25 fps\n");
  std::printf("  %-30s %-16s %3s  %5s  %5s  %5s   %12s\n", "cut", "player", "n", "med", "p95",
              "max", "frames med/p95");
  bool enough = true;
  for (const TCase& c : cases) {
    if (!QString::fromLatin1(c.name).contains(only)) continue;
    QStringList files;
    std::vector<TColour> colours;
    const int length = c.wrap ? static_cast<int>(c.cycle.size()) : kCutsPerRow + 1;
    for (int i = 0; i < length; ++i) {
      const TClip* clip = c.cycle[static_cast<size_t>(i) % c.cycle.size()];
      files << clip->path;
      colours.push_back(clip->colour);
    }
    const int into = c.wrap ? 0 : -1;
    const int movies = c.wrap ? kCutsPerRow * length + 1 : length;
    const TRow ours = Measure(WindowPictures(files, colours, into, movies), colours, into);
    const TRow theirs =
        Measure(BaselinePictures(files, colours, into, movies, c.wrap), colours, into);
    PrintRow(c.name, "movie window", ours);
    PrintRow("", "libmpv playlist", theirs);
    enough = enough && ours.cuts.size() >= kCutsPerRow && theirs.cuts.size() >= kCutsPerRow;
  }
  std::printf("  aim: p95 <= 1.10 and max <= 1.50 in every row of the movie window\n");
  if (!enough) std::fprintf(stderr, "bench_transition: fewer than %d cuts in a row\n", kCutsPerRow);
  return enough ? 0 : 1;
}
