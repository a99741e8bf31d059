// SPDX-License-Identifier: GPL-3.0-or-later
// The colour list box's drawing, read back from its pixels: frame and margins of both styles,
// selection bars, text placement, the current-item colour, the scroll bar's arrows and thumb,
// and which part of the control a change repaints.
#include "ColorListBoxFixture.h"

#include <QPaintEvent>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kW = 130;
constexpr int kH = 110;
const QRgb kRed = qRgb(255, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);

// '0': button colour, '1': arrow colour; row 0 is the top row.
const char* const kUpArrow[9] = {"00001100", "00011100", "00111110", "01111111", "11111100",
                                 "00011100", "00011100", "00011100", "00011100"};
const char* const kDownArrow[9] = {"00011100", "00011100", "00011100", "00011100", "11111100",
                                   "01111111", "00111110", "00011100", "00001100"};

QRgb Rgb(TColor color) {
  return Colors::ToQColor(color).rgb();
}

// Pixels of one colour within a band of rows.
QList<int> ColumnsOf(const QImage& image, QRgb color, int top, int bottom, int left, int right) {
  QList<int> columns;
  for (int x = left; x < right; ++x)
    for (int y = top; y < bottom; ++y)
      if (image.pixel(x, y) == color) {
        columns << x;
        break;
      }
  return columns;
}

// The contrast ratio of two colours' relative luminances (sRGB), 1 to 21.
double Contrast(QRgb a, QRgb b) {
  const auto luminance = [](QRgb c) {
    const auto linear = [](int v) {
      const double s = v / 255.0;
      return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
  };
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Records the rectangles of the control's paint events.
class PaintRecorder : public QObject {
 public:
  QList<QRect> rects;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) rects << static_cast<QPaintEvent*>(event)->rect();
    return false;
  }
};

}  // namespace

Q_DECLARE_METATYPE(TColorListBox::TStyle)

class ColorListBoxPaintTest : public QObject {
  Q_OBJECT

 private:
  static void StyleRows() {
    QTest::addColumn<TColorListBox::TStyle>("style");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("inset");
    QTest::addColumn<int>("textOffset");
    QTest::newRow("sRound") << TColorListBox::sRound << 4 << 7 << 7;
    QTest::newRow("sRectangle") << TColorListBox::sRectangle << 2 << 0 << 2;
  }

 private Q_SLOTS:
  void arrows_data() { StyleRows(); }

