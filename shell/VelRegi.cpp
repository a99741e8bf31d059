// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/VelRegi.h"

#include "shell/SettingNames.h"
#include "storage/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace {

// Maps backslash-separated section paths to settings files below the configuration folder, and
// reads and writes their values as text. Locate turns a section into a file and a group, Key joins
// the group with a value name, and SettingsFileAt gives the file to work on. A section that maps
// to no file reads as kMissing, and writes to it are dropped. The integer and flag functions only
// convert to and from the string ones.
const QString kMissing = QStringLiteral("Error");

struct SectionPlace {
  QString file;   // empty when the path names no application section
  QString group;  // "" for the application's own values
};

QString& PinnedConfigHome() {
  static QString pinned;
  return pinned;
}

// The leading backslash adds no part, as empty ones are skipped: "\Software\Velmora\Movie\Files"
// gives the file Velmora/Movie.conf in the configuration folder and the group "Files". Deeper
// parts are joined with slashes.
SectionPlace LocateUncached(const QString& section) {
  const QStringList parts = section.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.size() < 3 || parts[0].compare(QStringLiteral("Software"), Qt::CaseInsensitive) != 0)
    return {};
  // Folder and file names come from the section path: keep them from leaving the config folder.
  for (qsizetype i = 1; i < 3; ++i) {
    if (parts[i] == QStringLiteral(".") || parts[i] == QStringLiteral("..") ||
        parts[i].contains(QLatin1Char('/')))
      return {};
  }
  SectionPlace place;
  place.file = ConfigHome() + QLatin1Char('/') + parts[1] + QLatin1Char('/') + parts[2] +
               QStringLiteral(".conf");
  place.group = parts.mid(3).join(QLatin1Char('/'));
  return place;
}

// A playlist save writes 100,000 values into one section: remember the last one looked up.
// The configuration folder is part of the answer, so a change of XDG_CONFIG_HOME is seen.
SectionPlace Locate(const QString& section) {
  static QString lastSection;
  static QString lastHome;
  static SectionPlace lastPlace;
  const QString home = ConfigHome();
  if (section != lastSection || home != lastHome) {
    lastPlace = LocateUncached(section);
    lastSection = section;
    lastHome = home;
  }
  return lastPlace;
}

// "Volume" stays "Volume" in an empty group and becomes "Files/Volume" in the group "Files".
QString Key(const SectionPlace& place, const QString& name) {
  return place.group.isEmpty() ? name : place.group + QLatin1Char('/') + name;
}

}  // namespace

QString ConfigHome() {
  if (!PinnedConfigHome().isEmpty()) return PinnedConfigHome();
  QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
  // A relative path is ignored, so the settings do not depend on the working directory.
  if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg)) return xdg;
  return QDir::homePath() + QStringLiteral("/.config");
}

// An empty folder undoes the pin. Locate compares the folder on each call, so a change takes
// effect at the next lookup.
void PinConfigHome(const QString& folder) {
  PinnedConfigHome() = folder;
}

QString RegSectionFile(const QString& section) {
  return Locate(section).file;
}

QString SettingsFolder() {
  return QFileInfo(RegSectionFile(Setting::kMovieSection)).absolutePath();
}

QString ReadRegString(const QString& section, const QString& name) {
  const SectionPlace place = Locate(section);
  if (place.file.isEmpty()) return kMissing;
  // A stored text equal to kMissing cannot be told from an absent value.
  return SettingsFileAt(place.file).Value(Key(place, name)).value_or(kMissing);
}

void WriteRegString(const QString& section, const QString& name, const QString& value) {
  const SectionPlace place = Locate(section);
  if (place.file.isEmpty()) return;
  SettingsFileAt(place.file).SetValue(Key(place, name), value);
}

QStringList ReadRegValueNames(const QString& section) {
  const SectionPlace place = Locate(section);
  if (place.file.isEmpty()) return {};
  return SettingsFileAt(place.file).ChildKeys(place.group);
}

void EraseRegSection(const QString& section) {
  const SectionPlace place = Locate(section);
  if (place.file.isEmpty()) return;
  SettingsFileAt(place.file).RemoveGroup(place.group);
}

void FlushRegistry() {
  FlushAllSettingsFiles();
}

// A missing value reads as kMissing, which is no number, so it gives 0 just as a stored 0 does.
int ReadRegInt(const QString& section, const QString& name) {
  bool ok = false;
  const int value = ReadRegString(section, name).toInt(&ok, 10);
  return ok ? value : 0;
}

// A number out of range gives the fallback, not the nearest bound: 150 read with 0 to 100 and
// fallback 80 gives 80.
int ReadRegIntIn(const QString& section, const QString& name, int min, int max, int fallback) {
  bool ok = false;
  const int value = ReadRegString(section, name).toInt(&ok, 10);
  return ok && value >= min && value <= max ? value : fallback;
}

// Anything but exactly "1" is false, a missing value included.
bool ReadRegFlag(const QString& section, const QString& name) {
  return ReadRegString(section, name) == QStringLiteral("1");
}

void WriteRegInt(const QString& section, const QString& name, int value) {
  WriteRegString(section, name, QString::number(value));
}

void WriteRegFlag(const QString& section, const QString& name, bool value) {
  WriteRegString(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}
