#pragma once

#include <QStringList>

// What the command line asks for: help, the version, or a run with the movie parameters.
struct TCommandLine {
  enum Action { Run, ShowHelp, ShowVersion };
  Action action = Run;
  // Parameter 1 and any after it (ignored by the player).
  QStringList params;
};

// "--help" and "--version" as the first argument print; "--" ends the options; any other first
// argument is the movie path, even when it starts with a dash.
TCommandLine ParseCommandLine(const QStringList& arguments);

QString UsageText();

// The movie parameter as an absolute path, a relative one taken against the working folder, byte
// for byte (it goes to a player that may run in another folder).
QString AbsoluteMoviePath(const QString& path);
