// SPDX-License-Identifier: GPL-3.0-or-later
// What the player does while it has nothing to play: the movie window with an empty playlist,
// shown, after a dropped 1 s clip has played to its end, left alone for 10 s. Counted in the
// running program: the requests sent to libmpv (commands and property reads and writes, counted
// where the program calls libmpv: this program puts its own counting functions in front of
// libmpv's) and the paints of the window's widgets. The aim is none of either; the ratio is against
// a 100 ms poll, which would make 100.
#include "app/ProgramParts.h"
#include "bench/BenchSupport.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace {

constexpr int kIdleMs = 10000;
// What the window does right after it shows (its first paints, the first tick) is left out.
constexpr int kSettleMs = 1000;
constexpr double kPollsInIdle = kIdleMs / 100.0;

std::atomic<int> requests{0};

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// Counts the paints of the widgets inside the window.
class TPaintCount final : public QObject {
 public:
  explicit TPaintCount(QWidget& window) : window_(window) {}
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      const auto* widget = static_cast<QWidget*>(watched);
      if (widget == &window_ || window_.isAncestorOf(widget)) ++paints;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QWidget& window_;
};

}  // namespace

// The requests the media engine sends to libmpv, counted on their way there.
extern "C" {
struct mpv_handle;
int mpv_command_async(mpv_handle* ctx, std::uint64_t reply, const char** args) {
  using TCall = int (*)(mpv_handle*, std::uint64_t, const char**);
  static const auto next = Next<TCall>("mpv_command_async");
  ++requests;
  return next(ctx, reply, args);
}
int mpv_set_property_async(mpv_handle* ctx, std::uint64_t reply, const char* name, int format,
                           void* data) {
  using TCall = int (*)(mpv_handle*, std::uint64_t, const char*, int, void*);
  static const auto next = Next<TCall>("mpv_set_property_async");
  ++requests;
  return next(ctx, reply, name, format, data);
}
int mpv_get_property_async(mpv_handle* ctx, std::uint64_t reply, const char* name, int format) {
  using TCall = int (*)(mpv_handle*, std::uint64_t, const char*, int);
  static const auto next = Next<TCall>("mpv_get_property_async");
  ++requests;
  return next(ctx, reply, name, format);
}
}

int main(int argc, char** argv) {
  qputenv("VELMORA_AO", "null");
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
  QApplication app(argc, argv);

  TProgramParts parts({});
  parts.Start();
  TMovieForm& form = parts.Movie();
  TPlaylistDlg playlist;
  form.SetPlaylist(&playlist);
  TPaintCount paints(form);
  app.installEventFilter(&paints);
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) {
    std::fprintf(stderr, "bench_idle: the movie window did not show\n");
    return 1;
  }
  QTest::qWait(kSettleMs);
  const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
  if (!Bench::MakeClip(
          {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
           QStringLiteral("testsrc=size=320x240:rate=25:duration=1"), QStringLiteral("-c:v"),
           QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
           QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")},
          clip)) {
    std::fprintf(stderr, "bench_idle: ffmpeg could not make the clip\n");
    return 1;
  }
  requests = 0;
  form.Playback->PlayFile(clip);
  if (!QTest::qWaitFor([&] { return form.Playback->MovieOpen(); }, 5000) ||
      !QTest::qWaitFor([&] { return !form.Playback->MovieOpen(); }, 5000)) {
    std::fprintf(stderr, "bench_idle: the clip did not play to its end\n");
    return 1;
  }
  const int played = requests;
  QTest::qWait(kSettleMs);
  requests = 0;
  paints.paints = 0;
  QTest::qWait(kIdleMs);
  const int sent = requests;
  const int painted = paints.paints;

  std::printf("The movie window with an empty playlist, %d s idle (aim: none of either)\n",
              kIdleMs / 1000);
  std::printf("  libmpv requests  %5d   per 100 ms poll %.2f   (%d while the clip played)\n", sent,
              sent / kPollsInIdle, played);
  std::printf("  paints           %5d   per 100 ms poll %.2f\n", painted, painted / kPollsInIdle);
  return 0;
}
