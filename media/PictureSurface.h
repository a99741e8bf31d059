// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The widget a player's picture appears in, whichever way it is drawn (in memory or by OpenGL).
// It counts the frames that reached it, which tests and benchmarks wait on; the last frame stays
// up until the next one arrives.
class TPictureSurface : public QWidget {
  Q_OBJECT
 public:
  // Frames shown so far.
  quint64 FramesShown() const { return framesShown_; }

 Q_SIGNALS:
  void FrameShown();

 protected:
  TPictureSurface() = default;
  // A new frame has reached the surface.
  void CountFrame() { CountFramesTo(framesShown_ + 1); }
  // New frames have reached the surface: shown is how many in all.
  void CountFramesTo(quint64 shown) {
    if (shown <= framesShown_) return;
    framesShown_ = shown;
    Q_EMIT FrameShown();
  }

 private:
  quint64 framesShown_ = 0;
};
