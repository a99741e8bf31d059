// SPDX-License-Identifier: GPL-3.0-or-later
// The stored playlist in real deployments, on the playlist model (a window only where a key or
// the movie window take part): its own file, moved once out of the settings file whatever the
// stored count says, edits from outside followed while a movie plays, shares that stop answering
// under the stored list or a drop, drops that take long going in whole, and names of every kind
// kept byte for byte from a drop to libmpv.
#include "PlaylistFixture.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/FolderWalk.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"
#include "support/HangingShare.h"
#include "support/MovieUnderTest.h"
#include "support/OpenVideo.h"
#include "support/ScopedLimits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace {

// Writes the file under its bytes, making its folders; answers the program's text for it.
QString MakeNativeFile(const QByteArray& path, const QByteArray& content) {
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0755);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return QString();
  const bool whole =
      ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
  ::close(fd);
  return whole ? FilePaths::FromNative(path) : QString();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int ThreadsNow() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// Puts bytes in place of the file at once, as a sync tool or a script does: a new file renamed
// over the old one.
bool ReplaceFile(const QString& path, const QByteArray& bytes) {
  const QString next = path + QStringLiteral(".next");
  QFile file(next);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
  file.close();
  return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
}

}  // namespace

class PlaylistStoreTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A share that stops answering: the window is there at once with the list as stored, plays
  // from what answers, and loses nothing of what never did.
  void hungShareHoldsNothingUp() {
    const ScopedLimits playlist(PlaylistLimits());
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    playlist->checkLimit = std::chrono::milliseconds(500);
    playlist->dropNameWait = std::chrono::milliseconds(300);
    PlaylistFixture f;
    const QString good = f.MakeFile(QStringLiteral("good.avi"));
    const QStringList stored{share.Path(QStringLiteral("a.avi")), good,
                             share.Path(QStringLiteral("b.avi"))};
    QElapsedTimer clock;
    clock.start();
    f.Open(stored, 0);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(f.model->CheckingFiles());
    QCOMPARE(f.model->Paths(), stored);
    QCOMPARE(f.model->StepToNextEntry(), QString());

    QTRY_VERIFY_WITH_TIMEOUT(!f.model->CheckingFiles(), 3000);
    QCOMPARE(f.model->Paths(), stored);
    QVERIFY(!f.model->WaitingForFiles());
    QVERIFY(stored.contains(f.model->StepToNextEntry()));

    // A drop from the share that hangs is left out, and the rest of the drop goes in once the
    // hung name's time is up; the model's thread is not held up meanwhile.
    const QString other = f.MakeFile(QStringLiteral("other.avi"));
    clock.restart();
    f.model->Drop(f.model->Count(), {share.Path(QStringLiteral("c.avi")), other});
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), stored + QStringList{other}, 3000);
    f.Close();
    QCOMPARE(f.Saved(), stored + QStringList{other});
  }

  // Whatever comes at a share that has stopped answering, the model's looks at it keep no more
  // threads than the share's workers: a storm of drops of its names and folders, or its entries
  // put in the list from outside again and again. Each goes in (or not) as usual meanwhile.
  void hungShareKeepsThreadsWithinTheCeiling_data() {
    QTest::addColumn<bool>("drops");
    QTest::newRow("drop storm") << true;
    QTest::newRow("outside replacements") << false;
  }
  void hungShareKeepsThreadsWithinTheCeiling() {
    QFETCH(bool, drops);
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    const ScopedLimits playlist(PlaylistLimits());
    playlist->checkLimit = std::chrono::milliseconds(300);
    playlist->dropNameWait = std::chrono::milliseconds(200);
    const ScopedLimits storage(StorageLimits());
    storage->settle = std::chrono::milliseconds(50);
    storage->lookStuck = std::chrono::milliseconds(200);
    PlaylistFixture f;
    const QString good = f.MakeFile(QStringLiteral("good.avi"));
    f.Open({good}, 0);
    const int before = ThreadsNow();
    // The share's folder, whose walk hangs: nothing comes of it.
    if (drops) f.model->Drop(1, {share.Path(QString())});
    QStringList expected{good};
    for (int round = 0; round < 20; ++round) {
      const QString dead = share.Path(QStringLiteral("dead-%1.avi").arg(round));
      if (drops) {
        // A name there, and a file that goes in.
        const QString other = f.MakeFile(QStringLiteral("other-%1.avi").arg(round));
        f.model->Drop(f.model->Count(), {dead, other});
        expected << other;
      } else {
        expected = QStringList{good};
        for (int i = 0; i < 4; ++i)
          expected << share.Path(QStringLiteral("dead-%1-%2.avi").arg(round).arg(i));
        QVERIFY(ReplaceFile(f.PlaylistFile(), PlaylistFileBytes(expected)));
        QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), expected, 3000);
      }
    }
    // Each drop's block goes in at the list's end as it was then: in whatever order they come.
    const auto sorted = [](QStringList list) {
      list.sort();
      return list;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sorted(f.model->Paths()), sorted(expected), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.model->CheckingFiles(), 3000);
    // Workers done with the local files end on their own, a moment after their last look.
    QTRY_VERIFY2_WITH_TIMEOUT(
        ThreadsNow() <= before + StorageLimits().maxMountThreads,
        qPrintable(QStringLiteral("%1 threads, %2 before").arg(ThreadsNow()).arg(before)), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(FileProbeThreads() <= StorageLimits().maxMountThreads, 3000);
    // The file that answers still plays.
    QVERIFY(expected.contains(f.model->StepToNextEntry()));
    f.Close();
  }

  // A dropped folder whose walk hangs on a share that stopped answering: the drop comes back at
  // once, the window goes on answering keys, the next drop goes in as usual, and closing the
  // window is not held up by the walk, which hands nothing in, even once the share is gone.
  void hungFolderWalkHoldsNothingUp() {
    std::optional<HangingShare> share(std::in_place);
    if (!share->Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    f.OpenWindow({a});
    QElapsedTimer clock;
    clock.start();
    f.dlg->WMDropFiles({QUrl::fromLocalFile(share->Path(QString()))}, QPoint(-10000, -10000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.model->Paths(), QStringList{a});

    // A key through the event queue while the walk hangs: Delete removes the focus entry.
    f.dlg->ListBox->Selected.assign(1, true);
    f.dlg->ListBox->SetItemIndex(0);
    QCoreApplication::postEvent(f.dlg->ListBox,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier));
    QTRY_VERIFY_WITH_TIMEOUT(f.model->Paths().isEmpty(), 2000);

    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    f.dlg->WMDropFiles({QUrl::fromLocalFile(b)}, QPoint(-10000, -10000));
    QCOMPARE(f.model->Paths(), QStringList{b});

    clock.restart();
    f.Close();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.Saved(), QStringList{b});
    // The share goes: the stuck walk ends with the window already gone, and nothing reaches it.
    share.reset();
    QTest::qWait(300);
  }

  // A drop that takes longer than a moment (here a name that does not answer, dropped with a
  // tree of thousands of files) goes in later as one block, in the order dropped, at the
  // position the drop pointed at, even when the list was edited meanwhile; a position the list
  // no longer reaches appends the block.
  void lateBlockGoesInWhole() {
    const ScopedLimits playlist(PlaylistLimits());
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    playlist->dropNameWait = std::chrono::milliseconds(300);
    PlaylistFixture f;
    QStringList three;
    for (const char* name : {"1.avi", "2.avi", "3.avi"})
      three << f.MakeFile(QString::fromLatin1(name));
    for (int season = 0; season < 30; ++season) {
      for (int episode = 0; episode < 100; ++episode)
        f.MakeFile(QStringLiteral("tree/season %1/episode %2.avi").arg(season).arg(episode));
      f.MakeFile(QStringLiteral("tree/season %1/notes.txt").arg(season));
    }
    const QString tree = f.files.filePath(QStringLiteral("tree"));
    const QStringList walked = MovieFilesIn(tree);
    QCOMPARE(walked.size(), 3000);
    const QString x = f.MakeFile(QStringLiteral("x.txt"));
    const QString y = f.MakeFile(QStringLiteral("y.avi"));
    f.Open(three, 2);
    // Every entry played in this cycle.
    f.model->SetRandom(true);
    for (int i = 0; i < 3; ++i)
      f.model->PlayEntry(i);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("111"));

    QElapsedTimer clock;
    clock.start();
    f.model->Drop(1, {x, tree, share.Path(QStringLiteral("c.avi")), y});
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.model->Paths(), three);
    // Meanwhile the first entry is removed.
    f.model->SetSelection(Selecting(3, {0}));
    f.model->RemoveSelected();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Count(), 3004, 5000);
    QCOMPARE(f.model->Paths(), (QStringList{three[1], x} + walked + QStringList{y, three[2]}));
    QCOMPARE(f.model->Texts().size(), 3004);
    QCOMPARE(f.model->Selection(), Selecting(3004, {}));
    QCOMPARE(f.model->Paths()[f.model->Current()], three[2]);
    QCOMPARE(f.model->PlayedMarks(), QString(3004, QLatin1Char('0')));

    // Dropped below the last entry; the last two entries go before the block comes.
    const QString z = f.MakeFile(QStringLiteral("z.avi"));
    f.model->Drop(f.model->Count(), {z, share.Path(QStringLiteral("d.avi"))});
    QCOMPARE(f.model->Count(), 3004);
    f.model->SetSelection(Selecting(3004, {3003, 3002}));
    f.model->RemoveSelected();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Count(), 3003, 5000);
    QCOMPARE(f.model->Paths().last(), z);
    QCOMPARE(f.model->Paths()[3001], walked.last());
    f.Close();
    QCOMPARE(f.Saved().size(), 3003);
  }

  void movesTheOldFilesSection_data() {
    QTest::addColumn<QString>("fileCnt");
    QTest::newRow("the true count") << QStringLiteral("3");
    QTest::newRow("fewer than stored") << QStringLiteral("1");
    QTest::newRow("negative") << QStringLiteral("-5");
    QTest::newRow("not a number") << QStringLiteral("abc");
    QTest::newRow("past 32 bits") << QStringLiteral("99999999999");
    QTest::newRow("the largest int") << QStringLiteral("2147483647");
  }

  void movesTheOldFilesSection() {
    // A settings file from before the playlist had a file of its own: the numbered values that
    // are there, in the order of their numbers, whatever "FileCnt" says; quickly, and once.
    QFETCH(QString, fileCnt);
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    const QString c = f.MakeFile(QStringLiteral("c.avi"));
    WriteRegString(Setting::kFilesSection, QStringLiteral("10"), c);
    WriteRegString(Setting::kFilesSection, QStringLiteral("2"), b);
    WriteRegString(Setting::kFilesSection, QStringLiteral("1"), a);
    WriteRegString(Setting::kFilesSection, QStringLiteral("note"), QStringLiteral("/x.avi"));
    WriteRegString(Setting::kMovieSection, Setting::kFileCnt, fileCnt);
    WriteRegInt(Setting::kMovieSection, Setting::kSize, 2);
    QElapsedTimer clock;
    clock.start();
    f.Restart();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(f.model->Paths(), (QStringList{a, b, c}));
    QCOMPARE(f.Saved(), (QStringList{a, b, c}));
    // The old section is gone; nothing else of the settings changed.
    QVERIFY(ReadRegValueNames(Setting::kFilesSection).isEmpty());
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kSize), 2);
    f.Close();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFileCnt), 3);
    // The next start reads the file.
    f.Restart();
    QCOMPARE(f.model->Paths(), (QStringList{a, b, c}));
  }

  void movesAHundredThousandOldEntries() {
    // The earlier version's settings file as it wrote it, with a list of 100,000 long names
    // (13 MB): moved whole, with its current entry, and only once.
    PlaylistFixture f;
    constexpr int kCount = 100000;
    constexpr int kLastNum = 76543;
    QStringList entries;
    entries.reserve(kCount);
    QByteArray conf = "[General]\nFileCnt=" + QByteArray::number(kCount) +
                      "\nLastNum=" + QByteArray::number(kLastNum) + "\nSize=2\n\n[Files]\n";
    for (int k = 1; k <= kCount; ++k) {
      const QString path =
          QStringLiteral(
              "/srv/signage/Museum of the coast, hall %1/Exhibit films for the winter "
              "season/Showreel %2 of the winter collection, long cut.mp4")
              .arg(k % 40)
              .arg(k);
      entries << path;
      conf += QByteArray::number(k) + '=' + path.toUtf8() + '\n';
    }
    QVERIFY(conf.size() > 12'000'000);
    QDir().mkpath(QFileInfo(f.settings.MovieFile()).absolutePath());
    QFile file(f.settings.MovieFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(conf), conf.size());
    file.close();

    f.Restart();
    QCOMPARE(f.model->Count(), kCount);
    QCOMPARE(f.model->Paths(), entries);
    QCOMPARE(f.model->Current(), kLastNum);
    QCOMPARE(f.Saved(), entries);
    // Kept, not set aside; the old section gone from it once the list is in its own file.
    QVERIFY(QFileInfo::exists(f.settings.MovieFile()));
    QCOMPARE(QDir(QFileInfo(f.settings.MovieFile()).absolutePath())
                 .entryList({QStringLiteral("*.damaged-*")}),
             QStringList());
    QVERIFY(ReadRegValueNames(Setting::kFilesSection).isEmpty());
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kSize), 2);
    f.Close();
    FlushRegistry();
    QVERIFY(!ReadAll(f.settings.MovieFile()).contains("[Files]"));
    f.Restart();
    QCOMPARE(f.model->Paths(), entries);
    QCOMPARE(f.model->Current(), kLastNum);
  }

  void interruptedMoveLosesNothing_data() {
    QTest::addColumn<bool>("sameList");
    QTest::newRow("the list already in its file") << true;
    QTest::newRow("another list in the file") << false;
  }

  void interruptedMoveLosesNothing() {
    // A stop between the playlist file's write and the old section's removal: the next start
    // reads the playlist file, and removes the old section only when it holds the same list.
    QFETCH(bool, sameList);
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString b = f.MakeFile(QStringLiteral("b.avi"));
    const QStringList list = sameList ? QStringList{a, b} : QStringList{b};
    QVERIFY(f.settings.WritePlaylist(list));
    WriteRegString(Setting::kFilesSection, QStringLiteral("1"), a);
    WriteRegString(Setting::kFilesSection, QStringLiteral("2"), b);
    f.Restart();
    QCOMPARE(f.model->Paths(), list);
    QCOMPARE(ReadRegValueNames(Setting::kFilesSection).size(), sameList ? 0 : 2);
    f.Close();
    QCOMPARE(f.Saved(), list);
  }

  void followsEditsFromOutside() {
    const ScopedLimits storage(StorageLimits());
    storage->writeInterval = std::chrono::milliseconds(100);
    PlaylistFixture f;
    QStringList first;
    QStringList second;
    for (int i = 0; i < 3; ++i) {
      first << f.MakeFile(QStringLiteral("first%1.avi").arg(i));
      second << f.MakeFile(QStringLiteral("second%1.avi").arg(i));
    }
    auto owned = std::make_unique<FakeMediaDevice>();
    FakeMediaDevice* device = owned.get();
    for (const QString& path : first + second)
      device->Movies[path] = {true, 2000};
    TMovieUnderTest form({}, std::move(owned));
    form.Playback->Stop();
    f.OpenWindow(first, 0);
    form.SetPlaylist(f.dlg.get());
    form.FormShow();
    TickAndSettle(form);  // plays first1
    TickAndSettle(form);  // and prepares first2
    QCOMPARE(device->Prepared, first[2]);
    QSignalSpy changes(f.model.get(), &TPlaylistModel::OrderChanged);

    // The program's own saves are not taken for edits from outside.
    f.dlg->ChooseFiles = [&](TPlaylistDlg*) { return QStringList{second[0]}; };
    f.dlg->AddBtnClick();
    QCOMPARE(changes.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.Saved().size(), 4, 2000);
    QTest::qWait(700);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0000"));

    // A script puts a new list in place, the current movie's file among it at another place.
    const QByteArray script = PlaylistFileBytes({second[1], first[1], second[2]});
    {
      QFile next(f.PlaylistFile() + QStringLiteral(".new"));
      QVERIFY(next.open(QIODevice::WriteOnly));
      next.write(script);
    }
    QVERIFY(::rename(QFile::encodeName(f.PlaylistFile() + QStringLiteral(".new")).constData(),
                     QFile::encodeName(f.PlaylistFile()).constData()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), (QStringList{second[1], first[1], second[2]}),
                              2000);
    QCOMPARE(f.model->Current(), 1);  // still on the playing movie's file
    QCOMPARE(f.dlg->ListBox->CurIndex(), 1);
    QCOMPARE(f.dlg->ListBox->Items().List(), f.model->Texts());
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("000"));
    QCOMPARE(device->Prepared, second[2]);
    QCOMPARE(device->Calls.filter(QStringLiteral("load")).size(), 1);  // the movie goes on
    // The script's file is left as the script wrote it, and the next movie comes from it.
    QTest::qWait(400);
    QCOMPARE(ReadAll(f.PlaylistFile()), script);
    device->End();
    TickAndSettle(form);
    QCOMPARE(device->Calls.filter(QStringLiteral("load")).last(),
             QStringLiteral("load ") + second[2]);
  }

  // A sync tool replaces the list 20 times a second while the user edits in the player: the
  // player never saves its older list over one of the tool's, the last list of the tool is
  // loaded once the file is still, an edit made after that is saved on top of it, and the list
  // in memory is the one on disk.
  void outsideEditsWinOverPendingSaves() {
    const ScopedLimits storage(StorageLimits());
    storage->settle = std::chrono::milliseconds(100);
    PlaylistFixture f;
    QStringList files;
    for (int i = 0; i < 40; ++i)
      files << f.MakeFile(QStringLiteral("m%1.avi").arg(i));
    f.Open(files.mid(0, 30));
    int round = 0;
    QStringList lastOutside;
    QTimer outside;
    outside.setInterval(50);
    QObject::connect(&outside, &QTimer::timeout, [&] {
      ++round;
      lastOutside = files.mid(round % 10, 20 + round % 9);
      QVERIFY(ReplaceFile(f.PlaylistFile(), PlaylistFileBytes(lastOutside)));
    });
    QTimer edits;
    edits.setInterval(70);
    QObject::connect(&edits, &QTimer::timeout, [&] { f.model->Insert(0, {files[39]}); });
    outside.start();
    edits.start();
    QTest::qWait(2000);
    outside.stop();
    edits.stop();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), lastOutside, 3000);
    // Nothing of the player's came over the tool's list meanwhile.
    QTest::qWait(1200);
    QCOMPARE(f.Saved(), lastOutside);
    f.model->Insert(f.model->Count(), {files[39]});
    QTRY_COMPARE_WITH_TIMEOUT(f.Saved(), lastOutside + QStringList{files[39]}, 3000);
    QCOMPARE(f.model->Paths(), f.Saved());
  }

  // A writer that takes its time over the file in place is read once it is done, never half.
  void fileWrittenInPlaceIsReadWhenStill() {
    PlaylistFixture f;
    QStringList files;
    for (int i = 0; i < 100; ++i)
      files << f.MakeFile(QStringLiteral("m%1.avi").arg(i));
    f.Open(files.mid(0, 3));
    // A list read from outside starts a new random cycle.
    f.model->SetRandom(true);
    for (int i = 0; i < 3; ++i)
      f.model->StepToNextEntry();
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("111"));
    QFile file(f.PlaylistFile());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#EXTM3U\n");
    file.flush();
    QList<qsizetype> seen;
    for (const QString& path : files) {
      file.write(FilePaths::ToNative(path) + '\n');
      file.flush();
      QTest::qWait(20);
      seen << f.model->Paths().size();
    }
    file.close();
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), files, 3000);
    QCOMPARE(f.model->PlayedMarks(), QString(100, QLatin1Char('0')));
    for (const qsizetype size : seen)
      QVERIFY2(size == 3 || size == 100, qPrintable(QString::number(size)));
  }

  void writerPausingMidLineLosesNothing_data() {
    QTest::addColumn<bool>("atStart");
    QTest::newRow("while the player runs") << false;
    QTest::newRow("as the player starts") << true;
  }

  // A tool writes the list in place and stops mid-line for several settle times; the user
  // shuffles meanwhile. Once the tool is done, the file and the list hold every entry it wrote,
  // none cut short: the half list was not taken, and nothing was saved over it.
  void writerPausingMidLineLosesNothing() {
    const ScopedLimits playlist(PlaylistLimits());
    const ScopedLimits storage(StorageLimits());
    QFETCH(bool, atStart);
    storage->settle = std::chrono::milliseconds(100);
    playlist->unendedSettle = std::chrono::milliseconds(5000);
    PlaylistFixture f;
    QStringList files;
    for (int i = 0; i < 10; ++i)
      files << f.MakeFile(QStringLiteral("m%1.avi").arg(i));
    const QStringList written = files.mid(2);
    if (atStart)
      QVERIFY(QDir().mkpath(QFileInfo(f.PlaylistFile()).absolutePath()));
    else
      f.Open(files.mid(0, 3));
    const QByteArray bytes = PlaylistFileBytes(written);
    const qsizetype cut = bytes.indexOf(FilePaths::ToNative(written[5])) + 4;
    const int fd =
        ::open(QFile::encodeName(f.PlaylistFile()).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), static_cast<size_t>(cut)), cut);
    if (atStart) f.Restart();
    // The tool's pause; the user shuffles in the middle of it, and the save that queues would
    // be on disk long before the pause ends.
    QTest::qWait(400);
    f.model->Sort(TSortKey::Shuffle);
    QTest::qWait(600);
    const qsizetype rest = bytes.size() - cut;
    QCOMPARE(::write(fd, bytes.constData() + cut, static_cast<size_t>(rest)), rest);
    ::close(fd);
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), written, 3000);
    QCOMPARE(ReadAll(f.PlaylistFile()), bytes);
    f.Close();
    QCOMPARE(f.Saved(), written);
  }

  void unendedListIsTakenInTheEnd_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("empty");
    QTest::newRow("later: no line break after the last entry") << false << false;
    QTest::newRow("later: an emptied file") << false << true;
    QTest::newRow("at start: no line break after the last entry") << true << false;
  }

  // A list that never gets its final line break (saved so by hand, or emptied) is still taken
  // once it has been still for the longer limit; an edit made meanwhile on the same list, and
  // any after, is saved over it.
  void unendedListIsTakenInTheEnd() {
    const ScopedLimits playlist(PlaylistLimits());
    const ScopedLimits storage(StorageLimits());
    QFETCH(bool, atStart);
    QFETCH(bool, empty);
    storage->settle = std::chrono::milliseconds(100);
    playlist->unendedSettle = std::chrono::milliseconds(800);
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QStringList list = empty ? QStringList()
                                   : QStringList{f.MakeFile(QStringLiteral("b.avi")),
                                                 f.MakeFile(QStringLiteral("c.avi"))};
    const QByteArray bytes = empty ? QByteArray() : PlaylistFileBytes(list).chopped(1);
    QStringList expected = list;
    if (atStart) {
      QVERIFY(!MakeNativeFile(QFile::encodeName(f.PlaylistFile()), bytes).isEmpty());
      f.Restart();
      QCOMPARE(f.model->Paths(), list);
      f.model->Insert(0, {a});
      expected.prepend(a);
    } else {
      f.Open({a});
      QFile file(f.PlaylistFile());
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(file.write(bytes), bytes.size());
      file.close();
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), expected, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(f.Saved(), expected, 3000);
    f.model->Insert(f.model->Count(), {a});
    QTRY_COMPARE_WITH_TIMEOUT(f.Saved(), expected + QStringList{a}, 3000);
    f.Close();
  }

  // Something that is not a list in the file's place, at start or later, is neither read nor
  // saved over, and the window goes on; once a list is put there, it is loaded.
  void refusedFileIsLookedAtAgain_data() {
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("what");
    QTest::newRow("at start: a folder") << true << QStringLiteral("folder");
    QTest::newRow("at start: a pipe") << true << QStringLiteral("pipe");
    QTest::newRow("later: a pipe") << false << QStringLiteral("pipe");
    QTest::newRow("later: a link to /dev/zero") << false << QStringLiteral("dev zero");
    QTest::newRow("later: a file on a dead share") << false << QStringLiteral("dead share");
  }

  void refusedFileIsLookedAtAgain() {
    const ScopedLimits storage(StorageLimits());
    QFETCH(bool, atStart);
    QFETCH(QString, what);
    std::optional<HangingShare> share;
    if (what == QStringLiteral("dead share")) {
      share.emplace();
      if (!share->Mounted())
        QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    }
    storage->settle = std::chrono::milliseconds(100);
    storage->readWait = std::chrono::milliseconds(100);
    storage->writeInterval = std::chrono::milliseconds(100);
    PlaylistFixture f;
    const QStringList first{f.MakeFile(QStringLiteral("a.avi")),
                            f.MakeFile(QStringLiteral("b.avi"))};
    const QStringList later{f.MakeFile(QStringLiteral("c.avi"))};
    const QString path = f.PlaylistFile();
    const QByteArray native = QFile::encodeName(path);
    const auto putInPlace = [&] {
      if (what == QStringLiteral("folder")) return QDir().mkdir(path);
      if (what == QStringLiteral("pipe")) return ::mkfifo(native.constData(), 0600) == 0;
      if (what == QStringLiteral("dev zero")) return QFile::link(QStringLiteral("/dev/zero"), path);
      return QFile::link(share->Path(QStringLiteral("read-list")), path);
    };
    if (atStart) {
      QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
      QVERIFY(putInPlace());
      f.Restart();
      QVERIFY(f.model->Paths().isEmpty());
    } else {
      f.Open(first);
      QVERIFY(QFile::remove(path));
      QVERIFY(putInPlace());
      QTest::qWait(400);
      QCOMPARE(f.model->Paths(), first);  // not read, the list in the model kept
    }
    // An edit meanwhile is not saved over it.
    f.model->Insert(0, later);
    f.model->SavePlaylist();
    FlushRegistry();
    QTest::qWait(400);
    struct stat info {};
    QCOMPARE(::lstat(native.constData(), &info), 0);
    QVERIFY(!S_ISREG(info.st_mode));
    // A list put in its place is loaded.
    if (what == QStringLiteral("folder"))
      QVERIFY(QDir().rmdir(path));
    else
      QVERIFY(QFile::remove(path));
    QVERIFY(ReplaceFile(path, PlaylistFileBytes(later + first)));
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Paths(), later + first, 3000);
    f.Close();
  }

  void namesKeepEveryByte_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("spaces") << QByteArray("a movie with spaces.avi");
    QTest::newRow("# first") << QByteArray("#1 hit.avi");
    QTest::newRow("newline") << QByteArray("two\nlines.avi");
    QTest::newRow("Latin-1 name") << QByteArray("caf\xE9.avi");
    QTest::newRow("Shift-JIS folder") << QByteArray("\x83\x65\x83\x58\x83\x67/clip.avi");
    QTest::newRow("4000 bytes") << [] {
      QByteArray deep;
      for (int i = 0; i < 19; ++i)
        deep += QByteArray(200, static_cast<char>('a' + i)) + '/';
      return deep + "clip.avi";
    }();
  }

  void namesKeepEveryByte() {
    // The name is dropped as a file and inside a dropped folder, saved, loaded by the next start
    // and played: libmpv opens the very bytes.
    QFETCH(QByteArray, name);
    PlaylistFixture f;
    const QByteArray root = QFile::encodeName(f.files.path());
    const QByteArray clip = ReadAll(ClipPath(QStringLiteral("red.avi")));
    const QString file = MakeNativeFile(root + "/file/" + name, clip);
    const QString walked = MakeNativeFile(root + "/folder/" + name, clip);
    QVERIFY(!file.isEmpty() && !walked.isEmpty());
    f.Open();
    // As the window hands a drop on: names from the dropped URLs.
    f.model->Drop(0, {FilePaths::FromUrl(QUrl::fromEncoded(FilePaths::ToUrl(file))),
                      FilePaths::FromUrl(QUrl::fromEncoded(
                          FilePaths::ToUrl(f.files.filePath(QStringLiteral("folder")))))});
    QCOMPARE(f.model->Paths(), (QStringList{file, walked}));
    // Saved on close, loaded by the next start.
    f.Restart();
    QCOMPARE(f.model->Paths(), (QStringList{file, walked}));
    QCOMPARE(FilePaths::ToNative(f.model->Paths()[1]), root + "/folder/" + name);
    TVideoPlayer player(nullptr);
    for (const QString& path : f.model->Paths()) {
      QVERIFY(OpenVideoAndWait(player, path));
      QCOMPARE(FilePaths::ToNative(player.FileName), FilePaths::ToNative(path));
    }
    // Qt cannot remove names that are not UTF-8; the file system can.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(root.toStdString()) / "file", ignored);
    std::filesystem::remove_all(std::filesystem::path(root.toStdString()) / "folder", ignored);
  }
};

QTEST_MAIN(PlaylistStoreTest)
#include "tst_PlaylistStore.moc"
