// SPDX-License-Identifier: GPL-3.0-or-later
// Limits named in the environment: each struct takes its own qualified names, and a part that
// does not read as one of its limits is left out and named.
#include "base/NamedLimits.h"

#include <QTest>

namespace {

// Runs the parser of named limits on a local struct with two times, an int and a 64-bit count.
// Each row pairs a text with the values expected afterwards and the parts expected back as left
// out; a last test takes the same path from the VELMORA_LIMITS variable. The defaults here are
// repeated in the rows wherever a limit should stay untouched, so the two must change together.
struct Limits {
  std::chrono::milliseconds wait{1500};
  std::chrono::milliseconds poll{100};
  int threads = 8;
  qint64 bytes = 4096;
};

}  // namespace

class NamedLimitsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void namedLimits_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("poll");
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QStringList>("leftOut");
    QTest::newRow("none") << QString() << 1500 << 100 << 8 << qint64(4096) << QStringList();
    // 8589934592 is 2 to the power 33, too large for 32 bits, so it shows that bytes is read at
    // full width. The space after the first comma does no harm.
    QTest::newRow("times and counts")
        << QStringLiteral("test.wait=500, test.threads=2,test.bytes=8589934592") << 500 << 100 << 2
        << qint64(8589934592) << QStringList();
    // Only test.poll counts. "testing.wait" shares the first letters but not the whole qualifier,
    // and names passed over are not reported.
    QTest::newRow("other structs' and unqualified names passed over")
        << QStringLiteral("media.wait=7,wait=9,test.poll=20,testing.wait=3") << 1500 << 20 << 8
        << qint64(4096) << QStringList();
    QTest::newRow("the last of a name wins") << QStringLiteral("test.wait=10,test.wait=20") << 20
                                             << 100 << 8 << qint64(4096) << QStringList();
    // Zero and negative values are refused like text, and 3000000000 is above the int maximum of
    // 2147483647. Parts come back as written and in order, and a bad one does not stop the
    // reading: the last part still sets wait to 2000.
    QTest::newRow("all kinds of wrong")
        << QStringLiteral(
               "test.wait=x,test.poll=-5,test.wait=0,test.bogus=7,test.poll,"
               "test.=3,test.threads=3000000000,test.wait=2000")
        << 2000 << 100 << 8 << qint64(4096)
        << QStringList{QStringLiteral("test.wait=x"),
                       QStringLiteral("test.poll=-5"),
                       QStringLiteral("test.wait=0"),
                       QStringLiteral("test.bogus=7"),
                       QStringLiteral("test.poll"),
                       QStringLiteral("test.=3"),
                       QStringLiteral("test.threads=3000000000")};
  }

  void namedLimits() {
    QFETCH(QString, given);
    QFETCH(int, wait);
    QFETCH(int, poll);
    QFETCH(int, threads);
    QFETCH(qint64, bytes);
    QFETCH(QStringList, leftOut);
    Limits limits;
    QCOMPARE(SetNamedLimits(given, "test",
                            {{"wait", &limits.wait},
                             {"poll", &limits.poll},
                             {"threads", &limits.threads},
                             {"bytes", &limits.bytes}}),
             leftOut);
    QCOMPARE(limits.wait.count(), wait);
    QCOMPARE(limits.poll.count(), poll);
    QCOMPARE(limits.threads, threads);
    QCOMPARE(limits.bytes, bytes);
  }

  // The program's own variable, with a warning for each part left out.
  void fromEnvironment() {
    qputenv("VELMORA_LIMITS", "test.poll=30,test.threads=many,media.probe=500");
    // Has to come before the call that warns. The test fails if this message does not appear;
    // media.probe belongs to another qualifier and brings no warning.
    QTest::ignoreMessage(QtWarningMsg,
                         "VELMORA_LIMITS: test.threads=many is not a limit; left out");
    Limits limits;
    SetLimitsFromEnvironment("test", {{"poll", &limits.poll}, {"threads", &limits.threads}});
    // Cleared before the checks, since a failed one returns early and would leave the variable
    // set.
    qunsetenv("VELMORA_LIMITS");
    QCOMPARE(limits.poll.count(), 30);
    QCOMPARE(limits.threads, 8);
  }
};

QTEST_GUILESS_MAIN(NamedLimitsTest)
#include "tst_NamedLimits.moc"
