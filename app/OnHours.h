// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// The hours a screen is on, in local time, from a text such as
// "Mon-Fri 07:30-21:00, Sat 09:00-18:00, Sun closed". Items are separated by commas; each names
// days (one, or a range that may wrap past Sunday: "Fri-Mon") and one or more time ranges, or
// "closed". A bare list of ranges ("07:30-21:00") holds for every day. A range whose end is not
// after its start runs past midnight into the next day; "24:00" is the end of the day. A later
// item replaces what an earlier one said of the days it names, so "Mon-Sun 08:00-20:00, Sun
// closed" works; once any day is named, a day no item names is closed. The empty text is always
// on. Day names are English, three letters or whole, in any case.
//
// A pure rule: nothing reads the clock; every answer is for the time it is given.
class TOnHours final {
 public:
  // Always on.
  TOnHours() = default;

  // The hours a text gives, or nothing when it is not understood; error then says why, in a
  // few words for the log.
  static std::optional<TOnHours> Parse(const QString& text, QString* error = nullptr);

  bool AlwaysOn() const { return alwaysOn_; }
  // Whether the screen is on at now (taken in local time).
  bool IsOn(const QDateTime& now) const;
  // The first moment after now at which IsOn answers otherwise; invalid when it never does (a
  // rule that is on, or off, around the clock).
  QDateTime NextChange(const QDateTime& now) const;

 private:
  // Seconds from the start of its day; end > start, and end may pass 24 h (past midnight).
  struct TRange {
    int start;
    int end;
  };
  // Monday first, as Qt numbers days (1 to 7).
  using TWeek = std::array<std::vector<TRange>, 7>;

  bool OnAtWallClock(const QDate& date, int second) const;

  bool alwaysOn_ = true;
  TWeek week_;
};
