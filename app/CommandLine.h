// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What the command line asks for: help, the version, or a run with its modes and movie.
struct TCommandLine {
  enum Action { Run, ShowHelp, ShowVersion, BadUsage };
  Action action = Run;
  // BadUsage: what was wrong, one line for the user.
  QString error;

  // Modes turned on for this run (not saved), or for the running player's when handed over.
  bool fullScreen = false;
  bool blackBackground = false;
  bool stayOnTop = false;
  bool random = false;
  // Resume the interrupted movie at start, for this run only (the setting "Resume" does so always).
  bool resume = false;
  // No subtitles for this run (the setting "Subtitles=0" turns them off always).
  bool noSubtitles = false;
  // How many seconds each picture is shown in this run; 0: as the setting "ImageTime" says.
  int imageTime = 0;
  // The screen to start on, by name or number; empty: where the saved place is.
  QString screen;
  // A file each log line is also appended to; empty: stderr only.
  QString logFile;
  // The fleet status file and the play log of this run; empty: as the settings "StatusFile" and
  // "PlayLog" say.
  QString statusFile;
  QString playLog;
  // The hours the screen is on in this run; empty: as the setting "OnHours" says.
  QString onHours;

  // The movies, played once each in order.
  QStringList params;

  // The modes as HandOver::TMode bits.
  quint8 Modes() const;
};

// The options that turn the modes on (HandOver::TMode bits), as the command line gives them:
// "--fullscreen --random".
QString ModeOptions(quint8 modes);

// Options come first; "--" ends them, and so does the first argument that is not one, so every
// later argument is a parameter even when it starts with a dash. "--help" or "--version" anywhere
// among the options wins over the rest; an unknown option, or one without its value, is BadUsage.
// Options with a value take it as the next argument or after "=" ("--screen=HDMI-1").
TCommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText();

// A movie parameter as an absolute path, a relative one taken against the working folder, byte
// for byte (it goes to a player that may run in another folder).
QString AbsoluteMoviePath(const QString& path);
