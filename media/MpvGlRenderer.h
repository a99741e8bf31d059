// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MpvPictureOutput.h"
#include "media/PictureSurface.h"

#include <qopengl.h>
#include <QOffscreenSurface>
#include <QPointer>
#include <QSize>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QOpenGLWidget;
class TMpvGlRenderer;

// The widget the OpenGL picture appears in: an OpenGL view of Qt's that shows the frame rendered
// last until a new one arrives, at the screen's own pixels.
class TMpvGlSurface final : public TPictureSurface {
  Q_OBJECT
 public:
  explicit TMpvGlSurface(TMpvGlRenderer& renderer);

  void FrameArrived();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  TMpvGlRenderer& renderer_;
  QOpenGLWidget* view_;
};

// Draws libmpv's frames with OpenGL on a thread of its own, into textures the surface's view then
// shows. The thread has an OpenGL context of its own in the program's shared group (see
// SharedOpenGlRenderer), made and made current there alone: libmpv's render context is made,
// used and freed on it, so it may be ended from any thread (Shutdown joins it) or left behind
// (Abandon) like the memory path's, and the window's own contexts may come and go as Qt pleases.
//
// Three textures take turns, as the memory path's pictures do: one on the screen, one on its way
// there, one being drawn. Fences order the two contexts: the view waits for a frame's drawing to
// finish before reading it, and the thread for the view's last reading of a texture before it
// draws into it again.
class TMpvGlRenderer final : public TMpvPictureOutput {
 public:
  // Made on the GUI thread; waits while the render thread makes its context.
  explicit TMpvGlRenderer(mpv_handle* handle);
  ~TMpvGlRenderer() override;

  bool IsValid() const override { return valid_; }
  void Abandon() override;
  void ReleaseSurface() override;
  void Shutdown() override;
  TMpvGlSurface* Surface() const override { return surface_; }

  // The size frames are rendered at, in device pixels; a change renders the current frame again.
  void SetTargetSize(QSize size) override;
  bool DrawsRotated() const override { return true; }
  // Draws the frame shown last into the framebuffer of the current context (GUI thread, a
  // context of the shared group), stretched to size if it was rendered at another; black before
  // the first frame.
  void Present(QOpenGLExtraFunctions& gl, GLuint framebuffer, QSize size);

 private:
  struct TSlot {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    QSize size;
    GLsync drawn = nullptr;  // the thread's drawing into it; the view waits on it
    GLsync read = nullptr;   // the view's last reading of it; the thread waits on it
  };

  static void OnUpdate(void* self);
  void Run(mpv_handle* handle, void* x11Display);  // render thread, all of it
  bool Start(mpv_handle* handle, void* x11Display);
  void Loop();
  void Finish();
  int FreeSlot(QSize size);
  void Wake();
  void Publish(int slot);  // render thread
  void Deliver();          // GUI thread

  QOffscreenSurface offscreen_;  // made on the GUI thread, as Qt asks; current on the render thread
  QOpenGLContext* context_ = nullptr;    // render thread
  QOpenGLExtraFunctions* gl_ = nullptr;  // render thread
  mpv_render_context* render_ = nullptr;
  bool valid_ = false;
  QPointer<TMpvGlSurface> surface_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;
  bool stop_ = false;
  bool abandoned_ = false;
  bool pending_ = false;
  bool posted_ = false;
  QSize target_;
  std::array<TSlot, 3> slots_;
  int shown_ = -1;   // the slot the surface shows
  int latest_ = -1;  // the slot posted to the surface and not taken yet
  QObject relay_;    // lives on the GUI thread; frames reach the surface through its queue
  std::thread thread_;
};
