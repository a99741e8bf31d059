// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>

// The limits of the log, in one place so that tests can shorten them.
struct TLogLimits {
  // A variable part of a line (a path, a URI, a title) is cut to this many characters.
  qsizetype textMax = 300;
  // A whole line is cut to this many characters, whatever it holds.
  qsizetype lineMax = 2000;
  // Lines waiting for the log's writer thread; more are dropped and counted.
  qsizetype queueLines = 1000;
  // How long the end of the program waits for the lines still queued.
  std::chrono::milliseconds drainWait{500};
  // The same failure caused from outside (a D-Bus client) is logged once in this time.
  std::chrono::milliseconds repeatWindow{10000};
  // Lines a library writes (libmpv's errors), per player: at most this many in each window of
  // libraryWindow, and one line more that says how many were left out.
  qsizetype libraryLines = 50;
  std::chrono::milliseconds libraryWindow{10000};
  // How often the log's writer looks whether its file still stands at its path (an outside tool
  // that rotates logs renames it away or deletes it), and opens a new one there if not.
  std::chrono::milliseconds fileCheck{2000};
};

// The limits in force (base/NamedLimits.h), named "log.<name>" in VELMORA_LIMITS.
TLogLimits& LogLimits();

// text as a log line shows it: cut to LogLimits().textMax characters, with the number of those
// left out, so that a client that sends a megabyte of name cannot fill the disk with it.
QString LogText(const QString& text);

// message as one line of the log: each character that could end the line or disguise it (C0
// and C1 controls, DEL, the line and paragraph separators, the marks that turn the direction of
// text, a lone surrogate) is written as a visible escape ("\n", "\x1b", "\u2028"), and the
// backslash as "\\" so that an escape cannot be faked either. A name can thus never start a
// line of its own, with a time and a level. Cut to max characters of the escaped text, never
// inside an escape, with the number of characters of message left out.
QString LogLine(QStringView message, qsizetype max);
