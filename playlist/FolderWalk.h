// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The extensions a folder walk takes, compared exactly (case-sensitive) with the text from the
// last "." of a file name on.
inline const QStringList kMovieExtensions = {
    QStringLiteral(".mpg"), QStringLiteral(".avi"), QStringLiteral(".mov"), QStringLiteral(".mp4"),
    QStringLiteral(".m4v"), QStringLiteral(".mkv"), QStringLiteral(".webm")};

// Movie files of the folder and all its subfolders, in walk order (full paths, folder + "/" +
// name): a folder's own movie files in the file system's enumeration order (nothing is
// sorted), then each subfolder in enumeration order, depth first. Hidden entries (names
// starting with ".") are skipped; links to regular files count as files, links to folders as
// folders. A folder reached twice (a link loop, two links to one folder) is walked once, and
// folders that cannot be read are skipped, so the walk ends on any tree.
QStringList MovieFilesIn(const QString& folder);
