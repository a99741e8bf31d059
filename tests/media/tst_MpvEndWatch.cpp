// SPDX-License-Identifier: GPL-3.0-or-later
// When a movie played to its end counts as ended, without a player: told once libmpv holds it,
// or sooner once its last picture has been up for its frame's time with the sound no longer
// than the picture; once, and again only after the end was left.
#include "media/MpvEndWatch.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The watch on a clock that stands still where the test puts it: the last picture's timer then
// runs for exactly the frame's time after the picture was shown.
struct Watch {
  qint64 now = 5000;
  TMpvEndWatch watch{[this] { return now; }};
  QSignalSpy told{&watch, &TMpvEndWatch::EofChanged};

  QList<bool> Told() const {
    QList<bool> reached;
    for (const QList<QVariant>& args : told)
      reached << args.at(0).toBool();
    return reached;
  }
};

constexpr double kFrameRate = 25;
constexpr double kPeriodMs = 1000 / kFrameRate;
constexpr double kLastFrameMs = 10000;

}  // namespace

class MpvEndWatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The end reported while playing, then (maybe) the last picture shown and the position at the
  // end reported; whether the end is told before libmpv holds the movie. Held, it is told in
  // any case, and only once.
  void endOfAMovie_data() {
    QTest::addColumn<double>("frameRate");
    QTest::addColumn<QString>("shown");       // the last picture: "after" the report, "before", ""
    QTest::addColumn<double>("endPosition");  // reported at the end after the last frame; 0: none
    QTest::addColumn<bool>("positionLate");   // it comes once the picture's time is over
    QTest::addColumn<bool>("toldBeforeHeld");
    const double pictureEnd = kLastFrameMs + 2 * kPeriodMs;
    QTest::newRow("picture and sound end together")
        << kFrameRate << "after" << pictureEnd << false << true;
    QTest::newRow("sound a little longer")
        << kFrameRate << "after" << pictureEnd + kPeriodMs / 4 << false << true;
    QTest::newRow("sound longer than half a frame")
        << kFrameRate << "after" << pictureEnd + kPeriodMs << false << false;
    QTest::newRow("the position comes late") << kFrameRate << "after" << pictureEnd << true << true;
    QTest::newRow("no position at the end") << kFrameRate << "after" << 0.0 << false << false;
    QTest::newRow("last picture shown before the report")
        << kFrameRate << "before" << pictureEnd << false << false;
    QTest::newRow("no picture shown") << kFrameRate << "" << pictureEnd << false << false;
    QTest::newRow("rate not known") << 0.0 << "after" << pictureEnd << false << false;
  }

  void endOfAMovie() {
    QFETCH(double, frameRate);
    QFETCH(QString, shown);
    QFETCH(double, endPosition);
    QFETCH(bool, positionLate);
    QFETCH(bool, toldBeforeHeld);
    Watch w;
    w.watch.PositionReported(kLastFrameMs);
    w.watch.EofReached(true, false, frameRate);
    QVERIFY(w.watch.AtEnd());
    QCOMPARE(w.Told(), QList<bool>());
    if (shown == QStringLiteral("before")) w.watch.PictureShown(w.now - 1);
    if (shown == QStringLiteral("after")) w.watch.PictureShown(w.now + 1);
    if (endPosition > 0 && !positionLate) w.watch.PositionReported(endPosition);
    QTRY_VERIFY_WITH_TIMEOUT(!w.watch.LastPictureUp(), 1000);
    if (endPosition > 0 && positionLate) {
      QCOMPARE(w.Told(), QList<bool>());
      w.watch.PositionReported(endPosition);
    }
    QCOMPARE(w.Told(), toldBeforeHeld ? QList<bool>{true} : QList<bool>());

    w.watch.PauseChanged(true);
    QCOMPARE(w.Told(), QList<bool>{true});
    w.watch.PauseChanged(false);
    w.watch.PauseChanged(true);
    QCOMPARE(w.Told(), QList<bool>{true});
  }

  // An end reported while held is told at once; a pause before the end tells nothing.
  void endWhileHeld() {
    Watch w;
    w.watch.PauseChanged(true);
    QCOMPARE(w.Told(), QList<bool>());
    w.watch.EofReached(true, true, kFrameRate);
    QCOMPARE(w.Told(), QList<bool>{true});
    QVERIFY(!w.watch.LastPictureUp());
  }

  // Leaving the end (a seek back) says so, stops the last picture's wait, and lets the next end
  // be told again.
  void leavingTheEnd() {
    Watch w;
    w.watch.EofReached(true, false, kFrameRate);
    w.watch.PictureShown(w.now);
    QVERIFY(w.watch.LastPictureUp());
    w.watch.EofReached(false, false, kFrameRate);
    QVERIFY(!w.watch.AtEnd());
    QVERIFY(!w.watch.LastPictureUp());
    QCOMPARE(w.Told(), QList<bool>{false});
    w.watch.PauseChanged(true);
    QCOMPARE(w.Told(), QList<bool>{false});
    w.watch.EofReached(true, true, kFrameRate);
    QCOMPARE(w.Told(), (QList<bool>{false, true}));
  }

  // A still image's end is the core's own: at its end and told, with nothing said from here;
  // left, it is no longer at its end.
  void stillImage() {
    Watch w;
    QVERIFY(!w.watch.Leave());
    w.watch.PictureOver();
    QVERIFY(w.watch.AtEnd());
    w.watch.PauseChanged(true);
    QVERIFY(w.watch.Leave());
    QVERIFY(!w.watch.AtEnd());
    QVERIFY(!w.watch.Leave());
    QCOMPARE(w.Told(), QList<bool>());
  }
};

QTEST_GUILESS_MAIN(MpvEndWatchTest)
#include "tst_MpvEndWatch.moc"
