// SPDX-License-Identifier: GPL-3.0-or-later
// Scrolling the colour list box: wheel, page keys, and its own scroll bar (buttons that repeat
// while held, track clicks, thumb dragging, the cursor over the bar).
#include "ColorListBoxFixture.h"
#include "desktop/Cursors.h"

#include <QProcess>
#include <QTest>
#include <QWheelEvent>

namespace {

// The default 130 x 110 list with sRectangle: 2-pixel margin, 9 whole rows of 11 pixels,
// track from y 20 to 90.
constexpr int kW = 130;
// At 110 pixels both styles show nine whole rows: (110 - 2 * 2) / 11 and (110 - 2 * 4) / 11 both
// round down to 9. The expected top rows below rest on that, so a new height means working them
// out again.
constexpr int kH = 110;

// Delivers the event straight to the box and returns once it is handled, so callers can check the
// top row at once. The delta goes into the vertical angle; the pixel delta stays null.
void Wheel(TColorListBox* box, int delta) {
  const QPointF at(20, 20);
  QWheelEvent event(at, box->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box, &event);
}

// Centre column of the bar, 8 pixels inside the margin m. The style's margin must be passed in,
// since the buttons move with it.
QPoint UpButton(int m) {
  return QPoint(kW - 12, m + 8);
}
QPoint DownButton(int m) {
  return QPoint(kW - 12, kH - m - 8);
}

}  // namespace

