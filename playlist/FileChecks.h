// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtGlobal>

// File system questions of the playlist, each answered with one stat() of the path (links are
// followed). A path that cannot be examined counts as missing.

// A regular file, or a link to one.
bool IsExistingFile(const QString& path);
// A folder, or a link to one.
bool IsExistingFolder(const QString& path);

// The low 32 bits of the file's size read as a signed number; 0 when the path names no regular
// file or a hidden one (its name starts with ".").
qint32 EntryFileSize(const QString& path);

// The file's last-write time in local time, packed as a DOS date-time: high 16 bits
// (year - 1980) * 512 + month * 32 + day, low 16 bits hour * 2048 + minute * 32 + seconds / 2.
// -1 when the path names no regular file or the year lies outside 1980 to 2107.
qint32 DosDateTime(const QString& path);
