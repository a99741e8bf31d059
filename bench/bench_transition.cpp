// The gap between two movies: from the end of one movie to the first frame of the next one in the
// movie window, against libmpv's own playlist transition on the same clips (the baseline,
// measured in the same run). The clips alternate between solid red and solid blue, so the first
// frame of the next movie is the first one of the other colour.
#include "bench/BenchSupport.h"
#include "bench/MpvGapBaseline.h"
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "platform/MpvRenderer.h"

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

// Queues the clips one after another in a fresh movie window, each one while the one before it
// plays, and times each movie's end to the next movie's first frame.
class WindowGaps : public QObject {
 public:
  WindowGaps(const QStringList& files, const std::vector<int>& colours)
      : files_(files), colours_(colours) {}

  std::vector<Bench::GapSample> Run() {
    TMovieForm form({});
    form_ = &form;
    surface_ = form.Panel1->findChild<TMpvSurface*>();
    if (!surface_) return {};
    // The stamp must be taken as the player reports the end, before the window's own handler
    // opens the next movie: ours goes first, the window's is connected again after it.
    disconnect(form.Vp1, &TMediaPlayer::Ended, &form, &TMovieForm::Timer1Timer);
    connect(form.Vp1, &TMediaPlayer::Ended, this, [this] { OnEnded(); });
    connect(form.Vp1, &TMediaPlayer::Ended, &form, &TMovieForm::Timer1Timer);
    connect(form.Vp1, &TMediaPlayer::Ended, this, [this] { loadedAt_ = Bench::MonotonicMs(); });
    connect(surface_, &TMpvSurface::FrameShown, this, [this] { OnFrame(); });
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return {};

    Queue(0);
    const bool done = QTest::qWaitFor([this] { return next_ >= files_.size() && !expecting_; },
                                      static_cast<int>(6000 * files_.size()));
    if (!done) std::fprintf(stderr, "bench_transition: the movie window did not finish\n");
    form_ = nullptr;
    return gaps_;
  }

  int Missed() const { return missed_; }

 private:
  void Queue(qsizetype index) {
    form_->PendingFile = files_[index];
    form_->HasPendingFile = true;
    next_ = index + 1;
  }

  void OnEnded() {
    // When the window's tick saw the end first and already opened the next movie, the report of
    // the previous movie's end still arrives, late: no sample then.
    if (shown_ < files_.size() && form_->Vp1->FileName == files_[shown_]) return;
    endedAt_ = Bench::MonotonicMs();
    hasEnd_ = true;
  }

  void OnFrame() {
    const double now = Bench::MonotonicMs();
    // Frames of the movie before: remember when its last one arrived.
    if (shown_ > 0 && form_->Vp1->FileName == files_[shown_ - 1]) lastFrameAt_ = now;
    // Only the frames that may be the next movie's first are looked at: once it is open.
    if (!expecting_ || form_->Vp1->FileName != files_[shown_]) return;
    const QImage picture = surface_->grab().toImage();
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    if (Bench::ColourOf(centre.red(), centre.green(), centre.blue()) != colours_[shown_]) return;
    if (shown_ > 0) {
      // The window may notice the end at its tick before the player reports it.
      if (hasEnd_)
        gaps_.push_back({now - endedAt_, loadedAt_ - endedAt_, now - lastFrameAt_});
      else
        ++missed_;
    }
    hasEnd_ = false;
    ++shown_;
    expecting_ = shown_ < files_.size();
    // The next movie is queued while this one plays.
    if (next_ < files_.size()) Queue(next_);
  }

  const QStringList files_;
  const std::vector<int> colours_;
  TMovieForm* form_ = nullptr;
  TMpvSurface* surface_ = nullptr;
  qsizetype next_ = 0;   // the next file to queue
  qsizetype shown_ = 0;  // files whose first frame was seen
  bool expecting_ = true;
  bool hasEnd_ = false;
  double endedAt_ = 0;
  double loadedAt_ = 0;
  double lastFrameAt_ = 0;
  std::vector<Bench::GapSample> gaps_;
  int missed_ = 0;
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
  int missed = 0;
  for (int round = 0; round < kRounds; ++round) {
    for (const Bench::GapSample& gap : MpvPlaylistGaps(files, colours, kWidth, kHeight))
      mpvGaps.push_back(gap);
    WindowGaps window(files, colours);
    for (const Bench::GapSample& gap : window.Run())
      ourGaps.push_back(gap);
    missed += window.Missed();
  }

  std::printf(
      "movie to movie gap: end of a 2 s 320x240 H.264 clip to the next clip's first frame\n");
  PrintSamples("libmpv playlist (ms)", mpvGaps);
  PrintSamples("movie window (ms)", ourGaps);
  if (missed > 0) std::printf("  (%d ends seen by the window's tick first, not counted)\n", missed);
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
