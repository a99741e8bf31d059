// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller's tick and its five commands as tables:
// (state, player mode, event) -> (player calls, new state), on a scripted media device and with
// no window and no widget application: the controller drives a player that shows nothing and says
// what to show through its signals.
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/HangingShare.h"
#include "support/ScopedLimits.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Files that are there, so that looks ahead at the list find them; what they hold is the fake
// device's to say.
const QString kMovies =
    QDir::tempPath() +
    QStringLiteral("/velmora-controller-%1/").arg(QCoreApplication::applicationPid());
const QString kMovieA = kMovies + QStringLiteral("a.avi");
const QString kMovieB = kMovies + QStringLiteral("b.avi");
const QString kSound = kMovies + QStringLiteral("sound.mp3");
const QString kBroken = kMovies + QStringLiteral("broken.avi");  // not a movie

// The place saved every 20 ms, and kept with more than half a second left.
TResumeLimits ShortResume() {
  TResumeLimits limits;
  limits.save = std::chrono::milliseconds(20);
  limits.minLeft = std::chrono::milliseconds(500);
  return limits;
}

enum PlayerSetup { NothingOpen, Stopped, Playing, Paused, PlayedToEnd };

struct Fixture {
  TempSettings settings;
  FakeMediaDevice* device = nullptr;
  std::unique_ptr<TVideoPlayer> player;
  std::unique_ptr<TPlaybackController> controller;
  std::unique_ptr<TPlaylistModel> playlist;
  // The last thing the controller asked to be shown was the still picture.
  bool still = false;

  explicit Fixture(QStringList params = {}) {
    auto owned = std::make_unique<FakeMediaDevice>();
    device = owned.get();
    device->Movies[kMovieA] = {true, 2000};
    device->Movies[kMovieB] = {true, 3000};
    device->Movies[kSound] = {false, 2000};
    player = std::make_unique<TVideoPlayer>(std::move(owned), nullptr);
    controller = std::make_unique<TPlaybackController>(*player, std::move(params));
    QObject::connect(controller.get(), &TPlaybackController::StillPicture,
                     [this] { still = true; });
    QObject::connect(controller.get(), &TPlaybackController::MovieOpened,
                     [this] { still = false; });
  }

  // The playlist the next entries come from, with these entries and the first one current.
  void List(const QStringList& entries) {
    playlist = std::make_unique<TPlaylistModel>(TPlaylistModel::TStore::ReadOnly);
    playlist->Insert(0, entries);
    controller->SetPlaylist(playlist.get());
  }

  // Brings the controller to the state through its own commands, movie A open where a state
  // needs one (Fetch: after Next while A plays, or before anything with nothing open); the
  // playlist, when there is one, steps to its next entry from there.
  void Enter(TPlayState state, PlayerSetup setup) {
    if (state != TPlayState::Fetch || setup != NothingOpen) {
      controller->PlayFile(kMovieA);
      Tick();
      QCOMPARE(controller->PlayState(), TPlayState::Playing);
    }
    if (state == TPlayState::Held || state == TPlayState::FetchHeld)
      controller->Pause(TChangeSource::Key);
    if (state == TPlayState::Fetch || state == TPlayState::FetchHeld) controller->Next();
    QCOMPARE(controller->PlayState(), state);
  }

  // Puts movie A in the player in the given mode at the given position, then forgets the calls.
  void Setup(PlayerSetup setup, int position = 0) {
    if (setup == NothingOpen) {
      player->Close();
    } else {
      if (position) player->Seek(position);
      if (setup == Playing && player->GetMode() != TMediaPlayer::mpPlaying) player->Play();
      if (setup == Paused && player->GetMode() != TMediaPlayer::mpPaused) {
        if (player->GetMode() != TMediaPlayer::mpPlaying) player->Play();
        player->Pause();
      }
      if (setup == PlayedToEnd) device->End();
    }
    device->Calls.clear();
  }

  // One tick, and the outcome of the open it started, which the device reports from the event
  // loop.
  void Tick() {
    // What the device reported first (an end).
    QCoreApplication::sendPostedEvents();
    controller->Tick();
    QTRY_VERIFY(!controller->Opening());
  }

  // Delivers what is posted until nothing is: the fake device reports from the event loop, and
  // each report may post a tick that opens a file whose outcome is posted again.
  void Settle() {
    for (int round = 0; round < 10; ++round)
      QCoreApplication::sendPostedEvents();
  }

  // The movie plays to its end, and the report of it is delivered.
  void End() {
    device->End();
    QCoreApplication::sendPostedEvents();
  }

  void Command(const QString& name) {
    const QMap<QString, void (TPlaybackController::*)()> handlers{
        {QStringLiteral("Step"), &TPlaybackController::Step},
        {QStringLiteral("Back"), &TPlaybackController::Back},
        {QStringLiteral("Next"), &TPlaybackController::Next},
        {QStringLiteral("Prev"), &TPlaybackController::Prev}};
    if (name == QStringLiteral("Pause")) {
      controller->Pause(TChangeSource::Key);
      return;
    }
    QVERIFY2(handlers.contains(name), qPrintable(name));
    (controller.get()->*handlers[name])();
  }
};

}  // namespace

class PlaybackControllerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(QDir().mkpath(kMovies));
    for (const QString& file : {kMovieA, kMovieB, kSound, kBroken}) {
      QFile made(file);
      QVERIFY(made.open(QIODevice::WriteOnly));
    }
  }
  void cleanupTestCase() { QDir(kMovies).removeRecursively(); }

  void tick_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QStringList>("loads");
    QTest::addColumn<bool>("played");
    QTest::addColumn<int>("newState");
    QTest::addColumn<bool>("stillPicture");
    const QString none;
    const QStringList noLoad;
    const auto load = [](const QString& path) {
      return QStringList{QStringLiteral("load ") + path};
    };
    const int fetch = int(TPlayState::Fetch);
    const int playing = int(TPlayState::Playing);
    const int held = int(TPlayState::Held);
    const int fetchHeld = int(TPlayState::FetchHeld);
    // asked: a file asked for at once (a drop), or, when held, the playlist's next entry. With
    // no playlist and nothing asked for, the tick opens nothing and shows the still picture.
    QTest::newRow("playing: nothing to do")
        << playing << int(Playing) << none << noLoad << false << playing << false;
    QTest::newRow("held: nothing to do")
        << held << int(Paused) << none << noLoad << false << held << false;
    QTest::newRow("movie ended, empty playlist")
        << playing << int(PlayedToEnd) << none << noLoad << false << fetch << true;
    QTest::newRow("movie ended, dropped file plays")
        << playing << int(PlayedToEnd) << kMovieB << load(kMovieB) << true << playing << false;
    QTest::newRow("fetch: dropped file plays")
        << fetch << int(NothingOpen) << kMovieA << load(kMovieA) << true << playing << false;
    QTest::newRow("fetch after Next while paused: opened, not played")
        << fetchHeld << int(Paused) << kMovieB << load(kMovieB) << false << held << false;
    QTest::newRow("fetch: no video")
        << fetch << int(NothingOpen) << kSound << load(kSound) << false << fetch << true;
    QTest::newRow("fetch held: no video stays held")
        << fetchHeld << int(NothingOpen) << kSound << load(kSound) << false << fetchHeld << true;
    QTest::newRow("fetch: missing file")
        << fetch << int(Playing) << QStringLiteral("/movies/gone.avi")
        << load(QStringLiteral("/movies/gone.avi")) << false << fetch << true;
  }

  void tick() {
    QFETCH(int, state);
    QFETCH(int, setup);
    QFETCH(QString, asked);
    QFETCH(QStringList, loads);
    QFETCH(bool, played);
    QFETCH(int, newState);
    QFETCH(bool, stillPicture);
    Fixture f;
    f.Enter(TPlayState(state), PlayerSetup(setup));
    f.Setup(PlayerSetup(setup));
    if (!asked.isEmpty()) {
      if (TPlayState(state) == TPlayState::FetchHeld)
        f.List({asked});
      else
        f.controller->PlayFile(asked);
    }
    f.Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")), loads);
    QCOMPARE(f.device->Calls.contains(QStringLiteral("play")), played);
    QCOMPARE(f.controller->PlayState(), TPlayState(newState));
    QCOMPARE(f.still, stillPicture);
    QVERIFY(!f.controller->HasPendingFile());
  }

  // Started, the controller ticks on the events that make a file to fetch, and on nothing else:
  // nothing polls, and an empty list opens nothing.
  void ticksOnEvents_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<int>("newState");
    const int playing = int(TPlayState::Playing);
    QTest::newRow("start, empty list")
        << QStringList{} << QString() << QStringList{} << int(TPlayState::Fetch);
    QTest::newRow("start") << QStringList{kMovieA, kMovieB} << QString() << QStringList{kMovieA}
                           << playing;
    QTest::newRow("end") << QStringList{kMovieA, kMovieB} << QStringLiteral("end")
                         << QStringList{kMovieA, kMovieB} << playing;
    QTest::newRow("end of the last, then the first")
        << QStringList{kMovieA} << QStringLiteral("end") << QStringList{kMovieA, kMovieA}
        << playing;
    QTest::newRow("drop") << QStringList{kMovieA} << QStringLiteral("drop")
                          << QStringList{kMovieA, kMovieB} << playing;
    QTest::newRow("chosen entry") << QStringList{kMovieA, kMovieB} << QStringLiteral("choose")
                                  << QStringList{kMovieA, kMovieB} << playing;
    QTest::newRow("Next") << QStringList{kMovieA, kMovieB} << QStringLiteral("next")
                          << QStringList{kMovieA, kMovieB} << playing;
    QTest::newRow("Next while held") << QStringList{kMovieA, kMovieB} << QStringLiteral("held next")
                                     << QStringList{kMovieA, kMovieB} << int(TPlayState::Held);
    QTest::newRow("failed open") << QStringList{kBroken, kMovieA} << QString()
                                 << QStringList{kBroken, kMovieA} << playing;
    QTest::newRow("entries added while idle")
        << QStringList{} << QStringLiteral("add") << QStringList{kMovieA} << playing;
  }

  void ticksOnEvents() {
    QFETCH(QStringList, entries);
    QFETCH(QString, event);
    QFETCH(QStringList, loaded);
    QFETCH(int, newState);
    Fixture f;
    f.List(entries);
    QSignalSpy stills(f.controller.get(), &TPlaybackController::StillPicture);
    f.controller->Start();
    f.Settle();
    if (event == QStringLiteral("end")) {
      f.device->End();
    } else if (event == QStringLiteral("drop")) {
      f.controller->PlayFile(kMovieB);
    } else if (event == QStringLiteral("choose")) {
      f.playlist->PlayEntry(1);
    } else if (event == QStringLiteral("next")) {
      f.controller->Next();
    } else if (event == QStringLiteral("held next")) {
      f.controller->Pause(TChangeSource::Key);
      f.controller->Next();
    } else if (event == QStringLiteral("add")) {
      f.playlist->Insert(0, {kMovieA});
    }
    f.Settle();
    // Nothing more comes of it: no tick is left to run.
    f.Settle();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")),
             QStringList(loaded).replaceInStrings(QRegularExpression(QStringLiteral("^")),
                                                  QStringLiteral("load ")));
    QCOMPARE(f.controller->PlayState(), TPlayState(newState));
    // The movie after the one open is named to the device as soon as it plays.
    if (TPlayState(newState) == TPlayState::Playing && f.playlist->Count() > 1)
      QCOMPARE(f.device->Prepared, f.playlist->PeekNextEntry());
    // The still picture once for the failed open and for the empty list, never again.
    const bool still = entries.isEmpty() || entries.contains(kBroken);
    QCOMPARE(stills.count(), still ? 1 : 0);
  }

  // The screen stays awake for a whole run of movies: the cuts between them do not end it;
  // holding the movie and the still picture do.
  void playingRun() {
    Fixture f;
    QSignalSpy run(f.controller.get(), &TPlaybackController::PlayingRunChanged);
    f.controller->Start();
    f.controller->PlayFiles({kMovieA, kMovieB, kMovieA});
    f.Settle();
    for (int cut = 0; cut < 2; ++cut) {
      f.device->End();
      f.Settle();
    }
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")).size(), 3);
    QCOMPARE(run.count(), 1);
    f.controller->Pause(TChangeSource::Key);
    f.controller->Pause(TChangeSource::Key);
    f.device->End();
    f.Settle();
    QCOMPARE(run.count(), 4);
    QCOMPARE(run.at(0).at(0).toBool(), true);
    QCOMPARE(run.at(1).at(0).toBool(), false);  // held
    QCOMPARE(run.at(2).at(0).toBool(), true);   // played on
    QCOMPARE(run.at(3).at(0).toBool(), false);  // nothing left: the still picture
    QVERIFY(f.still);
  }

  // The end of the on hours stops what plays or is held and opens nothing while they last; the
  // playlist keeps its place, and when they begin its next entry plays.
  void onHours_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("playing") << QStringLiteral("playing");
    QTest::newRow("held") << QStringLiteral("held");
    QTest::newRow("before the start") << QStringLiteral("start");
  }
  void onHours() {
    QFETCH(QString, when);
    Fixture f;
    f.List({kMovieA, kMovieB});
    QSignalSpy dark(f.controller.get(), &TPlaybackController::DarkChanged);
    if (when == QStringLiteral("start")) f.controller->SetOnHours(false);
    f.controller->Start();
    f.Settle();
    if (when == QStringLiteral("held")) f.controller->Pause(TChangeSource::Key);
    f.controller->SetOnHours(false);
    f.Settle();
    QVERIFY(f.controller->Dark());
    QCOMPARE(dark.count(), 1);
    QVERIFY(!f.controller->InPlayingRun());
    QVERIFY(!f.controller->MovieOpen());
    QVERIFY(!f.still);
    const QStringList before = f.device->Calls.filter(QStringLiteral("load "));
    QCOMPARE(before.size(), when == QStringLiteral("start") ? 0 : 1);
    const int place = f.playlist->Current();
    // A list change and a command while dark open nothing either.
    f.playlist->Insert(2, {kSound});
    f.controller->Next();
    f.controller->Pause(TChangeSource::Key);
    f.Settle();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")), before);
    QCOMPARE(f.playlist->Current(), place);
    QVERIFY(f.controller->Dark());

    f.controller->SetOnHours(true);
    f.Settle();
    QVERIFY(!f.controller->Dark());
    QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
    QVERIFY(f.controller->InPlayingRun());
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")).last(),
             QStringLiteral("load ") + (when == QStringLiteral("start") ? kMovieA : kMovieB));
    QCOMPARE(dark.count(), 2);
  }

  // A file asked for outside the hours plays, and the dark comes back at its end, the playlist
  // where it was; one that cannot be shown leaves the screen dark, with no still picture.
  void fileAskedForOffHours_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("plays");
    QTest::newRow("a movie") << kMovieB << true;
    QTest::newRow("not a movie") << kBroken << false;
  }
  void fileAskedForOffHours() {
    QFETCH(QString, file);
    QFETCH(bool, plays);
    Fixture f;
    f.device->Failures[kBroken] = TOpenFailure::NotAMovie;
    f.List({kMovieA, kMovieB});
    f.controller->SetOnHours(false);
    f.controller->Start();
    f.Settle();
    QVERIFY(f.controller->Dark());
    QSignalSpy dark(f.controller.get(), &TPlaybackController::DarkChanged);
    const int place = f.playlist->Current();
    f.controller->PlayFile(file);
    f.Settle();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")),
             QStringList{QStringLiteral("load ") + file});
    QCOMPARE(f.controller->Dark(), !plays);
    QCOMPARE(f.controller->InPlayingRun(), plays);
    QVERIFY(!f.still);
    if (plays) {
      f.End();
      f.Settle();
      QVERIFY(f.controller->Dark());
      QVERIFY(!f.controller->InPlayingRun());
      QCOMPARE(dark.count(), 2);
    }
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load ")).size(), 1);
    QCOMPARE(f.playlist->Current(), place);
  }

  // How each movie left the screen, said once, before what follows; a file that cannot be
  // opened is said with its reason.
  void entryEnded_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("said");
    const auto a = [](const char* how) {
      return QStringList{QStringLiteral("a.avi ") + QLatin1String(how)};
    };
    QTest::newRow("played to its end") << QStringLiteral("End") << a("ended");
    QTest::newRow("next") << QStringLiteral("Next") << a("skipped");
    QTest::newRow("next while held") << QStringLiteral("Pause Next") << a("skipped");
    QTest::newRow("a file asked for") << QStringLiteral("PlayFile") << a("skipped");
    QTest::newRow("one that cannot play")
        << QStringLiteral("PlayBroken")
        << a("skipped") + QStringList{QStringLiteral(
                              "broken.avi cannot play: not a movie file libmpv can read")};
    QTest::newRow("the on hours end") << QStringLiteral("OffHours") << a("off hours");
    QTest::newRow("the window closes") << QStringLiteral("Stop") << a("skipped");
  }
  void entryEnded() {
    QFETCH(QString, event);
    QFETCH(QStringList, said);
    Fixture f;
    f.device->Failures[kBroken] = TOpenFailure::NotAMovie;
    f.List({kMovieA, kMovieB});
    QStringList ends;
    QObject::connect(f.controller.get(), &TPlaybackController::EntryEnded,
                     [&ends, &f](const QString& file, TEntryEnd how, const QString& reason) {
                       static const QMap<TEntryEnd, QString> names{
                           {TEntryEnd::Ended, QStringLiteral("ended")},
                           {TEntryEnd::Skipped, QStringLiteral("skipped")},
                           {TEntryEnd::CannotPlay, QStringLiteral("cannot play")},
                           {TEntryEnd::OffHours, QStringLiteral("off hours")}};
                       // Said before the player moves on: the movie that left is still open.
                       if (how != TEntryEnd::CannotPlay) QVERIFY(f.controller->MovieOpen());
                       ends << QFileInfo(file).fileName() + QLatin1Char(' ') + names.value(how) +
                                   (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
                     });
    f.controller->Start();
    f.Settle();
    QVERIFY(ends.isEmpty());
    for (const QString& step : event.split(QLatin1Char(' '))) {
      if (step == QStringLiteral("End"))
        f.End();
      else if (step == QStringLiteral("PlayFile"))
        f.controller->PlayFile(kMovieB);
      else if (step == QStringLiteral("PlayBroken"))
        f.controller->PlayFile(kBroken);
      else if (step == QStringLiteral("OffHours"))
        f.controller->SetOnHours(false);
      else if (step == QStringLiteral("Stop"))
        f.controller->Stop();
      else
        f.Command(step);
      f.Settle();
    }
    QCOMPARE(ends, said);
  }

  // An entry with no file to read is passed over in the tick that reaches it, with nothing shown
  // for it: the movie after it opens in that same tick. One that is there but cannot be shown
  // still costs a tick with the still picture, as does one that took too long while it was made
  // ready.
  void passedOverAtOnce_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("failure");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("100 missing") << 100 << int(TOpenFailure::NoSuchFile) << true;
    QTest::newRow("folder") << 1 << int(TOpenFailure::Folder) << true;
    QTest::newRow("no permission") << 1 << int(TOpenFailure::NoPermission) << true;
    QTest::newRow("not a movie") << 1 << int(TOpenFailure::NotAMovie) << false;
    QTest::newRow("timed out") << 1 << int(TOpenFailure::TimedOut) << false;
    QTest::newRow("drive not answering") << 1 << int(TOpenFailure::NoAnswer) << false;
  }

  void passedOverAtOnce() {
    QFETCH(int, before);
    QFETCH(int, failure);
    QFETCH(bool, atOnce);
    Fixture f;
    QStringList entries;
    for (int i = 0; i < before; ++i) {
      entries << QStringLiteral("/gone/%1.avi").arg(i);
      f.device->Failures[entries.last()] = TOpenFailure(failure);
    }
    f.List(entries + QStringList{kMovieA});
    QSignalSpy stills(f.controller.get(), &TPlaybackController::StillPicture);
    f.Tick();
    // Files found missing while those before them were passed over are passed over unopened.
    const QStringList loads = f.device->Calls.filter(QStringLiteral("load"));
    QVERIFY(!loads.isEmpty() && loads.size() <= before + 1);
    QCOMPARE(loads.last(), QStringLiteral("load ") + (atOnce ? kMovieA : entries.first()));
    QCOMPARE(f.controller->PlayState(), atOnce ? TPlayState::Playing : TPlayState::Fetch);
    QCOMPARE(stills.count(), atOnce ? 0 : 1);
    if (!atOnce) f.Tick();
    QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + kMovieA);
    QCOMPARE(f.playlist->Current(), before);
  }

  // A round of nothing but missing entries is one round that failed: the still picture says why
  // nothing plays, and the playlist is left alone for the wait.
  void roundOfMissingEntries() {
    Fixture f;
    const QStringList entries{QStringLiteral("/gone/a.avi"), QStringLiteral("/gone/b.avi"),
                              QStringLiteral("/gone/c.avi")};
    for (const QString& entry : entries)
      f.device->Failures[entry] = TOpenFailure::NoSuchFile;
    f.List(entries);
    QSignalSpy stills(f.controller.get(), &TPlaybackController::StillPicture);
    f.Tick();
    // The last of the round is opened, whatever was found of the others on the way.
    const QStringList loads = f.device->Calls.filter(QStringLiteral("load"));
    QCOMPARE(loads.last(), QStringLiteral("load ") + entries.last());
    QCOMPARE(stills.count(), 1);
    QVERIFY2(f.controller->StillMessage().contains(QStringLiteral("3 entries tried")),
             qPrintable(f.controller->StillMessage()));
    f.Tick();
    f.Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")), loads);
    QCOMPARE(f.playlist->Current(), 2);
  }

  // Random play passes over missing entries as picks of their own: every entry comes once before
  // any comes again.
  void randomPlayPassesOverMissing() {
    Fixture f;
    QStringList entries{kMovieA, kMovieB};
    for (int i = 0; i < 4; ++i) {
      entries << QStringLiteral("/gone/%1.avi").arg(i);
      f.device->Failures[entries.last()] = TOpenFailure::NoSuchFile;
    }
    f.List(entries);
    f.playlist->SetRandomForRun(true);
    QSignalSpy stills(f.controller.get(), &TPlaybackController::StillPicture);
    QStringList loads;
    for (int tick = 0; tick < 20 && loads.size() < entries.size(); ++tick) {
      f.Tick();
      QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
      f.End();
      loads = f.device->Calls.filter(QStringLiteral("load "));
    }
    QStringList cycle =
        loads.mid(0, entries.size()).replaceInStrings(QStringLiteral("load "), QString());
    cycle.sort();
    entries.sort();
    QCOMPARE(cycle, entries);
    QCOMPARE(stills.count(), 0);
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
    const int fetch = int(TPlayState::Fetch);
    const int fetchHeld = int(TPlayState::FetchHeld);
    const int playing = int(TPlayState::Playing);
    const int held = int(TPlayState::Held);
    QTest::newRow("plays") << fetch << kMovieA << none << QStringList{play} << playing << false;
    QTest::newRow("Next while paused: held")
        << fetchHeld << kMovieA << none << QStringList{} << held << false;
    QTest::newRow("Space: held") << fetch << kMovieA << QStringList{space} << QStringList{} << held
                                 << false;
    QTest::newRow("Space twice: plays")
        << fetch << kMovieA << QStringList{space, space} << QStringList{play} << playing << false;
    QTest::newRow("held, Space: plays")
        << fetchHeld << kMovieA << QStringList{space} << QStringList{play} << playing << false;
    QTest::newRow("Right: on to the next")
        << fetch << kMovieA << QStringList{QStringLiteral("Next")} << QStringList{play} << fetch
        << false;
    QTest::newRow("Up: a tenth on")
        << fetch << kMovieA << QStringList{QStringLiteral("Step")}
        << QStringList{play, pause, QStringLiteral("seek 200"), play} << playing << false;
    QTest::newRow("Space, then Up: held a tenth on")
        << fetch << kMovieA << QStringList{space, QStringLiteral("Step")}
        << QStringList{pause, QStringLiteral("seek 200")} << held << false;
    QTest::newRow("fails: the still picture, on to the next")
        << fetch << QStringLiteral("/movies/gone.avi") << QStringList{QStringLiteral("Step")}
        << QStringList{} << fetch << true;
  }

  void slowOpen() {
    QFETCH(int, state);
    QFETCH(QString, file);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, calls);
    QFETCH(int, newState);
    QFETCH(bool, stillPicture);
    Fixture f;
    if (TPlayState(state) == TPlayState::FetchHeld) {
      // Right while held: the playlist's next entry is opened held.
      f.Enter(TPlayState::FetchHeld, Paused);
      f.Setup(Paused);
      f.List({file});
    } else {
      f.controller->PlayFile(file);
    }
    f.device->Slow << file;
    f.controller->Tick();
    f.controller->Tick();
    for (const QString& command : commands)
      f.Command(command);
    QCOMPARE(f.device->Calls, QStringList{QStringLiteral("load ") + file});
    QCOMPARE(f.player->GetMode(), int(TMediaPlayer::mpNotReady));
    f.device->Calls.clear();

    QSignalSpy done(f.player.get(), &TMediaPlayer::OpenDone);
    f.device->FinishSlowLoad();
    QVERIFY(done.wait(1000));
    QCOMPARE(f.device->Calls, calls);
    QCOMPARE(f.controller->PlayState(), TPlayState(newState));
    QCOMPARE(f.still, stillPicture);
    // Taken once: the next tick goes on from there, and with no list there is nothing to open.
    f.controller->Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).size(), 0);
    QCOMPARE(f.still, stillPicture || TPlayState(newState) == TPlayState::Fetch);
  }

  // A file dropped while another is still opening goes first: its open replaces the other's.
  void dropDuringSlowOpen() {
    Fixture f;
    f.device->Slow << kMovieA;
    f.controller->PlayFile(kMovieA);
    f.controller->Tick();
    f.controller->PlayFile(kMovieB);
    f.Tick();
    QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
             (QStringList{QStringLiteral("load ") + kMovieA, QStringLiteral("load ") + kMovieB}));
    QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
    QCOMPARE(f.player->Length(), 3000);
    // The replaced open's late outcome changes nothing.
    f.device->FinishSlowLoad();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(f.player->Length(), 3000);
    QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
  }

  void commandLine() {
    // The first tick takes parameter 1, the next one after its end parameter 2; a file dropped
    // before the first tick goes first.
    {
      Fixture f({kMovieA, kMovieB});
      f.Tick();
      QVERIFY(f.controller->CommandLineMode());
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
               QStringList{QStringLiteral("load ") + kMovieA});
      QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
      // Once it plays, the player is told which comes next.
      QCOMPARE(f.device->Prepared, kMovieB);
      f.End();
      f.Tick();
      f.device->AtEndNow = false;
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).size(), 2);
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).last(),
               QStringLiteral("load ") + kMovieB);
      // When the last has ended and nothing else is asked for, the run is over; the playlist is
      // never consulted.
      f.End();
      QSignalSpy finished(f.controller.get(), &TPlaybackController::Finished);
      f.controller->Tick();
      QCOMPARE(finished.count(), 1);
      QVERIFY(!f.controller->Running());
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")).size(), 2);
      QCOMPARE(f.controller->ExitStatus(), 0);
    }
    {
      Fixture f({kMovieA});
      f.controller->PlayFile(kMovieB);
      f.controller->Tick();
      QVERIFY(f.controller->CommandLineMode());
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
               QStringList{QStringLiteral("load ") + kMovieB});
    }
    {
      // A command-line movie that cannot be shown: the still picture for one tick, then the end.
      Fixture f({QStringLiteral("/movies/gone.avi")});
      QSignalSpy finished(f.controller.get(), &TPlaybackController::Finished);
      f.Tick();
      QVERIFY(f.still);
      QCOMPARE(finished.count(), 0);
      f.controller->Tick();
      QCOMPARE(finished.count(), 1);
      // The program says so in its exit status.
      QCOMPARE(f.controller->ExitStatus(), 1);
    }
    {
      // A missing one is passed over at once: the next plays in the same tick, and after the
      // last one the run ends at once, without the still picture.
      const QString gone = QStringLiteral("/movies/missing.avi");
      Fixture f({gone, kMovieA});
      f.device->Failures[gone] = TOpenFailure::NoSuchFile;
      f.Tick();
      QCOMPARE(f.device->Calls.filter(QStringLiteral("load")),
               (QStringList{QStringLiteral("load ") + gone, QStringLiteral("load ") + kMovieA}));
      QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
      Fixture alone({gone});
      alone.device->Failures[gone] = TOpenFailure::NoSuchFile;
      QSignalSpy finished(alone.controller.get(), &TPlaybackController::Finished);
      alone.controller->Tick();
      QTRY_COMPARE(finished.count(), 1);
      QVERIFY(!alone.still);
      QCOMPARE(alone.controller->ExitStatus(), 1);
    }
    {
      // One that cannot be shown, then a dropped one that plays: the run ends well.
      Fixture f({QStringLiteral("/movies/gone.avi")});
      f.Tick();
      f.controller->PlayFile(kMovieA);
      f.Tick();
      f.End();
      f.controller->Tick();
      QCOMPARE(f.controller->ExitStatus(), 0);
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
    const int fetch = int(TPlayState::Fetch);
    const int playing = int(TPlayState::Playing);
    const int held = int(TPlayState::Held);
    const int fetchHeld = int(TPlayState::FetchHeld);
    // Movie A: 2000 ms long, step length 200.
    QTest::newRow("Step while playing")
        << playing << int(Playing) << 0 << QStringLiteral("Step")
        << QStringList{pause, QStringLiteral("seek 200"), play} << playing;
    QTest::newRow("Step while held") << held << int(Paused) << 1000 << QStringLiteral("Step")
                                     << QStringList{pause, QStringLiteral("seek 1200")} << held;
    QTest::newRow("Step in the last tenth, playing")
        << playing << int(Playing) << 1850 << QStringLiteral("Step") << QStringList{} << fetch;
    QTest::newRow("Step in the last tenth, held")
        << held << int(Paused) << 1850 << QStringLiteral("Step") << QStringList{} << fetchHeld;
    QTest::newRow("Back while playing")
        << playing << int(Playing) << 1000 << QStringLiteral("Back")
        << QStringList{pause, QStringLiteral("seek 800"), play} << playing;
    QTest::newRow("Back in the first tenth, held")
        << held << int(Paused) << 150 << QStringLiteral("Back")
        << QStringList{pause, seek0, play, pause} << held;
    QTest::newRow("Next while playing")
        << playing << int(Playing) << 0 << QStringLiteral("Next") << QStringList{} << fetch;
    QTest::newRow("Next while held")
        << held << int(Paused) << 0 << QStringLiteral("Next") << QStringList{} << fetchHeld;
    QTest::newRow("Next while fetching")
        << fetch << int(NothingOpen) << 0 << QStringLiteral("Next") << QStringList{} << fetch;
    QTest::newRow("Next twice held")
        << fetchHeld << int(Paused) << 0 << QStringLiteral("Next") << QStringList{} << fetchHeld;
    QTest::newRow("Prev while playing") << playing << int(Playing) << 900 << QStringLiteral("Prev")
                                        << QStringList{pause, seek0, play} << playing;
    QTest::newRow("Prev while held") << held << int(Paused) << 900 << QStringLiteral("Prev")
                                     << QStringList{pause, seek0, play, pause} << held;
    QTest::newRow("Pause while playing")
        << playing << int(Playing) << 0 << QStringLiteral("Pause") << QStringList{pause} << held;
    QTest::newRow("Pause while paused")
        << held << int(Paused) << 0 << QStringLiteral("Pause") << QStringList{play} << playing;
    QTest::newRow("Pause while stopped")
        << held << int(Stopped) << 0 << QStringLiteral("Pause") << QStringList{play} << playing;
    QTest::newRow("Pause at the end rewinds")
        << fetch << int(PlayedToEnd) << 0 << QStringLiteral("Pause") << QStringList{seek0, play}
        << playing;
    // With nothing open the guarded commands do nothing at all.
    for (const char* command : {"Step", "Back", "Prev", "Pause"}) {
      QTest::newRow(qPrintable(QStringLiteral("%1 with nothing open").arg(QLatin1String(command))))
          << held << int(NothingOpen) << 0 << QString::fromLatin1(command) << QStringList{} << held;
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
    f.Enter(TPlayState(state), PlayerSetup(setup));
    f.Setup(PlayerSetup(setup), position);
    QSignalSpy seeked(f.controller.get(), &TPlaybackController::Seeked);
    f.Command(command);
    QCOMPARE(f.device->Calls, calls);
    QCOMPARE(f.controller->PlayState(), TPlayState(newState));
    // Every seek the player was given is reported, with the place it went to.
    const qsizetype seeks = calls.filter(QStringLiteral("seek")).size();
    QCOMPARE(seeked.size(), seeks);
    if (seeks > 0) QCOMPARE(seeked.last().at(0).toInt(), f.player->Position());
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
    QTest::newRow("a folder among files")
        << QList<QUrl>{QUrl::fromLocalFile(here), QUrl::fromLocalFile(first)} << true << first;
    QTest::newRow("not a local file")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.avi"))} << false << QString();
    QTest::newRow("nothing") << QList<QUrl>{} << false << QString();
  }

  void drops() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, taken);
    QFETCH(QString, pending);
    for (TPlayState state : {TPlayState::Playing, TPlayState::Held}) {
      Fixture f;
      const PlayerSetup setup = state == TPlayState::Playing ? Playing : Paused;
      f.Enter(state, setup);
      f.Setup(setup);
      // A folder passed over is said to be, once; nothing else of a drop is.
      if (!urls.isEmpty() && QFileInfo(urls.first().toLocalFile()).isDir())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                            "^not played: .*: a folder dropped on the picture "
                                            "is passed over")));
      f.controller->PlayUrls(urls);
      QCOMPARE(f.controller->HasPendingFile(), taken);
      QCOMPARE(f.controller->PendingFile(), pending);
      // A drop plays next even while paused: the state is Fetch whatever it was.
      QCOMPARE(f.controller->PlayState(), taken ? TPlayState::Fetch : state);
      QVERIFY(f.device->Calls.isEmpty());
    }
  }

  // A file dropped from a share that has stopped answering is passed over without holding up
  // the window, and a drop after it plays as usual.
  void dropFromHungShare() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    Fixture f;
    f.Enter(TPlayState::Playing, Playing);
    QElapsedTimer clock;
    clock.start();
    f.controller->PlayUrls({QUrl::fromLocalFile(share.Path(QStringLiteral("a.avi")))});
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(1300);
    QVERIFY(!f.controller->HasPendingFile());
    QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
    const QString here =
        QString::fromLocal8Bit(qgetenv("VELMORA_CLIPS")) + QStringLiteral("/red.avi");
    f.controller->PlayUrls({QUrl::fromLocalFile(here)});
    QCOMPARE(f.controller->PendingFile(), here);
  }

  // With resuming on, the place of the playing playlist movie is kept while it plays (every 20 ms
  // here), left alone while it is held, and cleared when too little of it is left or it ends; a
  // command-line movie, and a run without resuming, keep nothing.
  void resumePlace() {
    const ScopedLimits resume(ResumeLimits(), ShortResume());
    const auto kept = [] {
      return ReadRegString(Setting::kMovieSection, Setting::kResumeFile) + QLatin1Char('@') +
             ReadRegString(Setting::kMovieSection, Setting::kResumePosition);
    };
    const QString none = Setting::kMissing + QLatin1Char('@') + Setting::kMissing;
    {
      Fixture f;
      f.controller->SetResume(true);
      f.List({kMovieA, kMovieB});
      f.Tick();
      f.controller->SeekTo(1000);
      QTRY_COMPARE(kept(), kMovieA + QStringLiteral("@1000"));
      f.controller->Pause(TChangeSource::Key);
      f.controller->SeekTo(1200);
      QTest::qWait(100);
      QCOMPARE(kept(), kMovieA + QStringLiteral("@1000"));
      f.controller->Pause(TChangeSource::Key);
      QTRY_COMPARE(kept(), kMovieA + QStringLiteral("@1200"));
      // 400 ms left of 2000, the limit 500: nothing worth resuming.
      f.controller->SeekTo(1600);
      QTRY_COMPARE(kept(), QStringLiteral("@"));
      f.controller->SeekTo(300);
      QTRY_COMPARE(kept(), kMovieA + QStringLiteral("@300"));
      // Played to its end: cleared, and the next movie keeps its own place.
      f.End();
      f.controller->Tick();
      QCOMPARE(kept(), QStringLiteral("@"));
      QTRY_VERIFY(!f.controller->Opening());
      f.device->AtEndNow = false;
      f.controller->SeekTo(700);
      QTRY_COMPARE(kept(), kMovieB + QStringLiteral("@700"));
      // Closing keeps the place as it is then.
      f.controller->SeekTo(900);
      f.controller->Stop();
      QCOMPARE(kept(), kMovieB + QStringLiteral("@900"));
    }
    for (const bool commandLine : {true, false}) {
      Fixture f(commandLine ? QStringList{kMovieA} : QStringList{});
      f.controller->SetResume(commandLine);
      f.List({kMovieA, kMovieB});
      f.Tick();
      f.controller->SeekTo(1000);
      QTest::qWait(100);
      f.controller->Stop();
      QCOMPARE(kept(), none);
    }
  }

  // The rule on what is left holds when the place is used, once the file has opened and its
  // length is known: the file may have changed since the place was kept (a hand-edited place
  // too). -1: the next entry plays from its start, and the place is cleared.
  void resumeRuleWhenUsed_data() {
    QTest::addColumn<int>("place");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("resumedAt");
    // The limit is 500 ms.
    QTest::newRow("well within") << 1000 << 2000 << 1000;
    QTest::newRow("just over the minimum left") << 1499 << 2000 << 1499;
    QTest::newRow("the minimum left exactly") << 1500 << 2000 << -1;
    QTest::newRow("less than the minimum left") << 1900 << 2000 << -1;
    QTest::newRow("past the end of a file now shorter") << 1800 << 900 << -1;
    QTest::newRow("a file now longer") << 1800 << 4000 << 1800;
  }

  void resumeRuleWhenUsed() {
    QFETCH(int, place);
    QFETCH(int, length);
    QFETCH(int, resumedAt);
    const ScopedLimits resume(ResumeLimits(), ShortResume());
    {
      Fixture f;
      // The stored list, as a start finds it: A was playing when the program stopped. Its files
      // must be there for the list to load; the device plays them as scripted.
      const QString clips = QString::fromLocal8Bit(qgetenv("VELMORA_CLIPS"));
      const QString a = clips + QStringLiteral("/red.avi");
      const QString b = clips + QStringLiteral("/mpeg4.avi");
      f.device->Movies[a] = {true, length};
      f.device->Movies[b] = {true, 2000};
      QVERIFY(f.settings.WritePlaylist({a, b}));
      WriteRegInt(Setting::kMovieSection, Setting::kLastNum, 0);
      WriteRegString(Setting::kMovieSection, Setting::kResumeFile, a);
      WriteRegInt(Setting::kMovieSection, Setting::kResumePosition, place);
      f.playlist = std::make_unique<TPlaylistModel>(TPlaylistModel::TStore::ReadOnly);
      f.controller->SetPlaylist(f.playlist.get());
      f.controller->SetResume(true);
      QTRY_VERIFY(f.playlist->Count() == 2 && !f.playlist->CheckingFiles() &&
                  !f.playlist->WaitingForFiles());
      f.Tick();
      const auto calls = [&f] { return qPrintable(f.device->Calls.join(u',')); };
      QVERIFY2(!f.device->Calls.isEmpty(), "nothing opened");
      QCOMPARE(f.device->Calls.first(), QStringLiteral("load ") + a);
      if (resumedAt >= 0) {
        QVERIFY2(f.device->Calls.contains(QStringLiteral("seek %1").arg(resumedAt)), calls());
        QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
        QCOMPARE(f.player->Position(), resumedAt);
      } else {
        f.Tick();
        QVERIFY2(f.device->Calls.filter(QStringLiteral("seek")).isEmpty(), calls());
        QVERIFY2(f.device->Calls.contains(QStringLiteral("load ") + b), calls());
        QCOMPARE(f.controller->PlayState(), TPlayState::Playing);
        QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kResumeFile), QString());
      }
    }
  }
};

QTEST_GUILESS_MAIN(PlaybackControllerTest)
#include "tst_PlaybackController.moc"
