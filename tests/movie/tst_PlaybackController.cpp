// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller's tick and its five commands as tables:
// (state, player mode, event) -> (player calls, new state), on a scripted media device.
#include "movie/Movie.h"
#include "movie/VideoPlayer.h"
#include "support/FakeMediaDevice.h"
#include "support/HangingShare.h"
#include "support/TempSettings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

const QString kMovieA = QStringLiteral("/movies/a.avi");
const QString kMovieB = QStringLiteral("/movies/b.avi");
const QString kSound = QStringLiteral("/movies/sound.mp3");

enum PlayerSetup { NothingOpen, Stopped, Playing, Paused, PlayedToEnd };

struct Fixture {
  TempSettings settings;
  FakeMediaDevice* device = nullptr;
  std::unique_ptr<TMovieForm> form;

  explicit Fixture(QStringList params = {}) {
    auto owned = std::make_unique<FakeMediaDevice>();
    device = owned.get();
    device->Movies[kMovieA] = {true, 2000};
    device->Movies[kMovieB] = {true, 3000};
    device->Movies[kSound] = {false, 2000};
    form = std::make_unique<TMovieForm>(std::move(params), std::move(owned));
    form->Timer1->stop();  // the test runs every tick itself
    form->Started = true;
  }

  // Puts movie A in the player in the given mode at the given position, then forgets the calls.
  void Setup(PlayerSetup setup, int position = 0) {
    if (setup != NothingOpen) {
      QVERIFY(form->Vp1->OpenVideo(kMovieA));
      if (position) form->Vp1->Seek(position);
      if (setup == Playing || setup == Paused || setup == PlayedToEnd) form->Vp1->Play();
      if (setup == Paused) form->Vp1->Pause();
      if (setup == PlayedToEnd) device->AtEndNow = true;
    }
    device->Calls.clear();
  }

  // One tick, and the outcome of the open it started, which the device reports from the event
  // loop.
  void Tick() {
    form->Timer1Timer();
    QTRY_VERIFY(!form->OpeningMovie());
  }
};

}  // namespace

class PlaybackControllerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void tick_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("pending");
    QTest::addColumn<QStringList>("loads");
    QTest::addColumn<bool>("played");
    QTest::addColumn<int>("newState");
    QTest::addColumn<bool>("stillPicture");
    const QString none;
    const QStringList noLoad;
    const auto load = [](const QString& path) {
      return QStringList{QStringLiteral("load ") + path};
    };
    // The playlist is empty here: with no explicit file the tick opens the empty name, which fails.
    QTest::newRow("playing: nothing to do")
        << 1 << int(Playing) << none << noLoad << false << 1 << false;
    QTest::newRow("held: nothing to do")
        << 2 << int(Paused) << kMovieB << noLoad << false << 2 << false;
    QTest::newRow("movie ended, empty playlist")
        << 1 << int(PlayedToEnd) << none << load(QString()) << false << 0 << true;
    QTest::newRow("movie ended, pending file plays")
        << 1 << int(PlayedToEnd) << kMovieB << load(kMovieB) << true << 1 << false;
    QTest::newRow("fetch: pending file plays")
        << 0 << int(NothingOpen) << kMovieA << load(kMovieA) << true << 1 << false;
    QTest::newRow("fetch after Next while paused: opened, not played")
        << 3 << int(Paused) << kMovieB << load(kMovieB) << false << 2 << false;
    QTest::newRow("fetch: no video")
        << 0 << int(NothingOpen) << kSound << load(kSound) << false << 0 << true;
    QTest::newRow("fetch held: no video keeps 3")
        << 3 << int(NothingOpen) << kSound << load(kSound) << false << 3 << true;
    QTest::newRow("fetch: missing file")
        << 0 << int(Playing) << QStringLiteral("/movies/gone.avi")
        << load(QStringLiteral("/movies/gone.avi")) << false << 0 << true;
  }

  void tick() {
    QFETCH(int, state);
    QFETCH(int, setup);
    QFETCH(QString, pending);
    QFETCH(QStringList, loads);
    QFETCH(bool, played);
    QFETCH(int, newState);
    QFETCH(bool, stillPicture);
    Fixture f;
    f.Setup(static_cast<PlayerSetup>(setup));
    f.form->PlayState = static_cast<std::uint8_t>(state);
    if (!pending.isEmpty()) {
      f.form->HasPendingFile = true;
      f.form->PendingFile = pending;
    }
    f.Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")), loads);
    QCOMPARE(f.device->Calls.contains(QStringLiteral("play")), played);
    QCOMPARE(int(f.form->PlayState), newState);
    QCOMPARE(f.form->Image1->isVisibleTo(f.form.get()), stillPicture);
    QCOMPARE(f.form->HasPendingFile, !loads.isEmpty() ? false : !pending.isEmpty());
  }

  // An open that takes its time holds nothing up: the tick starts it and returns; ticks
  // meanwhile open nothing else; the outcome is taken as soon as the device reports it, with no
  // tick, and decided as the tick decides. Commands given meanwhile are kept, and take effect
  // once the movie is open, in order, as if it had opened at once.
  void slowOpen_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("newState");
    QTest::addColumn<bool>("stillPicture");
    const QStringList none;
    const QString play = QStringLiteral("play");
    const QString pause = QStringLiteral("pause");
    const QString space = QStringLiteral("Pause");
    QTest::newRow("plays") << 0 << kMovieA << none << QStringList{play} << 1 << false;
    QTest::newRow("Next while paused: held") << 3 << kMovieA << none << QStringList{} << 2 << false;
    QTest::newRow("Space: held") << 0 << kMovieA << QStringList{space} << QStringList{} << 2
                                 << false;
    QTest::newRow("Space twice: plays")
        << 0 << kMovieA << QStringList{space, space} << QStringList{play} << 1 << false;
    QTest::newRow("held, Space: plays")
        << 3 << kMovieA << QStringList{space} << QStringList{play} << 1 << false;
    QTest::newRow("Right: on to the next")
        << 0 << kMovieA << QStringList{QStringLiteral("Next")} << QStringList{play} << 0 << false;
    QTest::newRow("Up: a tenth on")
        << 0 << kMovieA << QStringList{QStringLiteral("Step")}
        << QStringList{play, pause, QStringLiteral("seek 200"), play} << 1 << false;
    QTest::newRow("Space, then Up: held a tenth on")
        << 0 << kMovieA << QStringList{space, QStringLiteral("Step")}
        << QStringList{pause, QStringLiteral("seek 200")} << 2 << false;
    QTest::newRow("fails: the still picture, on to the next")
        << 0 << QStringLiteral("/movies/gone.avi") << QStringList{QStringLiteral("Step")}
        << QStringList{} << 0 << true;
  }

  void slowOpen() {
    QFETCH(int, state);
    QFETCH(QString, file);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, calls);
    QFETCH(int, newState);
    QFETCH(bool, stillPicture);
    Fixture f;
    f.device->Slow << file;
    f.form->PlayState = static_cast<std::uint8_t>(state);
    f.form->HasPendingFile = true;
    f.form->PendingFile = file;
    f.form->Timer1Timer();
    f.form->Timer1Timer();
    const QMap<QString, void (TMovieForm::*)()> handlers{
        {QStringLiteral("Step"), &TMovieForm::StepMIClick},
        {QStringLiteral("Next"), &TMovieForm::NextMIClick},
        {QStringLiteral("Pause"), &TMovieForm::PauseMIClick}};
    for (const QString& command : commands)
      (f.form.get()->*handlers[command])();
    QCOMPARE(f.device->Calls, QStringList{QStringLiteral("load ") + file});
    QCOMPARE(f.form->Vp1->GetMode(), int(TMediaPlayer::mpNotReady));
    f.device->Calls.clear();

    QSignalSpy done(f.form->Vp1, &TMediaPlayer::OpenDone);
    f.device->FinishSlowLoad();
    QVERIFY(done.wait(1000));
    QCOMPARE(f.device->Calls, calls);
    QCOMPARE(int(f.form->PlayState), newState);
    QCOMPARE(f.form->Image1->isVisibleTo(f.form.get()), stillPicture);
    // Taken once: the next tick goes on from there.
    f.form->Timer1Timer();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).size(),
             stillPicture || newState == 0 ? 1 : 0);
  }

  // A file dropped while another is still opening goes first: its open replaces the other's.
  void dropDuringSlowOpen() {
    Fixture f;
    f.device->Slow << kMovieA;
    f.form->HasPendingFile = true;
    f.form->PendingFile = kMovieA;
    f.form->Timer1Timer();
    f.form->HasPendingFile = true;
    f.form->PendingFile = kMovieB;
    f.Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
             (QStringList{QStringLiteral("load ") + kMovieA, QStringLiteral("load ") + kMovieB}));
    QCOMPARE(int(f.form->PlayState), 1);
    QCOMPARE(f.form->Vp1->Length(), 3000);
    f.device->FinishSlowLoad();
    QTest::qWait(50);
    QCOMPARE(f.form->Vp1->Length(), 3000);
  }

  void commandLine() {
    // The first tick takes parameter 1; a pending file of the same tick wins over it.
    {
      Fixture f({kMovieA, kMovieB});
      f.form->Started = false;
      f.Tick();
      QVERIFY(f.form->CommandLineMode);
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
               QStringList{QStringLiteral("load ") + kMovieA});
      QCOMPARE(int(f.form->PlayState), 1);
      // When it has ended and nothing else is asked for, the window closes; the playlist is never
      // consulted.
      f.device->AtEndNow = true;
      QSignalSpy closed(f.form.get(), &TMovieForm::Closed);
      f.form->Timer1Timer();
      QCOMPARE(closed.count(), 1);
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).size(), 1);
      QCOMPARE(f.form->ExitStatus(), 0);
    }
    {
      Fixture f({kMovieA});
      f.form->Started = false;
      f.form->HasPendingFile = true;
      f.form->PendingFile = kMovieB;
      f.form->Timer1Timer();
      QVERIFY(f.form->CommandLineMode);
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
               QStringList{QStringLiteral("load ") + kMovieB});
    }
    {
      // A command-line movie that cannot be shown: the still picture for one tick, then the end.
      Fixture f({QStringLiteral("/movies/gone.avi")});
      f.form->Started = false;
      QSignalSpy closed(f.form.get(), &TMovieForm::Closed);
      f.Tick();
      QVERIFY(f.form->Image1->isVisibleTo(f.form.get()));
      QCOMPARE(closed.count(), 0);
      f.form->Timer1Timer();
      QCOMPARE(closed.count(), 1);
      // The program says so in its exit status.
      QCOMPARE(f.form->ExitStatus(), 1);
    }
    {
      // One that cannot be shown, then a dropped one that plays: the run ends well.
      Fixture f({QStringLiteral("/movies/gone.avi")});
      f.form->Started = false;
      f.Tick();
      f.form->HasPendingFile = true;
      f.form->PendingFile = kMovieA;
      f.Tick();
      f.device->AtEndNow = true;
      f.form->Timer1Timer();
      QCOMPARE(f.form->ExitStatus(), 0);
    }
  }

  void commands_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("setup");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("newState");
    const QString pause = QStringLiteral("pause");
    const QString play = QStringLiteral("play");
    const QString seek0 = QStringLiteral("seek 0");
    // Movie A: 2000 ms long, step length 200.
    QTest::newRow("Step while playing")
        << 1 << int(Playing) << 0 << QStringLiteral("Step")
        << QStringList{pause, QStringLiteral("seek 200"), play} << 1;
    QTest::newRow("Step while held") << 2 << int(Paused) << 1000 << QStringLiteral("Step")
                                     << QStringList{pause, QStringLiteral("seek 1200")} << 2;
    QTest::newRow("Step in the last tenth, playing")
        << 1 << int(Playing) << 1850 << QStringLiteral("Step") << QStringList{} << 0;
    QTest::newRow("Step in the last tenth, held")
        << 2 << int(Paused) << 1850 << QStringLiteral("Step") << QStringList{} << 3;
    QTest::newRow("Back while playing")
        << 1 << int(Playing) << 1000 << QStringLiteral("Back")
        << QStringList{pause, QStringLiteral("seek 800"), play} << 1;
    QTest::newRow("Back in the first tenth, held")
        << 2 << int(Paused) << 150 << QStringLiteral("Back")
        << QStringList{pause, seek0, play, pause} << 2;
    QTest::newRow("Next while playing")
        << 1 << int(Playing) << 0 << QStringLiteral("Next") << QStringList{} << 0;
    QTest::newRow("Next while held")
        << 2 << int(Paused) << 0 << QStringLiteral("Next") << QStringList{} << 3;
    QTest::newRow("Next while fetching")
        << 0 << int(NothingOpen) << 0 << QStringLiteral("Next") << QStringList{} << 0;
    QTest::newRow("Next twice held")
        << 3 << int(Paused) << 0 << QStringLiteral("Next") << QStringList{} << 3;
    QTest::newRow("Prev while playing") << 1 << int(Playing) << 900 << QStringLiteral("Prev")
                                        << QStringList{pause, seek0, play} << 1;
    QTest::newRow("Prev while held") << 2 << int(Paused) << 900 << QStringLiteral("Prev")
                                     << QStringList{pause, seek0, play, pause} << 2;
    QTest::newRow("Pause while playing")
        << 1 << int(Playing) << 0 << QStringLiteral("Pause") << QStringList{pause} << 2;
    QTest::newRow("Pause while paused")
        << 2 << int(Paused) << 0 << QStringLiteral("Pause") << QStringList{play} << 1;
    QTest::newRow("Pause while stopped")
        << 2 << int(Stopped) << 0 << QStringLiteral("Pause") << QStringList{play} << 1;
    QTest::newRow("Pause at the end rewinds")
        << 0 << int(PlayedToEnd) << 0 << QStringLiteral("Pause") << QStringList{seek0, play} << 1;
    // With nothing open the guarded commands do nothing at all.
    for (const char* command : {"Step", "Back", "Prev", "Pause"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 with nothing open").arg(QLatin1String(command))))
          << 2 << int(NothingOpen) << 0 << QString::fromLatin1(command) << QStringList{} << 2;
    }
  }

  void commands() {
    QFETCH(int, state);
    QFETCH(int, setup);
    QFETCH(int, position);
    QFETCH(QString, command);
    QFETCH(QStringList, calls);
    QFETCH(int, newState);
    Fixture f;
    f.Setup(static_cast<PlayerSetup>(setup), position);
    f.form->PlayState = static_cast<std::uint8_t>(state);
    const QMap<QString, void (TMovieForm::*)()> handlers{
        {QStringLiteral("Step"), &TMovieForm::StepMIClick},
        {QStringLiteral("Back"), &TMovieForm::BackMIClick},
        {QStringLiteral("Next"), &TMovieForm::NextMIClick},
        {QStringLiteral("Prev"), &TMovieForm::PrevMIClick},
        {QStringLiteral("Pause"), &TMovieForm::PauseMIClick}};
    (f.form.get()->*handlers[command])();
    QCOMPARE(f.device->Calls, calls);
    QCOMPARE(int(f.form->PlayState), newState);
  }

  void drops_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("pending");
    const QString here = QString::fromLocal8Bit(qgetenv("VELMORA_CLIPS"));
    const QString first = here + QStringLiteral("/mpeg4.avi");
    QTest::newRow("first of three files")
        << QList<QUrl>{QUrl::fromLocalFile(first),
                       QUrl::fromLocalFile(here + QStringLiteral("/red.avi")),
                       QUrl::fromLocalFile(here + QStringLiteral("/h264.mp4"))}
        << true << first;
    QTest::newRow("missing file") << QList<QUrl>{QUrl::fromLocalFile(
                                         QStringLiteral("/no/such.avi"))}
                                  << false << QString();
    QTest::newRow("folder") << QList<QUrl>{QUrl::fromLocalFile(here)} << false << QString();
    QTest::newRow("not a local file")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.avi"))} << false << QString();
    QTest::newRow("nothing") << QList<QUrl>{} << false << QString();
  }

  void drops() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    QFETCH(QString, pending);
    for (int state : {1, 2}) {
      Fixture f;
      f.Setup(state == 1 ? Playing : Paused);
      f.form->PlayState = static_cast<std::uint8_t>(state);
      f.form->WMDropFiles(urls);
      QCOMPARE(f.form->HasPendingFile, taken);
      QCOMPARE(f.form->PendingFile, pending);
      // A drop plays next even while paused: the state is 0 whatever it was.
      QCOMPARE(int(f.form->PlayState), taken ? 0 : state);
      QVERIFY(f.device->Calls.isEmpty());
    }
  }

  // A file dropped from a share that has stopped answering is passed over without holding up
  // the window, and a drop after it plays as usual.
  void dropFromHungShare() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    Fixture f;
    f.Setup(Playing);
    f.form->PlayState = 1;
    QElapsedTimer clock;
    clock.start();
    f.form->WMDropFiles({QUrl::fromLocalFile(share.Path(QStringLiteral("a.avi")))});
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(1300);
    QVERIFY(!f.form->HasPendingFile);
    QCOMPARE(int(f.form->PlayState), 1);
    const QString here =
        QString::fromLocal8Bit(qgetenv("VELMORA_CLIPS")) + QStringLiteral("/red.avi");
    f.form->WMDropFiles({QUrl::fromLocalFile(here)});
    QCOMPARE(f.form->PendingFile, here);
  }
};

QTEST_MAIN(PlaybackControllerTest)
#include "tst_PlaybackController.moc"
