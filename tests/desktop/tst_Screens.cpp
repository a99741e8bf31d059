// SPDX-License-Identifier: GPL-3.0-or-later
// The screen that holds a window, and the place where a window can be seen, on two screens of
// different sizes side by side, the second one lower: (0, 0, 1024 x 768) and (1024, 100,
// 1280 x 1024).
#include "desktop/Screens.h"

#include <QTest>

#include <climits>

namespace {

const QRect kFirst(0, 0, 1024, 768);
const QRect kSecond(1024, 100, 1280, 1024);

}  // namespace

class ScreensTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    Screens::SetSource([] { return QList<QRect>{kFirst, kSecond}; });
  }
  void cleanup() { Screens::SetSource(nullptr); }

  void holding_data() {
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QRect>("screen");
    QTest::newRow("centre on the first") << QRect(700, 300, 320, 240) << kFirst;
    QTest::newRow("centre on the second") << QRect(950, 300, 320, 240) << kSecond;
    // Its centre lies above the second screen, beside the first: the larger overlap wins.
    QTest::newRow("centre on neither") << QRect(1000, 0, 100, 150) << kSecond;
    QTest::newRow("far below: the nearest") << QRect(1700, 5000, 320, 240) << kSecond;
    QTest::newRow("far left: the nearest") << QRect(-100000, 50, 320, 240) << kFirst;
  }
  void holding() {
    QFETCH(QRect, window);
    QTEST(Screens::Holding(window), "screen");
  }

  void onScreen_data() {
    QTest::addColumn<QPoint>("place");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("seen: stays") << QPoint(100, 100) << QPoint(100, 100);
    QTest::newRow("50 pixels seen on the right: wholly on")
        << QPoint(2254, 500) << QPoint(1984, 500);
    QTest::newRow("49 pixels: to the second screen's left")
        << QPoint(2255, 500) << QPoint(1025, 500);
    QTest::newRow("50 pixels seen on the left: wholly on") << QPoint(-270, 10) << QPoint(0, 10);
    QTest::newRow("partly below the first screen") << QPoint(100, 700) << QPoint(100, 528);
    // Held by the second screen (the larger part lies there), over its top edge.
    QTest::newRow("over the second screen's top") << QPoint(1200, 50) << QPoint(1200, 100);
    QTest::newRow("wholly on at the corner: stays") << QPoint(704, 528) << QPoint(704, 528);
    QTest::newRow("49 pixels on the left") << QPoint(-271, 10) << QPoint(1, 10);
    QTest::newRow("above the second screen") << QPoint(1500, 40 - 240) << QPoint(1500, 101);
    QTest::newRow("the ends of the integers") << QPoint(INT_MAX, INT_MIN) << QPoint(1025, 101);
  }
  void onScreen() {
    QFETCH(QPoint, place);
    QTEST(Screens::OnScreen(place, QSize(320, 240)), "placed");
  }

  void largerThanItsScreenShowsItsTopLeft() {
    QCOMPARE(Screens::OnScreen(QPoint(-30, 200), QSize(1100, 800)), QPoint(0, 0));
  }

  void largestIsTheWholeDesktop() { QCOMPARE(Screens::Largest(), QSize(2304, 1124)); }
};

QTEST_GUILESS_MAIN(ScreensTest)
#include "tst_Screens.moc"
