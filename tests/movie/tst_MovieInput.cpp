// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window under real input from the X server (xdotool) while a clip plays: size keys,
// Full Screen by key and by double-click, dragging, the popup menu, and Stay on Top toggled in
// every mode without disturbing the picture.
#include "desktop/WindowPlacement.h"
#include "media/PictureSurface.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/Skeleton.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

void Xdo(const QStringList& arguments) {
  QProcess::execute(QStringLiteral("xdotool"), arguments);
}

QString Num(int value) {
  return QString::number(value);
}

struct Playing {
  TempSettings settings;
  TMovieUnderTest form{{}};

  Playing() {
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // A clip long enough for the whole test, looped by the form itself: the same file again.
    form.Playback->PlayFile(ClipPath(QStringLiteral("hd.mp4")));
    QVERIFY(QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }, 5000));
  }

  TPictureSurface* Surface() const { return form.Panel1->findChild<TPictureSurface*>(); }
};

}  // namespace

class MovieInputTest : public QObject {
  Q_OBJECT
  // Under a window manager, as on every desktop.
  TWindowManager windowManager_;

 private Q_SLOTS:
  void keysAndDoubleClick() {
    Playing p;
    TMovieForm& form = p.form;
    form.move(100, 100);
    QTest::qWait(100);
    Xdo({QStringLiteral("key"), QStringLiteral("Page_Up")});
    QVERIFY(QTest::qWaitFor([&] { return form.size() == QSize(352, 264); }, 2000));
    Xdo({QStringLiteral("key"), QStringLiteral("ctrl+f")});
    QVERIFY(QTest::qWaitFor([&] { return form.FullScreenMI->isChecked(); }, 2000));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    QVERIFY(QTest::qWaitFor([&] { return form.geometry() == QRect(QPoint(0, 0), screen); }, 2000));
    // Let the window manager finish putting the window in front, as a user's double-click comes
    // after the picture has settled: a click it takes for itself is no click of the window's.
    QTest::qWait(300);
    // A double-click on the picture switches back, to the same place and size.
    Xdo({QStringLiteral("mousemove"), Num(screen.width() / 2), Num(screen.height() / 2),
         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
         QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !form.FullScreenMI->isChecked(); }, 2000));
    QVERIFY(QTest::qWaitFor([&] { return form.geometry() == QRect(100, 100, 352, 264); }, 2000));
  }

  void dragMovesTheWindowByTheDragDistance() {
    Playing p;
    TMovieForm& form = p.form;
    form.move(100, 100);
    QVERIFY(QTest::qWaitFor([&] { return form.pos() == QPoint(100, 100); }, 1000));
    Xdo({QStringLiteral("mousemove"), Num(150), Num(150), QStringLiteral("mousedown"),
         QStringLiteral("1")});
    for (int step = 1; step <= 6; ++step) {
      Xdo({QStringLiteral("mousemove"), Num(150 + 10 * step), Num(150 + 5 * step)});
      QTest::qWait(30);
    }
    Xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY(QTest::qWaitFor([&] { return !form.Dragging; }, 2000));
    QVERIFY2(QTest::qWaitFor([&] { return form.pos() == QPoint(160, 130); }, 2000),
             qPrintable(QStringLiteral("at %1,%2").arg(form.x()).arg(form.y())));
  }

  void rightClickOpensTheMenu() {
    Playing p;
    TMovieForm& form = p.form;
    form.move(100, 100);
    QTest::qWait(100);
    Xdo({QStringLiteral("mousemove"), Num(200), Num(200), QStringLiteral("click"),
         QStringLiteral("3")});
    QVERIFY(QTest::qWaitFor([&] { return form.PopupMenu1->isVisible(); }, 2000));
    form.PopupMenu1->close();
  }

  void stayOnTopKeepsThePictureInEveryMode() {
    Playing p;
    TMovieForm& form = p.form;
    const WId native = form.winId();
    for (QAction* mode :
         {static_cast<QAction*>(nullptr), form.BlackBackgroundMI, form.FullScreenMI}) {
      if (mode) mode->trigger();
      for (int toggle = 0; toggle < 2; ++toggle) {
        form.StayOnTopMI->trigger();
        QCOMPARE(WindowPlacement::StaysOnTop(&form), form.StayOnTopMI->isChecked());
        // The same native window, and the picture goes on: new frames, never a black one.
        QCOMPARE(form.winId(), native);
        const quint64 before = p.Surface()->FramesShown();
        QVERIFY(QTest::qWaitFor([&] { return p.Surface()->FramesShown() > before + 3; }, 3000));
        QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPlaying));
        const QImage shot = QGuiApplication::primaryScreen()->grabWindow(form.winId()).toImage();
        const QRect picture = form.Skeleton->geometry().translated(form.Panel1->pos());
        const QColor centre = shot.pixelColor(picture.center());
        QVERIFY2(centre.value() > 20, qPrintable(centre.name()));
      }
    }
  }
};

QTEST_MAIN(MovieInputTest)
#include "tst_MovieInput.moc"
