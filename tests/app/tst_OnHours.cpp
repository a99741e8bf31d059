// SPDX-License-Identifier: GPL-3.0-or-later
// The on-hours rule as a table of (hours, now) -> on or off and the next change, in a time zone
// with summer time, on the week of Monday 4 January 2027; and the texts that are not understood.
#include "app/OnHours.h"

#include <QTest>

#include <cstdlib>
#include <ctime>

namespace {

// Reads the text as local time, so the result depends on the zone that initTestCase sets. A text
// that does not fit the format gives an invalid time, which onAndNextChange checks for before it
// uses the value.
QDateTime Local(const QString& text) {
  return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// Each row's text is parsed once, and the same rule is then asked for the state at a moment and
// for the next change, so that the two answers are also checked against each other.
class OnHoursTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Local time that is not UTC, so that a rule taken in UTC shows.
    qputenv("TZ", "Europe/Berlin");
    // qputenv only changes the environment; tzset makes the C library read TZ again.
    tzset();
    // Berlin is 3600 seconds ahead of UTC in winter and 7200 in summer, so this holds all year. It
    // fails where the zone's data is not found and local time falls back to UTC.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() >= 3600);
  }

  void onAndNextChange_data() {
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("next");  // empty: never

    const QString shop = QStringLiteral("Mon-Fri 07:30-21:00, Sat 09:00-18:00, Sun closed");
    QTest::newRow("before opening")
        << shop << "2027-01-04 07:29:59" << false << "2027-01-04 07:30:00";
    // A range takes in its first moment and not its last: 07:30:00 is on, while 21:00:00 in the
    // next row is already off.
    QTest::newRow("at opening") << shop << "2027-01-04 07:30:00" << true << "2027-01-04 21:00:00";
    QTest::newRow("at closing") << shop << "2027-01-04 21:00:00" << false << "2027-01-05 07:30:00";
    QTest::newRow("friday night") << shop << "2027-01-08 22:00:00" << false
                                  << "2027-01-09 09:00:00";
    // Saturday closed at 18:00 and Sunday has no hours, so the search has to pass a whole day to
    // reach Monday the 11th.
    QTest::newRow("closed sunday skipped")
        << shop << "2027-01-09 18:30:00" << false << "2027-01-11 07:30:00";
    QTest::newRow("on sunday") << shop << "2027-01-10 12:00:00" << false << "2027-01-11 07:30:00";
    QTest::newRow("bare range every day") << "07:30-21:00"
                                          << "2027-01-10 10:00:00" << true << "2027-01-10 21:00:00";
    QTest::newRow("spaces and case") << " mon - FRI 7:30 - 21:00 "
                                     << "2027-01-05 08:00:00" << true << "2027-01-05 21:00:00";
    QTest::newRow("past midnight, evening")
        << "22:00-02:00"
        << "2027-01-04 23:00:00" << true << "2027-01-05 02:00:00";
    // 01:00 on Monday lies in the range that began on Sunday at 22:00, so the change is at 02:00
    // the same day.
    QTest::newRow("past midnight, from the night before")
        << "22:00-02:00"
        << "2027-01-04 01:00:00" << true << "2027-01-04 02:00:00";
    QTest::newRow("past midnight, day") << "22:00-02:00"
                                        << "2027-01-04 03:00:00" << false << "2027-01-04 22:00:00";
    const QString weekend = QStringLiteral("Fri-Sat 20:00-03:00");
    // Sunday is not named, but its first three hours belong to Saturday's range: a range goes by
    // the day it begins on.
    QTest::newRow("night of a named day")
        << weekend << "2027-01-10 02:00:00" << true << "2027-01-10 03:00:00";
    QTest::newRow("after the last night")
        << weekend << "2027-01-10 04:00:00" << false << "2027-01-15 20:00:00";
    // The reverse case: 02:00 on Friday would belong to Thursday's night, and Thursday is not
    // named.
    QTest::newRow("night before a day not named")
        << weekend << "2027-01-08 02:00:00" << false << "2027-01-08 20:00:00";
    QTest::newRow("days past sunday") << "Fri-Mon 10:00-12:00"
                                      << "2027-01-10 11:00:00" << true << "2027-01-10 12:00:00";
    QTest::newRow("days past sunday, off")
        << "Fri-Mon 10:00-12:00"
        << "2027-01-05 11:00:00" << false << "2027-01-08 10:00:00";
    // At 12:00 one range ends and the other begins, so nothing changes there and the next change
    // is 20:00.
    QTest::newRow("ranges that meet") << "Mon-Sun 08:00-12:00 12:00-20:00"
                                      << "2027-01-04 09:00:00" << true << "2027-01-04 20:00:00";
    QTest::newRow("later item wins") << "Mon-Sun 08:00-20:00, Sun closed"
                                     << "2027-01-10 10:00:00" << false << "2027-01-11 08:00:00";
    // 24:00 is the end of the day and meets 00:00 of the next, so the state never changes.
    QTest::newRow("whole days") << "00:00-24:00"
                                << "2027-01-06 00:00:00" << true << "";
    QTest::newRow("never") << "Mon-Sun closed"
                           << "2027-01-06 12:00:00" << false << "";
    QTest::newRow("empty") << ""
                           << "2027-01-06 03:00:00" << true << "";
    QTest::newRow("blank") << "  , "
                           << "2027-01-06 03:00:00" << true << "";
    // Clocks go forward at 02:00 on 28 March 2027; the hour from 22:00 is one hour shorter.
    QTest::newRow("summer time") << "22:00-06:00"
                                 << "2027-03-28 01:30:00" << true << "2027-03-28 06:00:00";
  }

