// SPDX-License-Identifier: GPL-3.0-or-later
// The picture on a screen scaled by 2: rendered at the screen's own pixels, so a one-pixel
// checkerboard stays a checkerboard instead of being drawn at half size and enlarged.
#include "media/PictureSurface.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

class MovieHiDpiTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void checkerboardStaysSharp() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Playback->PlayFile(ClipPath(QStringLiteral("checker.mkv")));
    QVERIFY(QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }, 3000));
    QVERIFY(QTest::qWaitFor(
        [&] {
          auto* surface = form.Panel1->findChild<TPictureSurface*>();
          return surface && surface->FramesShown() >= 5;
        },
        5000));
    QTest::qWait(100);
    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    QCOMPARE(shot.size(), QSize(640, 480));  // 320 x 240 at two pixels each
    // Neighbours across and down differ from black to white; diagonal ones are alike.
    int sharp = 0;
    int total = 0;
    for (int y = 100; y < 380; y += 7) {
      for (int x = 100; x < 540; x += 7) {
        const int here = qGray(shot.pixel(x, y));
        const int right = qGray(shot.pixel(x + 1, y));
        const int below = qGray(shot.pixel(x, y + 1));
        const int diagonal = qGray(shot.pixel(x + 1, y + 1));
        ++total;
        if (qAbs(here - right) > 150 && qAbs(here - below) > 150 && qAbs(here - diagonal) < 50)
          ++sharp;
      }
    }
    QVERIFY2(sharp > total * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(sharp).arg(total)));
  }
};

int main(int argc, char** argv) {
  // The scale must be set before the application starts.
  qputenv("QT_SCALE_FACTOR", "2");
  QApplication app(argc, argv);
  MovieHiDpiTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_MovieHiDpi.moc"
