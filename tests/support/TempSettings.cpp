// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TempSettings.h"

#include "shell/VelRegi.h"

#include <QDir>
#include <QFile>

// Redirects XDG_CONFIG_HOME to a temporary folder and puts the earlier environment back on
// destruction.
TempSettings::TempSettings()
    : previous_(qgetenv("XDG_CONFIG_HOME")),
      hadPrevious_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
  qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
}

TempSettings::~TempSettings() {
  // Let a write under way end before the folder goes.
  FlushRegistry();
  // A variable set to nothing and an unset one both read as an empty array, so the flag tells
  // which to restore.
  if (hadPrevious_)
    qputenv("XDG_CONFIG_HOME", previous_);
  else
    qunsetenv("XDG_CONFIG_HOME");
}

QString TempSettings::MovieFile() const {
  return dir_.path() + QStringLiteral("/Velmora/Movie.conf");
}

bool TempSettings::WritePlaylist(const QStringList& paths) const {
  QDir().mkpath(dir_.path() + QStringLiteral("/Velmora"));
  QFile list(dir_.path() + QStringLiteral("/Velmora/Playlist.m3u8"));
  if (!list.open(QIODevice::WriteOnly)) return false;
  for (const QString& path : paths)
    list.write(path.toUtf8() + '\n');
  // Writes are buffered, so the text may reach the file only here, and a failure then shows in
  // this result.
  return list.flush();
}
