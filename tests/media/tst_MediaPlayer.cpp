// SPDX-License-Identifier: GPL-3.0-or-later
// The media player control on real libmpv, with clips made by ffmpeg: which files open as video,
// the mode after each operation, exact steps, the guards, and files that must not freeze it.
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/OpenVideo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

class MediaPlayerTest : public QObject {
  Q_OBJECT

  // Waits until the player's mode is the given one, at most the timeout.
  static bool WaitForMode(TMediaPlayer& player, int mode, int timeoutMs) {
    return QTest::qWaitFor([&] { return player.GetMode() == mode; }, timeoutMs);
  }

  // Plays the 1 s red clip to its end with the named clip prepared after it.
  static bool PlayRedWithNext(TVideoPlayer& player, const QString& next) {
    if (!OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi")))) return false;
    QSignalSpy ended(&player, &TMediaPlayer::Ended);
    player.Play();
    player.PrepareNext(ClipPath(next));
    return ended.wait(4000);
  }

 private Q_SLOTS:
  void openVideo_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("staysOpen");
    QTest::newRow("MPEG-4 in AVI") << ClipPath(QStringLiteral("mpeg4.avi")) << true << true;
    QTest::newRow("MPEG-1 program stream") << ClipPath(QStringLiteral("mpeg1.mpg")) << true << true;
    QTest::newRow("H.264 QuickTime") << ClipPath(QStringLiteral("h264.mov")) << true << true;
    QTest::newRow("H.264 MP4") << ClipPath(QStringLiteral("h264.mp4")) << true << true;
    QTest::newRow("audio only") << ClipPath(QStringLiteral("tone.mp3")) << false << true;
    QTest::newRow("audio with cover picture")
        << ClipPath(QStringLiteral("tone-cover.mp3")) << false << true;
    QTest::newRow("random bytes") << ClipPath(QStringLiteral("random.avi")) << false << false;
    QTest::newRow("zero bytes") << ClipPath(QStringLiteral("empty.avi")) << false << false;
    QTest::newRow("missing") << ClipPath(QStringLiteral("no-such-file.avi")) << false << false;
    QTest::newRow("folder") << qEnvironmentVariable("VELMORA_CLIPS") << false << false;
    QTest::newRow("empty name") << QString() << false << false;
  }

  void openVideo() {
    QFETCH(QString, file);
    QFETCH(bool, video);
    QFETCH(bool, staysOpen);
    TVideoPlayer player(nullptr);
    // Open something first: a failed open must also close what was open.
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
    QCOMPARE(OpenVideoAndWait(player, file), video);
    QCOMPARE(player.DeviceID() != 0, staysOpen);
    QCOMPARE(player.GetMode(), staysOpen ? 1 : 0);
    if (video) {
      QVERIFY2(qAbs(player.Length() - 2000) <= 80, qPrintable(QString::number(player.Length())));
      QCOMPARE(player.StepLength(), player.Length() / 10);
      // The picture goes nowhere of its own: the window places it once, when it shows it.
      QCOMPARE(player.Display(), nullptr);
    }
  }

