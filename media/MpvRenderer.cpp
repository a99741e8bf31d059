// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvRenderer.h"

#include "media/Logging.h"
#include "media/MpvNames.h"
#include "media/XShmImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>

#include <mpv/client.h>
#include <mpv/render.h>

#include <utility>

namespace {

// Whether the program's windows are X11 windows that the X server's shared memory can fill.
std::unique_ptr<TXShmImage> SharedMemoryOfTheScreen() {
  if (QGuiApplication::platformName() != QStringLiteral("xcb")) return nullptr;
  auto image = std::make_unique<TXShmImage>();
  if (image->IsValid()) return image;
  qCInfo(lcMedia, "the X server shares no memory for pictures: frames are painted as images");
  return nullptr;
}

// How long the render thread waits for the X server to report a picture copied into the window;
// libmpv waits 200 ms in all for a frame to be drawn and shown before it goes on without it.
constexpr std::chrono::milliseconds kShowWait{100};

}  // namespace

TMpvSurface::TMpvSurface(TMpvRenderer& renderer)
    : renderer_(renderer), ownWindow_(renderer.DrawsInWindow()) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // The overlay above the picture takes the mouse; the picture itself never does.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  if (ownWindow_) {
    // A native window that Qt never paints into. Its siblings (the overlay, the still picture)
    // stay drawn by Qt in their parent's window: were they made native too, the see-through
    // overlay would be an opaque window over the picture.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_PaintOnScreen);
  }
}

TMpvSurface::~TMpvSurface() {
  // The window goes with the widget: nothing more is drawn for it.
  if (ownWindow_) renderer_.SurfaceGone();
}

QPaintEngine* TMpvSurface::paintEngine() const {
  return ownWindow_ ? nullptr : QWidget::paintEngine();
}

void TMpvSurface::ShowFrame(const QImage& frame) {
  frame_ = frame;
  frame_.setDevicePixelRatio(devicePixelRatioF());
  framePainted_ = false;
  CountDrawnTo(FramesDrawn() + 1);
  update();
}

void TMpvSurface::FramesPresented(quint64 drawn, quint64 shown, qint64 shownAtMs) {
  CountDrawnTo(drawn);
  CountFramesTo(shown, shownAtMs);
}

bool TMpvSurface::TapFrames(const TFrameTap& tap) {
  if (ownWindow_)
    renderer_.TapFrames(tap);
  else
    tap_ = tap;
  return true;
}

TFrameDrops TMpvSurface::Drops() const {
  return renderer_.Drops();
}

QSize TMpvSurface::DeviceSize() const {
  return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void TMpvSurface::TellWindow() {
  QWindow* window = windowHandle();
  if (window) window->setFlag(Qt::WindowTransparentForInput);
  renderer_.SetWindow(window && isVisible() ? static_cast<quint32>(internalWinId()) : 0);
}

bool TMpvSurface::event(QEvent* event) {
  if (ownWindow_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::WinIdChange:
        TellWindow();
        break;
      case QEvent::Hide:
        renderer_.SetWindow(0);
        break;
      default:
        break;
    }
  }
  return QWidget::event(event);
}

void TMpvSurface::paintEvent(QPaintEvent*) {
  // The window may have moved to a screen of another scale.
  renderer_.SetTargetSize(DeviceSize());
  if (ownWindow_) {
    if (!redirected(nullptr)) {
      // Exposed: the picture that was there is drawn again by the render thread.
      renderer_.ShowAgain();
      return;
    }
    // Painted into something else (QWidget::grab): what the window shows on the screen.
    QPainter painter(this);
    painter.drawPixmap(rect(), screen()->grabWindow(internalWinId()));
    return;
  }
  QPainter painter(this);
  if (frame_.isNull()) {
    painter.fillRect(rect(), Qt::black);
  } else if (frame_.size() == DeviceSize()) {
    // One frame pixel on one pixel of the screen: a picture as sharp as the screen can show.
    painter.drawImage(QPointF(0, 0), frame_);
  } else {
    // Between a resize and the frame rendered for the new size.
    painter.drawImage(rect(), frame_);
  }
  // Shown once painted: Qt sends the painting to the screen right after.
  if (!frame_.isNull() && !std::exchange(framePainted_, true)) {
    if (tap_) tap_(frame_);
    CountFramesTo(FramesShown() + 1);
  }
}

void TMpvSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  renderer_.SetTargetSize(DeviceSize());
}

TMpvRenderer::TMpvRenderer(mpv_handle* handle) : handle_(handle) {
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&context_, handle, params) < 0) {
    context_ = nullptr;
    return;
  }
  shm_ = SharedMemoryOfTheScreen();
  surface_ = new TMpvSurface(*this);
  mpv_render_context_set_update_callback(context_, &TMpvRenderer::OnUpdate, this);
  thread_ = std::thread([this] { Run(); });
}

