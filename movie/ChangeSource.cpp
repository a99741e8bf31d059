// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/ChangeSource.h"

// Gives each source of a change its log name, and decides which sources have their display mode
// saved.
QString ChangeSourceName(TChangeSource source) {
  switch (source) {
    case TChangeSource::Key:
      return QStringLiteral("key");
    case TChangeSource::Menu:
      return QStringLiteral("menu");
    case TChangeSource::Mouse:
      return QStringLiteral("mouse");
    case TChangeSource::Mpris:
      return QStringLiteral("MPRIS");
    case TChangeSource::HandOver:
      return QStringLiteral("hand-over");
    case TChangeSource::Option:
      return QStringLiteral("option");
  }
  return QString();
}

// Lists the exceptions, so a source added to the enum has its modes saved unless it is named here.
bool SavesMode(TChangeSource source) {
  return source != TChangeSource::HandOver && source != TChangeSource::Option;
}
