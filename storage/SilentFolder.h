// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The settings folder, when the start found it not answering and said so in one line: the
// program's own files in it that cannot be read for that reason say it again only at info level.
// Noted before any other thread runs, read later on the window's thread.
void NoteSilentFolder(const QString& folder);
// The path lies inside the folder noted as not answering.
bool InSilentFolder(const QString& path);