  void onAndNextChange() {
    QFETCH(QString, hours);
    QFETCH(QString, now);
    QFETCH(bool, on);
    QFETCH(QString, next);
    QString error;
    const std::optional<TOnHours> rule = TOnHours::Parse(hours, &error);
    QVERIFY2(rule, qPrintable(error));
    // Only a text of nothing but blanks and commas counts as always on: "  , " is stripped to
    // nothing. "00:00-24:00" is on at every moment too, yet AlwaysOn is false for it.
    QCOMPARE(rule->AlwaysOn(), hours.trimmed().remove(QLatin1Char(',')).trimmed().isEmpty());
    const QDateTime at = Local(now);
    QVERIFY(at.isValid());
    QCOMPARE(rule->IsOn(at), on);
    // The same moment given in UTC must get the same answer; 07:30 in Berlin is 06:30 UTC in
    // January.
    QCOMPARE(rule->IsOn(at.toUTC()), on);
    const QDateTime change = rule->NextChange(at);
    QCOMPARE(change.isValid() ? change.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : QString(),
             next);
    // The change is the first moment of the new state, so one millisecond earlier the old state
    // still holds. Rows that never change have no such moment.
    if (change.isValid()) {
      QCOMPARE(rule->IsOn(change), !on);
      QCOMPARE(rule->IsOn(change.addMSecs(-1)), on);
    }
  }

  void notUnderstood_data() {
    QTest::addColumn<QString>("hours");
    QTest::newRow("days alone") << "Mon-Fri";
    QTest::newRow("a day that is none") << "Moo 07:00-08:00";
    QTest::newRow("one time") << "07:00";
    QTest::newRow("hour past the day") << "25:00-26:00";
    QTest::newRow("minute 60") << "07:60-08:00";
    QTest::newRow("three days") << "Mon-Tue-Wed 07:00-08:00";
    // Equal ends are refused, not read as a whole day.
    QTest::newRow("empty range") << "07:00-07:00";
    // 24:00 may end a range but not begin one.
    QTest::newRow("starts at 24:00") << "24:00-02:00";
    QTest::newRow("closed with hours") << "Mon closed 07:00-08:00";
    QTest::newRow("day without hours in a list") << "Mon, Tue 07:00-08:00";
    QTest::newRow("words") << "always";
  }

  void notUnderstood() {
    QFETCH(QString, hours);
    QString error;
    // A refusal must come with a text that says why.
    QVERIFY(!TOnHours::Parse(hours, &error));
    QVERIFY(!error.isEmpty());
  }
};

QTEST_GUILESS_MAIN(OnHoursTest)
#include "tst_OnHours.moc"
