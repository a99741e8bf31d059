// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/XKeyboard.h"

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QWidget;

namespace Bench {

// Times key presses to the window's next repaint. A thread of its own presses two keys in turn
// at the X server, at random moments 50 to 150 ms apart, and keeps on pressing while the
// window's thread is held up, as a user would; each press is timed from the moment it was made
// to the first paint of any part of the window after the window took the key. Presses held up
// together all wait for the same paint.
//
// The pairs: Page Up and Page Down resize the picture by one step and back, so every press
// changes what the window shows. Up and Down seek a tenth of the movie on and back (Up near the
// end goes on to the next movie, Down near the start back to it); the window takes them as its
// menu's shortcuts, and the picture then shows the movie at its new place.
class KeyLatencyProbe final : public QObject {
 public:
  enum class TKeys : std::uint8_t { Size, Seek };

  KeyLatencyProbe(QWidget& window, TKeys keys);
  ~KeyLatencyProbe() override;

  // Asked as each press is taken: whether the window has a movie open then (a command taken
  // while a movie is being opened waits for the open's outcome; between movies, it has nothing to
  // act on).
  void SetMovieOpen(std::function<bool()> movieOpen) { movieOpen_ = std::move(movieOpen); }
  // Starts pressing; false when the X server cannot be reached or has no test extension.
  bool Start();
  // Presses no more; those made are still timed when their paint comes.
  void Stop();
  size_t Pressed() const;
  size_t Answered() const { return answered_; }
  // The latency of each answered press in ms, in the order they were made.
  const std::vector<double>& Latencies() const { return latencies_; }
  // How long each press not answered yet has waited so far, in ms.
  std::vector<double> Waiting() const;
  // For each press taken, in order: whether the window had a movie open when it took it.
  const std::vector<bool>& TakenWithMovie() const { return takenWithMovie_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool IsProbeKey(int key) const;
  void Take();

  QWidget& window_;
  const TKeys keys_;
  std::function<bool()> movieOpen_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::vector<double> pressedAt_;  // under mutex_

  size_t taken_ = 0;     // presses the window has taken
  size_t answered_ = 0;  // presses whose paint has come
  std::vector<double> latencies_;
  std::vector<bool> takenWithMovie_;
};

}  // namespace Bench