TMpvRenderer::~TMpvRenderer() {
  Shutdown();
  delete surface_.data();
}

void TMpvRenderer::Shutdown() {
  if (!context_) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
  mpv_render_context_set_update_callback(context_, nullptr, nullptr);
  mpv_render_context_free(context_);
  context_ = nullptr;
}

void TMpvRenderer::ReleaseSurface() {
  delete surface_.data();
}

void TMpvRenderer::Abandon() {
  if (context_) {
    // The update callback stays: only one render call may run at a time, and the render thread
    // may be inside one now. It reaches this object, which is kept for good, and wakes nothing.
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.detach();
  }
  delete surface_.data();
}

void TMpvRenderer::OnUpdate(void* self) {
  static_cast<TMpvRenderer*>(self)->Wake();
}

template <typename TChange>
void TMpvRenderer::WakeFor(TChange change) {
  {
    std::lock_guard lock(mutex_);
    if (!change()) return;
    pending_ = true;
  }
  wake_.notify_one();
}

void TMpvRenderer::Wake() {
  WakeFor([] { return true; });
}

void TMpvRenderer::SetTargetSize(QSize size) {
  WakeFor([&] { return std::exchange(target_, size) != size; });
}

TFrameDrops TMpvRenderer::Drops() const {
  TFrameDrops drops;
  mpv_get_property(handle_, Mpv::kFrameDropCount, MPV_FORMAT_INT64, &drops.decoder);
  mpv_get_property(handle_, Mpv::kVoDropFrameCount, MPV_FORMAT_INT64, &drops.output);
  return drops;
}

void TMpvRenderer::SetWindow(quint32 window) {
  WakeFor([&] {
    if (std::exchange(window_, window) == window) return false;
    windowGiven_ = true;
    showAgain_ = true;
    return true;
  });
}

void TMpvRenderer::SurfaceGone() {
  WakeFor([&] {
    surfaceGone_ = true;
    window_ = 0;
    windowGiven_ = true;
    return true;
  });
}

void TMpvRenderer::ShowAgain() {
  WakeFor([&] {
    showAgain_ = true;
    return true;
  });
}

void TMpvRenderer::TapFrames(TPictureSurface::TFrameTap tap) {
  std::lock_guard lock(mutex_);
  tap_ = tap ? std::make_shared<const TPictureSurface::TFrameTap>(std::move(tap)) : nullptr;
}

void TMpvRenderer::Run() {
  QSize drawn;  // the size of the image last drawn; empty when there is none to show
  TWindowPicture picture;
  for (;;) {
    QSize size;
    TWindowState state;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) return;
      pending_ = false;
      size = target_;
      state.window = window_;
      state.given = std::exchange(windowGiven_, false);
      state.again = std::exchange(showAgain_, false);
      state.gone = surfaceGone_;
      state.tap = tap_;
    }
    const uint64_t flags = mpv_render_context_update(context_);
    const bool newFrame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (shm_)
      DrawInWindow(newFrame, size, state, picture);
    else
      DrawImage(newFrame, size, drawn);
  }
}

