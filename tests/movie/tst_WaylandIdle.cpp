// SPDX-License-Identifier: GPL-3.0-or-later
// The kiosk: the movie window full screen under cage (headless; run through
// tests/wayland/under_compositor.sh) with real libmpv, and the compositor kept awake while a movie
// plays, and only then, as swayidle sees it: its "timeout 2" never fires while the movie plays,
// and fires with the still picture and with the movie held.
#include "desktop/ScreenSaver.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

// swayidle as a kiosk would run it, touching a file when the compositor has been idle for 2 s.
class IdleWatch final {
 public:
  IdleWatch() : fired_(dir_.filePath(QStringLiteral("idle"))) {
    process_.start(QStringLiteral("swayidle"), {QStringLiteral("timeout"), QStringLiteral("2"),
                                                QStringLiteral("touch '%1'").arg(fired_)});
  }
  ~IdleWatch() {
    process_.terminate();
    process_.waitForFinished(2000);
  }
  IdleWatch(const IdleWatch&) = delete;
  IdleWatch& operator=(const IdleWatch&) = delete;

  bool Started() { return process_.waitForStarted(5000); }
  bool Fired() const { return QFile::exists(fired_); }

 private:
  QTemporaryDir dir_;
  QString fired_;
  QProcess process_;
};

}  // namespace

class WaylandIdleTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
      QSKIP("needs a Wayland compositor: run through tests/wayland/under_compositor.sh");
  }

  void inhibitFollowsPlayback() {
    TempSettings settings;
    // As the kiosk's service starts it.
    WriteRegFlag(Setting::kMovieSection, Setting::kFullScreen, true);
    TMovieUnderTest movie(QStringList{});
    auto* inhibitor = movie.findChild<TScreenSaverInhibitor*>();
    QVERIFY(inhibitor);
    movie.show();
    QVERIFY(QTest::qWaitForWindowExposed(&movie));
    // cage shows its one window over the whole screen (maximized, in its words), the picture
    // panel with it.
    QTRY_COMPARE(movie.size(), movie.screen()->size());
    QCOMPARE(movie.Panel1->size(), movie.screen()->size());
    QVERIFY(movie.FullScreenMI->isChecked());

    // Each state, then whether swayidle's timeout fires within a second more than it.
    struct Row {
      const char* state;
      bool inhibited;
    };
    for (const Row row : {Row{"still picture", false}, Row{"playing", true}, Row{"held", false}}) {
      const QByteArray state(row.state);
      if (state == "playing") {
        movie.Playback->PlayFile(ClipPath(QStringLiteral("hd.mp4")));
        QTRY_COMPARE(movie.Playback->PlayState(), TPlayState::Playing);
        QTRY_VERIFY(movie.Vp1->GetMode() == TMediaPlayer::mpPlaying);
      } else if (state == "held") {
        movie.Playback->Pause(TChangeSource::Key);
        QTRY_COMPARE(movie.Playback->PlayState(), TPlayState::Held);
      }
      QTRY_COMPARE(inhibitor->HoldsWaylandInhibitor(), row.inhibited);
      IdleWatch idle;
      QVERIFY(idle.Started());
      if (row.inhibited) {
        QTest::qWait(3000);
        QVERIFY2(!idle.Fired(), row.state);
      } else {
        QTRY_VERIFY2_WITH_TIMEOUT(idle.Fired(), row.state, 4000);
      }
    }
    movie.close();
    QVERIFY(!inhibitor->HoldsWaylandInhibitor());
  }
};

QTEST_MAIN(WaylandIdleTest)
#include "tst_WaylandIdle.moc"
