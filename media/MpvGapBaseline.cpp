// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvGapBaseline.h"

#include "bench/BenchSupport.h"

#include <QFile>

#include <mpv/client.h>
#include <mpv/render.h>

#include <clocale>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Bench {

// Each colour needs its own channel above 150 and both others below 100, so a mixed or dim picture
// falls through to kOther: (200, 40, 30) is red, but (200, 120, 30) is kOther because green is too
// high.
Colour ColourOf(int red, int green, int blue) {
  if (red > 150 && green < 100 && blue < 100) return kRed;
  if (blue > 150 && red < 100 && green < 100) return kBlue;
  return kOther;
}

}  // namespace Bench

namespace {

struct ColourChange {
  double atMs = 0;
  int colour = Bench::kOther;
  double previousFrameMs = 0;  // when the last frame of the colour before was rendered
};

// Renders every frame libmpv offers into memory and notes when the picture's colour changes.
class RenderThread {
 public:
  // The callback is set before the thread exists; an update arriving in between is kept in
  // pending_, so the first wait returns at once.
  RenderThread(mpv_render_context* context, int width, int height)
      : context_(context), width_(width), height_(height) {
    mpv_render_context_set_update_callback(context_, &RenderThread::OnUpdate, this);
    thread_ = std::thread([this] { Run(); });
  }
  // The context must outlive this object. The thread is joined before the callback is removed, and
  // stop_ is set under the mutex so that the wake-up can't slip in between the thread's check and
  // its sleep.
  ~RenderThread() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    mpv_render_context_set_update_callback(context_, nullptr, nullptr);
  }
  RenderThread(const RenderThread&) = delete;
  RenderThread& operator=(const RenderThread&) = delete;

  std::vector<ColourChange> Changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  // libmpv calls this from threads of its own and forbids calling its API from here, so it only
  // raises the flag and leaves the work to Run.
  static void OnUpdate(void* self) {
    auto* thread = static_cast<RenderThread*>(self);
    {
      std::lock_guard lock(thread->mutex_);
      thread->pending_ = true;
    }
    thread->wake_.notify_one();
  }

  void Run() {
    std::vector<std::uint8_t> pixels(static_cast<size_t>(width_) * height_ * 4);
    std::vector<std::uint8_t> previous;
    int lastColour = -1;
    double lastFrameMs = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        // Updates that arrive during a render collapse into one pass; stop_ wins over a pending
        // frame.
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) return;
        pending_ = false;
      }
      if ((mpv_render_context_update(context_) & MPV_RENDER_UPDATE_FRAME) == 0) continue;
      int size[2] = {width_, height_};
      size_t stride = static_cast<size_t>(width_) * 4;
      mpv_render_param params[] = {
          {MPV_RENDER_PARAM_SW_SIZE, size},
          {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
          {MPV_RENDER_PARAM_SW_STRIDE, &stride},
          {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
          {MPV_RENDER_PARAM_INVALID, nullptr},
      };
      if (mpv_render_context_render(context_, params) < 0) continue;
      // Taken once the render has returned, so the time includes the cost of drawing the frame.
      const double now = Bench::MonotonicMs();
      // The clips' frames all differ: the same picture again is a redraw, not a new frame.
      if (pixels == previous) continue;
      previous = pixels;
      const std::uint8_t* centre =
          pixels.data() + (height_ / 2) * stride + static_cast<size_t>(width_ / 2) * 4;
      // In bgr0 the bytes run blue, green, red, hence the reversed indices. For 320x240 the centre
      // pixel starts at 120 * 1280 + 160 * 4 = 154240.
      const int colour = Bench::ColourOf(centre[2], centre[1], centre[0]);
      if (colour != lastColour) {
        lastColour = colour;
        std::lock_guard lock(mutex_);
        changes_.push_back({now, colour, lastFrameMs});
      }
      // Updated after the change is noted, so previousFrameMs holds the frame before it; for the
      // first change it is 0, not a real time.
      lastFrameMs = now;
    }
  }

  mpv_render_context* context_;
  const int width_;
  const int height_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stop_ = false;
  std::vector<ColourChange> changes_;
  std::thread thread_;
};

}  // namespace

