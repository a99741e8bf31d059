// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window on a real X server with real libmpv: what the screen shows while a clip plays,
// Next while paused, a drop while paused, and the playback keys.
#include "media/PictureSurface.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <utility>

namespace {

// Share of the window's pixels that are neither black nor the still picture's.
struct ScreenLook {
  double colourful = 0;  // saturated pixels, as in the test pattern
  double black = 0;
};

ScreenLook Look(const QImage& image) {
  ScreenLook look;
  const int total = image.width() * image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.value() < 16) look.black += 1;
      if (c.hsvSaturation() > 150 && c.value() > 150) look.colourful += 1;
    }
  }
  look.colourful /= total;
  look.black /= total;
  return look;
}

QImage ScreenShot(QWidget& window) {
  return QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
}

bool WaitForFrames(TMovieForm& form, quint64 count, int timeoutMs) {
  return QTest::qWaitFor(
      [&] {
        auto* surface = form.Panel1->findChild<TPictureSurface*>();
        return surface && surface->FramesShown() >= count;
      },
      timeoutMs);
}

// Shows the window, gives it the keyboard and plays the clip as a dropped file would.
bool StartPlaying(TMovieForm& form, const QString& clip) {
  form.show();
  form.activateWindow();
  if (!QTest::qWaitForWindowActive(&form)) return false;
  form.Playback->PlayFile(ClipPath(clip));
  return QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }, 3000);
}

// A key pressed and released on the X server, as a user types it.
void XKey(const QString& key) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

}  // namespace

class MovieWindowTest : public QObject {
  Q_OBJECT
  // Under a window manager, as on every desktop.
  TWindowManager windowManager_;

 private Q_SLOTS:
  void playingClipIsOnScreen() {
    TempSettings settings;
    TMovieUnderTest form({ClipPath(QStringLiteral("mpeg4.avi"))});
    form.show();
    // The first tick comes with the window's first turn of the event loop, not a tick later: the
    // movie is being opened by then, and plays as soon as it is open.
    QCoreApplication::processEvents();
    QCOMPARE(form.Vp1->FileName, ClipPath(QStringLiteral("mpeg4.avi")));
    QTRY_COMPARE_WITH_TIMEOUT(form.Vp1->GetMode(), int(TMediaPlayer::mpPlaying), 3000);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(WaitForFrames(form, 5, 5000));
    QCOMPARE(form.size(), QSize(320, 240));
    QTest::qWait(100);
    const ScreenLook look = Look(ScreenShot(form));
    // The test pattern: mostly saturated colour bars, not black, and the still picture is hidden.
    QVERIFY2(look.colourful > 0.4, qPrintable(QString::number(look.colourful)));
    QVERIFY2(look.black < 0.4, qPrintable(QString::number(look.black)));
    QVERIFY(!form.Image1->isVisible());
    // The picture as the widget itself gives it (QWidget::grab) is the one on the screen.
    const ScreenLook grabbed = Look(form.Panel1->findChild<TPictureSurface*>()->grab().toImage());
    QVERIFY2(grabbed.colourful > 0.4, qPrintable(QString::number(grabbed.colourful)));
  }

