// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Sends every log line of the program to stderr and, when a file is named, appends it to that
// file too, after the time it was written (ISO 8601, with the offset from UTC), so that whoever
// looks after an unattended player can read what happened and when, also after a restart.
//
// The file is opened for appending, without waiting (a named pipe may stand there, read by a log
// shipper), and each line reaches it whole as soon as the log's writer thread gets to it: a
// crash loses next to nothing, and a log rotation that truncates the file in place goes on
// working. One renamed away or deleted by an outside tool is made anew at its path (looked at
// once in LogLimits().fileCheck). Lines the file does not take (a full disk) are counted, and the
// first line it takes again says how many. Answers false when the file cannot be opened (a pipe
// that no one reads included); the lines then go to stderr alone, and a warning there says why.
// A file whose drive does not answer a look within StorageLimits().readWait (a dead share) is
// not waited for: one line says so, and the writer thread looks at it again every 2 s and opens
// it once it answers.
//
// Every line is one line, on stderr, in the file and in the journal: a control character in a
// name or any other text is escaped (see LogLine).
//
// No thread that logs ever waits for a write: lines are queued for one writer thread, at most
// LogLimits().queueLines of them; more are dropped and counted, and one line says how many once
// the writer catches up. A line is cut to LogLimits().lineMax characters. At exit, and before a
// fatal message, the lines queued are waited for at most LogLimits().drainWait.
bool InstallLogHandler(const QString& logFile);

// Waits at most LogLimits().drainWait for the lines queued so far to be written; true when they
// were.
bool DrainLog();

// Whether stderr is the journal's stream (the program runs as a systemd service).
bool StderrIsJournal();
