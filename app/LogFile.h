// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Sends every log line of the program to stderr and, when a file is named, appends it to that
// file too, after the time it was written (ISO 8601, with the offset from UTC), so that whoever
// looks after an unattended player can read what happened and when, also after a restart.
//
// The file is opened once, for appending, and each line reaches it whole in one write as soon as
// it is logged: a crash loses nothing, and a log rotation that truncates the file in place goes on
// working. Answers false when the file cannot be opened; the lines then go to stderr alone, and a
// warning there says why.
bool InstallLogHandler(const QString& logFile);
