// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/MpvGlRenderer.h"

#include "media/Logging.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QResizeEvent>

#include <mpv/render_gl.h>

namespace {

QSize DeviceSize(const QWidget& widget) {
  return (QSizeF(widget.size()) * widget.devicePixelRatioF()).toSize();
}

// Qt's OpenGL view inside the surface; Qt composes what it draws into the window.
class TGlView final : public QOpenGLWidget {
 public:
  TGlView(TMpvGlRenderer& renderer, QWidget* parent) : QOpenGLWidget(parent), renderer_(renderer) {}

 protected:
  void paintGL() override {
    const QSize size = DeviceSize(*this);
    // The window may have moved to a screen of another scale.
    renderer_.SetTargetSize(size);
    renderer_.Present(*context()->extraFunctions(), defaultFramebufferObject(), size);
  }

 private:
  TMpvGlRenderer& renderer_;
};

void* ProcAddress(void* context, const char* name) {
  return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
}

// Blits between framebuffers and fences between contexts: OpenGL 3.2, or OpenGL ES 3.0.
bool NewEnough(const QSurfaceFormat& format) {
  if (format.renderableType() == QSurfaceFormat::OpenGLES) return format.majorVersion() >= 3;
  return format.version() >= qMakePair(3, 2);
}

}  // namespace

TMpvGlSurface::TMpvGlSurface(TMpvGlRenderer& renderer)
    : renderer_(renderer), view_(new TGlView(renderer, this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // The overlay above the picture takes the mouse; the picture itself never does.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TMpvGlSurface::FrameArrived() {
  view_->update();
  CountFrame();
}

void TMpvGlSurface::resizeEvent(QResizeEvent* event) {
  TPictureSurface::resizeEvent(event);
  view_->setGeometry(rect());
  renderer_.SetTargetSize(DeviceSize(*this));
}

TMpvGlRenderer::TMpvGlRenderer(mpv_handle* handle) {
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (!shared || !shared->isValid()) return;
  offscreen_.setFormat(shared->format());
  offscreen_.create();
  if (!offscreen_.isValid()) return;
  // Under X11 libmpv may take its hardware decoders' display from the program's.
  void* x11Display = nullptr;
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    x11Display = x11->display();
  thread_ = std::thread([this, handle, x11Display] { Run(handle, x11Display); });
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return started_; });
  lock.unlock();
  if (!valid_) {
    thread_.join();
    return;
  }
  surface_ = new TMpvGlSurface(*this);
}

TMpvGlRenderer::~TMpvGlRenderer() {
  Shutdown();
  delete surface_.data();
}

void TMpvGlRenderer::Shutdown() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TMpvGlRenderer::ReleaseSurface() {
  // The texture it showed last is never drawn into again: the view's last reading of it may
  // never finish now that its context is gone.
  delete surface_.data();
}

void TMpvGlRenderer::Abandon() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
      abandoned_ = true;
    }
    wake_.notify_all();
    thread_.detach();
  }
  delete surface_.data();
}

void TMpvGlRenderer::OnUpdate(void* self) {
  static_cast<TMpvGlRenderer*>(self)->Wake();
}

void TMpvGlRenderer::Wake() {
  {
    std::lock_guard lock(mutex_);
    pending_ = true;
  }
  wake_.notify_all();
}

void TMpvGlRenderer::SetTargetSize(QSize size) {
  {
    std::lock_guard lock(mutex_);
    if (target_ == size) return;
    target_ = size;
    pending_ = true;
  }
  wake_.notify_all();
}

void TMpvGlRenderer::Run(mpv_handle* handle, void* x11Display) {
  const bool started = Start(handle, x11Display);
  {
    std::lock_guard lock(mutex_);
    valid_ = started;
    started_ = true;
  }
  wake_.notify_all();
  if (started) Loop();
  bool abandoned = false;
  {
    std::lock_guard lock(mutex_);
    abandoned = abandoned_;
  }
  // A player left behind keeps its render context: freeing it would wait for the player.
  if (!abandoned) Finish();
}

bool TMpvGlRenderer::Start(mpv_handle* handle, void* x11Display) {
  context_ = new QOpenGLContext;
  context_->setShareContext(QOpenGLContext::globalShareContext());
  context_->setFormat(offscreen_.format());
  if (!context_->create() || !context_->makeCurrent(&offscreen_)) {
    qCWarning(lcMedia, "no OpenGL context for the picture");
    return false;
  }
  if (!NewEnough(context_->format())) {
    qCWarning(lcMedia, "OpenGL %d.%d is too old for the picture", context_->format().majorVersion(),
              context_->format().minorVersion());
    return false;
  }
  gl_ = context_->extraFunctions();
  mpv_opengl_init_params init{&ProcAddress, context_};
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
      {x11Display ? MPV_RENDER_PARAM_X11_DISPLAY : MPV_RENDER_PARAM_INVALID, x11Display},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&render_, handle, params) < 0) {
    render_ = nullptr;
    qCWarning(lcMedia, "libmpv cannot draw with this OpenGL context");
    return false;
  }
  mpv_render_context_set_update_callback(render_, &TMpvGlRenderer::OnUpdate, this);
  return true;
}

