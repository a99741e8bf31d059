// SPDX-License-Identifier: GPL-3.0-or-later
// The on hours as time goes by, on a clock set a little before a change: each change is said
// when its time has come, within a second, and a text that is not understood is always on.
#include "app/OnHoursWatch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// A clock that stands lead milliseconds before the next whole minute, and goes on from there.
TOnHoursWatch::TClock ClockBeforeMinute(qint64 lead, QDateTime* minute) {
  const QDateTime now = QDateTime::currentDateTime();
  QDateTime next = now.addSecs(60);
  next.setTime(QTime(next.time().hour(), next.time().minute()));
  *minute = next;
  const qint64 offset = now.msecsTo(next) - lead;
  return [offset] { return QDateTime::currentDateTime().addMSecs(offset); };
}

QString Hm(const QDateTime& at) {
  return at.toString(QStringLiteral("HH:mm"));
}

}  // namespace

class OnHoursWatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void changesAtTheMinute_data() {
    QTest::addColumn<bool>("begins");
    QTest::newRow("hours begin") << true;
    QTest::newRow("hours end") << false;
  }

  void changesAtTheMinute() {
    QFETCH(bool, begins);
    QDateTime minute;
    const TOnHoursWatch::TClock clock = ClockBeforeMinute(400, &minute);
    // On for an hour from the minute, or until it.
    const QString text = begins ? Hm(minute) + QLatin1Char('-') + Hm(minute.addSecs(3600))
                                : Hm(minute.addSecs(-3600)) + QLatin1Char('-') + Hm(minute);
    if (minute.time().hour() == 0 || minute.time().hour() == 23)
      QSKIP("too near midnight for an hour's range on one side of the minute");
    const TOnHours hours = TOnHoursWatch::Read(text);
    TOnHoursWatch watch(hours, text, clock);
    QCOMPARE(watch.On(), !begins);
    QSignalSpy changed(&watch, &TOnHoursWatch::Changed);
    QDateTime said;
    connect(&watch, &TOnHoursWatch::Changed, this, [&said, &clock] { said = clock(); });
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 3000);
    QCOMPARE(changed.at(0).at(0).toBool(), begins);
    QCOMPARE(watch.On(), begins);
    // Said when the minute had come, not before it.
    QVERIFY2(said >= minute, qPrintable(said.toString(Qt::ISODateWithMs)));
  }

  void notUnderstoodIsAlwaysOn() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not understood")));
    const TOnHours hours = TOnHoursWatch::Read(QStringLiteral("Mon-Fri"));
    QVERIFY(hours.AlwaysOn());
    TOnHoursWatch watch(hours, QStringLiteral("Mon-Fri"));
    QVERIFY(watch.On());
  }
};

QTEST_GUILESS_MAIN(OnHoursWatchTest)
#include "tst_OnHoursWatch.moc"
