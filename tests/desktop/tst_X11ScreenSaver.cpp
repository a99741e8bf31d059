// SPDX-License-Identifier: GPL-3.0-or-later
// The X server's own screen saver while a movie plays, with no desktop service on the session
// bus (a private one) and openbox alone, as on a kiosk box. The saver's timeout is set to 2 s
// (as `xset s 2 2` does) and its state read through the MIT-SCREEN-SAVER extension: it never
// comes on while a movie plays for longer than twice the timeout, and it comes again once the
// movie is held, has ended or its window is closed, and once a player that held it is killed.
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/X11Server.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace {

constexpr int kTimeoutS = 2;
// Long enough for the saver to have come twice over, and less than the short clip's 5 s.
constexpr int kPlayedMs = 2 * kTimeoutS * 1000 + 500;
// The saver comes a timeout after the hold ends; some room for a loaded machine.
constexpr int kComesMs = kTimeoutS * 1000 + 3000;
constexpr int kStartMs = 15000;

QString Xset(const QStringList& arguments) {
  QProcess xset;
  xset.start(QStringLiteral("xset"), arguments);
  xset.waitForFinished(5000);
  return QString::fromLocal8Bit(xset.readAllStandardOutput());
}

// Records whether a check ever held while the test waits.
class TWatch final {
 public:
  explicit TWatch(std::function<bool()> check) : check_(std::move(check)) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, [this] { seen_ = seen_ || check_(); });
    timer_.start();
  }
  bool Seen() const { return seen_; }

 private:
  std::function<bool()> check_;
  QTimer timer_;
  bool seen_ = false;
};

enum class TEnd { Held, Ended, Closed };

}  // namespace

Q_DECLARE_METATYPE(TEnd)

class X11ScreenSaverTest : public QObject {
  Q_OBJECT

  xcb_get_screen_saver_reply_t before_ = {};

  // Plays a clip in a movie window until it has played kPlayedMs, and says whether it played
  // that long without the check ever holding.
  bool PlayedWithout(TMovieForm& form, const QString& clip, const std::function<bool()>& check) {
    form.show();
    form.Playback->PlayFile(ClipPath(clip));
    if (!QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }, kStartMs))
      return false;
    const TWatch watch(check);
    const bool played = QTest::qWaitFor(
        [&] { return watch.Seen() || form.Vp1->Position() >= kPlayedMs; }, kStartMs + kPlayedMs);
    return played && !watch.Seen() && form.Vp1->GetMode() == TMediaPlayer::mpPlaying;
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(X11Connection(), "runs on X11");
    QVERIFY2(X11HasExtension("MIT-SCREEN-SAVER"), "the X server has the screen saver extension");
  }

  void init() {
    xcb_connection_t* connection = X11Connection();
    xcb_get_screen_saver_reply_t* saver =
        xcb_get_screen_saver_reply(connection, xcb_get_screen_saver(connection), nullptr);
    QVERIFY(saver);
    before_ = *saver;
    std::free(saver);
    xcb_set_screen_saver(connection, kTimeoutS, kTimeoutS, before_.prefer_blanking,
                         before_.allow_exposures);
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
  }

  void cleanup() {
    // The display goes on to other tests: its saver as it was, and not showing.
    xcb_connection_t* connection = X11Connection();
    xcb_set_screen_saver(connection, static_cast<int16_t>(before_.timeout),
                         static_cast<int16_t>(before_.interval), before_.prefer_blanking,
                         before_.allow_exposures);
    xcb_force_screen_saver(connection, XCB_SCREEN_SAVER_RESET);
    xcb_flush(connection);
  }

  void heldWhilePlaying_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<TEnd>("end");
    QTest::newRow("held") << QStringLiteral("long.mp4") << TEnd::Held;
    QTest::newRow("ended") << QStringLiteral("bars.mp4") << TEnd::Ended;
    QTest::newRow("window closed") << QStringLiteral("long.mp4") << TEnd::Closed;
  }

  void heldWhilePlaying() {
    QFETCH(QString, clip);
    QFETCH(TEnd, end);
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY2(PlayedWithout(form, clip, X11SaverOn), "the saver stays off while the movie plays");
    switch (end) {
      case TEnd::Held:
        form.Playback->Pause(TChangeSource::Key);
        break;
      case TEnd::Ended:
        QTRY_VERIFY_WITH_TIMEOUT(form.Vp1->GetMode() != TMediaPlayer::mpPlaying, kStartMs);
        break;
      case TEnd::Closed:
        form.close();
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), kComesMs);
  }

  void givenBackWhenThePlayerDies() {
    TempSettings settings;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    player.setProcessEnvironment(env);
    player.start(ProgramPath(), {ClipPath(QStringLiteral("long.mp4"))});
    QByteArray err;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   err += player.readAllStandardError();
                   return err.contains("playing ");
                 },
                 kStartMs),
             err.constData());
    // The saver may have come on while the program started; playing puts it off.
    QTRY_VERIFY_WITH_TIMEOUT(!X11SaverOn(), kComesMs);
    QElapsedTimer playing;
    playing.start();
    const TWatch watch(X11SaverOn);
    QVERIFY(QTest::qWaitFor([&] { return watch.Seen() || playing.elapsed() >= kPlayedMs; },
                            kPlayedMs + kStartMs));
    QVERIFY2(!watch.Seen(), "the saver stays off while the player plays");
    player.kill();  // no chance to give anything back
    QVERIFY(player.waitForFinished(kStartMs));
    QTRY_VERIFY_WITH_TIMEOUT(X11SaverOn(), kComesMs);
  }

  void dpmsHeldWhilePlaying() {
    if (!X11HasExtension("DPMS"))
      QSKIP(
          "this X server has no DPMS (Xvfb has none); where it has, the saver's suspend "
          "stops DPMS's timeouts too");
    // DPMS as xset tells it, put back however the test ends.
    const QString before = Xset({QStringLiteral("q")});
    const QRegularExpressionMatch was =
        QRegularExpression(QStringLiteral(R"(Standby: (\d+)\s+Suspend: (\d+)\s+Off: (\d+))"))
            .match(before);
    const auto restore = qScopeGuard([&] {
      Xset({QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("on")});
      if (was.hasMatch())
        Xset({QStringLiteral("dpms"), was.captured(1), was.captured(2), was.captured(3)});
      Xset({before.contains(QStringLiteral("DPMS is Enabled")) ? QStringLiteral("+dpms")
                                                               : QStringLiteral("-dpms")});
    });
    const QString timeout = QString::number(kTimeoutS);
    Xset({QStringLiteral("dpms"), timeout, timeout, timeout});
    Xset({QStringLiteral("+dpms")});
    const auto monitorOff = [] {
      return !Xset({QStringLiteral("q")}).contains(QStringLiteral("Monitor is On"));
    };
    TempSettings settings;
    TMovieUnderTest form({});
    QVERIFY2(PlayedWithout(form, QStringLiteral("long.mp4"), monitorOff),
             "the monitor stays on while the movie plays");
    form.close();
    QTRY_VERIFY_WITH_TIMEOUT(monitorOff(), kComesMs);
  }
};

QTEST_MAIN(X11ScreenSaverTest)
#include "tst_X11ScreenSaver.moc"
