// SPDX-License-Identifier: GPL-3.0-or-later
// Which frames reach the screen: clips whose frames alternate between two shades of grey, played
// to their end by the program (frames_probe, started as velmora-movie with a movie on its command
// line) and by the mpv command-line player through its X11 output (the baseline, in the same run),
// 1080p60 full screen, 720p30 in the normal window and 4K30 full screen. One pixel of the screen
// is read every half millisecond, and each change of shade is a frame that reached it; the
// players' own counts come beside it (frames the window presented, libmpv's drop counts), and
// the CPU time each player's process took, in all and in the counted time alone.
// Usage: bench_frames [runs]. The 1080p and 720p rows play on $DISPLAY (a 1920 x 1080 screen), the
// 4K row on VELMORA_BENCH_DISPLAY_4K (a 3840 x 2160 screen), left out when that is not set.
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kDefaultRuns = 3;
constexpr int kClipSeconds = 8;
// The screen is counted from a second after the first frame appeared, for this long: the start
// and the end of a movie are not what is measured.
constexpr double kSkipSeconds = 1.0;
constexpr double kCountSeconds = 5.0;

struct TRow {
  const char* name;
  int width;
  int height;
  int fps;
  bool fullScreen;
  bool bigScreen;  // played on the 3840 x 2160 server
};

constexpr TRow kRows[] = {
    {"1080p60 full screen", 1920, 1080, 60, true, false},
    {"720p30 window", 1280, 720, 30, false, false},
    {"4K30 full screen", 3840, 2160, 30, true, true},
};

// The two shades, as luma values; each frame has the other one.
constexpr int kDarkLuma = 60;
constexpr int kBrightLuma = 190;

bool MakeAlternatingClip(const TRow& row, const QString& path) {
  // Drawn tiny and scaled up without filtering: the frames are flat either way.
  const QString source =
      QStringLiteral(
          "color=c=black:s=16x9:r=%1:d=%2,format=yuv420p,"
          "geq=lum='if(mod(N\\,2)\\,%3\\,%4)':cb=128:cr=128,scale=%5:%6:flags=neighbor")
          .arg(row.fps)
          .arg(kClipSeconds)
          .arg(kDarkLuma)
          .arg(kBrightLuma)
          .arg(row.width)
          .arg(row.height);
  return Bench::MakeClip(
      {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
       QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
       QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
      path);
}

// Reads one pixel of the root window over and over on a thread of its own, from the moment it is
// made until Stop, and counts the changes of shade in the counting window.
class TPixelWatch {
 public:
  TPixelWatch(const QByteArray& display, int x, int y) {
    connection_ = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    thread_ = std::thread([this, x, y] { Run(x, y); });
  }
  ~TPixelWatch() {
    Stop();
    xcb_disconnect(connection_);
  }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int Changes() const { return changes_; }
  long Reads() const { return reads_; }
  // The player's process, whose CPU time is read at the start and the end of the counting.
  void SetProcess(pid_t pid) { pid_ = pid; }
  // User plus system seconds the player took in the counted time; -1 when not read.
  double CountedCpu() const {
    return cpuAtStart_ >= 0 && cpuAtEnd_ >= 0 ? cpuAtEnd_ - cpuAtStart_ : -1;
  }

 private:
  enum class TShade { None, Dark, Bright };

  TShade Read(int x, int y) {
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), 1, 1, ~0u),
        nullptr);
    if (!reply) return TShade::None;
    TShade shade = TShade::None;
    if (xcb_get_image_data_length(reply) >= 3) {
      const int green = xcb_get_image_data(reply)[1];
      // Between the shades' values on the screen (about 51 and 203), away from black.
      if (green > 127)
        shade = TShade::Bright;
      else if (green > 25)
        shade = TShade::Dark;
    }
    free(reply);
    ++reads_;
    return shade;
  }

  void Run(int x, int y) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point first{};
    TShade last = TShade::None;
    while (!stop_) {
      const TShade shade = Read(x, y);
      const Clock::time_point now = Clock::now();
      if (shade != TShade::None && first == Clock::time_point{}) first = now;
      if (first != Clock::time_point{}) {
        const double since = std::chrono::duration<double>(now - first).count();
        if (since >= kSkipSeconds && cpuAtStart_ < 0) cpuAtStart_ = Bench::ProcessCpuSeconds(pid_);
        if (since >= kSkipSeconds + kCountSeconds) {
          cpuAtEnd_ = Bench::ProcessCpuSeconds(pid_);
          break;
        }
        if (since >= kSkipSeconds && shade != TShade::None && last != TShade::None && shade != last)
          ++changes_;
      }
      if (shade != TShade::None) last = shade;
      // A short rest between reads leaves the X server to the players; a frame stays up for
      // 16 ms at 60 fps, many reads.
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> changes_{0};
  std::atomic<long> reads_{0};
  std::atomic<pid_t> pid_{0};
  std::atomic<double> cpuAtStart_{-1};
  std::atomic<double> cpuAtEnd_{-1};
  std::thread thread_;
};

