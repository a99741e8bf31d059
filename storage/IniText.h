// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <map>

// The text of an INI settings file, in the dialect QSettings writes: "[Section]" lines, then
// "key=value" lines; the file's own values under "[General]"; keys with "/" for subsections;
// values with backslash escapes, quoted where they hold separators or outer blanks, and a
// leading "@" doubled. Files written by QSettings read here, and the other way round.
//
// Values are text only: a stored object ("@Variant(...)", "@ByteArray(...)") is read as the
// text it is, never decoded, and an unquoted list ("a, b") comes back as one text joined by ", ".

// Values by key: "Name" for the file's own values, "Group/Name" (or "Group/Sub/Name") below.
using TIniValues = std::map<QString, QString>;

struct TIniRead {
  TIniValues values;
  // Lines that are not UTF-8 (a hand edit in another code page) or longer than any value the
  // program writes (junk): each loses its one value.
  int droppedLines = 0;
};

TIniRead ParseIni(const QByteArray& bytes);

QByteArray IniBytes(const TIniValues& values);
