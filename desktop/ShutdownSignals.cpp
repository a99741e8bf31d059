// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/ShutdownSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

namespace {

// The signal handler writes a byte into this pipe, a socket notifier wakes the event loop, and the
// caller's handler then runs as ordinary code, free to lock and allocate. The ends stay -1 until
// OnShutdownSignal first creates the pipe.
int signalPipe[2] = {-1, -1};

extern "C" void WriteSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: one byte into the pipe.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

void OnShutdownSignal(std::function<void()> handler) {
  if (signalPipe[0] < 0) {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  }
  // Owned by the application object, and gone with it.
  auto* notifier =
      new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                   [notifier, handler = std::move(handler)] {
                     char buffer[16];
                     // Takes the bytes of several signals together; the pipe is non-blocking, so
                     // the read fails and ends the loop once it is empty.
                     while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
                     }
                     // Switched off first, so an event loop run inside the handler cannot enter it
                     // again.
                     notifier->setEnabled(false);
                     handler();
                   });
  struct sigaction action {};
  action.sa_handler = WriteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    ::sigaction(signal, &action, nullptr);
}
