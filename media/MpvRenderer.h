// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MpvPictureOutput.h"
#include "media/PictureSurface.h"

#include <QImage>
#include <QPointer>
#include <QSize>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

struct mpv_handle;
struct mpv_render_context;
class TMpvRenderer;
class TXShmImage;

// Frames of the movie playing now that libmpv dropped: decoded too late to be shown, and left out
// by the video output because their time had passed.
struct TFrameDrops {
  std::int64_t decoder = 0;
  std::int64_t output = 0;
};

// The widget the picture appears in. It shows the last frame rendered until a new one arrives,
// so the last picture of one movie stays up until the next movie's first frame. Frames are
// rendered at the screen's own pixels, the widget's size times the device pixel ratio, so a
// scaled screen shows the picture sharp rather than enlarged.
// On X11 with shared memory the widget is a window of its own that the render thread draws into
// directly; Qt paints nothing there, and the GUI thread only hears that a frame was drawn or
// shown. Out of sight its frames are still drawn into that memory, and the picture held there is
// put in the window as soon as the window is shown. Elsewhere frames come to the widget as
// images, which it paints.
class TMpvSurface final : public TPictureSurface {
  Q_OBJECT
 public:
  explicit TMpvSurface(TMpvRenderer& renderer);
  ~TMpvSurface() override;

  void ShowFrame(const QImage& frame);
  // The render thread has drawn new pictures, or put them on the screen: how many in all of each.
  // Frames count as shown once painted, or for a window of its own, once the X server copied
  // them in.
  void FramesPresented(quint64 drawn, quint64 shown, qint64 shownAtMs);
  // Asks the player and waits for its answer, which may take long while it opens a file: for
  // benchmarks, never for the program's own use.
  TFrameDrops Drops() const;
  QPaintEngine* paintEngine() const override;
  bool TapFrames(const TFrameTap& tap) override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QSize DeviceSize() const;
  void TellWindow();

  TMpvRenderer& renderer_;
  const bool ownWindow_;
  QImage frame_;
  bool framePainted_ = true;
  TFrameTap tap_;  // painted frames; frames in a window of its own are told by the render thread
};

// Draws libmpv's frames on a thread of its own, as libmpv asks of a render thread: that thread
// calls nothing but the render functions (and the X server), so the GUI thread may block on the
// player (while a file loads) without starving the video output. On X11 with shared memory,
// libmpv draws each frame into memory the X server shares, which the thread then has the server
// copy into the surface's window; it tells libmpv when the copy is done, so that libmpv drops
// the frames that would come too late before they are drawn rather than after. Elsewhere frames
// are drawn into images that go to the surface through the GUI thread's event loop.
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
  // libmpv 0.35 takes the rectangles it draws a rotated frame in memory from the turned size,
  // then cuts them out of the frame as stored: a frame turned by 90 or 270 degrees asserts
  // (mp_image_crop), at any target size, and one turned by 180 would be drawn upside down. Only
  // frames stored upright may come here.
  bool DrawsRotated() const override { return false; }
  TFrameDrops Drops() const;
  // Whether frames go straight into the surface's own X window.
  bool DrawsInWindow() const { return shm_ != nullptr; }
  // The surface's X window to show frames in, 0 while it is hidden (GUI thread).
  void SetWindow(quint32 window);
  // The surface is gone: frames are taken from libmpv without being drawn (GUI thread).
  void SurfaceGone();
  // The window has lost its picture (it was covered, or mapped anew): it gets it again.
  void ShowAgain();
  // Told of every frame put in the window, on the render thread (see TPictureSurface).
  void TapFrames(TPictureSurface::TFrameTap tap);

 private:
  static void OnUpdate(void* self);
  void Run();
  void Wake();
  // Makes the change under the lock, and wakes the render thread when it answers true.
  template <typename TChange>
  void WakeFor(TChange change);
  // render thread:
  struct TWindowPicture {
    QSize drawn;          // the size of the picture in shared memory; empty when there is none
    bool held = false;    // drawn, and not yet in the window
    bool fresh = false;   // the picture drawn last holds a frame not yet told of as shown
    bool waited = false;  // for the window given last to be mapped
  };
  struct TWindowState {
    quint32 window = 0;
    bool given = false;  // the window was given (or taken) since the last frame
    bool again = false;  // it has lost its picture
    bool gone = false;   // the surface is gone
    std::shared_ptr<const TPictureSurface::TFrameTap> tap;
  };
  void DrawInWindow(bool newFrame, QSize size, const TWindowState& state, TWindowPicture& picture);
  bool PutInWindow(QSize size, uchar* pixels, const TWindowState& state, TWindowPicture& picture);
  void DrawImage(bool newFrame, QSize size, QSize& drawn);
  bool Render(QSize size, uchar* pixels, size_t stride, bool skip);
  void Counted(bool drawn, bool shown);
  QImage& Canvas(QSize size);         // render thread
  void Publish(const QImage& frame);  // render thread
  void Deliver();                     // GUI thread
  void DeliverPresented();            // GUI thread

  mpv_handle* handle_ = nullptr;
  mpv_render_context* context_ = nullptr;
  QPointer<TMpvSurface> surface_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool pending_ = false;
  QSize target_;
  quint32 window_ = 0;
  bool showAgain_ = false;
  bool windowGiven_ = false;
  bool surfaceGone_ = false;
  std::shared_ptr<const TPictureSurface::TFrameTap> tap_;
  quint64 drawnCount_ = 0;
  quint64 presented_ = 0;
  qint64 presentedAtMs_ = 0;  // when the last of them reached the screen
  QImage latest_;
  bool posted_ = false;
  QObject relay_;  // lives on the GUI thread; frames reach the surface through its queue
  // The render thread's pictures, used again once nobody else holds them: one on the screen, one
  // on its way there, one being drawn.
  std::array<QImage, 3> canvases_;
  size_t nextCanvas_ = 0;
  std::unique_ptr<TXShmImage> shm_;  // the X server's shared memory, when it has it
  std::thread thread_;
};
