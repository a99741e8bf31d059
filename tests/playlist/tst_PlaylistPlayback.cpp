// SPDX-License-Identifier: GPL-3.0-or-later
// Playing through the playlist: the next-entry rule, random play without repeats, a chosen
// entry, crash safety of the saved playlist, and a whole run on real clips with real libmpv.
#include "PlaylistFixture.h"
#include "controls/CoolButton.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// A movie window on a scripted device and a playlist window of n files, wired as at start-up.
struct Playback : PlaylistFixture {
  FakeMediaDevice* device = nullptr;
  std::unique_ptr<TMovieForm> form;

  explicit Playback(int n, int lastNum = 0, bool random = false) {
    WriteRegFlag(Setting::kMovieSection, Setting::kRandom, random);
    QStringList paths;
    for (int i = 0; i < n; ++i)
      paths << MakeFile(QStringLiteral("%1.avi").arg(i));
    auto owned = std::make_unique<FakeMediaDevice>();
    device = owned.get();
    for (const QString& path : paths)
      device->Movies[path] = {true, 2000};
    form = std::make_unique<TMovieForm>(QStringList{}, std::move(owned));
    form->Playback->Stop();
    Open(paths, lastNum);
    form->SetPlaylist(dlg.get());
    form->FormShow();
  }
  ~Playback() { dlg.reset(); }

  // Lets the current movie end and runs the tick; answers the index of the entry now playing.
  int Next() {
    device->AtEndNow = true;
    TickAndSettle(*form);
    return dlg->ListBox->CurIndex();
  }
};

}  // namespace

class PlaylistPlaybackTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void sequentialRule_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("next");
    QTest::newRow("middle") << 1 << 3 << 2;
    QTest::newRow("last wraps") << 2 << 3 << 0;
    QTest::newRow("none yet") << -1 << 3 << 0;
    QTest::newRow("saved beyond the list") << 7 << 3 << 0;
    QTest::newRow("saved far below the list") << -5 << 3 << 0;
    QTest::newRow("one entry") << 0 << 1 << 0;
  }

  void sequentialRule() {
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(int, next);
    QCOMPARE(NextEntryIndex(current, count, false), next);
  }

  void randomCycles() {
    PlayedMarks.clear();  // as at start-up: no reset yet
    for (int cycle = 0; cycle < 20; ++cycle) {
      QSet<int> seen;
      for (int i = 0; i < 3; ++i)
        seen.insert(NextEntryIndex(0, 3, true));
      QCOMPARE(seen.size(), 3);
      QCOMPARE(PlayedMarks, QStringLiteral("111"));
    }
    // The pick after a full cycle starts a new one: one mark set.
    NextEntryIndex(0, 3, true);
    QCOMPARE(PlayedMarks.count(QLatin1Char('1')), 1);
    // Marks shorter than the list (random switched on before any reset) are rebuilt first.
    PlayedMarks = QStringLiteral("0");
    const int pick = NextEntryIndex(0, 5, true);
    QVERIFY(pick >= 0 && pick < 5);
    QCOMPARE(PlayedMarks.size(), 5);
    QCOMPARE(PlayedMarks.count(QLatin1Char('1')), 1);
  }

  void sequencingOnThePlaylistAlone() {
    PlaylistFixture f;
    const QStringList abc{f.MakeFile(QStringLiteral("a.avi")), f.MakeFile(QStringLiteral("b.avi")),
                          f.MakeFile(QStringLiteral("c.avi"))};
    f.Open(abc, 1);
    // List order: the step moves the current entry, the last wraps; the place is saved only
    // when the entry starts to play.
    QCOMPARE(f.dlg->PeekNextEntry(), abc[2]);
    QCOMPARE(f.dlg->StepToNextEntry(), abc[2]);
    QCOMPARE(f.dlg->ListBox->CurIndex(), 2);
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
    f.dlg->SavePlace();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 2);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kLastFile), abc[2]);
    QCOMPARE(f.dlg->StepToNextEntry(), abc[0]);
    // Random: the peek is what the step then gives, and a cycle plays each entry once.
    f.dlg->RandomBtn->SetDown(true);
    f.dlg->RandomBtnClick();
    PlayedMarks.clear();
    QSet<QString> cycle;
    for (int i = 0; i < 3; ++i) {
      const QString peeked = f.dlg->PeekNextEntry();
      QCOMPARE(f.dlg->PeekNextEntry(), peeked);
      QCOMPARE(f.dlg->StepToNextEntry(), peeked);
      cycle.insert(peeked);
    }
    QCOMPARE(cycle.size(), 3);
    // The focus entry to play now becomes the current one, marked played.
    ResetPlayedMarks(3);
    f.dlg->ListBox->SetItemIndex(1);
    QCOMPARE(f.dlg->TakeFocusEntry(), abc[1]);
    QCOMPARE(f.dlg->ListBox->CurIndex(), 1);
    QCOMPARE(PlayedMarks, QStringLiteral("010"));
    // No focus entry, or no entries: nothing to play, nothing moves.
    f.dlg->ListBox->SetItemIndex(-1);
    QCOMPARE(f.dlg->TakeFocusEntry(), QString());
    QCOMPARE(f.dlg->ListBox->CurIndex(), 1);
    f.Open();
    QCOMPARE(f.dlg->StepToNextEntry(), QString());
    QCOMPARE(f.dlg->PeekNextEntry(), QString());
  }

  void preparedNextIsTheOneThatPlays_data() {
    QTest::addColumn<bool>("random");
    QTest::newRow("list order") << false;
    QTest::newRow("random") << true;
  }

  void preparedNextIsTheOneThatPlays() {
    // While a movie plays, the tick names the next movie to the player ahead of time; the entry
    // the tick then steps to at the end is that one, also when random picks it.
    QFETCH(bool, random);
    Playback p(5, 0, random);
    PlayedMarks.clear();
    TickAndSettle(*p.form);
    QSet<int> cycle{p.dlg->ListBox->CurIndex()};
    for (int i = 0; i < 15; ++i) {
      if (i == 7) ResetPlayedMarks(5);  // the marks change (a sort): the pick is drawn again
      TickAndSettle(*p.form);           // a tick while the movie plays
      const QString prepared = p.device->Prepared;
      QVERIFY(!prepared.isEmpty());
      QCOMPARE(p.form->PlaylistDlg->PeekNextEntry(),
               prepared);  // the same answer while nothing changes
      const int next = p.Next();
      QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
               QStringLiteral("load ") + prepared);
      if (!random) QCOMPARE(next, (i + 2) % 5);
      if (i < 4) cycle.insert(next);
    }
    if (random) QCOMPARE(cycle.size(), 5);  // still each entry once per cycle
  }

  void preparedNextFollowsPlaylistChanges() {
    Playback p(5, 0);
    TickAndSettle(*p.form);  // plays entry 1
    TickAndSettle(*p.form);  // and names entry 2 as the next
    QCOMPARE(p.device->Prepared, p.dlg->FileList[2]);
    // Sorted the other way round, another movie follows the playing one: the player hears of
    // it at once, not at the next tick.
    p.dlg->FileBtn->Click();
    p.dlg->FileBtn->Click();
    QCOMPARE(QFileInfo(p.dlg->FileList[3]).fileName(), QStringLiteral("1.avi"));
    QCOMPARE(p.device->Prepared, p.dlg->FileList[4]);
    // So it does when random play is switched on.
    p.dlg->RandomBtn->SetDown(true);
    p.dlg->RandomBtnClick();
    QVERIFY(p.dlg->RandomOn());
    const QString peeked = p.form->PlaylistDlg->PeekNextEntry();
    QCOMPARE(p.device->Prepared, peeked);
    QCOMPARE(p.form->PlaylistDlg->StepToNextEntry(), peeked);
  }

  void playlistOutlivesTheMovieWindow() {
    // The playlist window's commands no longer reach a movie window that is gone (the sanitizer
    // build sees any call into it).
    Playback p(3, 0);
    TickAndSettle(*p.form);
    p.form.reset();
    p.dlg->FileBtn->Click();
    p.dlg->FileBtn->Click();
    QCOMPARE(QFileInfo(p.dlg->FileList.first()).fileName(), QStringLiteral("2.avi"));
  }

  void playsInOrderAndWraps() {
    Playback p(3, 1);
    QCOMPARE(p.Next(), 2);
    QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + p.dlg->FileList[2]);
    QCOMPARE(p.Next(), 0);
    QCOMPARE(p.Next(), 1);
    // The place reached is saved at once.
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
  }

  void placeIsTheLastEntryThatPlayed() {
    // Entries that cannot be played are skipped without becoming the place to resume from, at
    // once and at the save on exit.
    Playback p(4, 0);
    p.device->Movies.remove(p.dlg->FileList[2]);
    p.device->Movies.remove(p.dlg->FileList[3]);
    QCOMPARE(p.Next(), 1);
    const QString played = p.dlg->FileList[1];
    p.device->AtEndNow = true;
    TickAndSettle(*p.form);  // 2 fails
    TickAndSettle(*p.form);  // 3 fails
    QCOMPARE(p.dlg->ListBox->CurIndex(), 3);
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kLastFile), played);
    p.dlg->SavePlaylist();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
  }

  void resumesByFile_data() {
    QTest::addColumn<int>("lastNum");
    QTest::addColumn<QString>("lastFile");
    QTest::addColumn<int>("current");
    QTest::newRow("both agree") << 1 << QStringLiteral("b.avi") << 1;
    QTest::newRow("entries moved: the file wins") << 1 << QStringLiteral("c.avi") << 2;
    QTest::newRow("index past the end, file listed") << 9 << QStringLiteral("a.avi") << 0;
    QTest::newRow("file listed twice: the first") << 0 << QStringLiteral("b.avi") << 1;
    QTest::newRow("file no longer listed: the index") << 2 << QStringLiteral("gone.avi") << 2;
    QTest::newRow("no file stored: the index") << 7 << QString() << 7;
  }

  void resumesByFile() {
    QFETCH(int, lastNum);
    QFETCH(QString, lastFile);
    QFETCH(int, current);
    PlaylistFixture f;
    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    const QStringList stored{f.MakeFile(QStringLiteral("a.avi")), b,
                             f.MakeFile(QStringLiteral("c.avi")), b};
    if (!lastFile.isEmpty())
      WriteRegString(Setting::kMovieSection, Setting::kLastFile, f.files.filePath(lastFile));
    f.Open(stored, lastNum);
    QCOMPARE(f.dlg->ListBox->CurIndex(), current);
  }

  void waitsForALateDrive() {
    // Every stored entry lies on a drive that is mounted a few seconds after the start.
    PlaylistFixture f;
    const QString drive = f.files.filePath(QStringLiteral("stick"));
    const QStringList stored{drive + QStringLiteral("/a.avi"), drive + QStringLiteral("/b.avi")};
    auto owned = std::make_unique<FakeMediaDevice>();
    FakeMediaDevice* device = owned.get();
    for (const QString& path : stored)
      device->Movies[path] = {true, 2000};
    TMovieForm form({}, std::move(owned));
    f.Open(stored, -1);
    form.SetPlaylist(f.dlg.get());
    form.show();
    QVERIFY(f.dlg->WaitingForFiles());
    QCOMPARE(f.dlg->FileList, stored);  // shown as stored, not pruned
    QTRY_VERIFY_WITH_TIMEOUT(form.StillMessage().contains(QStringLiteral("cannot be found")), 2000);
    // A save meanwhile keeps the list whole.
    f.dlg->SavePlaylist();
    FlushRegistry();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFileCnt), 2);
    QVERIFY(device->Calls.filter(stored[0]).isEmpty());
    // The drive comes; within the next look the first entry plays.
    QTest::qWait(2500);
    f.MakeFile(QStringLiteral("stick/a.avi"));
    QTRY_VERIFY_WITH_TIMEOUT(device->Calls.contains(QStringLiteral("load ") + stored[0]), 8000);
    QVERIFY(!f.dlg->WaitingForFiles());
    QCOMPARE(f.dlg->FileList, stored);  // b.avi is still missing: kept for when it comes
    QCOMPARE(form.StillMessage(), QString());
    form.close();
  }

  // One local clip plays while three entries wait for a drive that mounts later: none of them is
  // dropped, from the list or its file, and each plays once the drive is there.
  void partialLateMountKeepsEveryEntry() {
    PlaylistFixture f;
    const QString red = ClipPath(QStringLiteral("red.avi"));
    const QString drive = f.files.filePath(QStringLiteral("stick"));
    const QStringList onDrive{drive + QStringLiteral("/a.avi"), drive + QStringLiteral("/b.avi"),
                              drive + QStringLiteral("/c.avi")};
    const QStringList stored = QStringList{red} + onDrive;
    QStringList opened;
    TMovieForm form({});
    f.Open(stored, -1);
    form.SetPlaylist(f.dlg.get());
    QCOMPARE(f.dlg->FileList, stored);
    QVERIFY(!f.dlg->WaitingForFiles());
    QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, [&](bool playing) {
      if (playing) opened << form.Vp1->FileName;
    });
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(opened.contains(red), 10000);
    // A save while the drive is away keeps its entries.
    f.dlg->SavePlaylist();
    FlushRegistry();
    QCOMPARE(f.Saved(), stored);
    QVERIFY(QDir().mkpath(drive));
    for (const QString& path : onDrive)
      QVERIFY(QFile::copy(red, path));
    QTRY_VERIFY_WITH_TIMEOUT(
        opened.contains(onDrive[0]) && opened.contains(onDrive[1]) && opened.contains(onDrive[2]),
        15000);
    form.close();
    QCOMPARE(f.dlg->FileList, stored);
  }

  void savedIndexBeyondTheList() {
    Playback p(2, 9);
    QCOMPARE(p.Next(), 0);
  }

  void randomPlaysEachOncePerCycle() {
    Playback p(3, 0, true);
    PlayedMarks.clear();
    QSet<int> seen;
    for (int i = 0; i < 3; ++i)
      seen.insert(p.Next());
    QCOMPARE(seen.size(), 3);
  }

  void chosenEntryWhilePaused() {
    Playback p(4, 0, true);
    PlayedMarks.clear();
    TickAndSettle(*p.form);  // plays entry 0 ... or a random one
    p.form->Playback->Pause();
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Held);
    p.dlg->ListBox->SetItemIndex(2);
    Q_EMIT p.dlg->OnPlayEntry(p.dlg.get());
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Fetch);
    QCOMPARE(p.dlg->ListBox->CurIndex(), 2);
    QCOMPARE(PlayedMarks.size(), 4);
    QCOMPARE(PlayedMarks[2], QLatin1Char('1'));
    TickAndSettle(*p.form);
    QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + p.dlg->FileList[2]);
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Playing);
    // No focus entry: nothing changes.
    p.dlg->ListBox->SetItemIndex(-1);
    Q_EMIT p.dlg->OnPlayEntry(p.dlg.get());
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Playing);
    QVERIFY(!p.form->Playback->HasPendingFile());
  }

  // After a round in which no entry could be played the tick leaves the playlist alone; each
  // playback command, a chosen entry and a drop on the picture end the wait at once.
  void commandsEndTheWaitAfterAFailedRound_data() {
    QTest::addColumn<QString>("command");
    for (const char* command : {"Step", "Back", "Next", "Prev", "Pause", "chosen entry", "drop"})
      QTest::newRow(command) << QString::fromLatin1(command);
  }

  void commandsEndTheWaitAfterAFailedRound() {
    QFETCH(QString, command);
    Playback p(3);
    p.device->Movies.clear();  // none of the entries can be played
    const auto loads = [&p] { return p.device->Calls.filter(QStringLiteral("load")).size(); };
    for (int tick = 0; tick < 3; ++tick)
      TickAndSettle(*p.form);
    QCOMPARE(loads(), 3);
    TickAndSettle(*p.form);
    TickAndSettle(*p.form);
    QCOMPARE(loads(), 3);
    if (command == QStringLiteral("Step"))
      p.form->Playback->Step();
    else if (command == QStringLiteral("Back"))
      p.form->Playback->Back();
    else if (command == QStringLiteral("Next"))
      p.form->Playback->Next();
    else if (command == QStringLiteral("Prev"))
      p.form->Playback->Prev();
    else if (command == QStringLiteral("Pause"))
      p.form->Playback->Pause();
    else if (command == QStringLiteral("chosen entry")) {
      p.dlg->ListBox->SetItemIndex(1);
      Q_EMIT p.dlg->OnPlayEntry(p.dlg.get());
    } else {
      p.form->Playback->PlayUrls({QUrl::fromLocalFile(p.dlg->FileList[0])});
    }
    TickAndSettle(*p.form);
    QCOMPARE(loads(), 4);
  }

  void playedMarksFollowTheCommands() {
    Playback p(4);
    PlayedMarks = QStringLiteral("1010");
    p.dlg->FileBtn->Click();
    QCOMPARE(PlayedMarks, QStringLiteral("0000"));
    PlayedMarks = QStringLiteral("1010");
    p.dlg->WMDropFiles({QUrl::fromLocalFile(p.dlg->FileList[0])}, QPoint(-500, -500));
    QCOMPARE(PlayedMarks, QStringLiteral("00000"));
  }

  void dropInRandomPlayPreparesTheMovieThatPlays() {
    // A drop resets the marks before the movie window hears of it: the movie it prepares to
    // follow is drawn on the new marks, so it is the one that plays.
    Playback p(4, 0, true);
    PlayedMarks.clear();
    TickAndSettle(*p.form);
    for (int i = 0; i < 8; ++i) {
      const QString dropped = p.MakeFile(QStringLiteral("dropped%1.avi").arg(i));
      p.device->Movies[dropped] = {true, 2000};
      p.dlg->WMDropFiles({QUrl::fromLocalFile(dropped)}, QPoint(-500, -500));
      QCOMPARE(PlayedMarks, QString(p.dlg->FileList.size(), QLatin1Char('0')));
      const QString prepared = p.device->Prepared;
      QCOMPARE(prepared, p.form->PlaylistDlg->PeekNextEntry());
      p.Next();
      QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
               QStringLiteral("load ") + prepared);
    }
  }

  void aChangeReachesTheDiskWithinASecond() {
    // The place reached is written while an added entry waits to be saved: the entry must not
    // wait behind that write for the store's next turn.
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    f.Open({a}, 0);
    FlushRegistry();
    QTest::qWait(1100);  // the store may write at once again
    const auto onDisk = [&] {
      QFile file(f.settings.MovieFile());
      return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QElapsedTimer clock;
    clock.start();
    f.dlg->ChooseFiles = [&](TPlaylistDlg*) { return QStringList{b}; };
    f.dlg->AddBtnClick();
    QTest::qWait(400);
    f.dlg->StepToNextEntry();
    f.dlg->SavePlace();
    QVERIFY(QTest::qWaitFor(
        [&] {
          return f.Saved() == QStringList{a, b};
        },
        static_cast<int>(1150 - clock.elapsed())));
    // And the place reached follows within a second of its change.
    QVERIFY(QTest::qWaitFor([&] { return onDisk().contains("LastNum=1"); }, 1150));
  }

  void killedAfterAChangeKeepsIt() {
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    f.Open({a}, 0);
    f.dlg.reset();
    FlushRegistry();
    // A child adds b and is killed three seconds later, without any shutdown.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.settings.ConfigHome());
    env.insert(QStringLiteral("VELMORA_TEST_ADD"), b);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(10000));  // "added"
    QTest::qWait(3000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The next start sees the changed playlist.
    QSettings saved(f.settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(Setting::kFileCnt).toString(), QStringLiteral("2"));
    QCOMPARE(f.Saved(), (QStringList{a, b}));
  }

  void wholeRunOnRealClips() {
    PlaylistFixture f;
    const QStringList stored{
        ClipPath(QStringLiteral("red.avi")), ClipPath(QStringLiteral("missing.avi")),
        ClipPath(QStringLiteral("random.avi")), ClipPath(QStringLiteral("mpeg1.mpg"))};
    QStringList opened;
    {
      TMovieForm form({});
      f.Open(stored, -1);
      form.SetPlaylist(f.dlg.get());
      QCOMPARE(f.dlg->FileList, stored);  // the missing one stays, passed over when its turn comes
      QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, [&](bool playing) {
        if (playing) opened << QFileInfo(form.Vp1->FileName).fileName();
      });
      form.show();
      // red (1 s), the corrupt one is skipped, mpeg1 (2 s), then red again.
      QVERIFY2(QTest::qWaitFor([&] { return opened.size() >= 3; }, 15000),
               qPrintable(opened.join(QLatin1Char(' '))));
      QCOMPARE(opened.mid(0, 3),
               (QStringList{QStringLiteral("red.avi"), QStringLiteral("mpeg1.mpg"),
                            QStringLiteral("red.avi")}));
      form.close();
      f.dlg.reset();  // saves, with red.avi current
    }
    // After a restart the run goes on after the entry that was current.
    opened.clear();
    TMovieForm form({});
    f.dlg = std::make_unique<TPlaylistDlg>();
    form.SetPlaylist(f.dlg.get());
    QCOMPARE(f.dlg->ListBox->CurIndex(), 0);
    QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, [&](bool playing) {
      if (playing) opened << QFileInfo(form.Vp1->FileName).fileName();
    });
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    QCOMPARE(opened.first(), QStringLiteral("mpeg1.mpg"));
    f.dlg.reset();
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString add = qEnvironmentVariable("VELMORA_TEST_ADD");
  if (!add.isEmpty()) {
    // The child of killedAfterAChangeKeepsIt: one change, then it waits to be killed.
    TPlaylistDlg dlg;
    dlg.InsertPos = static_cast<int>(dlg.FileList.size());
    dlg.InsertFile(add);
    std::puts("added");
    std::fflush(stdout);
    return app.exec();
  }
  PlaylistPlaybackTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_PlaylistPlayback.moc"