bool TMpvRenderer::Render(QSize size, uchar* pixels, size_t stride, bool skip) {
  int dimensions[2] = {size.width(), size.height()};
  int skipRendering = skip ? 1 : 0;
  // Format_RGB32 and the X server's 24-bit pixels are 0x00RRGGBB in a native (little-endian)
  // word: bytes b, g, r, x.
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_SW_SIZE, dimensions},
      {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
      {MPV_RENDER_PARAM_SW_STRIDE, &stride},
      {MPV_RENDER_PARAM_SW_POINTER, pixels},
      {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  return mpv_render_context_render(context_, params) >= 0;
}

void TMpvRenderer::DrawInWindow(bool newFrame, QSize size, const TWindowState& state,
                                TWindowPicture& picture) {
  const bool redraw = size != picture.drawn;
  if (!newFrame && !redraw && !state.again) return;
  uchar* pixels = state.gone ? nullptr : shm_->Pixels(size);
  if (!pixels) {
    // Nowhere to draw it: libmpv's frame is taken without being drawn, and libmpv goes on.
    if (newFrame) {
      uchar none[4];
      Render(QSize(1, 1), none, sizeof none, true);
      mpv_render_context_report_swap(context_);
    }
    picture.drawn = QSize();
    picture.held = false;
    picture.fresh = false;
    return;
  }
  if (state.given) picture.waited = false;
  // A window given or shown again gets the picture it has before a newer frame is drawn over it:
  // a movie made ready ahead puts up its first picture the moment its window is shown, even when
  // its second one is already on the way, and that one at its own time.
  if (newFrame && state.again && !redraw && !picture.drawn.isEmpty() &&
      PutInWindow(size, pixels, state, picture) && std::exchange(picture.held, false))
    Counted(false, true);
  const bool render = newFrame || redraw;
  // Drawn straight into the memory the X server copies from; a frame whose time has not yet
  // come is held here by libmpv until it has. Out of sight too (a movie made ready ahead, held
  // at its first frame): the picture is then there to show the moment the window is.
  if (render) {
    if (!Render(size, pixels, shm_->Stride(), false)) {
      if (newFrame) mpv_render_context_report_swap(context_);
      return;
    }
    picture.drawn = size;
    picture.fresh = picture.fresh || newFrame;
    picture.held = true;
  }
  const bool shown = PutInWindow(size, pixels, state, picture);
  // libmpv times the next frame from this moment, and drops the ones that could not be on time.
  if (newFrame) mpv_render_context_report_swap(context_);
  const bool presented = shown && std::exchange(picture.held, false);
  if (newFrame || presented) Counted(newFrame, presented);
}

bool TMpvRenderer::PutInWindow(QSize size, uchar* pixels, const TWindowState& state,
                               TWindowPicture& picture) {
  const quint32 window = state.window;
  if (!window) return false;
  // Qt tells of a window shown before it maps it: a picture copied in before the server has
  // mapped it would be lost, so the first copy into a window just given waits until it is on the
  // screen. Once only: a window that stays off the screen (its top level minimized) takes the
  // copies all the same, and has its picture drawn again when exposed.
  if (!std::exchange(picture.waited, true)) shm_->AwaitViewable(window, kShowWait);
  if (shm_->Show(window, kShowWait) != TXShmImage::TShow::Shown) return false;
  if (picture.fresh && state.tap) {
    // Told only once in the window that is still the one given, under the lock that taking it
    // needs: a surface replaced by another one is hidden before the new one is shown, so none of
    // its frames is told after the new one's first.
    std::lock_guard lock(mutex_);
    if (window_ == window) {
      picture.fresh = false;
      const QImage shownPicture(pixels, size.width(), size.height(),
                                static_cast<qsizetype>(shm_->Stride()), QImage::Format_RGB32);
      (*state.tap)(shownPicture);
    }
  }
  return true;
}

void TMpvRenderer::DrawImage(bool newFrame, QSize size, QSize& drawn) {
  if (size.isEmpty() || (!newFrame && size == drawn)) return;
  QImage& frame = Canvas(size);
  if (!Render(size, frame.bits(), static_cast<size_t>(frame.bytesPerLine()), false)) return;
  drawn = size;
  Publish(frame);
}

void TMpvRenderer::Counted(bool drawn, bool shown) {
  {
    std::lock_guard lock(mutex_);
    if (drawn) ++drawnCount_;
    if (shown) {
      ++presented_;
      presentedAtMs_ = TPictureSurface::SteadyMs();
    }
    if (posted_) return;  // the GUI thread has not heard of the previous one yet
    posted_ = true;
  }
  QMetaObject::invokeMethod(
      &relay_, [this] { DeliverPresented(); }, Qt::QueuedConnection);
}

void TMpvRenderer::DeliverPresented() {
  quint64 drawn = 0;
  quint64 shown = 0;
  qint64 shownAtMs = 0;
  {
    std::lock_guard lock(mutex_);
    drawn = drawnCount_;
    shown = presented_;
    shownAtMs = presentedAtMs_;
    posted_ = false;
  }
  if (surface_) surface_->FramesPresented(drawn, shown, shownAtMs);
}

QImage& TMpvRenderer::Canvas(QSize size) {
  // A picture nobody else holds is this thread's alone to draw into. A new picture each frame
  // would be a fresh mapping of memory each time (megabytes at full screen), faulted in page by
  // page.
  for (QImage& canvas : canvases_) {
    if (canvas.size() == size && canvas.isDetached()) return canvas;
  }
  QImage& canvas = canvases_[nextCanvas_];
  nextCanvas_ = (nextCanvas_ + 1) % canvases_.size();
  canvas = QImage(size, QImage::Format_RGB32);
  return canvas;
}

void TMpvRenderer::Publish(const QImage& frame) {
  {
    std::lock_guard lock(mutex_);
    latest_ = frame;
    if (posted_) return;  // the GUI thread has not taken the previous one yet: replace it
    posted_ = true;
  }
  QMetaObject::invokeMethod(
      &relay_, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TMpvRenderer::Deliver() {
  QImage frame;
  {
    std::lock_guard lock(mutex_);
    frame.swap(latest_);
    posted_ = false;
  }
  if (surface_ && !frame.isNull()) surface_->ShowFrame(frame);
}
