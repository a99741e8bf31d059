// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSize>

#include <chrono>
#include <cstddef>
#include <cstdint>

struct xcb_connection_t;

// A picture in memory that the X server shares, shown in an X window by one copy the server makes
// (MIT-SHM): what is drawn into it reaches the screen without passing through the program again.
// It has a connection to the X server of its own, so that it can wait for the server's answers on
// the thread that draws, apart from the GUI's connection; it is used by one thread at a time.
class TXShmImage final {
 public:
  // Connects to the X server the program shows its windows on (the one $DISPLAY names).
  TXShmImage();
  ~TXShmImage();
  TXShmImage(const TXShmImage&) = delete;
  TXShmImage& operator=(const TXShmImage&) = delete;

  // The server shares memory through file descriptors, and its screen has 24-bit colour in 32-bit
  // pixels laid out as the bytes blue, green, red, unused (libmpv's "bgr0").
  bool IsValid() const { return valid_; }
  // The picture's memory at the size, made anew when the size changes: Stride() bytes a line,
  // lines and their start aligned to 64 bytes. nullptr when it cannot be made.
  uchar* Pixels(QSize size);
  size_t Stride() const { return stride_; }
  QSize Size() const { return size_; }

  enum class TShow {
    Shown,     // the server has copied the picture into the window
    Failed,    // no picture, a window that is gone or of another depth, a broken connection
    TimedOut,  // the server did not say within the wait
  };
  // Copies the picture to the window's top left corner and waits for the server to report the
  // copy done, up to wait.
  TShow Show(std::uint32_t window, std::chrono::milliseconds wait);
  // Waits up to wait for the window to be on the screen (it and its parents mapped), and says
  // whether it is: what is copied into a window that is not is lost.
  bool AwaitViewable(std::uint32_t window, std::chrono::milliseconds wait);

 private:
  bool Connect();
  void Release();
  bool WindowFits(std::uint32_t window);
  bool Viewable(std::uint32_t window);
  TShow AwaitCompletion(unsigned sequence, std::chrono::milliseconds wait);

  xcb_connection_t* connection_ = nullptr;
  bool valid_ = false;
  std::uint32_t gc_ = 0;
  std::uint32_t root_ = 0;
  std::uint8_t depth_ = 0;
  std::uint8_t completionEvent_ = 0;
  std::uint32_t segment_ = 0;  // 0 when no memory is attached
  uchar* pixels_ = nullptr;
  size_t bytes_ = 0;
  size_t stride_ = 0;
  QSize size_;
  std::uint32_t window_ = 0;  // the last window shown in, and whether it has the screen's depth
  bool windowFits_ = false;
};
