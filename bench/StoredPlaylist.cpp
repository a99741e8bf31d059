// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/StoredPlaylist.h"

#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/PlaylistFile.h"

#include <QDir>
#include <QFile>

namespace Bench {

// Writes the entries to the playlist file, then the settings that go with it. The settings are
// touched only once the write is accepted, so a false return leaves them as they were.
bool StorePlaylist(const QStringList& files, bool random) {
  QDir().mkpath(SettingsFolder());
  QFile list(SettingsFolder() + QStringLiteral("/Playlist.m3u8"));
  if (!list.open(QIODevice::WriteOnly) || list.write(PlaylistFileBytes(files)) < 0) return false;
  WriteRegInt(Setting::kMovieSection, Setting::kFileCnt, static_cast<int>(files.size()));
  // No last entry is named, so playing starts from the first.
  WriteRegInt(Setting::kMovieSection, Setting::kLastNum, -1);
  WriteRegString(Setting::kMovieSection, Setting::kLastFile, QString());
  WriteRegFlag(Setting::kMovieSection, Setting::kRandom, random);
  return true;
}

}  // namespace Bench
