// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MpvPictureOutput.h"
#include "media/PictureSurface.h"

#include <QImage>
#include <QPointer>
#include <QSize>

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;
class TMpvRenderer;

// The widget the picture appears in. It shows the last frame rendered until a new one arrives,
// so the last picture of one movie stays up until the next movie's first frame. Frames are
// rendered at the screen's own pixels, the widget's size times the device pixel ratio, so a
// scaled screen shows the picture sharp rather than enlarged.
class TMpvSurface final : public TPictureSurface {
  Q_OBJECT
 public:
  explicit TMpvSurface(TMpvRenderer& renderer);

  void ShowFrame(const QImage& frame);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize DeviceSize() const;

  TMpvRenderer& renderer_;
  QImage frame_;
};

// Draws libmpv's frames into memory images on a thread of its own, as libmpv asks of a render
// thread: that thread calls nothing but the render functions, so the GUI thread may block on the
// player (while a file loads) without starving the video output. Finished frames go to the
// surface through the GUI thread's event loop.
class TMpvRenderer final : public TMpvPictureOutput {
 public:
  explicit TMpvRenderer(mpv_handle* handle);
  ~TMpvRenderer() override;

  bool IsValid() const override { return context_ != nullptr; }
  void Abandon() override;
  void ReleaseSurface() override;
  void Shutdown() override;
  TMpvSurface* Surface() const override { return surface_; }
  // The size frames are rendered at, in device pixels; a change renders the current frame again.
  void SetTargetSize(QSize size) override;

 private:
  static void OnUpdate(void* self);
  void Run();
  void Wake();
  QImage& Canvas(QSize size);         // render thread
  void Publish(const QImage& frame);  // render thread
  void Deliver();                     // GUI thread

  mpv_render_context* context_ = nullptr;
  QPointer<TMpvSurface> surface_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool pending_ = false;
  QSize target_;
  QImage latest_;
  bool posted_ = false;
  QObject relay_;  // lives on the GUI thread; frames reach the surface through its queue
  // The render thread's pictures, used again once nobody else holds them: one on the screen, one
  // on its way there, one being drawn.
  std::array<QImage, 3> canvases_;
  size_t nextCanvas_ = 0;
  std::thread thread_;
};