struct TRun {
  bool ok = false;
  int screenFrames = 0;
  // Ours: frames the window counted as shown, and paints of the surface.
  double shown = -1;
  double painted = -1;
  double decoderDrops = 0;
  double outputDrops = 0;
  double cpuSeconds = 0;  // user and system time of the player's process
  double countedCpu = 0;  // the same in the counted time only: playing, past the start
};

QSize ScreenSize(const QByteArray& display) {
  xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
  QSize size;
  if (!xcb_connection_has_error(connection)) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    size = QSize(screen->width_in_pixels, screen->height_in_pixels);
  }
  xcb_disconnect(connection);
  return size;
}

// The pixel read: the middle of the screen full screen, the middle of the picture in a window at
// the screen's top left corner (below mpv's title bar, which the window manager adds).
QPoint WatchedPixel(const TRow& row, QSize screen) {
  if (row.fullScreen) return QPoint(screen.width() / 2, screen.height() / 2);
  return QPoint(160, 140);
}

// What the screen and the process tell of a player's run that ended well.
void Finish(TRun& run, const Bench::ChildRun& child, const TPixelWatch& watch) {
  run.screenFrames = watch.Changes();
  run.cpuSeconds = child.CpuSeconds();
  run.countedCpu = watch.CountedCpu();
  run.ok = run.countedCpu >= 0;
  if (!run.ok) std::fprintf(stderr, "bench_frames: the player's CPU time could not be read\n");
}

TRun RunOurs(const TRow& row, const QString& clip, const QByteArray& display, QSize screen,
             const QStringList& environment, const QString& report) {
  TRun run;
  QFile::remove(report);
  const QPoint pixel = WatchedPixel(row, screen);
  TPixelWatch watch(display, pixel.x(), pixel.y());
  const Bench::ChildRun child = Bench::RunChild(
      QStringLiteral(VELMORA_FRAMES_PROBE),
      {clip, row.fullScreen ? QStringLiteral("full") : QStringLiteral("window"), report},
      environment + QStringList{QStringLiteral("DISPLAY=") + QString::fromLatin1(display)}, false,
      {}, [&watch](pid_t pid) { watch.SetProcess(pid); });
  watch.Stop();
  QFile file(report);
  if (!child.ok || !file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "bench_frames: frames_probe failed (status %d)\n", child.status);
    return run;
  }
  const QList<QByteArray> fields = file.readAll().trimmed().split(' ');
  if (fields.size() != 4) return run;
  run.shown = fields[0].toDouble();
  run.painted = fields[1].toDouble();
  run.decoderDrops = fields[2].toDouble();
  run.outputDrops = fields[3].toDouble();
  Finish(run, child, watch);
  return run;
}

TRun RunMpv(const TRow& row, const QString& clip, const QByteArray& display, QSize screen,
            const QStringList& environment, const QString& report) {
  TRun run;
  const QPoint pixel = WatchedPixel(row, screen);
  TPixelWatch watch(display, pixel.x(), pixel.y());
  const QString output = report + QStringLiteral(".mpv");
  QStringList arguments{
      QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=x11"),
      QStringLiteral("--msg-level=all=error,statusline=status"),
      QStringLiteral("--term-status-msg=drops ${frame-drop-count} ${vo-drop-frame-count}")};
  arguments << (row.fullScreen ? QStringLiteral("--fs") : QStringLiteral("--geometry=320x240+0+0"));
  arguments << clip;
  const Bench::ChildRun child = Bench::RunChild(
      QStringLiteral("mpv"), arguments,
      environment + QStringList{QStringLiteral("DISPLAY=") + QString::fromLatin1(display)}, false,
      output, [&watch](pid_t pid) { watch.SetProcess(pid); });
  watch.Stop();
  QFile file(output);
  if (!child.ok || !file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "bench_frames: mpv failed (status %d)\n", child.status);
    return run;
  }
  const QString status = QString::fromLocal8Bit(file.readAll());
  static const QRegularExpression drops(QStringLiteral("drops (\\d+) (\\d+)"));
  QRegularExpressionMatch last;
  for (auto it = drops.globalMatch(status); it.hasNext();)
    last = it.next();
  if (last.hasMatch()) {
    run.decoderDrops = last.captured(1).toDouble();
    run.outputDrops = last.captured(2).toDouble();
  }
  Finish(run, child, watch);
  return run;
}

std::vector<double> Field(const std::vector<TRun>& runs, double TRun::*field) {
  std::vector<double> values;
  for (const TRun& run : runs)
    values.push_back(run.*field);
  return values;
}

