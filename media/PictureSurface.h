// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

// The widget a player's picture appears in, whichever way it is drawn (in memory or by OpenGL).
// It counts the frames drawn for it and the frames that reached the screen, which the player and
// tests wait on; the last frame stays up until the next one arrives. A surface out of sight has
// its frames drawn all the same, so that its picture is there the moment it is shown.
class TPictureSurface : public QWidget {
  Q_OBJECT
 public:
  // Frames shown so far.
  quint64 FramesShown() const { return framesShown_; }
  // Frames drawn for it so far, shown or not (yet).
  quint64 FramesDrawn() const { return framesDrawn_; }
  // When the last frame shown reached the screen (SteadyMs), which may be before FrameShown said
  // so: a render thread's report reaches the GUI thread some time after.
  qint64 LastShownAtMs() const { return lastShownAtMs_; }
  // The steady clock the times of the frames are on, in milliseconds.
  static qint64 SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Told of each new frame as it reaches the screen, on the thread that puts it there (the GUI
  // thread, or a render thread of the surface's own), with the picture shown, which is valid only
  // during the call. Benchmarks and tests time the cuts between movies by it: unlike FrameShown,
  // which the GUI thread may hear of late, it sees every frame, and sees it as it was.
  using TFrameTap = std::function<void(const QImage& picture)>;
  // Answers whether this surface can tell of its frames so; an empty tap ends it.
  virtual bool TapFrames(const TFrameTap& tap) {
    (void)tap;
    return false;
  }

 Q_SIGNALS:
  void FrameShown();
  void FrameDrawn();

 protected:
  TPictureSurface() = default;
  // A new frame has been drawn and reached the surface at once.
  void CountFrame() {
    CountDrawnTo(framesDrawn_ + 1);
    CountFramesTo(framesShown_ + 1);
  }
  // New frames have been drawn: drawn is how many in all.
  void CountDrawnTo(quint64 drawn) {
    if (drawn <= framesDrawn_) return;
    framesDrawn_ = drawn;
    Q_EMIT FrameDrawn();
  }
  // New frames have reached the surface: shown is how many in all, the last one at atMs.
  void CountFramesTo(quint64 shown, qint64 atMs = SteadyMs()) {
    if (shown <= framesShown_) return;
    framesShown_ = shown;
    lastShownAtMs_ = atMs;
    Q_EMIT FrameShown();
  }

 private:
  quint64 framesShown_ = 0;
  quint64 framesDrawn_ = 0;
  qint64 lastShownAtMs_ = 0;
};
