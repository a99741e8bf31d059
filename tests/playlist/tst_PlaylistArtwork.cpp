// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window's pictures as compiled into the program: sizes, palette colours, and the
// frame rules of the button strips.
#include <QImage>
#include <QTest>

namespace {

// qRgb() gives opaque colours, and pixels of an RGB32 image read as opaque too, so the two can be
// compared directly.
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kLavender = qRgb(132, 132, 198);
const QRgb kMagenta = qRgb(255, 0, 255);

// A name missing from the resources gives a null image and no error, so callers check for that.
QImage Load(const QString& name) {
  return QImage(QStringLiteral(":/playlist/%1.png").arg(name));
}

// The frame with its lettering turned to one colour, for comparing the frames' shapes.
QImage Shape(const QImage& frame) {
  // In an indexed image setPixel() would expect a palette index; after the conversion it takes a
  // colour. The caller's frame stays as it was.
  QImage shape = frame.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < shape.height(); ++y)
    for (int x = 0; x < shape.width(); ++x)
      if (shape.pixel(x, y) == kLavender) shape.setPixel(x, y, kWhite);
  return shape;
}

// Looks for the exact colour, so a shade that is even slightly off does not count.
bool Holds(const QImage& image, QRgb color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color) return true;
  return false;
}

}  // namespace

class PlaylistArtworkTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void buttonStrips_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("frame");
    // The index of the frame that frame 1 must equal: 0 where it looks like the white frame, 2 for
    // RandomBtn, where it looks like the lavender one.
    QTest::addColumn<int>("frameOneRepeats");
    QTest::newRow("MuteBtn") << QStringLiteral("MuteBtn") << QSize(26, 7) << 0;
    QTest::newRow("RandomBtn") << QStringLiteral("RandomBtn") << QSize(66, 10) << 2;
    QTest::newRow("FileBtn") << QStringLiteral("FileBtn") << QSize(18, 7) << 0;
    QTest::newRow("PathBtn") << QStringLiteral("PathBtn") << QSize(22, 8) << 0;
    QTest::newRow("DateBtn") << QStringLiteral("DateBtn") << QSize(22, 8) << 0;
    QTest::newRow("SizeBtn") << QStringLiteral("SizeBtn") << QSize(20, 7) << 0;
    QTest::newRow("ShuffleBtn") << QStringLiteral("ShuffleBtn") << QSize(35, 7) << 0;
    QTest::newRow("AddBtn") << QStringLiteral("AddBtn") << QSize(52, 8) << 0;
    QTest::newRow("DelBtn") << QStringLiteral("DelBtn") << QSize(71, 8) << 0;
  }

  void buttonStrips() {
    QFETCH(QString, name);
    QFETCH(QSize, frame);
    QFETCH(int, frameOneRepeats);
    const QImage strip = Load(name);
    QVERIFY2(!strip.isNull(), qPrintable(name));
    // Four frames side by side: MuteBtn with frames of 26 by 7 needs a strip of 104 by 7.
    QCOMPARE(strip.size(), QSize(4 * frame.width(), frame.height()));
    // Tested on the strip as loaded, since the frames below are converted and no longer show it.
    QCOMPARE(strip.format(), QImage::Format_Indexed8);

    QImage frames[4];
    for (int f = 0; f < 4; ++f) {
      // Shape() returns RGB32 as well; images of different formats would not compare equal even
      // with the same colours.
      frames[f] = strip.copy(f * frame.width(), 0, frame.width(), frame.height())
                      .convertToFormat(QImage::Format_RGB32);
      QCOMPARE(frames[f].pixel(0, frame.height() - 1), kMagenta);
      QCOMPARE(frames[f].pixel(frame.width() - 1, 0), kBlack);
    }
    QCOMPARE(frames[1], frames[frameOneRepeats]);
    QCOMPARE(frames[2], frames[3]);
    QVERIFY(Holds(frames[0], kWhite));
    QVERIFY(!Holds(frames[0], kLavender));
    QVERIFY(Holds(frames[2], kLavender));
    QVERIFY(!Holds(frames[2], kWhite));
    // With lavender turned white, frame 2 must match frame 0 in every pixel, so the lettering may
    // change colour but not move.
    QCOMPARE(Shape(frames[2]), frames[0]);
    // Only the corner is magenta, so the pointer lights the button everywhere else.
    int magenta = 0;
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x)
        magenta += frames[0].pixel(x, y) == kMagenta;
    // Together with the corner check above, this one pixel must be the bottom left. The other
    // frames follow, as each equals frame 0 or matches it in shape.
    QCOMPARE(magenta, 1);
  }

  void pictures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("Playlist title") << QStringLiteral("Title") << QSize(81, 23);
    QTest::newRow("Sort: label") << QStringLiteral("SortLabel") << QSize(26, 7);
    QTest::newRow("mute check mark") << QStringLiteral("MTImg") << QSize(7, 6);
    QTest::newRow("random check mark") << QStringLiteral("RDImg") << QSize(7, 6);
  }

  void pictures() {
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const QImage picture = Load(name).convertToFormat(QImage::Format_RGB32);
    // A null image stays null when converted, so a missing picture is still caught here.
    QVERIFY2(!picture.isNull(), qPrintable(name));
    QCOMPARE(picture.size(), size);
    // White on black, nothing else.
    int white = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb pixel = picture.pixel(x, y);
        QVERIFY(pixel == kWhite || pixel == kBlack);
        white += pixel == kWhite;
      }
    // A picture that is black all over would pass the loop above.
    QVERIFY(white > 0);
  }
};

QTEST_MAIN(PlaylistArtworkTest)
#include "tst_PlaylistArtwork.moc"
