// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"

#include "app/HandOver.h"
#include "shell/SettingNames.h"
#include "storage/FilePaths.h"

#include <QDir>

#include <filesystem>
#include <system_error>

namespace {

// Turns the argument list into a TCommandLine in one pass from left to right, stopping at the
// first argument that is not an option. Two tables drive it: one pairs a switch with a bool field
// and a mode bit, the other pairs an option with the string field for its value. Modes and
// ModeOptions walk the same switch table, so a mode's name, field and bit are stated once. Errors
// come back as a BadUsage result; nothing here prints or exits.
const QString kDashDash = QStringLiteral("--");
const QString kImageTime = QStringLiteral("--image-time");

// The options that only turn a mode on, the field each sets and its mode.
struct TSwitch {
  const char* name;
  // A pointer to member, so that one loop can set or read whichever field the table row names.
  bool TCommandLine::*field;
  quint8 mode;
};
// A row with mode 0 sets its field but adds no bit in Modes and is not named by ModeOptions, so
// --resume and --no-subtitles are not part of a mode byte.
constexpr TSwitch kSwitches[] = {
    {"--fullscreen", &TCommandLine::fullScreen, HandOver::kFullScreen},
    {"--black-background", &TCommandLine::blackBackground, HandOver::kBlackBackground},
    {"--stay-on-top", &TCommandLine::stayOnTop, HandOver::kStayOnTop},
    {"--random", &TCommandLine::random, HandOver::kRandom},
    {"--resume", &TCommandLine::resume, 0},
    {"--no-subtitles", &TCommandLine::noSubtitles, 0},
};

// The options that take a value, and the field it goes to.
struct TValued {
  const char* name;
  QString TCommandLine::*field;
};
constexpr TValued kValued[] = {
    {"--screen", &TCommandLine::screen},          {"--log", &TCommandLine::logFile},
    {"--status-file", &TCommandLine::statusFile}, {"--play-log", &TCommandLine::playLog},
    {"--on-hours", &TCommandLine::onHours},
};

// Help, the version or a bad line: nothing else of the line counts.
TCommandLine Only(TCommandLine::Action action, const QString& error = {}) {
  // Starts from a fresh result, so options read earlier leave no trace: "--fullscreen --help"
  // gives ShowHelp with fullScreen still false.
  TCommandLine result;
  result.action = action;
  result.error = error;
  return result;
}

TCommandLine Bad(const QString& error) {
  return Only(TCommandLine::BadUsage, error);
}

}  // namespace

quint8 TCommandLine::Modes() const {
  quint8 modes = 0;
  for (const TSwitch& option : kSwitches)
    if (this->*option.field) modes |= option.mode;
  return modes;
}

QString ModeOptions(quint8 modes) {
  QStringList options;
  // Names come out in the table's order; a bit without a row is passed over, and 0 gives an empty
  // string.
  for (const TSwitch& option : kSwitches)
    if ((modes & option.mode) != 0) options << QLatin1String(option.name);
  return options.join(u' ');
}