  void modesAndEnd() {
    TVideoPlayer player(nullptr);
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
    QCOMPARE(player.GetMode(), 1);
    QSignalSpy ended(&player, &TMediaPlayer::Ended);
    player.Play();
    QCOMPARE(player.GetMode(), 2);
    player.Pause();
    QCOMPARE(player.GetMode(), 5);
    player.Pause();
    QCOMPARE(player.GetMode(), 2);
    // A 1 s clip: it ends, stays open at its end, reads stopped, and says so once.
    QVERIFY(WaitForMode(player, 1, 4000));
    QVERIFY(ended.wait(1000) || ended.count() == 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(player.DeviceID() != 0);
    QVERIFY(player.Position() >= player.Length() - 100);
    QVERIFY(player.Position() <= player.Length());
    // Play at the end starts again from the beginning.
    player.Play();
    QVERIFY(player.Position() < 300);
    QCOMPARE(player.GetMode(), 2);
  }

  // When a frame last reached the screen: moments ago while the movie plays, longer and longer
  // while its picture stands still, nothing with no movie open.
  void frameShownAge() {
    QWidget window;
    window.resize(320, 240);
    TVideoPlayer player(nullptr);
    QCOMPARE(player.SinceFrameShownMs(), qint64{-1});
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("long.mp4"))));
    player.SetDisplay(&window);
    player.SetDisplayRect(QRect(0, 0, 320, 240));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    player.Play();
    const auto fresh = [&player] {
      const qint64 since = player.SinceFrameShownMs();
      return since >= 0 && since < 400;
    };
    QTRY_VERIFY_WITH_TIMEOUT(fresh(), 5000);
    player.Pause();
    QTRY_VERIFY_WITH_TIMEOUT(player.SinceFrameShownMs() > 1000, 5000);
    player.Pause();
    QTRY_VERIFY_WITH_TIMEOUT(fresh(), 5000);
    player.Close();
    QCOMPARE(player.SinceFrameShownMs(), qint64{-1});
  }

  void exactSteps_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("avi") << ClipPath(QStringLiteral("mpeg4.avi"));
    QTest::newRow("mpeg program stream") << ClipPath(QStringLiteral("mpeg1.mpg"));
    QTest::newRow("mp4") << ClipPath(QStringLiteral("h264.mp4"));
  }

  void exactSteps() {
    QFETCH(QString, file);
    TVideoPlayer player(nullptr);
    QVERIFY(OpenVideoAndWait(player, file));
    const int step = player.StepLength();
    QVERIFY(step > 0);
    player.Step();
    QCOMPARE(player.GetMode(), 1);
    QVERIFY(qAbs(player.Position() - step) <= 40);
    player.Step();
    QVERIFY(qAbs(player.Position() - 2 * step) <= 40);
    player.Back();
    QVERIFY(qAbs(player.Position() - step) <= 40);
    player.Seek(0);
    QCOMPARE(player.Position(), 0);
    player.Seek(player.Length() + 5000);
    QCOMPARE(player.Position(), player.Length());
    // Step from the very end rewinds first.
    player.Step();
    QVERIFY(qAbs(player.Position() - step) <= 40);
  }

  void guardsWithNothingOpen() {
    TVideoPlayer player(nullptr);
    QCOMPARE(player.GetMode(), 0);
    QCOMPARE(player.Position(), 0);
    QCOMPARE(player.DeviceID(), 0);
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Length());
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Seek(0));
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Play());
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Pause());
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Step());
    QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player.Back());
    QRect rect(3, 4, 5, 6);
    player.GetDisplayRect(rect);
    QCOMPARE(rect, QRect(3, 4, 5, 6));
    // An audio file is open but has no picture: the rectangle stays the caller's too.
    QVERIFY(!OpenVideoAndWait(player, ClipPath(QStringLiteral("tone.mp3"))));
    player.GetDisplayRect(rect);
    QCOMPARE(rect, QRect(3, 4, 5, 6));
    // Step and Back do nothing without video, and raise nothing.
    player.Step();
    player.Back();
  }

  void displayRectangle() {
    QWidget panel;
    panel.resize(400, 300);
    TVideoPlayer player(&panel);
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("mpeg4.avi"))));
    player.SetDisplay(&panel);
    player.SetDisplayRect(QRect(10, 20, 0, 0));
    QRect rect;
    player.GetDisplayRect(rect);
    QCOMPARE(rect, QRect(10, 20, 320, 240));  // the picture's own size
    player.SetDisplayRect(QRect(0, 0, 400, 300));
    player.GetDisplayRect(rect);
    QCOMPARE(rect, QRect(0, 0, 400, 300));
  }

  void endIsReportedFromTheEventLoopOnly() {
    // A query (here a look at the mode) answers what the player has reported, and reads nothing
    // new itself: the end comes from the event loop alone, so no caller of the player is ever
    // re-entered, and a query changes nothing.
    TVideoPlayer player(nullptr);
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));  // 1 s
    QSignalSpy ended(&player, &TMediaPlayer::Ended);
    player.Play();
    QThread::msleep(2000);
    QCOMPARE(player.GetMode(), 2);
    QCOMPARE(ended.count(), 0);
    QVERIFY(ended.wait(1000));
    QCOMPARE(ended.count(), 1);
    QCOMPARE(player.GetMode(), 1);
    // A listener opens and plays the next movie straight from the report, as the movie window
    // does: each of those ends is reported in turn.
    int reports = 0;
    connect(&player, &TMediaPlayer::Ended, this, [&] {
      if (++reports >= 3) return;
      QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
      player.Play();
    });
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
    player.Play();
    QTRY_COMPARE_WITH_TIMEOUT(reports, 3, 10000);
  }

  void preparedNextFollowsAtOnce() {
    TVideoPlayer player(nullptr);
    QVERIFY(PlayRedWithNext(player, QStringLiteral("h264.mp4")));
    QCOMPARE(player.GetMode(), 1);
    // Opening the prepared file takes it as it is, already under way: its length is its own.
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("h264.mp4"))));
    QVERIFY2(qAbs(player.Length() - 2000) <= 80, qPrintable(QString::number(player.Length())));
    player.Play();
    QCOMPARE(player.GetMode(), 2);
    // With nothing prepared after it, it is held at its end as usual.
    QVERIFY(WaitForMode(player, 1, 4000));
    QTest::qWait(300);
    QVERIFY(player.Position() >= player.Length() - 100);
  }

  // A prepared file with no picture is held still at its start when the one before ends, as
  // when it is opened itself: sound alone never plays on its own.
  void preparedFileWithoutVideoStaysHeld() {
    TVideoPlayer player(nullptr);
    QVERIFY(PlayRedWithNext(player, QStringLiteral("tone.mp3")));
    QTest::qWait(600);
    QVERIFY(!OpenVideoAndWait(player, ClipPath(QStringLiteral("tone.mp3"))));
    QCOMPARE(player.GetMode(), 1);
    QVERIFY2(player.Position() < 100, qPrintable(QString::number(player.Position())));
    QTest::qWait(500);
    QVERIFY2(player.Position() < 100, qPrintable(QString::number(player.Position())));
  }

  void preparedNextIsCancelled_data() {
    QTest::addColumn<QString>("cancel");
    QTest::newRow("pause") << QStringLiteral("pause");
    QTest::newRow("seek") << QStringLiteral("seek");
    QTest::newRow("another file opened") << QStringLiteral("open");
  }

  void preparedNextIsCancelled() {
    // After the cancel, the open movie plays to its end and stays there: libmpv does not run
    // on into the file that was prepared.
    QFETCH(QString, cancel);
    TVideoPlayer player(nullptr);
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
    player.Play();
    player.PrepareNext(ClipPath(QStringLiteral("h264.mp4")));
    if (cancel == QStringLiteral("pause")) {
      player.Pause();
      player.Pause();
    } else if (cancel == QStringLiteral("seek")) {
      player.Seek(500);
      player.Play();
    } else {
      QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
      player.Play();
    }
    QSignalSpy ended(&player, &TMediaPlayer::Ended);
    QVERIFY(ended.wait(4000));
    QTest::qWait(300);
    QCOMPARE(player.GetMode(), 1);
    QVERIFY2(qAbs(player.Length() - 1000) <= 80, qPrintable(QString::number(player.Length())));
    QVERIFY2(player.Position() >= player.Length() - 100,
             qPrintable(QString::number(player.Position())));
  }

  void preparedNextThatFails() {
    TVideoPlayer player(nullptr);
    QVERIFY(PlayRedWithNext(player, QStringLiteral("random.avi")));
    QVERIFY(!OpenVideoAndWait(player, ClipPath(QStringLiteral("random.avi"))));
    QCOMPARE(player.DeviceID(), 0);
    // The player goes on with the next file as usual.
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("mpeg4.avi"))));
    player.Play();
    QCOMPARE(player.GetMode(), 2);
  }

  void fifoDoesNotFreeze() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.avi"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TVideoPlayer player(nullptr);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!OpenVideoAndWait(player, fifo));
    QVERIFY(clock.elapsed() < 2000);
    QCOMPARE(player.DeviceID(), 0);
    // The player still works afterwards.
    QVERIFY(OpenVideoAndWait(player, ClipPath(QStringLiteral("red.avi"))));
  }

  // Every form of a name opens the file it names: a link under its own name, a relative name
  // from the working folder, even one that libmpv would read as standard input ("-").
  void namesOpenAsGiven() {
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("link.avi"));
    QVERIFY(QFile::link(ClipPath(QStringLiteral("red.avi")), link));
    QVERIFY(QFile::copy(ClipPath(QStringLiteral("red.avi")), dir.filePath(QStringLiteral("-"))));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    TVideoPlayer player(nullptr);
    for (const QString& name : {link, QStringLiteral("link.avi"), QStringLiteral("-")}) {
      QVERIFY2(OpenVideoAndWait(player, name), qPrintable(name));
      QCOMPARE(player.FileName, name);
    }
    QVERIFY(!OpenVideoAndWait(player, QStringLiteral("gone.avi")));
    QCOMPARE(player.Failure(), TOpenFailure::NoSuchFile);
    QDir::setCurrent(before);
  }
};

QTEST_MAIN(MediaPlayerTest)
#include "tst_MediaPlayer.moc"
