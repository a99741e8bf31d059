#include "app/CommandLine.h"

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine result;
  QStringList rest = arguments.mid(1);
  if (!rest.isEmpty()) {
    const QString& first = rest.first();
    if (first == QStringLiteral("--help") || first == QStringLiteral("-h")) {
      result.action = TCommandLine::ShowHelp;
      return result;
    }
    if (first == QStringLiteral("--version")) {
      result.action = TCommandLine::ShowVersion;
      return result;
    }
    if (first == QStringLiteral("--")) rest.removeFirst();
  }
  result.params = rest;
  return result;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: velmora-movie [--help | --version] [--] [movie]\n"
      "\n"
      "Without a movie, plays the saved playlist from where it left off.\n"
      "With a movie, plays it once and exits.\n"
      "\n"
      "  --help      show this text and exit\n"
      "  --version   show the version and exit\n"
      "  --          end of options: the next argument is the movie\n");
}
