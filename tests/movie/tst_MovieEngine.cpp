// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window on real libmpv when the player takes its time: commands given while a movie
// is still opening (a share slow to wake) come out as if it had opened at once, and a long pause
// breaks nothing that follows it.
#include "media/MpvDevice.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/Playlist.h"
#include "support/Clips.h"
#include "support/HangingShare.h"
#include "support/MovieUnderTest.h"
#include "support/ScopedLimits.h"
#include "support/TempSettings.h"

#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

namespace {

// The movie window on the real device with the media limits in force, shown, its tick running.
struct Window {
  TempSettings settings;
  TMovieUnderTest form;

  Window() : form(QStringList{}, std::make_unique<TMpvDevice>()) { form.show(); }

  // Drops the file, and answers once its open is under way.
  bool Open(const QString& file) {
    form.Playback->PlayFile(file);
    form.Playback->Tick();
    return form.Playback->Opening() && form.Vp1->FileName == file;
  }

  bool Playing() const { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }
};

}  // namespace

class MovieEngineTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // The player is never given up in these tests: a warning that it was fails them.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("starting a new player")));
  }

  // Space, Right and Up while the movie opens: kept, and carried out once it is open, with the
  // same outcome from a local file (open at once) as from a share that answers its first read
  // after 1.5 s.
  void commandsDuringAnOpen_data() {
    QTest::addColumn<bool>("slow");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("playing");
    for (const bool slow : {false, true}) {
      const char* where = slow ? "slow share" : "local";
      QTest::addRow("%s: nothing", where) << slow << QString() << 1 << true;
      QTest::addRow("%s: Space holds it", where) << slow << QStringLiteral("Space") << 2 << false;
      QTest::addRow("%s: Up steps on", where) << slow << QStringLiteral("Up") << 1 << true;
      QTest::addRow("%s: Right goes on", where) << slow << QStringLiteral("Right") << 0 << true;
    }
  }

  void commandsDuringAnOpen() {
    QFETCH(bool, slow);
    QFETCH(QString, command);
    QFETCH(int, state);
    QFETCH(bool, playing);
    HangingShare share(QFileInfo(ClipPath(QStringLiteral("hd.mp4"))).path());
    if (slow && !share.Mounted())
      QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    Window w;
    const QString file =
        slow ? share.Path(QStringLiteral("slow-hd.mp4")) : ClipPath(QStringLiteral("hd.mp4"));
    QVERIFY(w.Open(file));
    if (command == QStringLiteral("Space")) w.form.Playback->Pause(TChangeSource::Key);
    if (command == QStringLiteral("Up")) w.form.Playback->Step();
    if (command == QStringLiteral("Right")) w.form.Playback->Next();
    if (slow) {
      QTest::qWait(300);
      QVERIFY(w.form.Playback->Opening());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.form.Playback->Opening(), 5000);
    QCOMPARE(int(w.form.Playback->PlayState()), state);
    if (command == QStringLiteral("Right")) {
      // On to the next movie: the playlist has none, so the still picture shows.
      QTRY_VERIFY_WITH_TIMEOUT(w.form.Image1->isVisible(), 3000);
      return;
    }
    QCOMPARE(w.Playing(), playing);
    // A tenth of the 10 s movie on, or at its start.
    const int from = command == QStringLiteral("Up") ? 1000 : 0;
    QTRY_VERIFY(w.form.Vp1->Position() >= from);
    QVERIFY2(w.form.Vp1->Position() < from + 1000,
             qPrintable(QString::number(w.form.Vp1->Position())));
  }

  // A pause far longer than the stall limit, then a drop, or Right (the next movie held) and
  // Space after a long hold: the movie plays, and no player is given up.
  void longPauseBreaksNothing_data() {
    QTest::addColumn<QString>("after");
    QTest::newRow("drop") << QStringLiteral("drop");
    QTest::newRow("Right, a long hold, Space") << QStringLiteral("next");
  }

  void longPauseBreaksNothing() {
    QFETCH(QString, after);
    const ScopedLimits media(MediaLimits());
    media->stall = std::chrono::milliseconds(800);
    const int longPause = static_cast<int>(media->stall.count()) * 3;
    Window w;
    QVERIFY(w.Open(ClipPath(QStringLiteral("hd.mp4"))));
    QTRY_VERIFY_WITH_TIMEOUT(w.Playing(), 3000);
    w.form.Playback->Pause(TChangeSource::Key);
    QCOMPARE(w.form.Playback->PlayState(), TPlayState::Held);
    QTest::qWait(longPause);
    const QString next = ClipPath(QStringLiteral("h264.mp4"));
    // Right while held opens the playlist's next movie held.
    TPlaylistDlg playlist(TPlaylistDlg::TStore::ReadOnly);
    playlist.InsertFile(next);
    w.form.SetPlaylist(&playlist);
    if (after == QStringLiteral("drop")) {
      w.form.Playback->PlayFile(next);
    } else {
      w.form.Playback->Next();
      QTRY_VERIFY(w.form.Vp1->FileName == next && !w.form.Playback->Opening());
      QCOMPARE(w.form.Playback->PlayState(), TPlayState::Held);
      QTest::qWait(longPause);
      w.form.Playback->Pause(TChangeSource::Key);
    }
    QTRY_VERIFY(w.form.Vp1->FileName == next && !w.form.Playback->Opening());
    QVERIFY(w.Playing());
    QTRY_VERIFY_WITH_TIMEOUT(w.form.Vp1->Position() > 500, 3000);
    QCOMPARE(w.form.Playback->PlayState(), TPlayState::Playing);
    QVERIFY(!w.form.Image1->isVisible());
  }
};

QTEST_MAIN(MovieEngineTest)
#include "tst_MovieEngine.moc"
