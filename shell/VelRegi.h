// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The per-user settings store. A section is an absolute key path such as
// "\Software\Velmora\Movie" or "\Software\Velmora\Movie\Files"; all values are text.
//
// \Software\<org>\<app> lives in $XDG_CONFIG_HOME/<org>/<app>.conf (~/.config when unset):
// its own values under [General], each subkey below it as a group of the same name.

// The value, "Error" when the section or the value does not exist, "" for an empty value.
QString ReadRegString(const QString& section, const QString& name);

// Stores the value, creating the section (and every section on its path) when missing.
void WriteRegString(const QString& section, const QString& name, const QString& value);

// The names of the section's own values (not those of its subsections), in no set order.
QStringList ReadRegValueNames(const QString& section);

// Deletes the section with all its values and subsections; quiet when there is none.
void EraseRegSection(const QString& section);

// Callers' conventions: integers are decimal text read with a default of 0,
// flags are "1" or "0" and true exactly when the text is "1".
int ReadRegInt(const QString& section, const QString& name);
// A stored number that a hand edit or a damaged file may have made anything ("nan", "1e308",
// "150" for a percentage): the decimal integer when it lies in [min, max], else fallback.
int ReadRegIntIn(const QString& section, const QString& name, int min, int max, int fallback);
// The range of a stored place or size of a window, in pixels: far beyond any desktop, and far
// from where sums of places and sizes could overflow.
inline constexpr int kMaxStoredPixels = 1000000;
bool ReadRegFlag(const QString& section, const QString& name);
void WriteRegInt(const QString& section, const QString& name, int value);
void WriteRegFlag(const QString& section, const QString& name, bool value);

// Writes all pending changes to disk now (the store otherwise writes once per burst).
void FlushRegistry();

// The file that holds a section, or an empty text for a path outside \Software\<org>\<app>.
QString RegSectionFile(const QString& section);

// The folder of the program's settings, where its other stored files (the playlist) live too;
// found as the store finds it, without opening anything.
QString SettingsFolder();

// The folder the settings files are in: $XDG_CONFIG_HOME, else ~/.config, unless pinned.
QString ConfigHome();
// From now on the settings stay in this folder whatever the environment says ("" follows it
// again): the program pins its own before it points the libraries' elsewhere.
void PinConfigHome(const QString& folder);