std::vector<double> ScreenFrames(const std::vector<TRun>& runs) {
  std::vector<double> values;
  for (const TRun& run : runs)
    values.push_back(run.screenFrames);
  return values;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
  QTemporaryDir dir;
  const QStringList environment = {QStringLiteral("VELMORA_AO=null"),
                                   QStringLiteral("XDG_CONFIG_HOME=") + dir.path()};
  const QString report = dir.path() + QStringLiteral("/frames");
  const QByteArray normalDisplay = qgetenv("DISPLAY");
  const QByteArray bigDisplay = qgetenv("VELMORA_BENCH_DISPLAY_4K");

  std::printf(
      "frames that reached the screen, clips of %d s whose frames alternate between two "
      "shades; the screen counted for %.0f s from %.0f s after the first frame\n",
      kClipSeconds, kCountSeconds, kSkipSeconds);
  for (const TRow& row : kRows) {
    const QByteArray display = row.bigScreen ? bigDisplay : normalDisplay;
    if (display.isEmpty()) {
      std::printf("%s: left out (no display given)\n", row.name);
      continue;
    }
    const QSize screen = ScreenSize(display);
    const QString clip =
        dir.path() + QStringLiteral("/%1x%2-%3.mp4").arg(row.width).arg(row.height).arg(row.fps);
    if (!MakeAlternatingClip(row, clip)) {
      std::fprintf(stderr, "bench_frames: ffmpeg could not make the %s clip\n", row.name);
      return 1;
    }
    std::vector<TRun> ours;
    std::vector<TRun> theirs;
    for (int i = 0; i < runs; ++i) {
      const TRun our = RunOurs(row, clip, display, screen, environment, report);
      const TRun their = RunMpv(row, clip, display, screen, environment, report);
      if (!our.ok || !their.ok) return 1;
      ours.push_back(our);
      theirs.push_back(their);
    }
    const double counted = row.fps * kCountSeconds;
    const double inClip = row.fps * kClipSeconds;
    std::printf("%s on %dx%d (%s); %.0f frames in the clip, %.0f in the counted time\n", row.name,
                screen.width(), screen.height(), display.constData(), inClip, counted);
    Bench::PrintSamples("screen: mpv", ScreenFrames(theirs), " %6.0f", 34);
    Bench::PrintSamples("screen: velmora", ScreenFrames(ours), " %6.0f", 34);
    Bench::PrintSamples("mpv dropped (decoder)", Field(theirs, &TRun::decoderDrops), " %6.0f", 34);
    Bench::PrintSamples("mpv dropped (video output)", Field(theirs, &TRun::outputDrops), " %6.0f",
                        34);
    Bench::PrintSamples("velmora presented (whole clip)", Field(ours, &TRun::shown), " %6.0f", 34);
    Bench::PrintSamples("velmora surface paints", Field(ours, &TRun::painted), " %6.0f", 34);
    Bench::PrintSamples("velmora dropped (decoder)", Field(ours, &TRun::decoderDrops), " %6.0f",
                        34);
    Bench::PrintSamples("velmora dropped (video output)", Field(ours, &TRun::outputDrops), " %6.0f",
                        34);
    Bench::PrintSamples("mpv cpu (s)", Field(theirs, &TRun::cpuSeconds), " %6.2f", 34);
    Bench::PrintSamples("velmora cpu (s)", Field(ours, &TRun::cpuSeconds), " %6.2f", 34);
    const double mpvCpu = Bench::Median(Field(theirs, &TRun::cpuSeconds));
    const double ourCpu = Bench::Median(Field(ours, &TRun::cpuSeconds));
    std::printf("  median cpu: velmora %.2f s, mpv %.2f s, ratio %.2f\n", ourCpu, mpvCpu,
                mpvCpu > 0 ? ourCpu / mpvCpu : 0.0);
    // Playing only: the start (libraries, windows, the first open) and the end left out.
    Bench::PrintSamples("mpv cpu, counted time (s)", Field(theirs, &TRun::countedCpu), " %6.2f",
                        34);
    Bench::PrintSamples("velmora cpu, counted time (s)", Field(ours, &TRun::countedCpu), " %6.2f",
                        34);
    const double mpvPlaying = Bench::Median(Field(theirs, &TRun::countedCpu));
    const double ourPlaying = Bench::Median(Field(ours, &TRun::countedCpu));
    std::printf(
        "  median cpu per played second: velmora %.3f s, mpv %.3f s, ratio %.2f (aim <= 0.90)\n",
        ourPlaying / kCountSeconds, mpvPlaying / kCountSeconds,
        mpvPlaying > 0 ? ourPlaying / mpvPlaying : 0.0);
    const double mpvScreen = Bench::Median(ScreenFrames(theirs));
    const double ourScreen = Bench::Median(ScreenFrames(ours));
    std::printf(
        "  median on screen: velmora %.0f (%.2f of the frames), mpv %.0f (%.2f), ratio %.2f "
        "(aim >= 1.00); velmora presented %.2f of the clip's frames\n",
        ourScreen, ourScreen / counted, mpvScreen, mpvScreen / counted,
        mpvScreen > 0 ? ourScreen / mpvScreen : 0.0,
        Bench::Median(Field(ours, &TRun::shown)) / inClip);
  }
  return 0;
}
