// SPDX-License-Identifier: GPL-3.0-or-later
// The still picture at every size and scale: centred in its own proportions with black around
// it, its title as wide for its height as at the picture's own size, and its edges drawn at the
// screen's pixels (run at scale 1 and at scale 2).
#include "movie/StillArt.h"
#include "movie/StillPicture.h"

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

bool White(QRgb c) {
  return qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235;
}

// The title's white pixels, in the picture's rows where only the title is drawn in white.
QRect TitleBox(const QImage& image, const QRectF& frame) {
  const double unit = frame.height() / StillArt::kHeight;
  const int top = qRound(frame.top() + 136 * unit);
  const int bottom = qRound(frame.top() + 172 * unit);
  QRect box;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (White(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

// The title's edge pixels (grey, between the white letters and the dark ground) for each white
// one: a picture enlarged from a bitmap has edges as wide as its enlargement, one drawn at the
// screen's pixels edges one pixel wide.
double EdgeShare(const QImage& image, const QRect& title) {
  int edge = 0;
  int white = 0;
  for (int y = title.top(); y <= title.bottom(); ++y) {
    for (int x = title.left(); x <= title.right(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (White(c)) {
        ++white;
      } else if (qAbs(qRed(c) - qBlue(c)) < 30 && qGray(c) > 60 && qGray(c) < 200) {
        ++edge;
      }
    }
  }
  return white > 0 ? double(edge) / white : 1e9;
}

// The picture as drawn at its own size, one device pixel per unit.
QImage OwnSize() {
  QImage image(int(StillArt::kWidth), int(StillArt::kHeight), QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  StillArt::Draw(painter, QRectF(image.rect()), QString());
  return image;
}

}  // namespace

class StillPictureTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void drawnInProportion_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("own size") << QSize(320, 240);
    QTest::newRow("16:9 full screen") << QSize(1920, 1080);
    QTest::newRow("21:9") << QSize(1260, 540);
    QTest::newRow("upright screen") << QSize(540, 960);
    QTest::newRow("smallest step") << QSize(96, 72);
  }

  void drawnInProportion() {
    QFETCH(QSize, size);
    const QImage own = OwnSize();
    const QRectF ownFrame(own.rect());
    const QRect ownTitle = TitleBox(own, ownFrame);
    QVERIFY(!ownTitle.isEmpty());

    TStillPicture still(nullptr);
    still.resize(size);
    const QImage shot = still.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    QCOMPARE(ratio, qApp->devicePixelRatio());
    QCOMPARE(shot.size(), (QSizeF(size) * ratio).toSize());

    const QRectF frame = StillArt::Frame(QRectF(shot.rect()));
    const QRect title = TitleBox(shot, frame);
    QVERIFY(!title.isEmpty());
    // As wide for its height as at the picture's own size: never stretched.
    const double ownShape = double(ownTitle.width()) / ownTitle.height();
    const double shape = double(title.width()) / title.height();
    const double scale = frame.height() / StillArt::kHeight;
    // A pixel's rounding at either end of the box, at the smallest size.
    const double slack = 2.5 / (ownTitle.height() * std::min(scale, 1.0));
    QVERIFY2(qAbs(shape / ownShape - 1) < std::max(0.04, slack),
             qPrintable(QStringLiteral("title %1 x %2 against %3 x %4 at its own size")
                            .arg(title.width())
                            .arg(title.height())
                            .arg(ownTitle.width())
                            .arg(ownTitle.height())));
    // Centred across, in proportion to the picture.
    QVERIFY2(
        qAbs(title.center().x() - shot.width() / 2.0) <= 2 + scale,
        qPrintable(
            QStringLiteral("title centred at %1 of %2").arg(title.center().x()).arg(shot.width())));
    QVERIFY(qAbs(title.width() / scale - ownTitle.width()) <= 3 + 2 / scale);

    // Black around the picture: the bands beside it or above and below it.
    const QRect picture = frame.toAlignedRect();
    for (int y = 0; y < shot.height(); y += 3) {
      for (int x = 0; x < shot.width(); x += 3) {
        if (picture.adjusted(-1, -1, 1, 1).contains(x, y)) continue;
        QCOMPARE(shot.pixel(x, y), qRgb(0, 0, 0));
      }
    }
  }

  void drawnAtTheScreensPixels() {
    // The picture at twice its own size in device pixels (the size step of 640 x 480 at scale 1,
    // the first step at scale 2): its title's edges as thin as at its own size, so a smaller
    // share of its pixels.
    const qreal ratio = qApp->devicePixelRatio();
    TStillPicture still(nullptr);
    still.resize((QSizeF(640, 480) / ratio).toSize());
    const QImage shot = still.grab().toImage();
    QCOMPARE(shot.size(), QSize(640, 480));
    const QImage own = OwnSize();
    const double ownShare = EdgeShare(own, TitleBox(own, QRectF(own.rect())));
    const double share = EdgeShare(shot, TitleBox(shot, QRectF(shot.rect())));
    QVERIFY2(share < ownShare * 0.7,
             qPrintable(QStringLiteral("edge pixels per white one %1 at twice the size, %2 at "
                                       "its own size")
                            .arg(share)
                            .arg(ownShare)));
  }

  void messageReplacesHint() {
    TStillPicture still(nullptr);
    still.resize(320, 240);
    const QImage hint = still.grab().toImage();
    still.SetMessage(QStringLiteral("No movie of the playlist could be played."));
    QCOMPARE(still.Message(), QStringLiteral("No movie of the playlist could be played."));
    const QImage message = still.grab().toImage();
    const qreal ratio = hint.devicePixelRatio();
    const QRect foot = QRectF(0, 178 * ratio, 320 * ratio, 50 * ratio).toRect();
    const QRect head = QRectF(0, 0, 320 * ratio, 170 * ratio).toRect();
    QVERIFY(hint.copy(foot) != message.copy(foot));
    QCOMPARE(hint.copy(head), message.copy(head));
  }
};

QTEST_MAIN(StillPictureTest)

#include "tst_StillPicture.moc"
