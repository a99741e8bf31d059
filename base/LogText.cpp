// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/LogText.h"

#include "base/NamedLimits.h"

#include <algorithm>

namespace {

// Turns text of unknown content into bounded log text. LogText only shortens one value, while
// LogLine escapes a whole message, asking AppendEscape about each unit outside a surrogate pair
// and taking back the piece that overran. Both count what they leave out in UTF-16 units of the
// input and add that note after the cut, so a shortened result can be longer than its limit.
constexpr char kHexDigits[] = "0123456789abcdef";

bool TurnsDirection(char16_t unit) {
  return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

// Appends the escape of unit to line and answers true, or answers false when it stands as
// itself. A surrogate that is half of a pair never comes here.
bool AppendEscape(QString& line, char16_t unit) {
  // Writes the highest digit first and keeps leading zeros: 0x1B in two digits gives 1 at shift 4,
  // then b at shift 0.
  const auto hex = [&line](char16_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
      line += QLatin1Char(kHexDigits[(value >> shift) & 0xF]);
  };
  switch (unit) {
    case u'\\':
      line += QLatin1String("\\\\");
      return true;
    case u'\n':
      line += QLatin1String("\\n");
      return true;
    case u'\r':
      line += QLatin1String("\\r");
      return true;
    case u'\t':
      line += QLatin1String("\\t");
      return true;
    default:
      break;
  }
  if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) {
    line += QLatin1String("\\x");
    hex(unit, 2);
    return true;
  }
  if (unit == 0x2028 || unit == 0x2029 || TurnsDirection(unit) || QChar::isSurrogate(unit)) {
    line += QLatin1String("\\u");
    hex(unit, 4);
    return true;
  }
  return false;
}

// The longest escape AppendEscape writes ("\u2028").
constexpr qsizetype kEscapeMax = 6;

}  // namespace

TLogLimits& LogLimits() {
  static TLogLimits limits = [] {
    TLogLimits given;
    // The entries point into given, so it has to be filled before it is returned.
    SetLimitsFromEnvironment("log", {{"textMax", &given.textMax},
                                     {"lineMax", &given.lineMax},
                                     {"queueLines", &given.queueLines},
                                     {"drainWait", &given.drainWait},
                                     {"repeatWindow", &given.repeatWindow},
                                     {"libraryLines", &given.libraryLines},
                                     {"libraryWindow", &given.libraryWindow},
                                     {"fileCheck", &given.fileCheck}});
    return given;
  }();
  return limits;
}

QString LogText(const QString& text) {
  const qsizetype max = LogLimits().textMax;
  if (text.size() <= max) return text;
  qsizetype keep = max;
  // Never half a surrogate pair.
  if (keep > 0 && text[keep - 1].isHighSurrogate()) --keep;
  return text.left(keep) + QStringLiteral("…(%1 more characters)").arg(text.size() - keep);
}

QString LogLine(QStringView message, qsizetype max) {
  // Most lines hold nothing to escape: they are taken as they are, at the cost of one look.
  const bool plain = std::all_of(message.begin(), message.end(), [](QChar c) {
    // AppendEscape leaves printable ASCII other than the backslash alone. Other units, such as an
    // accented letter, take the long way but may still come out unchanged.
    const char16_t unit = c.unicode();
    return unit >= 0x20 && unit < 0x7F && unit != u'\\';
  });
  if (plain && message.size() <= max) return message.toString();
  QString line;
  // The line may overshoot max by one escape before it is cut back.
  line.reserve(std::min(message.size(), max) + kEscapeMax);
  qsizetype i = 0;
  for (; i < message.size(); ++i) {
    const char16_t unit = message[i].unicode();
    const bool pair = QChar::isHighSurrogate(unit) && i + 1 < message.size() &&
                      QChar::isLowSurrogate(message[i + 1].unicode());
    const qsizetype before = line.size();
    if (pair) {
      line += message[i];
      line += message[i + 1];
    } else if (!AppendEscape(line, unit)) {
      line += message[i];
    }
    // Dropping the whole piece keeps escapes and pairs intact, and i stays on the first unit not
    // written. With max 4, a, b and an escaped line feed fill the line; c would make it 5, so c
    // and whatever follows are counted as left out.
    if (line.size() > max) {
      line.truncate(before);
      break;
    }
    if (pair) ++i;
  }
  if (i < message.size()) line += QStringLiteral("…(%1 more characters)").arg(message.size() - i);
  return line;
}