// Blocks until the whole playlist has played. The colours are matched to the files by index; a
// failed set-up or an incomplete run gives an empty result.
std::vector<Bench::GapSample> MpvPlaylistGaps(const QStringList& files,
                                              const std::vector<int>& colours, int width,
                                              int height) {
  std::vector<Bench::GapSample> gaps;
  // libmpv needs the C numeric locale, and mpv_create fails without it. The setting holds for the
  // whole process.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* handle = mpv_create();
  if (!handle) return gaps;
  // The same set-up as the program's player where it matters: no configuration, no terminal,
  // software frames through the render API, hardware decoding where safe, null audio.
  const char* options[][2] = {
      {"config", "no"},        {"terminal", "no"},     {"input-default-bindings", "no"},
      {"osc", "no"},           {"load-scripts", "no"}, {"ytdl", "no"},
      {"vo", "libmpv"},        {"ao", "null"},         {"hwdec", "auto-safe"},
      {"keep-open", "no"},     {"idle", "yes"},        {"audio-display", "no"},
      {"force-window", "yes"},
  };
  for (const auto& option : options)
    mpv_set_option_string(handle, option[0], option[1]);
  if (mpv_initialize(handle) < 0) {
    mpv_terminate_destroy(handle);
    return gaps;
  }
  mpv_render_param renderParams[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context* context = nullptr;
  if (mpv_render_context_create(&context, handle, renderParams) < 0) {
    mpv_terminate_destroy(handle);
    return gaps;
  }

  std::vector<double> endTimes;
  std::vector<double> loadTimes;
  std::vector<ColourChange> changes;
  {
    // The inner scope ends the render thread before the context is freed, and the context must go
    // before the handle.
    RenderThread renderer(context, width, height);
    for (const QString& file : files) {
      const QByteArray native = QFile::encodeName(file);
      const char* command[] = {"loadfile", native.constData(), "append-play", nullptr};
      mpv_command(handle, command);
    }
    // Every entry ends once; the end of the last one closes the run.
    const double deadline = Bench::MonotonicMs() + 10000.0 * files.size();
    // Ten seconds are allowed per file, 30 for three; a wait lasts at most one second, so the
    // deadline is noticed soon after it passes.
    while (static_cast<qsizetype>(endTimes.size()) < files.size() &&
           Bench::MonotonicMs() < deadline) {
      const mpv_event* event = mpv_wait_event(handle, 1.0);
      const double now = Bench::MonotonicMs();
      if (event->event_id == MPV_EVENT_FILE_LOADED) loadTimes.push_back(now);
      if (event->event_id != MPV_EVENT_END_FILE) continue;
      const auto* end = static_cast<const mpv_event_end_file*>(event->data);
      // A failed entry would shift the pairs: the run is void then.
      if (end->reason != MPV_END_FILE_REASON_EOF) break;
      endTimes.push_back(now);
    }
    changes = renderer.Changes();
  }
  mpv_render_context_free(context);
  mpv_terminate_destroy(handle);

  if (static_cast<qsizetype>(endTimes.size()) != files.size() ||
      loadTimes.size() != endTimes.size())
    return gaps;
  // Pairs each end with the next file's load and first matching picture, so n files give at most n
  // - 1 samples. With an end at 1000, the next load at 1015, the new colour at 1040 and the last
  // old frame at 980, the sample is 40, 15 and 60 ms.
  for (size_t i = 0; i + 1 < endTimes.size(); ++i) {
    for (const ColourChange& change : changes) {
      // Only changes after this end and up to the next one count; without a match the pair yields
      // no sample.
      if (change.atMs <= endTimes[i] || change.atMs > endTimes[i + 1]) continue;
      if (change.colour == colours[i + 1]) {
        gaps.push_back({change.atMs - endTimes[i], loadTimes[i + 1] - endTimes[i],
                        change.atMs - change.previousFrameMs});
        break;
      }
    }
  }
  return gaps;
}
