// SPDX-License-Identifier: GPL-3.0-or-later
// The gap between two movies of the playlist: from the end of one movie to the first frame of
// the next one in the movie window, against libmpv's own playlist transition on the same clips
// (the baseline, measured in the same run). The clips alternate between red and blue, with noise
// that makes every frame differ from the one before, so the first frame of the next movie is the
// first one of the other colour.
#include "bench/BenchSupport.h"
#include "bench/StoredPlaylist.h"
#include "media/MpvGapBaseline.h"
#include "media/PictureSurface.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRounds = 3;
constexpr int kTransitionsPerRound = 3;
constexpr int kWidth = 320;  // the movie window's picture at its normal size
constexpr int kHeight = 240;

// Plays the clips as a playlist in a fresh movie window and times each movie's end to the next
// movie's first frame. The first frame of a movie is the first one of its colour.
class WindowGaps : public QObject {
 public:
  WindowGaps(const QStringList& files, const std::vector<int>& colours)
      : files_(files), colours_(colours), count_(static_cast<size_t>(files.size())) {}

  std::vector<Bench::GapSample> Run() {
    if (!Bench::StorePlaylist(files_, false)) return {};

    TMovieForm form({});
    TPlaylistDlg playlist;
    form.SetPlaylist(&playlist);
    form_ = &form;
    surface_ = form.Panel1->findChild<TPictureSurface*>();
    if (!surface_) return {};
    // The stamp must be taken as the player reports the end, before the window's own handler
    // opens the next movie: ours goes first, the window's is connected again after it.
    disconnect(form.Vp1, &TMediaPlayer::Ended, form.Playback, &TPlaybackController::Tick);
    connect(form.Vp1, &TMediaPlayer::Ended, this,
            [this] { ends_.push_back(Bench::MonotonicMs()); });
    connect(form.Vp1, &TMediaPlayer::Ended, form.Playback, &TPlaybackController::Tick);
    connect(form.Vp1, &TMediaPlayer::Ended, this,
            [this] { opens_.push_back(Bench::MonotonicMs()); });
    connect(surface_, &TPictureSurface::FrameShown, this, [this] { OnFrame(); });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return {};

    const bool done =
        QTest::qWaitFor([this] { return changes_.size() >= count_ && ends_.size() + 1 >= count_; },
                        static_cast<int>(6000 * files_.size()));
    if (!done) std::fprintf(stderr, "bench_transition: the movie window did not finish\n");
    form_ = nullptr;

    std::vector<Bench::GapSample> gaps;
    for (size_t i = 0; i + 1 < changes_.size() && i < ends_.size() && i < opens_.size(); ++i)
      gaps.push_back({changes_[i + 1].atMs - ends_[i], opens_[i] - ends_[i],
                      changes_[i + 1].atMs - changes_[i + 1].previousFrameMs});
    return gaps;
  }

 private:
  struct Change {
    double atMs;
    double previousFrameMs;
  };

  void OnFrame() {
    const double now = Bench::MonotonicMs();
    const QImage picture = surface_->grab().toImage();
    // The clips' frames all differ: the same picture again is a redraw, not a new frame.
    if (picture == lastPicture_) return;
    lastPicture_ = picture;
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    const int colour = Bench::ColourOf(centre.red(), centre.green(), centre.blue());
    if (changes_.size() < count_ && colour == colours_[changes_.size()])
      changes_.push_back({now, lastFrameAt_});
    lastFrameAt_ = now;
  }

  const QStringList files_;
  const std::vector<int> colours_;
  const size_t count_;
  TMovieForm* form_ = nullptr;
  TPictureSurface* surface_ = nullptr;
  std::vector<double> ends_;   // each movie's end, as the player reported it
  std::vector<double> opens_;  // when the window had opened the next movie after it
  std::vector<Change> changes_;
  double lastFrameAt_ = 0;
  QImage lastPicture_;
};