  // Paused, no new frame comes, yet a size step shows the held picture over the whole new size:
  // it is drawn again at that size, not left at the old one.
  void pausedPictureFillsANewSize() {
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY(StartPlaying(form, QStringLiteral("h264.mp4")));
    QVERIFY(WaitForFrames(form, 5, 5000));
    QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPaused));
    // libmpv takes the pause on its own thread: until it has, frames still come.
    auto* surface = form.Panel1->findChild<TPictureSurface*>();
    QElapsedTimer quiet;
    quiet.start();
    quint64 shown = surface->FramesShown();
    QVERIFY(QTest::qWaitFor(
        [&] {
          if (surface->FramesShown() != std::exchange(shown, surface->FramesShown()))
            quiet.restart();
          return quiet.elapsed() > 300;
        },
        3000));
    for (int step = 0; step < 3; ++step)
      QTest::keyClick(&form, Qt::Key_PageUp);
    QCOMPARE(form.size(), QSize(416, 312));
    // The strip the window grew by, right of the old picture.
    ScreenLook strip;
    const bool filled = QTest::qWaitFor(
        [&] {
          strip = Look(ScreenShot(form).copy(QRect(320, 0, 96, 312)));
          return strip.colourful > 0.3 && strip.black < 0.3;
        },
        3000);
    QVERIFY2(
        filled,
        qPrintable(QStringLiteral("colourful %1, black %2").arg(strip.colourful).arg(strip.black)));
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPaused));
  }

  void stillPictureWhenNothingPlays() {
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return form.Image1->isVisible(); }, 2000));
    QCOMPARE(form.size(), QSize(320, 240));
    QCOMPARE(form.Image1->geometry(), QRect(0, 0, 320, 240));
    QTest::qWait(200);
    const ScreenLook look = Look(ScreenShot(form));
    QVERIFY(look.black < 0.9);
    QVERIFY(look.colourful < 0.2);
  }

  // After a movie, a file that cannot be shown (no movie, sound alone): the still picture is on
  // the screen, not the movie's last frame above it.
  void stillPictureAfterAMovie_data() {
    QTest::addColumn<QString>("clip");
    QTest::newRow("no movie") << QStringLiteral("random.avi");
    QTest::newRow("sound alone") << QStringLiteral("tone.mp3");
  }
  void stillPictureAfterAMovie() {
    QFETCH(QString, clip);
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY(StartPlaying(form, QStringLiteral("h264.mp4")));
    QVERIFY(WaitForFrames(form, 5, 5000));
    form.Playback->PlayFile(ClipPath(clip));
    QVERIFY(QTest::qWaitFor([&] { return form.Image1->isVisible(); }, 3000));
    ScreenLook look;
    const bool still = QTest::qWaitFor(
        [&] {
          look = Look(ScreenShot(form));
          return look.colourful < 0.2 && look.black < 0.9;
        },
        2000);
    QVERIFY2(
        still,
        qPrintable(QStringLiteral("colourful %1, black %2").arg(look.colourful).arg(look.black)));
  }

  void nextWhilePausedOpensUnplayed() {
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY(StartPlaying(form, QStringLiteral("mpeg4.avi")));
    form.Playback->Pause(TChangeSource::Key);
    QCOMPARE(form.Playback->PlayState(), TPlayState::Held);
    TPlaylistDlg playlist(TPlaylistDlg::TStore::ReadOnly);
    playlist.InsertFile(ClipPath(QStringLiteral("red.avi")));
    form.SetPlaylist(&playlist);
    form.Playback->Next();
    QCOMPARE(form.Playback->PlayState(), TPlayState::FetchHeld);
    QVERIFY(QTest::qWaitFor(
        [&] {
          return form.Vp1->FileName == ClipPath(QStringLiteral("red.avi")) &&
                 !form.Playback->Opening();
        },
        2000));
    QCOMPARE(form.Playback->PlayState(), TPlayState::Held);
    QTest::qWait(300);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpStopped));
    QCOMPARE(form.Vp1->Position(), 0);
    form.Playback->Pause(TChangeSource::Key);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPlaying));
  }

  void dropWhilePausedPlays() {
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY(StartPlaying(form, QStringLiteral("mpeg4.avi")));
    QTest::keyClick(&form, Qt::Key_Space);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPaused));

    // A drop as the window system delivers it: two files, the first one plays at once (the second
    // after it). The source offers a move too; the files are taken as a copy.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(ClipPath(QStringLiteral("red.avi"))),
                  QUrl::fromLocalFile(ClipPath(QStringLiteral("h264.mp4")))});
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(10, 10), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QVERIFY(QTest::qWaitFor(
        [&] {
          return form.Vp1->FileName == ClipPath(QStringLiteral("red.avi")) &&
                 !form.Playback->Opening();
        },
        2000));
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPlaying));
    QCOMPARE(form.Playback->PlayState(), TPlayState::Playing);
  }

  // What assistive tools find: the window as a frame by its name, the picture named after what
  // plays, and the still picture with its line of text.
  void assistiveNames() {
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(form.Image1->isVisible(), 2000);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Velmora Movie"));
    QCOMPARE(form.windowTitle(), QStringLiteral(" Velmora Movie !"));
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(form.Panel1);
    QCOMPARE(picture->role(), QAccessible::Animation);
    QCOMPARE(picture->parent(), window);
    QVERIFY(window->indexOfChild(picture) >= 0);
    QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("No movie"));
    QAccessibleInterface* still = QAccessible::queryAccessibleInterface(form.Image1);
    QCOMPARE(still->role(), QAccessible::Graphic);
    QCOMPARE(still->parent(), picture);
    QCOMPARE(still->text(QAccessible::Name), QStringLiteral("Velmora Movie"));
    QCOMPARE(
        still->text(QAccessible::Description),
        QStringLiteral("Right-click here and choose Playlist... to add movies or drop them in."));
    form.SetStillMessage(QStringLiteral("3 entries tried; the next round in 5 s"));
    QCOMPARE(still->text(QAccessible::Description),
             QStringLiteral("3 entries tried; the next round in 5 s"));

    form.Playback->PlayFile(ClipPath(QStringLiteral("h264.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(picture->text(QAccessible::Name), QStringLiteral("h264.mp4"), 3000);
    QVERIFY(still->state().invisible);
    form.Playback->PlayFile(ClipPath(QStringLiteral("random.avi")));  // no movie in it
    QTRY_COMPARE_WITH_TIMEOUT(picture->text(QAccessible::Name), QStringLiteral("No movie"), 3000);
    QVERIFY(!still->state().invisible);
  }

  void menuKeys_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Menu") << QStringLiteral("Menu");
    QTest::newRow("Shift+F10") << QStringLiteral("shift+F10");
  }

  // The menu key and Shift+F10, pressed on the X server, open the menu over the middle of the
  // picture, with the keyboard in it.
  void menuKeys() {
    QFETCH(QString, key);
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_VERIFY_WITH_TIMEOUT(form.Image1->isVisible(), 2000);
    XKey(key);
    QTRY_VERIFY_WITH_TIMEOUT(form.PopupMenu1->isVisible(), 2000);
    QCOMPARE(form.PopupMenu1->pos(), form.Panel1->mapToGlobal(form.Panel1->rect().center()));
    // The keyboard works the menu: down to its first item, and Escape closes it.
    XKey(QStringLiteral("Down"));
    QTRY_COMPARE_WITH_TIMEOUT(form.PopupMenu1->activeAction(), form.PlaylistMI, 2000);
    XKey(QStringLiteral("Escape"));
    QTRY_VERIFY_WITH_TIMEOUT(!form.PopupMenu1->isVisible(), 2000);
  }

  void playbackKeys() {
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY(StartPlaying(form, QStringLiteral("h264.mp4")));
    QTest::keyClick(&form, Qt::Key_Space);  // Pause
    QCOMPARE(form.Playback->PlayState(), TPlayState::Held);
    form.Vp1->Seek(1000);
    form.Vp1->Pause();  // mode 1 -> stays stopped; the window still holds the movie
    QTest::keyClick(&form, Qt::Key_Up);  // Step: a tenth forward
    QVERIFY(qAbs(form.Vp1->Position() - 1200) <= 40);
    QTest::keyClick(&form, Qt::Key_Down);  // Back: a tenth back, held
    QVERIFY(qAbs(form.Vp1->Position() - 1000) <= 40);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPaused));
    QTest::keyClick(&form, Qt::Key_Left);  // Prev: the start, held (played for an instant)
    QVERIFY(form.Vp1->Position() <= 120);
    QCOMPARE(form.Vp1->GetMode(), int(TMediaPlayer::mpPaused));
    QTest::keyClick(&form, Qt::Key_Right);  // Next: the held movie gives way
    QCOMPARE(form.Playback->PlayState(), TPlayState::FetchHeld);
  }
};

QTEST_MAIN(MovieWindowTest)
#include "tst_MovieWindow.moc"
