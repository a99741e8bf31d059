// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist model with no window: the next-entry rule, random play without repeats, the pick
// drawn ahead, the played marks after each command, an entry to play now, the commands with the
// current entry and the selection, loading and saving with the place to resume, crash safety of
// the saved playlist, and a drive that comes late.
#include "PlaylistFixture.h"
#include "support/ScopedLimits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstdio>

Q_DECLARE_METATYPE(TSortKey)

namespace {

// A model of n files 0.avi ... on fresh settings.
QStringList MakeEntries(PlaylistFixture& f, int n) {
  QStringList paths;
  for (int i = 0; i < n; ++i)
    paths << f.MakeFile(QStringLiteral("%1.avi").arg(i));
  return paths;
}

}  // namespace

class PlaylistModelTest : public QObject {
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
    QString marks;
    QCOMPARE(NextEntryIndex(current, count, false, marks), next);
    QCOMPARE(marks, QString());  // list order leaves the marks alone
  }

  void randomCycles() {
    QString marks;  // as at start-up: no reset yet
    for (int cycle = 0; cycle < 20; ++cycle) {
      QSet<int> seen;
      for (int i = 0; i < 3; ++i)
        seen.insert(NextEntryIndex(0, 3, true, marks));
      QCOMPARE(seen.size(), 3);
      QCOMPARE(marks, QStringLiteral("111"));
    }
    // The pick after a full cycle starts a new one: one mark set.
    NextEntryIndex(0, 3, true, marks);
    QCOMPARE(marks.count(QLatin1Char('1')), 1);
    // Marks shorter than the list (random switched on before any reset) are rebuilt first.
    marks = QStringLiteral("0");
    const int pick = NextEntryIndex(0, 5, true, marks);
    QVERIFY(pick >= 0 && pick < 5);
    QCOMPARE(marks.size(), 5);
    QCOMPARE(marks.count(QLatin1Char('1')), 1);
  }

  void sequencing() {
    PlaylistFixture f;
    const QStringList abc{f.MakeFile(QStringLiteral("a.avi")), f.MakeFile(QStringLiteral("b.avi")),
                          f.MakeFile(QStringLiteral("c.avi"))};
    f.Open(abc, 1);
    QSignalSpy current(f.model.get(), &TPlaylistModel::CurrentChanged);
    // List order: the step moves the current entry, the last wraps; the place is saved only
    // when the entry starts to play.
    QCOMPARE(f.model->PeekNextEntry(), abc[2]);
    QCOMPARE(current.count(), 0);  // a peek changes nothing
    QCOMPARE(f.model->StepToNextEntry(), abc[2]);
    QCOMPARE(f.model->Current(), 2);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.first().first().toInt(), 2);
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 1);
    f.model->SavePlace();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kLastNum), 2);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kLastFile), abc[2]);
    QCOMPARE(f.model->StepToNextEntry(), abc[0]);
    // Random: the peek is what the step then gives, and a cycle plays each entry once.
    f.model->SetRandom(true);
    QSet<QString> cycle;
    for (int i = 0; i < 3; ++i) {
      const QString peeked = f.model->PeekNextEntry();
      QCOMPARE(f.model->PeekNextEntry(), peeked);
      QCOMPARE(f.model->StepToNextEntry(), peeked);
      cycle.insert(peeked);
    }
    QCOMPARE(cycle.size(), 3);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("111"));
    // No entries: nothing to step to.
    f.Open();
    QCOMPARE(f.model->StepToNextEntry(), QString());
    QCOMPARE(f.model->PeekNextEntry(), QString());
    QCOMPARE(f.model->Current(), -1);
  }

  // An entry to play now becomes the current one, marked played in random play (the marks
  // built first when random play came on before any reset), and is asked for; an index outside
  // the list does nothing.
  void playEntry() {
    PlaylistFixture f;
    const QStringList three = MakeEntries(f, 3);
    WriteRegFlag(Setting::kMovieSection, Setting::kRandom, true);
    f.Open(three, 0);
    QVERIFY(f.model->RandomOn());
    QCOMPARE(f.model->PlayedMarks(), QString());
    QSignalSpy asked(f.model.get(), &TPlaylistModel::PlayRequested);
    f.model->PlayEntry(1);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toString(), three[1]);
    QCOMPARE(f.model->Current(), 1);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("010"));
    // In this cycle it is not picked again.
    for (int i = 0; i < 2; ++i)
      QVERIFY(f.model->StepToNextEntry() != three[1]);
    for (int index : {-1, 3}) {
      f.model->PlayEntry(index);
      QCOMPARE(asked.count(), 1);
      QVERIFY(f.model->Current() != index);
    }
    // In list order the marks stay as they are.
    f.model->SetRandom(false);
    const QString marks = f.model->PlayedMarks();
    f.model->PlayEntry(0);
    QCOMPARE(f.model->PlayedMarks(), marks);
    QCOMPARE(asked.count(), 2);
  }

  // The pick drawn ahead (for the movie prepared to follow) is the one the step then takes, in
  // every cycle, and is drawn again when the marks change; a change resets the marks before it
  // is announced, so a listener that peeks then draws on the new marks.
  void pickDrawnAheadIsTheOneStepped() {
    PlaylistFixture f;
    f.Open(MakeEntries(f, 5), 0);
    f.model->SetRandom(true);
    QString peekedAtChange;
    QString marksAtChange;
    QObject::connect(f.model.get(), &TPlaylistModel::OrderChanged, [&] {
      marksAtChange = f.model->PlayedMarks();
      peekedAtChange = f.model->PeekNextEntry();
    });
    QSet<QString> cycle;
    for (int i = 0; i < 15; ++i) {
      if (i == 7) {
        f.model->Sort(TSortKey::Name);  // the marks change: the pick is drawn again
        QCOMPARE(marksAtChange, QStringLiteral("00000"));
        QCOMPARE(f.model->PeekNextEntry(), peekedAtChange);
      }
      const QString peeked = f.model->PeekNextEntry();
      QCOMPARE(f.model->PeekNextEntry(), peeked);
      QCOMPARE(f.model->StepToNextEntry(), peeked);
      if (i < 5) cycle.insert(peeked);
    }
    QCOMPARE(cycle.size(), 5);  // still each entry once per cycle
    // A drop in random play: drawn on the reset marks, and stepped to.
    for (int i = 0; i < 4; ++i) {
      const QString dropped = f.MakeFile(QStringLiteral("dropped%1.avi").arg(i));
      f.model->Drop(f.model->Count(), {dropped});
      QCOMPARE(marksAtChange, QString(f.model->Count(), QLatin1Char('0')));
      QCOMPARE(f.model->StepToNextEntry(), peekedAtChange);
    }
  }

  // Commands that change the entries as a whole reset the marks to one "0" per entry before
  // they are announced, once; moving an entry or switching random play leaves them with the
  // positions.
  void marksAfterCommands_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("marks");
    QTest::addColumn<int>("listChanges");
    QTest::newRow("sort") << QStringLiteral("sort") << QStringLiteral("0000") << 1;
    QTest::newRow("shuffle") << QStringLiteral("shuffle") << QStringLiteral("0000") << 1;
    QTest::newRow("remove") << QStringLiteral("remove") << QStringLiteral("000") << 1;
    QTest::newRow("insert") << QStringLiteral("insert") << QStringLiteral("00000") << 1;
    QTest::newRow("drop") << QStringLiteral("drop") << QStringLiteral("00000") << 1;
    QTest::newRow("drop of nothing")
        << QStringLiteral("drop nothing") << QStringLiteral("0000") << 1;
    QTest::newRow("add dialog") << QStringLiteral("add") << QStringLiteral("00000") << 1;
    QTest::newRow("move") << QStringLiteral("move") << QStringLiteral("0101") << 1;
    QTest::newRow("random off") << QStringLiteral("random") << QStringLiteral("1010") << 0;
  }

  void marksAfterCommands() {
    QFETCH(QString, command);
    QFETCH(QString, marks);
    QFETCH(int, listChanges);
    PlaylistFixture f;
    const QStringList four = MakeEntries(f, 4);
    f.Open(four, 0);
    f.model->SetRandom(true);
    f.model->PlayEntry(0);
    f.model->PlayEntry(2);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("1010"));
    QSignalSpy list(f.model.get(), &TPlaylistModel::ListChanged);
    QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
    QString marksAtChange;
    QObject::connect(f.model.get(), &TPlaylistModel::OrderChanged,
                     [&] { marksAtChange = f.model->PlayedMarks(); });
    const QString extra = f.MakeFile(QStringLiteral("extra.avi"));
    if (command == QStringLiteral("sort")) {
      f.model->Sort(TSortKey::Path);
    } else if (command == QStringLiteral("shuffle")) {
      f.model->Sort(TSortKey::Shuffle);
    } else if (command == QStringLiteral("remove")) {
      f.model->SetSelection(Selecting(4, {3}));
      f.model->RemoveSelected();
    } else if (command == QStringLiteral("insert")) {
      f.model->Insert(1, {extra});
    } else if (command == QStringLiteral("drop")) {
      f.model->Drop(1, {extra});
    } else if (command == QStringLiteral("drop nothing")) {
      f.model->Drop(1, {f.files.filePath(QStringLiteral("nothing"))});
    } else if (command == QStringLiteral("add")) {
      f.model->AddChosen({extra});
    } else if (command == QStringLiteral("move")) {
      f.model->Move(3, 0);
    } else {
      f.model->SetRandom(false);
    }
    QCOMPARE(f.model->PlayedMarks(), marks);
    QCOMPARE(marksAtChange, marks);
    QCOMPARE(order.count(), 1);
    QCOMPARE(list.count(), listChanges);
  }

  void marksFollowDraggedEntries_data() {
    QTest::addColumn<QList<int>>("played");
    // The moves as the list box makes them: one for each entry a drag takes along.
    QTest::addColumn<QList<QPoint>>("moves");
    QTest::addColumn<QString>("marks");
    QTest::newRow("a played entry down to the end")
        << QList<int>{0, 2} << QList<QPoint>{{0, 4}} << QStringLiteral("01001");
    QTest::newRow("a played entry up to the top")
        << QList<int>{3} << QList<QPoint>{{3, 0}} << QStringLiteral("10000");
    QTest::newRow("an unplayed entry past played ones")
        << QList<int>{1, 2} << QList<QPoint>{{0, 3}} << QStringLiteral("11000");
    QTest::newRow("two selected entries down by two")
        << QList<int>{0, 4} << QList<QPoint>{{1, 3}, {0, 2}} << QStringLiteral("00101");
    QTest::newRow("two selected entries apart up by one")
        << QList<int>{2} << QList<QPoint>{{2, 1}, {4, 3}} << QStringLiteral("01000");
    QTest::newRow("drags one after another")
        << QList<int>{0, 1} << QList<QPoint>{{0, 4}, {0, 4}, {4, 2}} << QStringLiteral("00101");
    QTest::newRow("before any entry played") << QList<int>{} << QList<QPoint>{{0, 3}} << QString();
  }

  // A drag takes each entry's mark with it: random play goes on without repeats.
  void marksFollowDraggedEntries() {
    QFETCH(QList<int>, played);
    QFETCH(QList<QPoint>, moves);
    QFETCH(QString, marks);
    PlaylistFixture f;
    f.Open(MakeEntries(f, 5), 0);
    f.model->SetRandom(true);
    QSet<QString> playedNames;
    for (int index : played) {
      f.model->PlayEntry(index);
      playedNames.insert(f.model->Texts()[index]);
    }
    for (const QPoint& move : moves)
      f.model->Move(move.x(), move.y());
    QCOMPARE(f.model->PlayedMarks(), marks);
    for (int i = 0; i < marks.size(); ++i)
      QCOMPARE(marks[i] == QLatin1Char('1'), playedNames.contains(f.model->Texts()[i]));

    // The rest of the cycle plays every entry not played yet, each once.
    QStringList cycle(playedNames.begin(), playedNames.end());
    while (cycle.size() < 5) {
      const QString peeked = f.model->PeekNextEntry();
      // A drag while the next pick is drawn ahead: the pick goes with its entry.
      f.model->Move(0, 4);
      QCOMPARE(f.model->StepToNextEntry(), peeked);
      cycle << f.model->Texts()[f.model->Current()];
    }
    QCOMPARE(QSet<QString>(cycle.begin(), cycle.end()).size(), 5);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("11111"));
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
    QCOMPARE(f.model->Current(), current);
  }

  void loading() {
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString c = f.MakeFile(QStringLiteral("c.avi"));
    const QString deleted = f.files.filePath(QStringLiteral("deleted.avi"));
    f.Open({a, deleted, c, a}, 2);
    // A missing file stays listed: only the user removes entries.
    QCOMPARE(f.Names(), (QStringList{QStringLiteral("a.avi"), QStringLiteral("deleted.avi"),
                                     QStringLiteral("c.avi"), QStringLiteral("a.avi")}));
    QCOMPARE(f.model->Texts(), (QStringList{QStringLiteral("a"), QStringLiteral("deleted"),
                                            QStringLiteral("c"), QStringLiteral("a")}));
    QCOMPARE(f.model->Current(), 2);
    QCOMPARE(f.model->Selection().flags, std::vector<bool>(4, false));
    // Shown as missing, the twice-listed file there as both its entries.
    for (int i = 0; i < 4; ++i)
      QCOMPARE(f.model->Missing(i), i == 1);
    // Saved again as it was, the twice-listed one twice.
    f.Close();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFileCnt), 4);
    QCOMPARE(f.Saved(), (QStringList{a, deleted, c, a}));
  }

  void emptyPlaylistSavesNoFiles() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("a.avi"))});
    f.model->SetSelection(Selecting(1, {0}));
    f.model->RemoveSelected();
    f.Close();
    FlushRegistry();
    QSettings saved(f.settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(Setting::kFileCnt).toString(), QStringLiteral("0"));
    QVERIFY(!saved.childGroups().contains(QStringLiteral("Files")));
    QCOMPARE(saved.value(Setting::kLastNum).toString(), QStringLiteral("-1"));
    QFile file(f.PlaylistFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("#EXTM3U\n"));
  }

  // The flags as stored are read without being written; a change is written at once and
  // announced once, a request for what already holds changes nothing.
  void flags() {
    PlaylistFixture f;
    WriteRegString(Setting::kMovieSection, Setting::kRandom, QStringLiteral("1"));
    f.Open();
    QVERIFY(f.model->RandomOn());
    QVERIFY(!f.model->MuteOn());
    QSignalSpy random(f.model.get(), &TPlaylistModel::RandomChanged);
    QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
    f.model->SetRandom(true);
    QCOMPARE(random.count(), 0);
    f.model->SetRandom(false);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kRandom), QStringLiteral("0"));
    QCOMPARE(random.count(), 1);
    QCOMPARE(random.first().first().toBool(), false);
    QCOMPARE(order.count(), 1);
    QVERIFY(!f.model->RandomOn());
    f.model->SetMute(true);
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kMute), QStringLiteral("1"));
    f.Restart();
    QVERIFY(!f.model->RandomOn());
    QVERIFY(f.model->MuteOn());
  }

  // A new list has no current entry: its first entry plays first, however the list was built.
  void newListStartsAtItsFirstEntry_data() {
    QTest::addColumn<int>("stored");       // entries stored at the last exit
    QTest::addColumn<QString>("lastNum");  // as stored; null for none
    QTest::addColumn<QString>("build");    // what happens before the first step
    QTest::addColumn<QString>("first");    // the first entry played
    QTest::newRow("stored list, no place")
        << 3 << QString() << QString() << QStringLiteral("0.avi");
    QTest::newRow("stored list, place not a number")
        << 3 << QStringLiteral("x") << QString() << QStringLiteral("0.avi");
    QTest::newRow("stored list, place 1 resumes after it")
        << 3 << QStringLiteral("1") << QString() << QStringLiteral("2.avi");
    QTest::newRow("empty, then a drop")
        << 0 << QStringLiteral("0") << QStringLiteral("drop") << QStringLiteral("a.avi");
    QTest::newRow("empty with no place, then a drop")
        << 0 << QString() << QStringLiteral("drop") << QStringLiteral("a.avi");
    QTest::newRow("empty, then the dialog")
        << 0 << QStringLiteral("0") << QStringLiteral("dialog") << QStringLiteral("a.avi");
    QTest::newRow("emptied, then a drop")
        << 3 << QStringLiteral("2") << QStringLiteral("empty, drop") << QStringLiteral("a.avi");
  }

  void newListStartsAtItsFirstEntry() {
    QFETCH(int, stored);
    QFETCH(QString, lastNum);
    QFETCH(QString, build);
    QFETCH(QString, first);
    PlaylistFixture f;
    f.Open(MakeEntries(f, stored));
    f.Close();
    EraseRegSection(Setting::kMovieSection);
    if (!lastNum.isNull()) WriteRegString(Setting::kMovieSection, Setting::kLastNum, lastNum);
    f.Restart();
    const QStringList added{f.MakeFile(QStringLiteral("a.avi")),
                            f.MakeFile(QStringLiteral("b.avi"))};
    if (build.startsWith(QStringLiteral("empty"))) {
      TPlaylistSelection all = Selecting(stored, {0, 1, 2});
      f.model->SetSelection(all);
      f.model->RemoveSelected();
      QCOMPARE(f.model->Current(), -1);
    }
    if (build.endsWith(QStringLiteral("drop"))) f.model->Drop(f.model->Count(), added);
    if (build == QStringLiteral("dialog")) f.model->AddChosen(added);
    QCOMPARE(QFileInfo(f.model->PeekNextEntry()).fileName(), first);
    QCOMPARE(QFileInfo(f.model->StepToNextEntry()).fileName(), first);
  }

  // Dropped blocks go in where they point, keeping the current entry and the selection on their
  // entries; the add dialog appends, and its folder is the dialog's next.
  void insertAndAdd() {
    PlaylistFixture f;
    const QStringList five = MakeEntries(f, 5);
    f.Open(five, 3);
    f.model->SetSelection(Selecting(5, {4}));
    const QString x = f.MakeFile(QStringLiteral("x.txt"));
    const QString y = f.MakeFile(QStringLiteral("more/y.avi"));
    f.model->Insert(2, {x, y});
    QCOMPARE(f.model->Paths(), (QStringList{five[0], five[1], x, y, five[2], five[3], five[4]}));
    QCOMPARE(f.model->Current(), 5);  // still 3.avi
    QCOMPARE(f.model->Selection().focus, 6);
    QCOMPARE(f.model->Selection().flags,
             (std::vector<bool>{false, false, false, false, false, false, true}));
    // A drop clears the selection; a position past the end appends.
    f.model->Drop(99, {y, f.files.filePath(QStringLiteral("nothing"))});
    QCOMPARE(f.model->Paths().last(), y);
    QCOMPARE(f.model->Count(), 8);
    QCOMPARE(f.model->Selection(), Selecting(8, {}));
    f.model->AddChosen({x, y});
    QCOMPARE(f.model->Count(), 10);
    QCOMPARE(f.model->Paths().mid(8), (QStringList{x, y}));
    QCOMPARE(f.model->Current(), 5);
    QCOMPARE(f.model->DialogFolder(), f.files.path() + QLatin1Char('/'));
    // Nothing chosen: nothing changes.
    QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
    f.model->AddChosen({});
    QCOMPARE(order.count(), 0);
    QCOMPARE(f.model->Count(), 10);
  }

  void removal_data() {
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("newCurrent");
    QTest::newRow("the current entry")
        << QList<int>{2} << 2
        << QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")} << -1;
    QTest::newRow("entries before it")
        << QList<int>{0, 1} << 3 << QStringList{QStringLiteral("2"), QStringLiteral("3")} << 1;
    QTest::newRow("entries after it")
        << QList<int>{3} << 1
        << QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")} << 1;
  }

  void removal() {
    QFETCH(QList<int>, selected);
    QFETCH(int, current);
    QFETCH(QStringList, left);
    QFETCH(int, newCurrent);
    PlaylistFixture f;
    f.Open(MakeEntries(f, 4), current);
    f.model->SetSelection(Selecting(4, selected));
    f.model->RemoveSelected();
    QCOMPARE(f.model->Texts(), left);
    QCOMPARE(f.model->Count(), left.size());
    for (int i = 0; i < left.size(); ++i)
      QCOMPARE(QFileInfo(f.model->Paths()[i]).baseName(), left[i]);
    QCOMPARE(f.model->Current(), newCurrent);
    QCOMPARE(f.model->PlayedMarks(), QString(left.size(), QLatin1Char('0')));
    QCOMPARE(f.model->Selection(), Selecting(static_cast<int>(left.size()), {}));
    // With no focus entry, Remove does nothing.
    TPlaylistSelection flagsOnly = Selecting(static_cast<int>(left.size()), {0});
    flagsOnly.focus = -1;
    f.model->SetSelection(flagsOnly);
    f.model->RemoveSelected();
    QCOMPARE(f.model->Count(), left.size());
  }

  // A move takes the entry with its state: the current entry, the focus, the anchor and the
  // selection flags follow their entries.
  void moveKeepsTheEntriesState() {
    PlaylistFixture f;
    f.Open(MakeEntries(f, 4), 1);
    TPlaylistSelection selection = Selecting(4, {3, 2});
    f.model->SetSelection(selection);
    f.model->Move(3, 0);
    QCOMPARE(f.model->Texts(), (QStringList{QStringLiteral("3"), QStringLiteral("0"),
                                            QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(f.model->Current(), 2);
    QCOMPARE(f.model->Selection().focus, 0);
    QCOMPARE(f.model->Selection().anchor, 0);
    QCOMPARE(f.model->Selection().flags, (std::vector<bool>{true, false, false, true}));
    // Outside the list: nothing moves.
    QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
    f.model->Move(0, 4);
    f.model->Move(-1, 2);
    QCOMPARE(order.count(), 0);
  }

  void moveSelectedByOnePlace_data() {
    QTest::addColumn<QList<int>>("selected");  // the first is the focus entry
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("order");  // the entries' texts after the move
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("marks");
    // Entries 1, 4 and 2 played, 2 the current one: marks "01101".
    QTest::newRow("one down") << QList<int>{0} << 1 << QStringLiteral("10234") << 2 << 1
                              << QStringLiteral("10101");
    QTest::newRow("a block up") << QList<int>{2, 3} << -1 << QStringLiteral("02314") << 1 << 1
                                << QStringLiteral("01011");
    QTest::newRow("a block down") << QList<int>{1, 2} << 1 << QStringLiteral("03124") << 3 << 2
                                  << QStringLiteral("00111");
    QTest::newRow("two apart down")
        << QList<int>{0, 2} << 1 << QStringLiteral("10324") << 3 << 1 << QStringLiteral("10011");
    QTest::newRow("one at the top already")
        << QList<int>{0, 3} << -1 << QStringLiteral("01234") << 2 << 0 << QStringLiteral("01101");
    QTest::newRow("one at the end already")
        << QList<int>{4} << 1 << QStringLiteral("01234") << 2 << 4 << QStringLiteral("01101");
    QTest::newRow("nothing selected")
        << QList<int>{} << 1 << QStringLiteral("01234") << 2 << -1 << QStringLiteral("01101");
  }

  // The selected entries move one place as a block, with their state and their marks, in one
  // change that is saved; or, when one of them cannot move, none does.
  void moveSelectedByOnePlace() {
    QFETCH(QList<int>, selected);
    QFETCH(int, delta);
    QFETCH(QString, order);
    QFETCH(int, current);
    QFETCH(int, focus);
    QFETCH(QString, marks);
    PlaylistFixture f;
    f.Open(MakeEntries(f, 5), 0);
    f.model->SetRandom(true);
    for (int index : {1, 4, 2})
      f.model->PlayEntry(index);
    f.model->SetSelection(Selecting(5, selected));
    QSignalSpy changes(f.model.get(), &TPlaylistModel::OrderChanged);
    const bool moved = order != QStringLiteral("01234");
    QCOMPARE(f.model->MoveSelected(delta), moved);
    QCOMPARE(f.model->Texts().join(QString()), order);
    QCOMPARE(changes.count(), moved ? 1 : 0);
    QCOMPARE(f.model->Current(), current);
    QCOMPARE(f.model->Selection().focus, focus);
    for (int i = 0; i < 5; ++i)
      QCOMPARE(f.model->Selection().flags[static_cast<size_t>(i)],
               selected.contains(order[i].digitValue()));
    QCOMPARE(f.model->PlayedMarks(), marks);
    f.model->FlushPlaylist();
    QCOMPARE(f.Saved(), f.model->Paths());
  }

  void sorting_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<TSortKey>("key");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("sorted");
    const QList<int> zero{0, 0, 0};
    QTest::newRow("size 1000 before 999")
        << QStringList{QStringLiteral("p.avi"), QStringLiteral("q.avi")} << QList<int>{999, 1000}
        << TSortKey::Size << true << QStringList{QStringLiteral("q.avi"), QStringLiteral("p.avi")};
    QTest::newRow("Zebra before apple")
        << QStringList{QStringLiteral("apple.avi"), QStringLiteral("Zebra.avi")} << QList<int>{0, 0}
        << TSortKey::Name << true
        << QStringList{QStringLiteral("Zebra.avi"), QStringLiteral("apple.avi")};
    QTest::newRow("equal keys keep their order, ascending")
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")}
        << zero << TSortKey::Name << true
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")};
    QTest::newRow("equal keys keep their order, descending")
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")}
        << zero << TSortKey::Name << false
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")};
    QTest::newRow("path descending")
        << QStringList{QStringLiteral("b/1.avi"), QStringLiteral("a/2.avi"),
                       QStringLiteral("c/0.avi")}
        << zero << TSortKey::Path << false
        << QStringList{QStringLiteral("c/0.avi"), QStringLiteral("b/1.avi"),
                       QStringLiteral("a/2.avi")};
  }

  void sorting() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(TSortKey, key);
    QFETCH(bool, ascending);
    QFETCH(QStringList, sorted);
    PlaylistFixture f;
    QStringList stored;
    for (int i = 0; i < names.size(); ++i)
      stored << f.MakeFile(names[i], sizes[i]);
    f.Open(stored, 0);
    QVERIFY(f.model->SortAscending());
    // Descending: one sort first, by sizes that are all equal, which leaves the order as it is.
    if (!ascending) {
      f.model->Sort(TSortKey::Size);
      QCOMPARE(f.model->Paths(), stored);
    }
    f.model->Sort(key);
    QStringList result;
    for (const QString& path : f.model->Paths())
      result << QDir(f.files.path()).relativeFilePath(path);
    QCOMPARE(result, sorted);
    QCOMPARE(f.model->SortAscending(), !ascending);
    QCOMPARE(f.model->PlayedMarks(), QString(names.size(), QLatin1Char('0')));
  }

  void sortingKeepsTheEntriesState() {
    PlaylistFixture f;
    QStringList stored;
    for (const char* name : {"d.avi", "b.avi", "e.avi", "a.avi", "c.avi"})
      stored << f.MakeFile(QString::fromLatin1(name));
    f.Open(stored, 2);  // e.avi is current
    // b and c selected, the focus on b, the anchor on c.
    f.model->SetSelection({1, 4, {false, true, false, false, true}});
    // Shuffle first, then by name: the shuffle flips the direction, so the names come descending.
    f.model->Sort(TSortKey::Shuffle);
    f.model->Sort(TSortKey::Name);
    QCOMPARE(f.Names(),
             (QStringList{QStringLiteral("e.avi"), QStringLiteral("d.avi"), QStringLiteral("c.avi"),
                          QStringLiteral("b.avi"), QStringLiteral("a.avi")}));
    QCOMPARE(f.model->Texts(),
             (QStringList{QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"),
                          QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(f.model->Current(), 0);
    QCOMPARE(f.model->Selection().focus, 3);
    QCOMPARE(f.model->Selection().anchor, 2);
    QCOMPARE(f.model->Selection().flags, (std::vector<bool>{false, false, true, true, false}));
    QVERIFY(f.model->SortAscending());
  }

  // A long list's order is worked out off the model's thread and taken in one step, with the
  // entries' state; a change to the list meanwhile has it worked out again for the list as it
  // is then. "Long" is shortened to 2 entries here.
  void longListsSortOffTheThread() {
    const ScopedLimits playlist(PlaylistLimits());
    playlist->sortAwayFrom = 2;
    {
      PlaylistFixture f;
      QStringList stored;
      for (const char* name : {"d.avi", "b.avi", "e.avi", "a.avi", "c.avi"})
        stored << f.MakeFile(QString::fromLatin1(name));
      f.Open(stored, 2);  // e.avi is current
      f.model->SetSelection({1, 4, {false, true, false, false, true}});
      QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
      f.model->Sort(TSortKey::Name);
      QVERIFY(f.model->Sorting());
      QCOMPARE(f.model->Paths(), stored);
      QTRY_VERIFY(!f.model->Sorting());
      QCOMPARE(order.count(), 1);
      QCOMPARE(f.Names(), (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.avi"),
                                       QStringLiteral("c.avi"), QStringLiteral("d.avi"),
                                       QStringLiteral("e.avi")}));
      QCOMPARE(f.model->Texts(),
               (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                            QStringLiteral("d"), QStringLiteral("e")}));
      QCOMPARE(f.model->Current(), 4);
      QCOMPARE(f.model->Selection().focus, 1);
      QCOMPARE(f.model->Selection().anchor, 2);
      QCOMPARE(f.model->Selection().flags, (std::vector<bool>{false, true, true, false, false}));
      QVERIFY(!f.model->SortAscending());

      // Descending now; an entry put in before the order comes back is sorted with the others.
      order.clear();
      f.model->Sort(TSortKey::Name);
      f.model->Insert(0, {f.MakeFile(QStringLiteral("f.avi"))});
      QCOMPARE(order.count(), 1);
      QTRY_VERIFY(!f.model->Sorting());
      QCOMPARE(order.count(), 2);
      QCOMPARE(f.Names(), (QStringList{QStringLiteral("f.avi"), QStringLiteral("e.avi"),
                                       QStringLiteral("d.avi"), QStringLiteral("c.avi"),
                                       QStringLiteral("b.avi"), QStringLiteral("a.avi")}));
      QVERIFY(f.model->SortAscending());

      // A shuffle too: the same entries.
      f.model->Sort(TSortKey::Shuffle);
      QTRY_VERIFY(!f.model->Sorting());
      QStringList shuffled = f.Names();
      shuffled.sort();
      QCOMPARE(shuffled.size(), 6);
      QCOMPARE(shuffled.first(), QStringLiteral("a.avi"));
      QCOMPARE(shuffled.last(), QStringLiteral("f.avi"));
    }
  }

  void shortListsStillResetAndFlip() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("only.avi"))});
    f.model->SetRandom(true);
    f.model->StepToNextEntry();
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("1"));
    f.model->Sort(TSortKey::Date);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0"));
    QVERIFY(!f.model->SortAscending());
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
    f.model->AddChosen({b});
    QTest::qWait(400);
    f.model->StepToNextEntry();
    f.model->SavePlace();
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
    f.Close();
    FlushRegistry();
    // A child adds b and is killed once the change is on disk, without any shutdown.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), f.settings.ConfigHome());
    env.insert(QStringLiteral("VELMORA_TEST_ADD"), b);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForReadyRead(10000));  // "added"
    const auto savedCount = [&] {
      return QSettings(f.settings.MovieFile(), QSettings::IniFormat)
          .value(Setting::kFileCnt)
          .toString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(savedCount() == QStringLiteral("2") && f.Saved().size() == 2, 3000);
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The next start sees the changed playlist.
    QCOMPARE(savedCount(), QStringLiteral("2"));
    QCOMPARE(f.Saved(), (QStringList{a, b}));
    f.Restart();
    QCOMPARE(f.model->Paths(), (QStringList{a, b}));
  }

  void waitsForALateDrive() {
    const ScopedLimits playlist(PlaylistLimits());
    // Every stored entry lies on a drive that is mounted a moment after the start.
    playlist->lookForFiles = std::chrono::milliseconds(200);
    PlaylistFixture f;
    const QString drive = f.files.filePath(QStringLiteral("stick"));
    const QStringList stored{drive + QStringLiteral("/a.avi"), drive + QStringLiteral("/b.avi")};
    f.Open(stored, -1);
    QVERIFY(f.model->WaitingForFiles());
    QCOMPARE(f.model->Paths(), stored);  // kept as stored, not pruned
    QCOMPARE(f.model->StepToNextEntry(), QString());
    QCOMPARE(f.model->PeekNextEntry(), QString());
    // A save meanwhile keeps the list whole.
    f.model->SavePlaylist();
    FlushRegistry();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFileCnt), 2);
    // Still waiting after some looks; then the drive comes, and a look finds it.
    QTest::qWait(500);
    QVERIFY(f.model->WaitingForFiles());
    QSignalSpy order(f.model.get(), &TPlaylistModel::OrderChanged);
    f.MakeFile(QStringLiteral("stick/a.avi"));
    QTRY_VERIFY_WITH_TIMEOUT(!f.model->WaitingForFiles(), 2000);
    QCOMPARE(order.count(), 1);
    QCOMPARE(f.model->Paths(), stored);  // b.avi is still missing: kept for when it comes
    QVERIFY(!f.model->Missing(0));
    QVERIFY(f.model->Missing(1));
    QCOMPARE(f.model->StepToNextEntry(), stored[0]);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QString add = qEnvironmentVariable("VELMORA_TEST_ADD");
  if (!add.isEmpty()) {
    // The child of killedAfterAChangeKeepsIt: one change, then it waits to be killed.
    TPlaylistModel model;
    model.Insert(model.Count(), {add});
    std::puts("added");
    std::fflush(stdout);
    return QCoreApplication::exec();
  }
  PlaylistModelTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_PlaylistModel.moc"