void PrintSamples(const char* name, const std::vector<Bench::GapSample>& samples) {
  std::printf("  %-22s", name);
  for (const Bench::GapSample& sample : samples)
    std::printf(" %6.1f", sample.totalMs);
  std::printf("\n");
}

// The median of the whole gaps, and of the parts until the next movie was loaded.
Bench::GapSample Medians(const std::vector<Bench::GapSample>& samples) {
  std::vector<double> totals;
  std::vector<double> loads;
  std::vector<double> frames;
  for (const Bench::GapSample& sample : samples) {
    totals.push_back(sample.totalMs);
    loads.push_back(sample.loadedMs);
    frames.push_back(sample.frameToFrameMs);
  }
  return {Bench::Median(totals), Bench::Median(loads), Bench::Median(frames)};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("VELMORA_AO", "null");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);

  const QString red = dir.path() + QStringLiteral("/red.mp4");
  const QString blue = dir.path() + QStringLiteral("/blue.mp4");
  for (const auto& [colour, path] : {std::pair{"red", red}, std::pair{"blue", blue}}) {
    const QString source =
        QStringLiteral("color=c=%1:size=320x240:rate=30:duration=2").arg(QLatin1String(colour));
    if (!Bench::MakeClip(
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
             QStringLiteral("-vf"), QStringLiteral("noise=alls=20:allf=t+u"),
             QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
             QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
            path)) {
      std::fprintf(stderr, "bench_transition: ffmpeg could not make the clips\n");
      return 1;
    }
  }
  QStringList files;
  std::vector<int> colours;
  for (int i = 0; i <= kTransitionsPerRound; ++i) {
    files << (i % 2 == 0 ? red : blue);
    colours.push_back(i % 2 == 0 ? Bench::kRed : Bench::kBlue);
  }

  // Rounds of each in turn, so that a slow spell of the machine falls on both.
  std::vector<Bench::GapSample> mpvGaps;
  std::vector<Bench::GapSample> ourGaps;
  for (int round = 0; round < kRounds; ++round) {
    for (const Bench::GapSample& gap : MpvPlaylistGaps(files, colours, kWidth, kHeight))
      mpvGaps.push_back(gap);
    WindowGaps window(files, colours);
    for (const Bench::GapSample& gap : window.Run())
      ourGaps.push_back(gap);
  }

  std::printf(
      "movie to movie gap: end of a 2 s 320x240 H.264 clip to the next clip's first frame\n");
  PrintSamples("libmpv playlist (ms)", mpvGaps);
  PrintSamples("movie window (ms)", ourGaps);
  const Bench::GapSample mpvMedian = Medians(mpvGaps);
  const Bench::GapSample ourMedian = Medians(ourGaps);
  std::printf(
      "  of which until the next movie was loaded (median): movie window %.1f ms, "
      "libmpv playlist %.1f ms\n",
      ourMedian.loadedMs, mpvMedian.loadedMs);
  std::printf("  median: movie window %.1f ms, libmpv playlist %.1f ms, ratio %.2f (aim <= 1)\n",
              ourMedian.totalMs, mpvMedian.totalMs,
              mpvMedian.totalMs > 0 ? ourMedian.totalMs / mpvMedian.totalMs : 0.0);
  std::printf(
      "  last frame of one movie to the first of the next (median, what the viewer sees): movie "
      "window %.1f ms, libmpv playlist %.1f ms, ratio %.2f (aim <= 1)\n",
      ourMedian.frameToFrameMs, mpvMedian.frameToFrameMs,
      mpvMedian.frameToFrameMs > 0 ? ourMedian.frameToFrameMs / mpvMedian.frameToFrameMs : 0.0);
  const bool enough = mpvGaps.size() >= 5 && ourGaps.size() >= 5;
  if (!enough) std::fprintf(stderr, "bench_transition: fewer than 5 samples on a side\n");
  return enough ? 0 : 1;
}
