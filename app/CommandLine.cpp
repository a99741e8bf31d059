#include "app/CommandLine.h"

#include "platform/FilePaths.h"

#include <QDir>

#include <filesystem>
#include <system_error>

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

QString AbsoluteMoviePath(const QString& path) {
  // Not QDir::isAbsolutePath, which takes a name starting with ':' for an absolute resource path.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return path;
  // QDir::currentPath() decodes the folder's name as UTF-8 and loses the bytes that are not.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) return path;
  return QDir::cleanPath(FilePaths::FromNative(QByteArray::fromStdString(folder.native())) +
                         QLatin1Char('/') + path);
}