void TMpvGlRenderer::Loop() {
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
    const uint64_t flags = mpv_render_context_update(render_);
    const bool newFrame = (flags & MPV_RENDER_UPDATE_FRAME) != 0;
    if (size.isEmpty() || (!newFrame && size == rendered)) continue;

    const int index = FreeSlot(size);
    TSlot& slot = slots_[static_cast<size_t>(index)];
    if (slot.size != size) continue;  // no texture of that size to be had
    mpv_opengl_fbo target{static_cast<int>(slot.framebuffer), size.width(), size.height(),
                          GL_RGBA8};
    // Rows from the bottom up, as OpenGL keeps every picture, the views' included.
    int flip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(render_, params) < 0) continue;
    // Flushed, so that the view's context can wait for it.
    slot.drawn = gl_->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    gl_->glFlush();
    rendered = size;
    Publish(index);
  }
}

int TMpvGlRenderer::FreeSlot(QSize size) {
  int index = -1;
  GLsync read = nullptr;
  {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) {
      if (i == shown_ || i == latest_) continue;
      if (index < 0 || slots_[static_cast<size_t>(i)].size == size) index = i;
    }
    std::swap(read, slots_[static_cast<size_t>(index)].read);
  }
  TSlot& slot = slots_[static_cast<size_t>(index)];
  if (read) {
    gl_->glWaitSync(read, 0, GL_TIMEOUT_IGNORED);
    gl_->glDeleteSync(read);
  }
  if (slot.drawn) {
    gl_->glDeleteSync(slot.drawn);
    slot.drawn = nullptr;
  }
  if (slot.size == size) return index;
  if (!slot.texture) {
    gl_->glGenTextures(1, &slot.texture);
    gl_->glGenFramebuffers(1, &slot.framebuffer);
  }
  gl_->glBindTexture(GL_TEXTURE_2D, slot.texture);
  gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA,
                    GL_UNSIGNED_BYTE, nullptr);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl_->glBindTexture(GL_TEXTURE_2D, 0);
  gl_->glBindFramebuffer(GL_FRAMEBUFFER, slot.framebuffer);
  gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture, 0);
  const bool complete = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl_->glBindFramebuffer(GL_FRAMEBUFFER, 0);
  slot.size = complete ? size : QSize();
  if (!complete)
    qCWarning(lcMedia, "OpenGL cannot draw a %dx%d picture", size.width(), size.height());
  return index;
}

void TMpvGlRenderer::Finish() {
  if (!context_) return;
  if (render_) {
    mpv_render_context_set_update_callback(render_, nullptr, nullptr);
    // With the context current, as libmpv frees its textures in it.
    mpv_render_context_free(render_);
    render_ = nullptr;
  }
  if (gl_) {
    for (TSlot& slot : slots_) {
      if (slot.drawn) gl_->glDeleteSync(slot.drawn);
      if (slot.read) gl_->glDeleteSync(slot.read);
      if (slot.framebuffer) gl_->glDeleteFramebuffers(1, &slot.framebuffer);
      if (slot.texture) gl_->glDeleteTextures(1, &slot.texture);
      slot = {};
    }
  }
  context_->doneCurrent();
  delete context_;
  context_ = nullptr;
  gl_ = nullptr;
}

void TMpvGlRenderer::Publish(int slot) {
  {
    std::lock_guard lock(mutex_);
    // A frame the GUI thread has not taken yet is replaced; its texture is free again.
    latest_ = slot;
    if (posted_) return;
    posted_ = true;
  }
  QMetaObject::invokeMethod(
      &relay_, [this] { Deliver(); }, Qt::QueuedConnection);
}

void TMpvGlRenderer::Deliver() {
  {
    std::lock_guard lock(mutex_);
    const int slot = latest_;
    latest_ = -1;
    posted_ = false;
    if (slot < 0 || !surface_) return;
    shown_ = slot;
  }
  surface_->FrameArrived();
}

void TMpvGlRenderer::Present(QOpenGLExtraFunctions& gl, GLuint framebuffer, QSize size) {
  int index = -1;
  TSlot slot;
  {
    std::lock_guard lock(mutex_);
    index = shown_;
    if (index >= 0) slot = slots_[static_cast<size_t>(index)];
  }
  if (index < 0 || !slot.texture) {
    gl.glClearColor(0, 0, 0, 1);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    return;
  }
  if (slot.drawn) gl.glWaitSync(slot.drawn, 0, GL_TIMEOUT_IGNORED);
  // Framebuffers belong to one context: the view reads the shared texture through one of its own.
  GLuint source = 0;
  gl.glGenFramebuffers(1, &source);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, slot.texture,
                            0);
  gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  // One frame pixel on one pixel of the screen; stretched only between a resize and the frame
  // rendered for the new size.
  gl.glBlitFramebuffer(0, 0, slot.size.width(), slot.size.height(), 0, 0, size.width(),
                       size.height(), GL_COLOR_BUFFER_BIT,
                       slot.size == size ? GL_NEAREST : GL_LINEAR);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  gl.glDeleteFramebuffers(1, &source);
  GLsync read = gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  gl.glFlush();
  {
    std::lock_guard lock(mutex_);
    std::swap(read, slots_[static_cast<size_t>(index)].read);
  }
  if (read) gl.glDeleteSync(read);
}