// Each test builds its own ListBoxFixture, so no scroll position or selection carries over from
// one data row to the next. With 50 items and 9 visible rows the last possible top row is 50 - 9 =
// 41, the clamp value that recurs in the data.
class ColorListBoxScrollTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void scrollBarAppears_data() {
    QTest::addColumn<TColorListBox::TStyle>("style");
    QTest::addColumn<int>("margin");
    QTest::newRow("sRectangle") << TColorListBox::sRectangle << 2;
    QTest::newRow("sRound") << TColorListBox::sRound << 4;
  }

  // Nine items fill the view exactly and a tenth brings the bar, so this pins the boundary on both
  // sides.
  void scrollBarAppears() {
    QFETCH(TColorListBox::TStyle, style);
    QFETCH(int, margin);
    ListBoxFixture f(9, style);
    QCOMPARE(f.Probe().VisibleRows(), 9);
    QVERIFY(!f.Probe().ScrollBarVisible());
    QCOMPARE(f.Probe().ListRight(), kW - margin);
    const QRgb inside = Colors::ToQColor(f.box->InsideColor()).rgb();
    const QRgb button = Colors::ToQColor(f.box->ButtonColor()).rgb();
    // This point lies inside the up button's oval but left of its arrow, so it has the plain
    // button colour when the bar is shown and the list's inside colour when it is not.
    QCOMPARE(f.Grab().pixel(kW - 19, margin + 8), inside);

    f.box->Items().Add(QStringLiteral("one more"));
    QTest::qWait(20);
    QVERIFY(f.Probe().ScrollBarVisible());
    // With the bar shown the list's right edge is the same for both styles; only without it does
    // the margin decide.
    QCOMPARE(f.Probe().ListRight(), kW - 25);
    const int track = f.Probe().TrackBottom() - f.Probe().TrackTop();
    // The buttons take 18 pixels at each end: 110 - 4 - 36 = 70 for sRectangle, 110 - 8 - 36 = 66
    // for sRound. Ten items over nine rows count as two pages, hence a thumb of half the track.
    QCOMPARE(track, kH - 2 * margin - 36);
    QCOMPARE(f.Probe().Thumb().height(), track / 2);
    QCOMPARE(f.Grab().pixel(kW - 19, margin + 8), button);
  }

  void wheel_data() {
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("top");
    QTest::newRow("down three") << QList<int>{-120, -120, -120} << 3;
    // Only the sign counts: three steps down and one up leave row 2.
    QTest::newRow("any size is one row") << QList<int>{-1, -960, -120, 480} << 2;
    QTest::newRow("zero is down") << QList<int>{0, 0} << 2;
    QTest::newRow("up at the top") << QList<int>{120, 1} << 0;
    QTest::newRow("down at the bottom") << QList<int>(60, -120) << 41;
  }

  void wheel() {
    QFETCH(QList<int>, deltas);
    ListBoxFixture f(50);
    for (int delta : deltas)
      Wheel(f.box, delta);
    QTEST(f.Probe().TopIndex(), "top");
  }

  // Wheel buttons as the X server sends them: 4 and 5 up and down, 6 and 7 sideways.
  void wheelButtonsOfTheXServer() {
    // A sideways notch has a vertical delta of zero, and a zero delta counts as down in the wheel
    // test, so the box has to tell the two apart.
    ListBoxFixture f(50);
    // xdotool clicks wherever the pointer is, so it must be over the list first.
    f.Hover(f.RowPoint(2));
    const auto click = [](int button) {
      QProcess::execute(QStringLiteral("xdotool"),
                        {QStringLiteral("click"), QString::number(button)});
    };
    click(5);
    // The click comes back through the X server after xdotool has ended, so the result has to be
    // polled for. If xdotool cannot run, this is where the test times out.
    QTRY_COMPARE_WITH_TIMEOUT(f.Probe().TopIndex(), 1, 2000);
    click(6);
    click(7);
    click(6);
    click(5);
    QTRY_COMPARE_WITH_TIMEOUT(f.Probe().TopIndex(), 2, 2000);
    // The poll stops as soon as row 2 is reached; the wait gives a late sideways event time to
    // show up as a further step.
    QTest::qWait(100);
    QCOMPARE(f.Probe().TopIndex(), 2);
  }

  void pageKeys_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("top");
    QTest::newRow("one page down") << QList<int>{Qt::Key_PageDown} << 9;
    // The top row goes 9, 18, 27, 36, then 41 instead of 45, and stays there. One page up from
    // there gives 32.
    QTest::newRow("clamped at the end") << QList<int>(6, Qt::Key_PageDown) << 41;
    QTest::newRow("back up from the end")
        << (QList<int>(6, Qt::Key_PageDown) << Qt::Key_PageUp) << 32;
    QTest::newRow("up at the top") << QList<int>{Qt::Key_PageUp} << 0;
  }

  void pageKeys() {
    QFETCH(QList<int>, keys);
    ListBoxFixture f(50);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(3));
    // Drops what the click logged, so that an entry found at the end can only come from the page
    // keys.
    f.log.clear();
    for (int key : keys)
      QTest::keyClick(f.box, static_cast<Qt::Key>(key));
    QTEST(f.Probe().TopIndex(), "top");
    QCOMPARE(f.box->ItemIndex, 3);
    QVERIFY(f.log.isEmpty());
  }

  void pageKeysEmpty() {
    ListBoxFixture f(0);
    QTest::keyClick(f.box, Qt::Key_PageDown);
    QTest::keyClick(f.box, Qt::Key_PageUp);
    QCOMPARE(f.Probe().TopIndex(), 0);
  }

  // With FocusKeys the page keys, Home and End move the focus item (and the selection) as the
  // arrows do, also from no focus item, and the view follows; Shift extends a range.
  void focusKeys_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");  // the item clicked first; -1: none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("itemIndex");
    QTest::addColumn<int>("top");
    QTest::addColumn<QList<int>>("selected");
    QTest::newRow("end from none") << 50 << -1 << "End" << 49 << 41 << QList<int>{49};
    QTest::newRow("home from none") << 50 << -1 << "Home" << 0 << 0 << QList<int>{0};
    QTest::newRow("page down from none: the last row in view")
        << 50 << -1 << "PgDn" << 8 << 0 << QList<int>{8};
    QTest::newRow("page up from none: the first row in view")
        << 50 << -1 << "PgUp" << 0 << 0 << QList<int>{0};
    // Focus moves 9 rows, from 3 to 12, and the view scrolls just far enough to make it the last
    // visible row: 12 - 8 = 4.
    QTest::newRow("page down") << 50 << 3 << "PgDn" << 12 << 4 << QList<int>{12};
    QTest::newRow("page down clamped")
        << 50 << 3 << "PgDn PgDn PgDn PgDn PgDn PgDn" << 49 << 41 << QList<int>{49};
    // End puts the top at 41; focus then goes from 49 to 40, one row above the view, so the top
    // follows to 40.
    QTest::newRow("page up from the end") << 50 << -1 << "End PgUp" << 40 << 40 << QList<int>{40};
    QTest::newRow("home from an item") << 50 << 3 << "Home" << 0 << 0 << QList<int>{0};
    // 3 + 9 would be 12, past the last of 12 items, so the range ends at 11 and the top becomes 11
    // - 8 = 3.
    QTest::newRow("shift+page down extends")
        << 12 << 3 << "sPgDn" << 11 << 3 << QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 11};
    QTest::newRow("empty list") << 0 << -1 << "Home End PgDn PgUp" << -1 << 0 << QList<int>{};
  }

  void focusKeys() {
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QString, keys);
    ListBoxFixture f(count);
    f.box->SetMultiSelect(true);
    f.box->SetFocusKeys(true);
    // The list is still unscrolled here, so start serves as both row and item number and must be
    // below 9.
    if (start >= 0) QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(start));
    for (QString key : keys.split(QLatin1Char(' '))) {
      Qt::KeyboardModifiers mods;
      // A leading lowercase s means Shift for that key alone, as mods is reset for each key. Key
      // names in the data must therefore not begin with one.
      if (key.startsWith(QLatin1Char('s'))) {
        mods = Qt::ShiftModifier;
        key = key.mid(1);
      }
      const QHash<QString, Qt::Key> codes{{QStringLiteral("Home"), Qt::Key_Home},
                                          {QStringLiteral("End"), Qt::Key_End},
                                          {QStringLiteral("PgDn"), Qt::Key_PageDown},
                                          {QStringLiteral("PgUp"), Qt::Key_PageUp}};
      QTest::keyClick(f.box, codes.value(key), mods);
    }
    QTEST(f.box->ItemIndex, "itemIndex");
    QTEST(f.Probe().TopIndex(), "top");
    QTEST(f.SelectedPositions(), "selected");
  }

  void trackClicks() {
    ListBoxFixture f(50);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(3));
    // The track's last pixel row stays below the 11-pixel thumb at top rows 0 and 9, so both
    // clicks land on bare track and page down.
    const QPoint belowThumb(kW - 12, f.Probe().TrackBottom() - 1);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, belowThumb);
    QCOMPARE(f.Probe().TopIndex(), 9);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, belowThumb);
    QCOMPARE(f.Probe().TopIndex(), 18);
    QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(kW - 12, f.Probe().TrackTop()));
    QCOMPARE(f.Probe().TopIndex(), 9);
    // Beside the bar's parts, and between the list and the bar: nothing changes.
    QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(kW - 19, kH / 2));
    QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(f.Probe().ListRight() + 2, kH / 2));
    QCOMPARE(f.Probe().TopIndex(), 9);
    QCOMPARE(f.box->ItemIndex, 3);
  }

  void thumbDrag_data() {
    QTest::addColumn<int>("startTop");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("top");
    // 50 items, 9 rows: the thumb is 70 / 6 = 11 pixels, so one row is 59 / 41 pixels.
    QTest::newRow("10 pixels down") << 0 << 10 << 6;
    QTest::newRow("35 pixels down") << 0 << 35 << 24;
    QTest::newRow("5 pixels up") << 18 << -5 << 15;
    QTest::newRow("1 pixel is no row") << 18 << 1 << 18;
    QTest::newRow("past the end") << 0 << 300 << 41;
    QTest::newRow("past the top") << 18 << -300 << 0;
  }

  void thumbDrag() {
    QFETCH(int, startTop);
    QFETCH(int, dy);
    ListBoxFixture f(50);
    // Pages to the start position, so startTop must be a multiple of 9 that is reached before the
    // clamp.
    for (int i = 0; i < startTop / 9; ++i)
      QTest::keyClick(f.box, Qt::Key_PageDown);
    QCOMPARE(f.Probe().TopIndex(), startTop);
    const QPoint grip(kW - 12, f.Probe().Thumb().top() + 2);
    QTest::mousePress(f.box, Qt::LeftButton, {}, grip);
    // Going there in two moves shows that rows follow the whole distance from the press: for 35
    // pixels, rounding 17 and 18 separately would give 11 + 12 = 23 rows, not 24.
    QTest::mouseMove(f.box, grip + QPoint(0, dy / 2));
    QTest::mouseMove(f.box, grip + QPoint(0, dy));
    QTEST(f.Probe().TopIndex(), "top");
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, grip + QPoint(0, dy));
    // After the release moves are no drag.
    f.Hover(grip);
    QTEST(f.Probe().TopIndex(), "top");
  }

  void repeatButtons_data() {
    QTest::addColumn<bool>("down");
    QTest::newRow("down button") << true;
    QTest::newRow("up button") << false;
  }

  void repeatButtons() {
    QFETCH(bool, down);
    ListBoxFixture f(200);
    // The up button needs rows above the view, so that case starts at the last item.
    if (!down) f.box->SetItemIndex(199);
    const int start = f.Probe().TopIndex();
    const int step = down ? 1 : -1;
    const QPoint button = down ? DownButton(2) : UpButton(2);
    // Counts rows in the button's own direction, so the same checks serve both buttons.
    auto moved = [&] { return (f.Probe().TopIndex() - start) * step; };

    QTest::mousePress(f.box, Qt::LeftButton, {}, button);
    // The first step comes with the press itself; the later ones need the event loop to run.
    QCOMPARE(moved(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(moved() >= 3, 2000);
    // Pointer moves over the held button do not hold the repeat back.
    const int before = moved();
    // Twelve moves 30 ms apart last about 360 ms. A repeat timer restarted by each move would
    // hardly fire in that time.
    for (int i = 0; i < 12; ++i) {
      QTest::mouseMove(f.box, button + QPoint(i % 3, 0));
      QTest::qWait(30);
    }
    QVERIFY(moved() >= before + 2);

    // Leaving the button with the mouse still down pauses the repeat; coming back resumes it
    // without a new press, and only the release ends it.
    QTest::mouseMove(f.box, f.RowPoint(4));
    QVERIFY(!f.Probe().Repeating());
    const int off = moved();
    QTest::qWait(300);
    QCOMPARE(moved(), off);

    QTest::mouseMove(f.box, button);
    QTRY_VERIFY_WITH_TIMEOUT(moved() > off, 2000);
    QTest::mouseRelease(f.box, Qt::LeftButton, {}, button);
    const int released = moved();
    QTest::qWait(300);
    QCOMPARE(moved(), released);
  }

  void cursorOverBar_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("hand");
    QTest::newRow("up button") << 50 << UpButton(2) << true;
    QTest::newRow("down button") << 50 << DownButton(2) << true;
    // Halfway down, well below the thumb at the top, so this is bare track.
    QTest::newRow("track") << 50 << QPoint(kW - 9, kH / 2) << true;
    QTest::newRow("list") << 50 << QPoint(30, kH / 2) << false;
    // The same point as the first row, but nine items need no bar, so the list's cursor must stay.
    QTest::newRow("no bar") << 9 << UpButton(2) << false;
  }

  void cursorOverBar() {
    QFETCH(int, count);
    QFETCH(QPoint, at);
    Cursors::Register(Cursors::kHand, QCursor(Qt::PointingHandCursor));
    ListBoxFixture f(count);
    f.box->SetUpDownCursor(Cursors::kHand);
    // Starts over the list, so that reaching the bar is a real change of area.
    f.Hover(QPoint(30, 30));
    f.Hover(at);
    // A widget without a cursor of its own reports its parent's, so the attribute is checked as
    // well as the shape.
    const bool hand =
        f.box->testAttribute(Qt::WA_SetCursor) && f.box->cursor().shape() == Qt::PointingHandCursor;
    QTEST(hand, "hand");
  }
};

QTEST_MAIN(ColorListBoxScrollTest)
#include "tst_ColorListBoxScroll.moc"
