#pragma once

#include <QLoggingCategory>

// The platform layer's log category, "velmora.platform": qCWarning(PlatformLog, ...). Defined
// inline here, as Q_LOGGING_CATEGORY would in a source file, so the layer needs no source file
// for it; the function's static is one object for the whole program all the same.
inline const QLoggingCategory& PlatformLog() {
  static const QLoggingCategory category("velmora.platform");
  return category;
}