  void arrows() {
    QFETCH(TColorListBox::TStyle, style);
    QFETCH(int, margin);
    ListBoxFixture f(30, style);
    const QImage image = f.Grab();
    const QRgb zero = Rgb(f.box->ButtonColor());
    const QRgb one = Rgb(f.box->UpDownColor());
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 8; ++c) {
        const QString at = QStringLiteral("row %1 column %2").arg(r).arg(c);
        QVERIFY2(image.pixel(kW - 16 + c, margin + 3 + r) == (kUpArrow[r][c] == '1' ? one : zero),
                 qPrintable(QStringLiteral("up arrow ") + at));
        QVERIFY2(image.pixel(kW - 16 + c, kH - margin - 12 + r) ==
                     (kDownArrow[r][c] == '1' ? one : zero),
                 qPrintable(QStringLiteral("down arrow ") + at));
      }
    }
    // The buttons are ovals: their corners keep the frame colour.
    QCOMPARE(image.pixel(kW - 21, margin), Rgb(f.box->FrameColor()));
    QCOMPARE(image.pixel(kW - 12, margin), zero);
  }

  void frameAndBars_data() { StyleRows(); }

  void frameAndBars() {
    QFETCH(TColorListBox::TStyle, style);
    QFETCH(int, margin);
    QFETCH(int, inset);
    QFETCH(int, textOffset);
    ListBoxFixture f(5, style);
    f.box->SetItems({QStringLiteral("MMMM"), QStringLiteral("MMMM"), QStringLiteral("MMMM")});
    QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(1));
    QTest::qWait(20);
    const QImage image = f.Grab();
    const QRgb frame = Rgb(f.box->FrameColor());
    const QRgb bar = Rgb(Colors::clBtnShadow);
    const int mid = kH / 2;

    QCOMPARE(image.pixel(margin - 1, mid), frame);
    QCOMPARE(image.pixel(margin, mid), kBlack);
    QCOMPARE(image.pixel(kW - margin - 1, mid), kBlack);
    QCOMPARE(image.pixel(kW - margin, mid), frame);
    QCOMPARE(image.pixel(kW / 2, kH - margin), frame);
    QCOMPARE(image.pixel(kW / 2, kH - margin - 1), kBlack);

    // Row 1 is selected: a bar from left + inset to right - inset, the row's 11 pixels high.
    const int y = margin + 11 + 5;
    QCOMPARE(ColumnsOf(image, bar, y, y + 1, 0, kW).first(), margin + inset);
    QCOMPARE(ColumnsOf(image, bar, y, y + 1, 0, kW).last(), kW - margin - inset - 1);
    QCOMPARE(image.pixel(kW - margin - inset - 1, margin + 11), bar);
    QCOMPARE(image.pixel(kW - margin - inset - 1, margin + 21), bar);
    QVERIFY(image.pixel(kW - margin - inset - 1, margin + 22) != bar);
    QVERIFY(image.pixel(kW - margin - inset - 1, margin + 10) != bar);

    // Text of row 2 begins at the text offset (the glyph may add a pixel of bearing).
    const QList<int> text = ColumnsOf(image, kWhite, margin + 22, margin + 33, 0, kW);
    QVERIFY(!text.isEmpty());
    QVERIFY2(text.first() >= margin + textOffset && text.first() <= margin + textOffset + 1,
             qPrintable(QString::number(text.first())));
  }

  void roundCorners() {
    ListBoxFixture f(3, TColorListBox::sRound);
    const QImage image = f.GrabParent();
    const QPoint origin = f.box->pos();
    // The parent shows through the rounded corners; the frame fills the rest of the edge.
    QCOMPARE(image.pixel(origin), ListBoxFixture::kParent);
    QCOMPARE(image.pixel(origin + QPoint(kW - 1, kH - 1)), ListBoxFixture::kParent);
    QCOMPARE(image.pixel(origin + QPoint(kW / 2, 0)), Rgb(f.box->FrameColor()));
    QCOMPARE(image.pixel(origin + QPoint(0, kH / 2)), Rgb(f.box->FrameColor()));

    f.box->SetStyle(TColorListBox::sRectangle);
    QTest::qWait(20);
    QCOMPARE(f.GrabParent().pixel(origin), Rgb(f.box->FrameColor()));
  }

  void widthRaisedTo60() {
    ListBoxFixture f(30);
    f.box->resize(40, kH);
    QTest::qWait(20);
    QCOMPARE(f.box->width(), 60);
    const QImage image = f.Grab();
    QCOMPARE(image.width(), 60);
    // The whole scroll bar fits: the up arrow's tip is where it belongs.
    QCOMPARE(image.pixel(60 - 16 + 4, 2 + 3), Rgb(f.box->UpDownColor()));
    QCOMPARE(f.Probe().ListRight(), 35);
  }

  void currentItem_data() {
    QTest::addColumn<bool>("curItem");
    QTest::addColumn<int>("curIndex");
    QTest::addColumn<int>("redRow");  // -1: no red text anywhere
    QTest::newRow("marked") << true << 2 << 2;
    QTest::newRow("mark off") << false << 2 << -1;
    QTest::newRow("no current item") << true << -1 << -1;
    QTest::newRow("past the end") << true << 99 << -1;
  }

  void currentItem() {
    QFETCH(bool, curItem);
    QFETCH(int, curIndex);
    QFETCH(int, redRow);
    ListBoxFixture f(0);
    f.box->SetItems(QStringList(5, QStringLiteral("MMMM")));
    f.box->SetCurItemColor(Colors::RGB(255, 0, 0));
    f.box->SetCurItem(curItem);
    f.box->SetCurIndex(curIndex);
    QTest::qWait(20);
    const QImage image = f.Grab();
    for (int row = 0; row < 5; ++row) {
      const int top = 2 + row * 11;
      const bool red = !ColumnsOf(image, kRed, top, top + 11, 0, kW).isEmpty();
      const bool white = !ColumnsOf(image, kWhite, top, top + 11, 0, kW).isEmpty();
      QCOMPARE(red, row == redRow);
      QCOMPARE(white, row != redRow);
    }
  }

  void emptyList_data() { StyleRows(); }

  void emptyList() {
    QFETCH(TColorListBox::TStyle, style);
    QFETCH(int, margin);
    ListBoxFixture f(0, style);
    const QImage image = f.Grab();
    // Inside the corner curves the whole list area is the inside colour: no rows, no bar.
    for (int y = margin + 10; y < kH - margin - 10; ++y)
      for (int x = margin; x < kW - margin; ++x)
        QVERIFY2(image.pixel(x, y) == kBlack, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
    QVERIFY(!f.Probe().ScrollBarVisible());
  }

  void thumbAndTrack() {
    ListBoxFixture f(10);
    const QImage image = f.Grab();
    const QRgb button = Rgb(f.box->ButtonColor());
    const QRgb frame = Rgb(f.box->FrameColor());
    // Track 20..90 (70 pixels); 10 items over 9 rows make two pages, so the thumb is 35.
    for (int y = 20; y < 92; ++y) {
      QCOMPARE(image.pixel(kW - 15, y), y < 55 ? button : frame);
      QCOMPARE(image.pixel(kW - 9, y), y < 55 ? button : frame);
      QCOMPARE(image.pixel(kW - 12, y), y < 90 ? button : frame);
    }
    QCOMPARE(image.pixel(kW - 8, 30), frame);
    QCOMPARE(image.pixel(kW - 16, 30), frame);

    QTest::keyClick(f.box, Qt::Key_PageDown);
    QCOMPARE(f.Probe().TopIndex(), 1);
    const QImage scrolled = f.Grab();
    QCOMPARE(scrolled.pixel(kW - 15, 20), frame);
    QCOMPARE(scrolled.pixel(kW - 15, 55), button);
    QCOMPARE(scrolled.pixel(kW - 15, 89), button);
  }

  // Selection and current-item changes repaint the list area only; a colour change repaints
  // the whole control; nothing repaints while the owner has Updating set.
  void focusMarkStandsOut_data() {
    QTest::addColumn<TColorListBox::TStyle>("style");
    QTest::addColumn<int>("focus");  // -1: no focus item, the mark goes round the list area
    QTest::addColumn<bool>("selected");
    QTest::addColumn<TColor>("colour");
    const TColor lavender = Colors::RGB(132, 132, 198);
    QTest::newRow("on a selection bar") << TColorListBox::sRectangle << 1 << true << lavender;
    QTest::newRow("on the black of a row") << TColorListBox::sRectangle << 1 << false << lavender;
    QTest::newRow("round the list area") << TColorListBox::sRectangle << -1 << false << lavender;
    QTest::newRow("on a round list's bar") << TColorListBox::sRound << 2 << true << lavender;
    QTest::newRow("the colour of the bar")
        << TColorListBox::sRectangle << 1 << true << Colors::clBtnShadow;
    QTest::newRow("dark on black")
        << TColorListBox::sRectangle << 1 << false << Colors::RGB(20, 20, 60);
  }

  // The focus mark, read from the control's pixels with and without the focus: two pixels wide
  // on each side, every one of them standing out by 3:1 from what it covers, the focus colour
  // itself wherever that stands out already, and nothing changed outside the focus row.
  void focusMarkStandsOut() {
    QFETCH(TColorListBox::TStyle, style);
    QFETCH(int, focus);
    QFETCH(bool, selected);
    QFETCH(TColor, colour);
    ListBoxFixture f(5, style);
    f.box->SetMultiSelect(true);
    f.box->SetFocusColor(colour);
    f.box->SetItemIndex(focus);
    if (focus >= 0) f.box->Selected[static_cast<size_t>(focus)] = selected;
    f.parent.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.parent));
    f.box->clearFocus();
    QTRY_VERIFY(!f.box->hasFocus());
    const QImage without = f.Grab();
    f.box->setFocus();
    QTRY_VERIFY(f.box->hasFocus());
    const QImage with = f.Grab();

    const TColorListBoxProbe probe = f.Probe();
    const QRect area = focus >= 0 ? f.box->ItemRect(focus)
                                  : QRect(QPoint(probe.ListLeft(), probe.ListTop()),
                                          QPoint(probe.ListRight() - 1, probe.ListBottom() - 1));
    QVERIFY(!area.isEmpty());
    for (int y = 0; y < with.height(); ++y)
      for (int x = 0; x < with.width(); ++x)
        if (!area.contains(x, y))
          QVERIFY2(with.pixel(x, y) == without.pixel(x, y),
                   qPrintable(QStringLiteral("changed at %1,%2").arg(x).arg(y)));
    const QRgb wanted = Rgb(colour);
    // The pixels changed from the outer edge inwards, stepping by (dx, dy) from the first changed
    // one on the way in from start.
    const auto markAt = [&](QPoint start, QPoint step) {
      QPoint at = start;
      while (area.contains(at) && with.pixel(at) == without.pixel(at))
        at += step;
      QList<QPoint> mark;
      for (; area.contains(at) && with.pixel(at) != without.pixel(at); at += step)
        mark << at;
      return mark;
    };
    const int x = area.right() - 12;
    const int y = area.center().y();
    const QList<QList<QPoint>> sides{markAt({x, area.top()}, {0, 1}),
                                     markAt({x, area.bottom()}, {0, -1}),
                                     markAt({area.right(), y}, {-1, 0})};
    for (const QList<QPoint>& side : sides) {
      QVERIFY2(side.size() >= 2, qPrintable(QString::number(side.size())));
      for (const QPoint& at : side) {
        const QRgb ground = without.pixel(at);
        const double contrast = Contrast(with.pixel(at), ground);
        QVERIFY2(contrast >= 3.0,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(QColor(with.pixel(at)).name(), QColor(ground).name())
                                .arg(contrast)));
        if (Contrast(wanted, ground) >= 3.0) QCOMPARE(with.pixel(at), wanted);
      }
    }
  }

  void repaintedArea() {
    ListBoxFixture f(30);
    PaintRecorder recorder;
    f.box->installEventFilter(&recorder);
    const QRect list(2, 2, kW - 4, kH - 4);

    QTest::mouseClick(f.box, Qt::LeftButton, {}, f.RowPoint(2));
    QTest::keyClick(f.box, Qt::Key_PageDown);
    f.box->SetCurIndex(5);
    QTest::qWait(50);
    QVERIFY(!recorder.rects.isEmpty());
    for (const QRect& rect : recorder.rects)
      QVERIFY(list.contains(rect));

    recorder.rects.clear();
    f.box->Updating = true;
    f.box->SetCurIndex(7);
    f.box->Items().Move(0, 3);
    QTest::qWait(50);
    QVERIFY(recorder.rects.isEmpty());
    f.box->Updating = false;

    f.box->SetFrameColor(Colors::RGB(1, 2, 3));
    QTest::qWait(50);
    QVERIFY(!recorder.rects.isEmpty());
    QCOMPARE(recorder.rects.last(), f.box->rect());
    QCOMPARE(f.Grab().pixel(0, kH / 2), qRgb(1, 2, 3));
  }
};

QTEST_MAIN(ColorListBoxPaintTest)
#include "tst_ColorListBoxPaint.moc"
