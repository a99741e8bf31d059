// SPDX-License-Identifier: GPL-3.0-or-later
// The image group box's drawing, read back from the widget: frame, inside, the top band placed
// by picture and caption, the rounded frame, and the accelerator that focuses the first child.
#include "controls/ImageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Draws the group box off screen with grab() and compares single pixels with four strong, distinct
// colours, so a pixel's value tells which part of the drawing painted it. The helpers prepare the
// input: one sets the colours, one makes a plain picture, and one finds a font of exact height so
// that caption positions can be worked out as whole numbers. Each test builds its own box, so no
// state passes between tests. The last test needs a shown, active window instead, since it follows
// keyboard focus.
const QRgb kBack = qRgb(0, 0, 160);  // the control's own colour
const QRgb kBorder = qRgb(200, 0, 0);
const QRgb kInside = qRgb(0, 150, 0);
const QRgb kText = qRgb(255, 255, 255);
const QRgb kPicture = qRgb(250, 220, 0);

void Colour(TImageGroupBox& box) {
  QPalette palette = box.palette();
  // The ground outside the frame and the caption text take their colours from the palette, while
  // border and inside are properties of the box itself.
  palette.setColor(QPalette::Window, kBack);
  palette.setColor(QPalette::WindowText, kText);
  box.setPalette(palette);
  box.SetBorderColor(Colors::FromQColor(QColor(kBorder)));
  box.SetInsideColor(Colors::FromQColor(QColor(kInside)));
}

QPixmap Solid(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(QColor(kPicture));
  return pixmap;
}

// A font whose text is exactly this many pixels high.
QFont FontOfHeight(int height) {
  // Pixel size and line height differ from font to font, so the sizes 4 to 39 are tried until the
  // measured height fits.
  QFont font;
  for (int pixels = 4; pixels < 40; ++pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).height() == height) return font;
  }
  // A default font means that no size matched; callers compare with QFont() and skip their test.
  return {};
}

}  // namespace

class ImageBoxTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void playlistFrame() {
    QWidget window;
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    auto* box = new TImageGroupBox(&window);
    box->setGeometry(5, 42, 365, 241);
    box->SetBorderColor(Colors::clWhite);
    box->SetInsideColor(Colors::clBlack);
    const QImage face = box->grab().toImage();
    QCOMPARE(face.size(), QSize(365, 241));
    for (int y = 0; y < face.height(); ++y)
      for (int x = 0; x < face.width(); ++x) {
        // A frame one pixel wide lies on column 0, row 0 and the last column and row: 365 - 1 =
        // 364 and 241 - 1 = 240.
        const bool frame = x == 0 || y == 0 || x == 364 || y == 240;
        if (face.pixel(x, y) != (frame ? qRgb(255, 255, 255) : qRgb(0, 0, 0)))
          QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
      }
  }

  void defaults() {
    TImageGroupBox box;
    QCOMPARE(box.size(), QSize(185, 105));
    QCOMPARE(box.FrameType(), ftRectangle);
    QCOMPARE(box.BorderColor(), Colors::clBlack);
    QCOMPARE(box.BorderWidth(), 1);
    QCOMPARE(box.BorderTopWidth(), 1);
    QCOMPARE(box.BorderStyle(), Qt::SolidLine);
    const QImage face = box.grab().toImage();
    QCOMPARE(face.pixel(0, 50), qRgb(0, 0, 0));
    QCOMPARE(face.pixel(184, 104), qRgb(0, 0, 0));
    // With a one-pixel frame, (1, 1) is the first inside pixel. Its expected colour is resolved
    // through the box's own palette, so the test holds under any desktop theme.
    QCOMPARE(face.pixel(1, 1), Colors::ToQColor(Colors::clWindow, box.palette()).rgb());
  }

  void picturePlacesTheBand_data() {
    QTest::addColumn<int>("borderTop");
    QTest::addColumn<int>("frameTop");
    QTest::addColumn<QPoint>("pictureAt");
    // The picture is 16 pixels high. A band of 1 starts at (16 - 1) / 2 = 7 with the picture at
    // row 0; a band of 30 starts at row 0 and the picture at (30 - 16) / 2 = 7.
    QTest::newRow("thin band: the band moves to the picture's middle") << 1 << 7 << QPoint(8, 0);
    QTest::newRow("thick band: the picture is centred in it") << 30 << 0 << QPoint(8, 7);
  }

  void picturePlacesTheBand() {
    QFETCH(int, borderTop);
    QFETCH(int, frameTop);
    QFETCH(QPoint, pictureAt);
    TImageGroupBox box;
    Colour(box);
    box.SetBorderTopWidth(borderTop);
    box.SetPicture(Solid(10, 16));
    const QImage face = box.grab().toImage();
    // Only the thin band has a row above the frame; with frameTop 0 this would read row -1.
    if (frameTop > 0) QCOMPARE(face.pixel(0, frameTop - 1), kBack);
    QCOMPARE(face.pixel(0, frameTop), kBorder);
    // Column 30 is clear of the picture, which covers columns 8 to 17, so the band's last row and
    // the first inside row can be read there.
    QCOMPARE(face.pixel(30, frameTop + borderTop - 1), kBorder);
    QCOMPARE(face.pixel(30, frameTop + borderTop), kInside);
    QCOMPARE(face.pixel(pictureAt), kPicture);
    QCOMPARE(face.pixel(pictureAt + QPoint(9, 15)), kPicture);
    QVERIFY(face.pixel(pictureAt - QPoint(1, 0)) != kPicture);
    QVERIFY(face.pixel(pictureAt + QPoint(10, 15)) != kPicture);
    if (pictureAt.y() > 0) QVERIFY(face.pixel(pictureAt - QPoint(0, 1)) != kPicture);
  }

  void captionHidesTheBand() {
    // An odd height of 13 puts the one-pixel band exactly in the caption's middle: (13 - 1) / 2 =
    // 6.
    const QFont font = FontOfHeight(13);
    if (font == QFont()) QSKIP("no font 13 pixels high here");
    TImageGroupBox box;
    Colour(box);
    box.setFont(font);
    box.SetCaption(QStringLiteral("Files"));
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("Files"));
    const QImage face = box.grab().toImage();
    // Frame top 6: the band is row 6, the caption covers rows 0 to 12 from x = 8.
    QCOMPARE(face.pixel(2, 5), kBack);
    QCOMPARE(face.pixel(2, 6), kBorder);
    QCOMPARE(face.pixel(2, 7), kInside);
    QCOMPARE(face.pixel(7, 6), kBorder);
    for (int x = 8; x < 8 + width; ++x)
      QVERIFY(face.pixel(x, 6) != kBorder);
    // The band goes on after the caption; one column is left spare past the measured text width.
    QCOMPARE(face.pixel(8 + width + 1, 6), kBorder);
    // Text was drawn somewhere in the caption's bounds.
    bool lit = false;
    for (int y = 0; y < 13; ++y)
      for (int x = 8; x < 8 + width; ++x)
        lit = lit || face.pixel(x, y) != kBack;
    QVERIFY(lit);
  }

  void captionFollowsThePicture() {
    const QFont font = FontOfHeight(13);
    if (font == QFont()) QSKIP("no font 13 pixels high here");
    TImageGroupBox box;
    Colour(box);
    box.setFont(font);
    box.SetCaption(QStringLiteral("W"));
    // The picture covers columns 8 to 27, so the caption starts at 8 + 20 = 28; its 13 rows are
    // centred in 16, from row (16 - 13) / 2 = 1.
    box.SetPicture(Solid(20, 16));
    const QImage face = box.grab().toImage();
    // Frame top 7 for the 16-pixel picture; the caption starts at x = 28, at y = 1.
    QCOMPARE(face.pixel(27, 7), kPicture);
    QVERIFY(face.pixel(28, 7) != kBorder);
    QCOMPARE(face.pixel(28, 0), kBack);
    const int width = QFontMetrics(font).horizontalAdvance(QStringLiteral("W"));
    QCOMPARE(face.pixel(28 + width, 7), kBorder);
  }

  void roundRect() {
    TImageGroupBox box;
    Colour(box);
    box.SetFrameType(ftRoundRect);
    box.SetBorderWidth(4);
    const QImage face = box.grab().toImage();
    const int w = box.width();
    const int h = box.height();
    // Upper corners rounded: the control's colour shows; lower corners square in the border.
    QCOMPARE(face.pixel(0, 0), kBack);
    QCOMPARE(face.pixel(w - 1, 0), kBack);
    QCOMPARE(face.pixel(1, 1), kBack);
    // Six pixels along the top and eight down the side, the curve has ended and the border reaches
    // the widget's edge.
    QCOMPARE(face.pixel(6, 0), kBorder);
    QCOMPARE(face.pixel(0, 8), kBorder);
    QCOMPARE(face.pixel(0, h - 1), kBorder);
    QCOMPARE(face.pixel(w - 1, h - 1), kBorder);
    QCOMPARE(face.pixel(1, h - 2), kBorder);
    QCOMPARE(face.pixel(w / 2, h / 2), kInside);
  }

  void borderStyleChangesNothingVisible() {
    TImageGroupBox box;
    Colour(box);
    const QImage before = box.grab().toImage();
    // The style is stored and read back, but the whole image must stay equal to the one taken
    // before.
    box.SetBorderStyle(Qt::DashLine);
    QCOMPARE(box.BorderStyle(), Qt::DashLine);
    QCOMPARE(box.grab().toImage(), before);
  }

  void zeroWidths() {
    TImageGroupBox box;
    Colour(box);
    box.SetBorderWidth(0);
    box.SetBorderTopWidth(0);
    const QImage face = box.grab().toImage();
    // With no border on any side, the inside colour reaches the outermost corner pixels.
    QCOMPARE(face.pixel(0, 0), kInside);
    QCOMPARE(face.pixel(box.width() - 1, box.height() - 1), kInside);
  }

  void acceleratorFocusesFirstChild() {
    QWidget window;
    auto* outside = new QLineEdit(&window);
    auto* box = new TImageGroupBox(&window);
    box->move(0, 40);
    box->SetCaption(QStringLiteral("&Files"));
    // The label and the disabled edit are created before the target, so the accelerator has to
    // pass over children that can't take focus.
    new QLabel(QStringLiteral("no focus"), box);
    auto* disabled = new QLineEdit(box);
    disabled->setEnabled(false);
    auto* target = new QLineEdit(box);
    target->move(0, 30);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Focus is parked outside the box before each attempt, so that a move into it, or its absence,
    // can be seen.
    outside->setFocus();
    QTRY_VERIFY(outside->hasFocus());

    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(target->hasFocus());
    outside->setFocus();
    // A direct call must move the focus before it returns, so the next check doesn't wait as the
    // one after the key event does.
    QVERIFY(box->DialogChar(u'f'));
    QVERIFY(target->hasFocus());
    QVERIFY(!box->DialogChar(u'x'));

    box->setEnabled(false);
    outside->setFocus();
    // A disabled box refuses its own letter and leaves the focus where it was.
    QVERIFY(!box->DialogChar(u'F'));
    QVERIFY(outside->hasFocus());
  }
};

QTEST_MAIN(ImageBoxTest)
#include "tst_ImageBox.moc"
