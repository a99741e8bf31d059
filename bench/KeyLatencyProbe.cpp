// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/KeyLatencyProbe.h"

#include "bench/BenchSupport.h"
#include "bench/XKeyboard.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

namespace Bench {

KeyLatencyProbe::KeyLatencyProbe(QWidget& window, TKeys keys) : window_(window), keys_(keys) {
  QCoreApplication::instance()->installEventFilter(this);
}

KeyLatencyProbe::~KeyLatencyProbe() {
  Stop();
  if (thread_.joinable()) thread_.join();
}

bool KeyLatencyProbe::Start() {
  // The connection is made here, so that a display that cannot be reached is known at once; the
  // pressing thread is its only user from then on.
  auto keyboard = std::make_shared<XKeyboard>();
  if (!keyboard->IsOpen()) return false;
  const bool size = keys_ == TKeys::Size;
  const XKeyboard::TKey first = size ? XKeyboard::TKey::PageUp : XKeyboard::TKey::Up;
  const XKeyboard::TKey second = size ? XKeyboard::TKey::PageDown : XKeyboard::TKey::Down;
  thread_ = std::thread([this, keyboard, first, second] {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pauseMs(50, 150);
    bool firstKey = true;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
      // The moment is on record before the key can reach the window.
      pressedAt_.push_back(MonotonicMs());
      lock.unlock();
      keyboard->Tap(firstKey ? first : second);
      firstKey = !firstKey;
      lock.lock();
      stop_.wait_for(lock, std::chrono::milliseconds(pauseMs(random)),
                     [this] { return stopping_; });
    }
  });
  return true;
}

void KeyLatencyProbe::Stop() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_all();
}

size_t KeyLatencyProbe::Pressed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return pressedAt_.size();
}

std::vector<double> KeyLatencyProbe::Waiting() const {
  const double now = MonotonicMs();
  const std::lock_guard<std::mutex> lock(mutex_);
  std::vector<double> waiting;
  for (size_t i = answered_; i < pressedAt_.size(); ++i)
    waiting.push_back(now - pressedAt_[i]);
  return waiting;
}

bool KeyLatencyProbe::IsProbeKey(int key) const {
  if (keys_ == TKeys::Size) return key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  return key == Qt::Key_Up || key == Qt::Key_Down;
}

void KeyLatencyProbe::Take() {
  ++taken_;
  takenWithMovie_.push_back(movieOpen_ && movieOpen_());
}

bool KeyLatencyProbe::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && watched == window_.windowHandle()) {
    // The window's own handle gets each key once, before the widget that has the focus.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (IsProbeKey(key->key()) && !key->isAutoRepeat()) Take();
  } else if (event->type() == QEvent::Shortcut &&
             window_.actions().contains(qobject_cast<QAction*>(watched))) {
    // A key that is a shortcut of the window's commands never reaches the window as a key: the
    // shortcut takes it first, once, and goes to its command.
    const auto* shortcut = static_cast<QShortcutEvent*>(event);
    const QKeySequence& keys = shortcut->key();
    if (keys.count() == 1 && IsProbeKey(keys[0].key())) Take();
  } else if (event->type() == QEvent::Paint && taken_ > answered_) {
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == &window_) {
      const double now = MonotonicMs();
      const std::lock_guard<std::mutex> lock(mutex_);
      const size_t taken = std::min(taken_, pressedAt_.size());
      for (; answered_ < taken; ++answered_)
        latencies_.push_back(now - pressedAt_[answered_]);
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace Bench
