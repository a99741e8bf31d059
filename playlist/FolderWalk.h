// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The extensions a folder walk takes, movies and pictures, compared with the text from the last
// "." of a file name on regardless of case (cameras write MVI_0001.MOV).
inline const QStringList kMovieExtensions = {
    QStringLiteral(".mpg"), QStringLiteral(".mpeg"), QStringLiteral(".avi"),
    QStringLiteral(".mov"), QStringLiteral(".qt"),   QStringLiteral(".mp4"),
    QStringLiteral(".m4v"), QStringLiteral(".mkv"),  QStringLiteral(".webm"),
    QStringLiteral(".ogv"), QStringLiteral(".ts"),   QStringLiteral(".m2ts"),
    QStringLiteral(".mts"), QStringLiteral(".wmv"),  QStringLiteral(".3gp"),
    QStringLiteral(".flv")};
inline const QStringList kPictureExtensions = {QStringLiteral(".png"),  QStringLiteral(".jpg"),
                                               QStringLiteral(".jpeg"), QStringLiteral(".webp"),
                                               QStringLiteral(".bmp"),  QStringLiteral(".gif")};

// A block of playlist entries: full paths, and the text the playlist shows for each
// (DisplayText), in step.
struct TEntryBlock {
  QStringList paths;
  QStringList texts;
};

// Movie and picture files of the folder and all its subfolders, in walk order (full paths, folder +
// "/" + name): a folder's own movie files in name order (NameLess), then each subfolder in name
// order, depth first. Hidden entries (names starting with ".") are skipped; links to regular files
// count as files, links to folders as folders. A folder reached twice (a link loop, two links to
// one folder) is walked once, and folders that cannot be read are skipped, so the walk ends on any
// tree. The entries of the folders read are made on a second thread meanwhile, one for each walk
// and ended before it returns.
QStringList MovieFilesIn(const QString& folder);
// The same walk, its files appended to the block with their texts, made on the way from the
// names the walk has at hand.
void AppendMovieFilesIn(const QString& folder, TEntryBlock& block);
