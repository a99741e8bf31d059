// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/PictureWatch.h"

#include "media/PictureSurface.h"

#include <QChildEvent>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace PictureWatch {

// A channel is strong above six tenths of the brightest one. For (200, 190, 40) the bar is 120, so
// red and green are strong, which gives yellow, and 200 is above 185, so it is light. Pixels whose
// brightest channel is below 90 are kOther and dark; greys and other mixtures are kOther too.
TShade ShadeOf(QColor pixel) {
  const int r = pixel.red();
  const int g = pixel.green();
  const int b = pixel.blue();
  const int high = std::max({r, g, b});
  if (high < 90) return {};
  const auto strong = [high](int channel) { return channel > high * 6 / 10; };
  TColour colour = kOther;
  if (strong(r) && strong(g) && !strong(b))
    colour = kYellow;
  else if (strong(r) && !strong(g) && !strong(b))
    colour = kRed;
  else if (strong(g) && !strong(r) && !strong(b))
    colour = kGreen;
  else if (strong(b) && !strong(r) && !strong(g))
    colour = kBlue;
  return {colour, high > 185};
}

// Walks neighbouring pictures and sorts each change into a frame step, a cut or an unexpected
// change. With colours red and yellow, light red at 0 ms, dark red at 40 and light yellow at 80
// give one frame of 40 ms and one cut into entry 1, held 40 ms, with firstLight set.
TCuts CutsOf(const std::vector<TPicture>& pictures, const std::vector<TColour>& colours) {
  TCuts found;
  if (colours.empty()) return found;
  size_t entry = 0;
  bool started = false;
  for (size_t i = 1; i < pictures.size(); ++i) {
    const TShade& before = pictures[i - 1].shade;
    const TShade& now = pictures[i].shade;
    const double heldMs = pictures[i].atMs - pictures[i - 1].atMs;
    if (now == before) continue;  // one read late, between two paints of the same picture
    // A change to or from an unrecognised colour, such as a black picture, is neither a frame nor
    // a cut.
    if (now.colour == kOther || before.colour == kOther) continue;
    if (!started) {
      // The first movie seen is taken for the first entry of its colour.
      const auto first = std::find(colours.begin(), colours.end(), before.colour);
      if (first == colours.end()) continue;
      entry = static_cast<size_t>(first - colours.begin());
      started = true;
    }
    if (now.colour == before.colour) {
      found.framesMs.push_back(heldMs);
      continue;
    }
    // Wraps round: after the last entry the first is awaited.
    const size_t next = (entry + 1) % colours.size();
    if (now.colour != colours[next]) {
      ++found.unexpected;
      continue;
    }
    found.cuts.push_back({next, heldMs, now.light});
    entry = next;
  }
  return found;
}

bool RunUntil(const std::function<bool()>& condition, int timeoutMs) {
  if (condition()) return true;
  QEventLoop loop;
  QTimer look;
  look.setInterval(20);
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (condition()) loop.quit();
  });
  // The loop is the timer's context object, so a timeout still pending when the condition is met
  // early goes away with the loop.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  look.start();
  loop.exec();
  // Asked once more, so a condition that came true just as the time ran out still counts.
  return condition();
}

}  // namespace PictureWatch

namespace {

double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The picture must not be null, as it has no centre pixel; both callers test for that first.
PictureWatch::TShade CentreShade(const QImage& picture) {
  return PictureWatch::ShadeOf(picture.pixelColor(picture.width() / 2, picture.height() / 2));
}

}  // namespace

TPictureWatch::TPictureWatch(QWidget* holder) : holder_(holder) {
  // The filter catches surfaces added later, while the loop below takes those already there.
  holder->installEventFilter(this);
  for (TPictureSurface* surface : holder->findChildren<TPictureSurface*>())
    Watch(surface);
}

TPictureWatch::~TPictureWatch() {
  for (TPictureSurface* surface : watched_)
    surface->TapFrames({});
}

std::vector<PictureWatch::TPicture> TPictureWatch::Pictures() const {
  std::lock_guard lock(times_->mutex);
  return times_->pictures;
}

void TPictureWatch::Watch(TPictureSurface* surface) {
  if (watched_.count(surface)) return;
  watched_.insert(surface);
  // Drops the pointer as the surface dies, so neither the destructor nor a queued look from Shown
  // touches a deleted surface.
  connect(surface, &QObject::destroyed, this, [this, surface] { watched_.erase(surface); });
  // The tap captures the shared times and not this, because it may run on a render thread.
  const bool tapped = surface->TapFrames([times = times_](const QImage& picture) {
    if (!picture.isNull()) times->Add({MonotonicMs(), CentreShade(picture)});
  });
  if (!tapped)
    connect(surface, &TPictureSurface::FrameShown, this, [this, surface] { Shown(surface); });
}

bool TPictureWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == holder_ && event->type() == QEvent::ChildAdded) {
    if (auto* surface = qobject_cast<TPictureSurface*>(static_cast<QChildEvent*>(event)->child()))
      Watch(surface);
  }
  // Only observes: the event goes on to the holder as usual.
  return false;
}

void TPictureWatch::Shown(TPictureSurface* surface) {
  // A surface says a frame was shown as it reaches the screen (painted, or copied into the
  // surface's own window), maybe from inside its paint: the picture is read right after, while
  // that frame is still the surface's latest.
  const quint64 frame = surface->FramesShown();
  // Taken now and not in the queued call, which may run much later and would make the picture seem
  // to arrive late.
  const double atMs = MonotonicMs();
  QMetaObject::invokeMethod(
      this,
      [this, surface, frame, atMs] {
        // The order matters: the surface may be gone by now, so its pointer is looked up before it
        // is used. If a newer frame has been shown since, the grab would show that one under the
        // old time, so this look is dropped.
        if (!watched_.count(surface) || surface->FramesShown() != frame) return;
        const QImage picture = surface->grab().toImage();
        if (!picture.isNull()) times_->Add({atMs, CentreShade(picture)});
      },
      Qt::QueuedConnection);
}

void TPictureWatch::TTimes::Add(const PictureWatch::TPicture& picture) {
  // In the order of the paints; the same picture again (a redraw, or a frame drawn again at a new
  // size) is no new one.
  std::lock_guard lock(mutex);
  // Reports can arrive out of order from different threads, so the place is found by time: a
  // picture at 20 ms goes between those at 10 and 30, and one with an equal time goes after it.
  auto at = std::upper_bound(
      pictures.begin(), pictures.end(), picture.atMs,
      [](double ms, const PictureWatch::TPicture& other) { return ms < other.atMs; });
  if (at != pictures.begin() && std::prev(at)->shade == picture.shade) return;
  pictures.insert(at, picture);
}
