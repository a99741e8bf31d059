// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/LibasoundMessages.h"

#include "base/LineBudget.h"
#include "base/LogText.h"
#include "media/Logging.h"

#include <QString>

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// libasound's handler, as its error.h declares it: where the message comes from, an error code
// (a negative errno, or 0) and a printf format.
using TErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                               const char* format, ...);
using TSetErrorHandler = int (*)(TErrorHandler handler);

// The most of one message kept; libasound's are one short line.
constexpr int kMessageMax = 512;

// libasound calls from whichever thread opened the output: the budget is shared.
std::mutex& BudgetMutex() {
  static std::mutex mutex;
  return mutex;
}

TLineBudget& Budget() {
  static TLineBudget budget;
  return budget;
}

void Handle(const char* /*file*/, int /*line*/, const char* function, int error, const char* format,
            ...) {
  if (!lcLibasound().isDebugEnabled()) return;
  char message[kMessageMax];
  va_list arguments;
  va_start(arguments, format);
  (void)std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  qsizetype leftOut = 0;
  {
    const std::lock_guard lock(BudgetMutex());
    if (!Budget().Take()) return;
    leftOut = Budget().TakeLeftOut();
  }
  if (leftOut > 0)
    qCDebug(lcLibasound, "libasound: %lld more of its lines left out",
            static_cast<long long>(leftOut));
  QString text = QString::fromLocal8Bit(message).trimmed();
  // Its codes past the errno range are its own, which only it could name.
  if (error < 0 && -error < 500000)
    text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(-error));
  qCDebug(lcLibasound, "libasound %s: %s", function ? function : "", qUtf8Printable(LogText(text)));
}

}  // namespace

void RouteLibasoundMessages() {
  // Only a libasound already loaded, by libmpv or a library of its.
  void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
  if (!library) return;
  // Kept open: the handler must stay for as long as libasound may call it.
  auto set = reinterpret_cast<TSetErrorHandler>(::dlsym(library, "snd_lib_error_set_handler"));
  if (set) set(&Handle);
}
