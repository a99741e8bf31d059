// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/OnHours.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {

// Turns an on-hours text into a table of time ranges for each weekday and answers from it whether
// a moment is on and when that next changes. Parse fills the table item by item; OnAtWallClock
// looks a local date and second up in it, and IsOn and NextChange both rest on that lookup. Times
// are whole seconds from the midnight that starts a range's own day, so a range past midnight has
// an end above 86400. Each lookup must therefore also ask the day before.
constexpr int kDay = 24 * 60 * 60;
// Far enough ahead that every day of the week has come round, with the night before it.
constexpr int kLookAheadDays = 8;

// Monday first, to match QDate::dayOfWeek() less one; DayNumber and the week table's indices
// depend on this order.
const char* const kDayNames[] = {"monday", "tuesday",  "wednesday", "thursday",
                                 "friday", "saturday", "sunday"};

// 1 to 7 for a day's name (three letters or whole), 0 for anything else.
int DayNumber(const QString& name) {
  const QString lower = name.toLower();
  for (int day = 0; day < 7; ++day) {
    const QString whole = QLatin1String(kDayNames[day]);
    if (lower == whole || lower == whole.left(3)) return day + 1;
  }
  return 0;
}

// Seconds from midnight for "7:30" or "07:30"; "24:00" only as an end. -1 when not a time.
int Seconds(const QString& text, bool end) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return -1;
  const int hours = match.captured(1).toInt();
  const int minutes = match.captured(2).toInt();
  // 24:00 passes only as an end, where it gives 86400, and 24:01 never does. For comparison, 07:30
  // gives (7 * 60 + 30) * 60 = 27000.
  if (minutes > 59 || hours > 24 || (hours == 24 && (minutes != 0 || !end))) return -1;
  return (hours * 60 + minutes) * 60;
}

// Seconds beyond one day carry into the date: 93600 (02:00 the next morning) becomes the following
// date plus 7200 s. An end of 24:00 likewise becomes the next midnight, since QTime has no 24:00.
QDateTime WallClock(const QDate& date, int second) {
  return QDateTime(date.addDays(second / kDay),
                   QTime::fromMSecsSinceStartOfDay(second % kDay * 1000));
}

}  // namespace

// Returns at the first item it cannot read, so a text is taken whole or not at all. error is
// written only on failure and may be null.
std::optional<TOnHours> TOnHours::Parse(const QString& text, QString* error) {
  const auto bad = [error](const QString& why) -> std::optional<TOnHours> {
    if (error) *error = why;
    return std::nullopt;
  };
  TOnHours hours;
  static const QRegularExpression space(QStringLiteral("\\s+"));
  static const QRegularExpression dash(QStringLiteral("\\s*-\\s*"));
  for (QString item : text.split(QLatin1Char(','))) {
    // "09:00 - 18:00" and "Mon - Fri" as the ranges they are.
    item.replace(dash, QStringLiteral("-"));
    QStringList words = item.split(space, Qt::SkipEmptyParts);
    // Blank items are passed over before alwaysOn_ is cleared, so a text of nothing but spaces and
    // commas stays always on.
    if (words.isEmpty()) continue;
    hours.alwaysOn_ = false;
    int first = 1;
    int last = 7;
    // compare() gives 0 for equal, so this reads: begins with a letter and is not "closed". Such a
    // word must name days; without one the item keeps 1 to 7, the whole week.
    if (words.front().front().isLetter() && words.front().compare(u"closed", Qt::CaseInsensitive)) {
      const QStringList days = words.takeFirst().split(QLatin1Char('-'));
      first = DayNumber(days.front());
      last = days.size() == 2 ? DayNumber(days.back()) : first;
      if (days.size() > 2 || first == 0 || last == 0)
        return bad(QStringLiteral("\"%1\" is not a day or a range of days").arg(item.trimmed()));
    }
    if (words.isEmpty())
      return bad(QStringLiteral("\"%1\" gives no hours (or \"closed\")").arg(item.trimmed()));
    std::vector<TRange> ranges;
    // "closed" counts only as the sole word left and leaves ranges empty. Next to a time range it
    // goes through the loop below and is refused as a range.
    const bool closed = words.size() == 1 && !words.front().compare(u"closed", Qt::CaseInsensitive);
    for (const QString& word : closed ? QStringList() : words) {
      const QStringList ends = word.split(QLatin1Char('-'));
      const int start = ends.size() == 2 ? Seconds(ends.front(), false) : -1;
      int end = ends.size() == 2 ? Seconds(ends.back(), true) : -1;
      // Equal ends are refused because they could mean no time or a whole day; the whole day is
      // written 00:00-24:00.
      if (start < 0 || end < 0 || start == end)
        return bad(QStringLiteral("\"%1\" is not a range of times such as 07:30-21:00").arg(word));
      // 22:00-02:00 comes in as 79200 and 7200, and is stored as 79200 to 93600.
      if (end < start) end += kDay;
      ranges.push_back({start, end});
    }
    // Walks the days in a circle and tests for the end after the assignment, so a single day is
    // set once and Fri-Mon runs 5, 6, 7, 1. Assigning the whole list is what lets a later item
    // replace an earlier one.
    for (int day = first;; day = day % 7 + 1) {
      hours.week_[static_cast<size_t>(day - 1)] = ranges;
      if (day == last) break;
    }
  }
  return hours;
}

bool TOnHours::OnAtWallClock(const QDate& date, int second) const {
  const auto covers = [](const std::vector<TRange>& ranges, int at) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [at](const TRange& range) { return range.start <= at && at < range.end; });
  };
  const auto day = [this](const QDate& of) -> const std::vector<TRange>& {
    return week_[static_cast<size_t>(of.dayOfWeek() - 1)];
  };
  // On Tuesday at 01:00, second 3600 is looked up in Tuesday's ranges and 90000 in Monday's, where
  // a 22:00-02:00 range (79200 to 93600) covers it. The start is inside a range and the end is
  // outside.
  return covers(day(date), second) || covers(day(date.addDays(-1)), second + kDay);
}

bool TOnHours::IsOn(const QDateTime& now) const {
  if (alwaysOn_) return true;
  const QDateTime local = now.toLocalTime();
  return OnAtWallClock(local.date(), local.time().msecsSinceStartOfDay() / 1000);
}

QDateTime TOnHours::NextChange(const QDateTime& now) const {
  if (alwaysOn_) return {};
  const bool on = IsOn(now);
  std::vector<QDateTime> changes;
  const QDate today = now.toLocalTime().date();
  // Starts at yesterday, whose last range may end only today.
  for (int offset = -1; offset <= kLookAheadDays; ++offset) {
    const QDate date = today.addDays(offset);
    for (const TRange& range : week_[static_cast<size_t>(date.dayOfWeek() - 1)]) {
      // A time that a clock change skips is not a change: the range is then entered or left at
      // the next time that does exist, which IsOn finds by itself.
      for (const int second : {range.start, range.end}) {
        const QDateTime at = WallClock(date, second);
        if (at.isValid() && at > now) changes.push_back(at);
      }
    }
  }
  // Days and ranges can overlap or be written out of order, so the candidates are sorted before
  // the earliest is sought.
  std::sort(changes.begin(), changes.end());
  for (const QDateTime& at : changes)
    if (IsOn(at) != on) return at;
  return {};
}