TCommandLine ParseCommandLine(const QStringList& arguments) {
  TCommandLine result;
  // Index 0 is the program's own name. Whichever way the loop is left, i stands on the first movie
  // or at the end of the list.
  qsizetype i = 1;
  for (; i < arguments.size(); ++i) {
    const QString& argument = arguments.at(i);
    if (argument == kDashDash) {
      // Steps past the marker, which would otherwise be taken for the first movie.
      ++i;
      break;
    }
    // A lone "-" is a name, as it is for most programs.
    if (!argument.startsWith(QLatin1Char('-')) || argument == QStringLiteral("-")) break;
    // Returns at once, so what follows is not looked at, not even for errors: "--help --bogus"
    // still shows the help.
    if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h"))
      return Only(TCommandLine::ShowHelp);
    if (argument == QStringLiteral("--version")) return Only(TCommandLine::ShowVersion);
    bool known = false;
    // Handled apart from the tables because its value must be a number within a range, not just
    // any text.
    if (argument == kImageTime || argument.startsWith(kImageTime + QLatin1Char('='))) {
      const bool separate = argument == kImageTime;
      if (separate && i + 1 >= arguments.size())
        return Bad(QStringLiteral("option %1 needs a value").arg(kImageTime));
      // "--image-time 5" moves i on to the "5", so the loop does not read it again as a movie;
      // "--image-time=5" cuts off the name and the "=".
      const QString value = separate ? arguments.at(++i) : argument.mid(kImageTime.size() + 1);
      bool number = false;
      // toInt clears the flag for empty text, for text that is no whole number and for one too
      // large for an int. 0 is refused below as well, since in this field it means that the option
      // was not given.
      const int seconds = value.toInt(&number);
      if (!number || seconds < 1 || seconds > Setting::kImageTimeMax)
        return Bad(QStringLiteral("option %1 needs a whole number of seconds from 1 to %2")
                       .arg(kImageTime)
                       .arg(Setting::kImageTimeMax));
      result.imageTime = seconds;
      continue;
    }
    for (const TSwitch& option : kSwitches) {
      // The whole argument must match, so "--fullscreen=1" finds no row in either table and ends
      // as an unknown option.
      if (argument != QLatin1String(option.name)) continue;
      result.*option.field = true;
      known = true;
    }
    for (const TValued& option : kValued) {
      const QLatin1String name(option.name);
      QString value;
      if (argument == name) {
        if (i + 1 >= arguments.size())
          return Bad(QStringLiteral("option %1 needs a value").arg(name));
        // The next argument is taken as it stands, even with a leading dash: "--log --random" sets
        // logFile to "--random" and turns no mode on.
        value = arguments.at(++i);
      } else if (argument.startsWith(name + QLatin1Char('='))) {
        // Only the first "=" divides, so "--log=a=b" gives the value "a=b".
        value = argument.mid(name.size() + 1);
      } else {
        continue;
      }
      // Catches "--log=" as well as an empty next argument: an empty field means that the option
      // was not given, so it cannot also be a value.
      if (value.isEmpty()) return Bad(QStringLiteral("option %1 needs a value").arg(name));
      // An option given twice keeps its last value.
      result.*option.field = value;
      known = true;
    }
    if (!known) return Bad(QStringLiteral("unknown option %1").arg(argument));
  }
  // With no movies i equals the size, and mid gives an empty list.
  result.params = arguments.mid(i);
  return result;
}

QString UsageText() {
  return QStringLiteral(
      "Usage: velmora-movie [options] [--] [movie...]\n"
      "\n"
      "Without a movie, plays the saved playlist from where it left off.\n"
      "With movies, plays each once, in order, and exits.\n"
      "While a player runs, hands it the movies (played at once, in order) and the modes.\n"
      "\n"
      "Options:\n"
      "  --help                show this text and exit\n"
      "  --version             show the version and exit\n"
      "  --fullscreen          start in Full Screen\n"
      "  --black-background    start over a Black Background\n"
      "  --stay-on-top         start with Stay on Top\n"
      "  --random              start with Random play of the playlist\n"
      "                        (these four hold for this run only and are not saved)\n"
      "  --resume              play on from where the last run's movie left off, when more\n"
      "                        than a minute of it was left (for this run; not saved)\n"
      "  --no-subtitles        draw no subtitles in this run (not saved)\n"
      "  --image-time SECONDS  show each picture in the list for SECONDS (for this run; not\n"
      "                        saved; the setting ImageTime, 10 unless set, says so always)\n"
      "  --screen NAME|NUMBER  start on this screen (a name such as HDMI-1, or 0 for the first)\n"
      "  --log FILE            also append every log line to FILE, with its time\n"
      "  --status-file FILE    keep the player's status in FILE, in the Prometheus text format\n"
      "                        (for node_exporter's textfile collector; setting StatusFile)\n"
      "  --play-log FILE       append a JSON line to FILE for each movie shown, with its times\n"
      "                        and how it ended (setting PlayLog)\n"
      "  --on-hours HOURS      play only in these hours, dark outside them, for this run\n"
      "                        (\"Mon-Fri 07:30-21:00, Sat 09:00-18:00, Sun closed\";\n"
      "                        setting OnHours; the movies given play at any hour)\n"
      "  --                    end of options: the arguments after it are movies\n"
      "\n"
      "Keys: Space pause, Right next, Left start again, Up/Down step, 9/0 volume, M mute,\n"
      "Ctrl+F Full Screen (Esc leaves it), Ctrl+B Black Background, Ctrl+T Stay on Top.\n"
      "\n"
      "Exit status: 0 done, 1 none of the movies could be shown (or a running player did not\n"
      "answer), 2 bad command line.\n");
}

QString AbsoluteMoviePath(const QString& path) {
  // Not QDir::isAbsolutePath, which takes a name starting with ':' for an absolute resource path.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) return path;
  // QDir::currentPath() decodes the folder's name as UTF-8 and loses the bytes that are not.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  // The working folder may be gone or unreadable; the path then stays relative.
  if (error) return path;
  // cleanPath works on the text alone, without looking at the disk: "../a.mp4" taken against
  // /srv/films becomes /srv/a.mp4, whether or not films is a symbolic link.
  return QDir::cleanPath(FilePaths::FromNative(QByteArray::fromStdString(folder.native())) +
                         QLatin1Char('/') + path);
}
