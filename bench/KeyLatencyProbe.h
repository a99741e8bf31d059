// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class QWidget;

namespace Bench {

// Times key presses to the window's next repaint. A thread of its own presses Page Up and Page
// Down in turn at the X server, at random moments 50 to 150 ms apart, and keeps on pressing while
// the window's thread is held up, as a user would; each press is timed from the moment it was
// made to the first paint of any part of the window after the window took the key. Presses held
// up together all wait for the same paint. Page Up and Page Down in turn resize the picture by
// one step and back, so every key changes what the window shows.
class KeyLatencyProbe final : public QObject {
 public:
  explicit KeyLatencyProbe(QWidget& window);
  ~KeyLatencyProbe() override;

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Press();  // the pressing thread

  QWidget& window_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  std::vector<double> pressedAt_;  // under mutex_

  size_t taken_ = 0;     // presses the window has taken
  size_t answered_ = 0;  // presses whose paint has come
  std::vector<double> latencies_;
};

}  // namespace Bench
