// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// Clips made by tests/clips/make_clips.sh before the tests run (folder in VELMORA_CLIPS).
QString ClipPath(const QString& name);

// The built program, for tests that run it as a process.
QString ProgramPath();

// A file's URL as the program writes it in its log: every byte of the name but the plain ones
// percent-encoded.
QByteArray LoggedUrl(const QString& path);
// How the log's "playing" line names a movie with a plain UTF-8 path: the path, then its length
// in brackets.
QByteArray PlayingName(const QString& path);
