// SPDX-License-Identifier: GPL-3.0-or-later
// Playing through the playlist with the movie window: the movie prepared to follow is the one
// that plays, the place saved, random play, a chosen entry, commands after a failed round, a
// drive that comes late, and a whole run on real clips with real libmpv.
#include "PlaylistFixture.h"
#include "controls/CoolButton.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/ScopedLimits.h"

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
    form = std::make_unique<TMovieUnderTest>(QStringList{}, std::move(owned));
    form->Playback->Stop();
    OpenWindow(paths, lastNum);
    form->SetPlaylist(dlg.get());
    form->FormShow();
  }
  // The playlist goes first, as at the end of the program.
  ~Playback() { Close(); }

  // Lets the current movie end and runs the tick; answers the index of the entry now playing.
  int Next() {
    device->End();
    TickAndSettle(*form);
    return model->Current();
  }
};

}  // namespace

class PlaylistPlaybackTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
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
    TickAndSettle(*p.form);
    QSet<int> cycle{p.model->Current()};
    for (int i = 0; i < 15; ++i) {
      // The marks change (a sort that leaves the order): the pick is drawn again.
      if (i == 7) p.model->Sort(TSortKey::Path);
      TickAndSettle(*p.form);  // a tick while the movie plays
      const QString prepared = p.device->Prepared;
      QVERIFY(!prepared.isEmpty());
      QCOMPARE(p.model->PeekNextEntry(),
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
    QCOMPARE(p.device->Prepared, p.model->Paths()[2]);
    // Sorted the other way round, another movie follows the playing one: the player hears of
    // it at once, not at the next tick.
    p.dlg->FileBtn->Click();
    p.dlg->FileBtn->Click();
    QCOMPARE(QFileInfo(p.model->Paths()[3]).fileName(), QStringLiteral("1.avi"));
    QCOMPARE(p.device->Prepared, p.model->Paths()[4]);
    // So it does when random play is switched on.
    p.dlg->RandomBtn->SetDown(true);
    p.dlg->RandomBtnClick();
    QVERIFY(p.model->RandomOn());
    QVERIFY(!p.dlg->RDImg->isHidden());
    const QString peeked = p.model->PeekNextEntry();
    QCOMPARE(p.device->Prepared, peeked);
    QCOMPARE(p.model->StepToNextEntry(), peeked);
  }

  void playlistOutlivesTheMovieWindow() {
    // The playlist window's commands no longer reach a movie window that is gone (the sanitizer
    // build sees any call into it).
    Playback p(3, 0);
    TickAndSettle(*p.form);
    p.form.reset();
    p.dlg->FileBtn->Click();
    p.dlg->FileBtn->Click();
    QCOMPARE(QFileInfo(p.model->Paths().first()).fileName(), QStringLiteral("2.avi"));
  }

  void playsInOrderAndWraps() {
    Playback p(3, 1);
    QCOMPARE(p.Next(), 2);
    QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + p.model->Paths()[2]);
    QCOMPARE(p.Next(), 0);
    QCOMPARE(p.Next(), 1);
    // The place reached is saved at once.
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
  }

  void placeIsTheLastEntryThatPlayed() {
    // Entries that cannot be played are skipped without becoming the place to resume from, at
    // once and at the save on exit.
    Playback p(4, 0);
    p.device->Movies.remove(p.model->Paths()[2]);
    p.device->Movies.remove(p.model->Paths()[3]);
    QCOMPARE(p.Next(), 1);
    const QString played = p.model->Paths()[1];
    p.device->End();
    TickAndSettle(*p.form);  // 2 fails
    TickAndSettle(*p.form);  // 3 fails
    QCOMPARE(p.model->Current(), 3);
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kLastFile), played);
    p.model->SavePlaylist();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
  }

  void waitsForALateDrive() {
    const ScopedLimits playlist(PlaylistLimits());
    // Every stored entry lies on a drive that is mounted a moment after the start.
    playlist->lookForFiles = std::chrono::milliseconds(200);
    PlaylistFixture f;
    const QString drive = f.files.filePath(QStringLiteral("stick"));
    const QStringList stored{drive + QStringLiteral("/a.avi"), drive + QStringLiteral("/b.avi")};
    auto owned = std::make_unique<FakeMediaDevice>();
    FakeMediaDevice* device = owned.get();
    for (const QString& path : stored)
      device->Movies[path] = {true, 2000};
    TMovieUnderTest form({}, std::move(owned));
    f.OpenWindow(stored, -1);
    form.SetPlaylist(f.dlg.get());
    form.show();
    QVERIFY(f.model->WaitingForFiles());
    QCOMPARE(f.model->Paths(), stored);                          // kept as stored, not pruned
    QCOMPARE(f.dlg->ListBox->Items().List(), f.model->Texts());  // and shown so
    QTRY_VERIFY_WITH_TIMEOUT(form.StillMessage().contains(QStringLiteral("cannot be found")), 2000);
    QVERIFY(device->Calls.filter(stored[0]).isEmpty());
    // A few looks find nothing; then the drive comes, and within the next look the first entry
    // plays.
    QTest::qWait(500);
    QVERIFY(device->Calls.filter(stored[0]).isEmpty());
    f.MakeFile(QStringLiteral("stick/a.avi"));
    QTRY_VERIFY_WITH_TIMEOUT(device->Calls.contains(QStringLiteral("load ") + stored[0]), 2000);
    QVERIFY(!f.model->WaitingForFiles());
    QCOMPARE(f.model->Paths(), stored);  // b.avi is still missing: kept for when it comes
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
    TMovieUnderTest form({});
    f.OpenWindow(stored, -1);
    form.SetPlaylist(f.dlg.get());
    QCOMPARE(f.model->Paths(), stored);
    QVERIFY(!f.model->WaitingForFiles());
    QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, [&](bool playing) {
      if (playing) opened << form.Vp1->FileName;
    });
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(opened.contains(red), 10000);
    // A save while the drive is away keeps its entries.
    f.model->SavePlaylist();
    FlushRegistry();
    QCOMPARE(f.Saved(), stored);
    QVERIFY(QDir().mkpath(drive));
    for (const QString& path : onDrive)
      QVERIFY(QFile::copy(red, path));
    QTRY_VERIFY_WITH_TIMEOUT(
        opened.contains(onDrive[0]) && opened.contains(onDrive[1]) && opened.contains(onDrive[2]),
        15000);
    form.close();
    QCOMPARE(f.model->Paths(), stored);
  }

  void savedIndexBeyondTheList() {
    Playback p(2, 9);
    QCOMPARE(p.Next(), 0);
  }

  void randomPlaysEachOncePerCycle() {
    Playback p(3, 0, true);
    QSet<int> seen;
    for (int i = 0; i < 3; ++i)
      seen.insert(p.Next());
    QCOMPARE(seen.size(), 3);
  }

  void chosenEntryWhilePaused() {
    Playback p(4, 0, true);
    TickAndSettle(*p.form);  // plays entry 0 ... or a random one
    p.form->Playback->Pause(TChangeSource::Key);
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Held);
    p.model->PlayEntry(2);
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Fetch);
    QCOMPARE(p.model->Current(), 2);
    QCOMPARE(p.dlg->ListBox->CurIndex(), 2);  // and the window shows it
    QCOMPARE(p.model->PlayedMarks().size(), 4);
    QCOMPARE(p.model->PlayedMarks()[2], QLatin1Char('1'));
    TickAndSettle(*p.form);
    QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + p.model->Paths()[2]);
    QCOMPARE(p.form->Playback->PlayState(), TPlayState::Playing);
    // No entry: nothing changes.
    p.model->PlayEntry(-1);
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
      p.form->Playback->Pause(TChangeSource::Key);
    else if (command == QStringLiteral("chosen entry")) {
      p.model->PlayEntry(1);
    } else {
      p.form->Playback->PlayUrls({QUrl::fromLocalFile(p.model->Paths()[0])});
    }
    TickAndSettle(*p.form);
    QCOMPARE(loads(), 4);
  }

  void dropInRandomPlayPreparesTheMovieThatPlays() {
    // A drop resets the marks before the movie window hears of it: the movie it prepares to
    // follow is drawn on the new marks, so it is the one that plays.
    Playback p(4, 0, true);
    TickAndSettle(*p.form);
    for (int i = 0; i < 8; ++i) {
      const QString dropped = p.MakeFile(QStringLiteral("dropped%1.avi").arg(i));
      p.device->Movies[dropped] = {true, 2000};
      p.dlg->WMDropFiles({QUrl::fromLocalFile(dropped)}, QPoint(-500, -500));
      QCOMPARE(p.model->PlayedMarks(), QString(p.model->Paths().size(), QLatin1Char('0')));
      const QString prepared = p.device->Prepared;
      QCOMPARE(prepared, p.model->PeekNextEntry());
      p.Next();
      QCOMPARE(p.device->Calls.filter(QStringLiteral("load")).last(),
               QStringLiteral("load ") + prepared);
    }
  }

  // Entries whose files are missing cost nothing: the clip after a hundred of them plays at the
  // start, and the still picture never comes up for them.
  void missingEntriesAreNoWait() {
    PlaylistFixture f;
    QStringList stored;
    for (int i = 0; i < 100; ++i)
      stored << f.files.filePath(QStringLiteral("gone/%1.avi").arg(i));
    const QString red = ClipPath(QStringLiteral("red.avi"));
    stored << red;
    TMovieUnderTest form({});
    f.OpenWindow(stored, -1);
    form.SetPlaylist(f.dlg.get());
    int stills = 0;
    QObject::connect(form.Playback, &TPlaybackController::StillPicture, [&] { ++stills; });
    QStringList opened;
    QObject::connect(form.Playback, &TPlaybackController::MovieOpened,
                     [&](const QString& file) { opened << file; });
    form.show();
    QTRY_VERIFY_WITH_TIMEOUT(!opened.isEmpty(), 10000);
    QCOMPARE(opened, QStringList{red});
    QCOMPARE(stills, 0);
    QVERIFY(!form.Image1->isVisible());
    QCOMPARE(f.model->Current(), 100);
    QCOMPARE(f.model->Paths(), stored);
  }

  void wholeRunOnRealClips() {
    PlaylistFixture f;
    const QStringList stored{
        ClipPath(QStringLiteral("red.avi")), ClipPath(QStringLiteral("missing.avi")),
        ClipPath(QStringLiteral("random.avi")), ClipPath(QStringLiteral("mpeg1.mpg"))};
    QStringList opened;
    {
      TMovieUnderTest form({});
      f.OpenWindow(stored, -1);
      form.SetPlaylist(f.dlg.get());
      QCOMPARE(f.model->Paths(), stored);  // the missing one stays, passed over when its turn comes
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
      f.Close();  // saves, with red.avi current
    }
    // After a restart the run goes on after the entry that was current.
    opened.clear();
    TMovieUnderTest form({});
    f.Restart();
    f.dlg = std::make_unique<TPlaylistDlg>(*f.model);
    form.SetPlaylist(f.dlg.get());
    QCOMPARE(f.model->Current(), 0);
    QCOMPARE(f.dlg->ListBox->CurIndex(), 0);
    QObject::connect(form.Vp1, &TMediaPlayer::PlayingChanged, [&](bool playing) {
      if (playing) opened << QFileInfo(form.Vp1->FileName).fileName();
    });
    form.show();
    QVERIFY(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
    QCOMPARE(opened.first(), QStringLiteral("mpeg1.mpg"));
    f.Close();
  }
};

QTEST_MAIN(PlaylistPlaybackTest)
#include "tst_PlaylistPlayback.moc"
