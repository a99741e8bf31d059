// SPDX-License-Identifier: GPL-3.0-or-later
// The waits after rounds of the playlist in which nothing could be played, on a clock the test
// moves: when a wait begins, how long it lasts, and what ends it early.
#include "movie/FailedRounds.h"

#include <QTest>

class FailedRoundsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each round of 3 bad entries in a row starts a wait twice as long as the one before, up to a
  // minute; between the rounds' ends nothing waits.
  void waitsDoubleUpToAMinute() {
    qint64 now = 1000;
    TFailedRounds rounds([&now] { return now; });
    for (const qint64 expected : {5000, 10000, 20000, 40000, 60000, 60000}) {
      QVERIFY(!rounds.EntryFailed(3));
      QVERIFY(!rounds.EntryFailed(3));
      QVERIFY(!rounds.Waiting());
      QVERIFY(rounds.EntryFailed(3));
      QCOMPARE(rounds.WaitMs(), expected);
      QCOMPARE(rounds.EntriesTried(), 3);
      now += expected - 1;
      QVERIFY(rounds.Waiting());
      now += 1;
      QVERIFY(!rounds.Waiting());
    }
  }

  void whatEndsAWait_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<qint64>("nextWaitMs");
    QTest::addColumn<int>("entriesTried");
    // A drop or a command: tried at once; the list is the same, so is what the picture says.
    QTest::newRow("user command") << QStringLiteral("command") << qint64(10000) << 2;
    // Another list: a round starts over, and nothing is known of it yet.
    QTest::newRow("list changed") << QStringLiteral("list") << qint64(10000) << 0;
    // A movie played: everything starts over.
    QTest::newRow("movie played") << QStringLiteral("played") << qint64(5000) << 0;
  }

  void whatEndsAWait() {
    QFETCH(QString, event);
    QFETCH(qint64, nextWaitMs);
    QFETCH(int, entriesTried);
    qint64 now = 0;
    TFailedRounds rounds([&now] { return now; });
    rounds.EntryFailed(2);
    QVERIFY(rounds.EntryFailed(2));
    now += 100;
    QVERIFY(rounds.Waiting());
    if (event == QStringLiteral("command"))
      rounds.EndWait();
    else if (event == QStringLiteral("list"))
      rounds.ListChanged();
    else
      rounds.MoviePlayed();
    QVERIFY(!rounds.Waiting());
    QCOMPARE(rounds.EntriesTried(), entriesTried);
    // The next round that fails waits as the event left it.
    rounds.EntryFailed(2);
    QVERIFY(rounds.EntryFailed(2));
    QCOMPARE(rounds.WaitMs(), nextWaitMs);
  }

  void aChangedListStartsTheRoundOver() {
    qint64 now = 0;
    TFailedRounds rounds([&now] { return now; });
    QVERIFY(!rounds.EntryFailed(3));
    QVERIFY(!rounds.EntryFailed(3));
    rounds.ListChanged();
    // The entries before the change do not count towards the new list's round.
    QVERIFY(!rounds.EntryFailed(3));
    QVERIFY(!rounds.EntryFailed(3));
    QVERIFY(rounds.EntryFailed(3));
  }
};

QTEST_GUILESS_MAIN(FailedRoundsTest)
#include "tst_FailedRounds.moc"
