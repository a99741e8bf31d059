// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvRenderer.h"

#include <QPainter>
#include <QResizeEvent>

#include <mpv/render.h>

TMpvSurface::TMpvSurface(TMpvRenderer& renderer) : renderer_(renderer) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // The overlay above the picture takes the mouse; the picture itself never does.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMpvSurface::ShowFrame(const QImage& frame) {
  frame_ = frame;
  frame_.setDevicePixelRatio(devicePixelRatioF());
  update();
  CountFrame();
}

QSize TMpvSurface::DeviceSize() const {
  return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void TMpvSurface::paintEvent(QPaintEvent*) {
  // The window may have moved to a screen of another scale.
  renderer_.SetTargetSize(DeviceSize());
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
}

void TMpvSurface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  renderer_.SetTargetSize(DeviceSize());
}

TMpvRenderer::TMpvRenderer(mpv_handle* handle) {
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&context_, handle, params) < 0) {
    context_ = nullptr;
    return;
  }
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

void TMpvRenderer::Wake() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_one();
}

void TMpvRenderer::SetTargetSize(QSize size) {
  {
    std::lock_guard lock(mutex_);
    if (target_ == size) return;
    target_ = size;
    pending_ = true;
  }
  wake_.notify_one();
}

void TMpvRenderer::Run() {
  QSize rendered;
  for (;;) {
    QSize size;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) return;
      pending_ = false;
      size = target_;
    }
    const uint64_t flags = mpv_render_context_update(context_);
    const bool newFrame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (size.isEmpty() || (!newFrame && size == rendered)) continue;

    QImage& frame = Canvas(size);
    int dimensions[2] = {size.width(), size.height()};
    size_t stride = static_cast<size_t>(frame.bytesPerLine());
    // Format_RGB32 is 0xffRRGGBB in a native (little-endian) word: bytes b, g, r, x.
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, dimensions},
        {MPV_RENDER_PARAM_SW_FORMAT, const_cast<char*>("bgr0")},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, frame.bits()},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(context_, params) < 0) continue;
    rendered = size;
    Publish(frame);
  }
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
