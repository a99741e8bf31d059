// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window: loading and saving, drops, the dialog, removal, dragging, the random
// flag, sorting with the entries' state, and the played marks after each command.
#include "PlaylistFixture.h"
#include "controls/CoolButton.h"
#include "controls/ImageBox.h"

#include "desktop/HelpViewer.h"
#include "desktop/Screens.h"
#include "support/WindowManager.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <sys/time.h>

class PlaylistWindowTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void loading() {
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString c = f.MakeFile(QStringLiteral("c.avi"));
    const QString deleted = f.files.filePath(QStringLiteral("deleted.avi"));
    f.Open({a, deleted, c, a}, 2);
    // A missing file stays listed: only the user removes entries.
    QCOMPARE(f.Names(), (QStringList{QStringLiteral("a.avi"), QStringLiteral("deleted.avi"),
                                     QStringLiteral("c.avi"), QStringLiteral("a.avi")}));
    QCOMPARE(f.dlg->ListBox->Items().List(),
             (QStringList{QStringLiteral("a"), QStringLiteral("deleted"), QStringLiteral("c"),
                          QStringLiteral("a")}));
    QCOMPARE(f.dlg->ListBox->CurIndex(), 2);
    QVERIFY(f.dlg->width() >= 290 && f.dlg->height() >= 170);
    // Saved again as it was, the twice-listed one twice.
    f.dlg.reset();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFileCnt), 4);
    QCOMPARE(f.Saved(), (QStringList{a, deleted, c, a}));
  }

  void emptyPlaylistSavesNoFiles() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("a.avi"))});
    f.dlg->ListBox->Selected.assign(1, true);
    f.dlg->ListBox->SetItemIndex(0);
    f.dlg->DelBtnClick();
    f.dlg.reset();
    FlushRegistry();
    QSettings saved(f.settings.MovieFile(), QSettings::IniFormat);
    QCOMPARE(saved.value(Setting::kFileCnt).toString(), QStringLiteral("0"));
    QVERIFY(!saved.childGroups().contains(QStringLiteral("Files")));
    QCOMPARE(saved.value(Setting::kLastNum).toString(), QStringLiteral("-1"));
    QFile file(f.PlaylistFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("#EXTM3U\n"));
  }

  void flagsAndSizeAtCreation() {
    PlaylistFixture f;
    WriteRegString(Setting::kMovieSection, Setting::kRandom, QStringLiteral("1"));
    WriteRegInt(Setting::kMovieSection, Setting::kFormWidth, 100);
    WriteRegInt(Setting::kMovieSection, Setting::kFormHeight, 90);
    f.Open();
    QVERIFY(f.dlg->RandomBtn->Down());
    QVERIFY(f.dlg->RandomOn());
    QVERIFY(!f.dlg->MuteBtn->Down());
    QVERIFY(f.dlg->MTImg->isHidden());
    QVERIFY(f.dlg->MuteBtn->isHidden());  // the flag has no control
    QVERIFY(f.dlg->width() >= 290 && f.dlg->height() >= 170);
    // Toggling writes at once.
    f.dlg->RandomBtn->SetDown(false);
    f.dlg->RandomBtnClick();
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kRandom), QStringLiteral("0"));
    QVERIFY(!f.dlg->RandomOn());
  }

  void dropOntoAnEntry() {
    PlaylistFixture f;
    QStringList five;
    for (const char* name : {"1.avi", "2.avi", "3.avi", "4.avi", "5.avi"})
      five << f.MakeFile(QString::fromLatin1(name));
    f.Open(five, 3);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    PlayedMarks = QStringLiteral("11");
    const QString x = f.MakeFile(QStringLiteral("x.txt"));
    const QString y = f.MakeFile(QStringLiteral("y.avi"));
    f.dlg->WMDropFiles({QUrl::fromLocalFile(x), QUrl::fromLocalFile(y)}, f.OverEntry(2));
    QCOMPARE(f.Names(),
             (QStringList{QStringLiteral("1.avi"), QStringLiteral("2.avi"), QStringLiteral("x.txt"),
                          QStringLiteral("y.avi"), QStringLiteral("3.avi"), QStringLiteral("4.avi"),
                          QStringLiteral("5.avi")}));
    QCOMPARE(f.dlg->ListBox->CurIndex(), 5);  // still 4.avi
    QCOMPARE(f.dlg->ListBox->Items().Count(), 7);
    QCOMPARE(f.dlg->ListBox->Selected, std::vector<bool>(7, false));  // one flag per entry
    QCOMPARE(PlayedMarks, QStringLiteral("0000000"));
    // Below the last entry: appended.
    f.dlg->WMDropFiles(
        {QUrl::fromLocalFile(y), QUrl::fromLocalFile(f.files.filePath(QStringLiteral("nothing")))},
        f.OverEntry(-1));
    QCOMPARE(f.Names().last(), QStringLiteral("y.avi"));
    QCOMPARE(f.dlg->FileList.size(), 8);
    QCOMPARE(f.dlg->ListBox->Selected.size(), 8u);
  }

  void dropAFolder() {
    PlaylistFixture f;
    f.Open();
    f.MakeFile(QStringLiteral("tree/a.avi"));
    f.MakeFile(QStringLiteral("tree/b.MPG"));
    f.MakeFile(QStringLiteral("tree/c.mov"));
    f.MakeFile(QStringLiteral("tree/d.mp4"));
    f.MakeFile(QStringLiteral("tree/sub/e.mpg"));
    f.dlg->WMDropFiles({QUrl::fromLocalFile(f.files.filePath(QStringLiteral("tree")))},
                       QPoint(-1000, -1000));
    // In name order, whatever the case of the extensions; subfolders after the folder's own files.
    QCOMPARE(f.Names(),
             (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.MPG"), QStringLiteral("c.mov"),
                          QStringLiteral("d.mp4"), QStringLiteral("e.mpg")}));
  }

  void addThroughTheDialog() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("a.avi"))}, 0);
    const QString b = f.MakeFile(QStringLiteral("more/b.avi"));
    const QString c = f.MakeFile(QStringLiteral("more/c.txt"));
    f.dlg->ChooseFiles = [&](TPlaylistDlg*) { return QStringList{b, c}; };
    f.dlg->InsertPos = 0;
    f.dlg->AddBtnClick();
    QCOMPARE(f.Names(), (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.avi"),
                                     QStringLiteral("c.txt")}));
    QCOMPARE(f.dlg->ListBox->CurIndex(), 0);
    QCOMPARE(f.dlg->InsertPos, 0);
    QCOMPARE(f.dlg->OpenDlgInitialDir, f.files.filePath(QStringLiteral("more/")));
    QCOMPARE(PlayedMarks, QStringLiteral("000"));
    // Cancelled: nothing changes.
    f.dlg->ChooseFiles = [](TPlaylistDlg*) { return QStringList{}; };
    f.dlg->AddBtnClick();
    QCOMPARE(f.dlg->FileList.size(), 3);
    QCOMPARE(f.dlg->OpenDlgInitialDir, f.files.filePath(QStringLiteral("more/")));
  }

  void addDialogFolder() {
    PlaylistFixture f;
    f.Open();
    // Nothing saved: the videos folder, else home; never the store's "Error".
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString fallback = QFileInfo(videos).isDir() ? videos : QDir::homePath();
    QCOMPARE(f.dlg->OpenDlgInitialDir, QString());
    QCOMPARE(f.dlg->OpenDlgFolder(), fallback);
    f.dlg.reset();
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kDir), QString());
    // A saved folder that is gone, or not a full path: the same.
    for (const QString& saved :
         {f.files.filePath(QStringLiteral("gone/")), QStringLiteral("more")}) {
      WriteRegString(Setting::kMovieSection, Setting::kDir, saved);
      f.MakeFile(QStringLiteral("more/a.avi"));
      f.dlg = std::make_unique<TPlaylistDlg>();
      QCOMPARE(f.dlg->OpenDlgFolder(), fallback);
    }
    const QString there = f.files.filePath(QStringLiteral("more/"));
    WriteRegString(Setting::kMovieSection, Setting::kDir, there);
    f.dlg = std::make_unique<TPlaylistDlg>();
    QCOMPARE(f.dlg->OpenDlgFolder(), there);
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
    QStringList entries;
    for (int i = 0; i < stored; ++i)
      entries << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.Open(entries);
    f.dlg.reset();
    EraseRegSection(Setting::kMovieSection);
    if (!lastNum.isNull()) WriteRegString(Setting::kMovieSection, Setting::kLastNum, lastNum);
    f.dlg = std::make_unique<TPlaylistDlg>();
    const QStringList added{f.MakeFile(QStringLiteral("a.avi")),
                            f.MakeFile(QStringLiteral("b.avi"))};
    if (build.startsWith(QStringLiteral("empty"))) {
      f.dlg->ListBox->Selected.assign(static_cast<size_t>(stored), true);
      f.dlg->ListBox->SetItemIndex(0);
      f.dlg->DelBtnClick();
      QCOMPARE(f.dlg->ListBox->CurIndex(), -1);
    }
    if (build.endsWith(QStringLiteral("drop")))
      f.dlg->WMDropFiles({QUrl::fromLocalFile(added[0]), QUrl::fromLocalFile(added[1])},
                         QPoint(-1000, -1000));
    if (build == QStringLiteral("dialog")) {
      f.dlg->ChooseFiles = [&](TPlaylistDlg*) { return added; };
      f.dlg->AddBtnClick();
    }
    QCOMPARE(QFileInfo(f.dlg->PeekNextEntry()).fileName(), first);
    QCOMPARE(QFileInfo(f.dlg->StepToNextEntry()).fileName(), first);
  }

  // Files are taken as a copy, or a link where no copy is offered; never as a move.
  void dropsAreCopies_data() {
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Qt::DropAction>("taken");
    QTest::newRow("copy or move") << (Qt::CopyAction | Qt::MoveAction) << true << Qt::CopyAction;
    QTest::newRow("all three") << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << true
                               << Qt::CopyAction;
    QTest::newRow("link or move") << (Qt::LinkAction | Qt::MoveAction) << true << Qt::LinkAction;
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << false << Qt::IgnoreAction;
  }

  void dropsAreCopies() {
    QFETCH(Qt::DropActions, offered);
    QFETCH(bool, accepted);
    QFETCH(Qt::DropAction, taken);
    PlaylistFixture f;
    f.Open();
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(f.MakeFile(QStringLiteral("a.avi")))});
    const QPoint at = f.dlg->ListBox->mapTo(f.dlg.get(), QPoint(20, 20));
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.dlg.get(), &enter);
    QCOMPARE(enter.isAccepted(), accepted);
    QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.dlg.get(), &move);
    QCOMPARE(move.isAccepted(), accepted);
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.dlg.get(), &drop);
    QCOMPARE(drop.isAccepted(), accepted);
    if (accepted) QCOMPARE(drop.dropAction(), taken);
    QCOMPARE(f.dlg->FileList.size(), accepted ? 1 : 0);
  }

  // Under a window manager: the frame is part of the size, as designed and as stored, and a
  // stored place out of sight comes back onto the screen.
  void outerSizeAndPlaceUnderAWindowManager() {
    QVERIFY(TWindowManager::Running());
    PlaylistFixture f;
    f.Open();
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    QTRY_COMPARE_WITH_TIMEOUT(f.dlg->frameGeometry().size(), QSize(383, 314), 2000);
    QVERIFY(f.dlg->size() != QSize(383, 314));  // the window manager gave it a frame
    const QSize frame = f.dlg->frameGeometry().size() - f.dlg->size();
    f.dlg->resize(400, 300);
    QTRY_COMPARE_WITH_TIMEOUT(f.dlg->size(), QSize(400, 300), 2000);
    f.dlg.reset();
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFormWidth), 400 + frame.width());
    QCOMPARE(ReadRegInt(Setting::kMovieSection, Setting::kFormHeight), 300 + frame.height());

    const QRect screen = Screens::Holding(QRect(0, 0, 1, 1));
    WriteRegInt(Setting::kMovieSection, Setting::kFormLeft, screen.width() - 20);
    WriteRegInt(Setting::kMovieSection, Setting::kFormTop, -100000);
    WriteRegInt(Setting::kMovieSection, Setting::kFormWidth, 100);
    WriteRegInt(Setting::kMovieSection, Setting::kFormHeight, 100);
    f.dlg = std::make_unique<TPlaylistDlg>();
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    // The smallest size holds for the outer size too.
    QTRY_COMPARE_WITH_TIMEOUT(f.dlg->frameGeometry().size(), QSize(290, 170), 2000);
    QVERIFY(screen.contains(f.dlg->frameGeometry()));
    QVERIFY(screen.contains(ServerGeometry(f.dlg.get())));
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
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.Open(four, current);
    for (int i : selected)
      f.dlg->ListBox->Selected[static_cast<size_t>(i)] = true;
    f.dlg->ListBox->SetItemIndex(selected.first());
    PlayedMarks = QStringLiteral("1111");
    int key = Qt::Key_Delete;
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(f.dlg->ListBox->Items().List(), left);
    QCOMPARE(f.dlg->FileList.size(), left.size());
    for (int i = 0; i < left.size(); ++i)
      QCOMPARE(QFileInfo(f.dlg->FileList[i]).baseName(), left[i]);
    QCOMPARE(f.dlg->ListBox->CurIndex(), newCurrent);
    QCOMPARE(PlayedMarks, QString(left.size(), QLatin1Char('0')));
    // With no focus item, Remove does nothing.
    f.dlg->DelBtnClick();
    QCOMPARE(f.dlg->FileList.size(), left.size());
  }

  void draggingKeepsPathsInStepAndMarks() {
    PlaylistFixture f;
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.Open(four, 0);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    PlayedMarks = QStringLiteral("1010");
    // Press on entry 3 and drag it up to the top with the real mouse.
    TColorListBox* list = f.dlg->ListBox;
    const QPoint from = list->mapFromGlobal(f.OverEntry(3));
    const QPoint to = list->mapFromGlobal(f.OverEntry(0));
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    for (int y = from.y(); y >= to.y(); y -= 2)
      QTest::mouseMove(list, QPoint(from.x(), y), 5);
    QTest::mouseRelease(list, Qt::LeftButton, {}, to);
    QCOMPARE(list->Items().List(), (QStringList{QStringLiteral("3"), QStringLiteral("0"),
                                                QStringLiteral("1"), QStringLiteral("2")}));
    for (int i = 0; i < 4; ++i)
      QCOMPARE(QFileInfo(f.dlg->FileList[i]).baseName(), list->Items()[i]);
    QCOMPARE(PlayedMarks, QStringLiteral("1010"));
  }

  void sorting_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QStringList>("sorted");
    const QList<int> zero{0, 0, 0};
    QTest::newRow("size 1000 before 999")
        << QStringList{QStringLiteral("p.avi"), QStringLiteral("q.avi")} << QList<int>{999, 1000}
        << QStringLiteral("Size") << true
        << QStringList{QStringLiteral("q.avi"), QStringLiteral("p.avi")};
    QTest::newRow("Zebra before apple")
        << QStringList{QStringLiteral("apple.avi"), QStringLiteral("Zebra.avi")} << QList<int>{0, 0}
        << QStringLiteral("File") << true
        << QStringList{QStringLiteral("Zebra.avi"), QStringLiteral("apple.avi")};
    QTest::newRow("equal keys keep their order, ascending")
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")}
        << zero << QStringLiteral("File") << true
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")};
    QTest::newRow("equal keys keep their order, descending")
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")}
        << zero << QStringLiteral("File") << false
        << QStringList{QStringLiteral("b/m.avi"), QStringLiteral("a/m.avi"),
                       QStringLiteral("c/m.avi")};
    QTest::newRow("path descending")
        << QStringList{QStringLiteral("b/1.avi"), QStringLiteral("a/2.avi"),
                       QStringLiteral("c/0.avi")}
        << zero << QStringLiteral("Path") << false
        << QStringList{QStringLiteral("c/0.avi"), QStringLiteral("b/1.avi"),
                       QStringLiteral("a/2.avi")};
  }

  void sorting() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, button);
    QFETCH(bool, ascending);
    QFETCH(QStringList, sorted);
    PlaylistFixture f;
    QStringList stored;
    for (int i = 0; i < names.size(); ++i)
      stored << f.MakeFile(names[i], sizes[i]);
    f.Open(stored, 0);
    f.dlg->SortAscending = ascending;
    TCoolButton* sender = button == QStringLiteral("Size")   ? f.dlg->SizeBtn
                          : button == QStringLiteral("Path") ? f.dlg->PathBtn
                                                             : f.dlg->FileBtn;
    sender->Click();
    QStringList result;
    for (const QString& path : f.dlg->FileList)
      result << QDir(f.files.path()).relativeFilePath(path);
    QCOMPARE(result, sorted);
    QCOMPARE(f.dlg->SortAscending, !ascending);
    QCOMPARE(PlayedMarks, QString(names.size(), QLatin1Char('0')));
  }

  void sortingKeepsTheEntriesState() {
    PlaylistFixture f;
    QStringList stored;
    for (const char* name : {"d.avi", "b.avi", "e.avi", "a.avi", "c.avi"})
      stored << f.MakeFile(QString::fromLatin1(name));
    f.Open(stored, 2);  // e.avi is current
    TColorListBox* list = f.dlg->ListBox;
    list->Selected = {false, true, false, false, true};  // b and c
    list->SetItemIndex(1);                               // focus on b
    list->AnchorIndex = 4;                               // anchor on c
    // Shuffle first, then by name: the shuffle flips the direction, so the names come descending.
    f.dlg->ShuffleBtn->Click();
    f.dlg->FileBtn->Click();
    QCOMPARE(f.Names(),
             (QStringList{QStringLiteral("e.avi"), QStringLiteral("d.avi"), QStringLiteral("c.avi"),
                          QStringLiteral("b.avi"), QStringLiteral("a.avi")}));
    QCOMPARE(list->Items().List(),
             (QStringList{QStringLiteral("e"), QStringLiteral("d"), QStringLiteral("c"),
                          QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(list->CurIndex(), 0);
    QCOMPARE(list->ItemIndex, 3);
    QCOMPARE(list->AnchorIndex, 2);
    QCOMPARE(list->Selected, (std::vector<bool>{false, false, true, true, false}));
    QVERIFY(f.dlg->SortAscending);
  }

  void shortListsStillResetAndFlip() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("only.avi"))});
    PlayedMarks = QStringLiteral("1");
    f.dlg->DateBtn->Click();
    QCOMPARE(PlayedMarks, QStringLiteral("0"));
    QVERIFY(!f.dlg->SortAscending);
  }

  void keysAndDoubleClick() {
    PlaylistFixture f;
    f.Open({f.MakeFile(QStringLiteral("a.avi")), f.MakeFile(QStringLiteral("b.avi"))});
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    int fired = 0;
    QObject::connect(f.dlg.get(), &TPlaylistDlg::OnPlayEntry, [&](TPlaylistDlg* sender) {
      QCOMPARE(sender, f.dlg.get());
      ++fired;
    });
    // Enter plays only while the pointer is over an entry.
    QCursor::setPos(f.OverEntry(1));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(1); }, 2000));
    int key = Qt::Key_Return;
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(fired, 1);
    QCOMPARE(key, int(Qt::Key_Return));  // left for the list's own handling
    QCursor::setPos(f.OverEntry(-1));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(-1); }, 2000));
    f.dlg->ListBoxDblClick();
    QCOMPARE(fired, 1);
    // F1 opens the playlist's help topic.
    Help::SetHelpFile(QStringLiteral("VelMovie.html"));
    key = Qt::Key_F1;
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(Help::CurrentSource(), QStringLiteral("qrc:/help/VelMovie.html#context-5"));
  }

  void layout() {
    PlaylistFixture f;
    f.Open();
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    f.dlg->resize(500, 400);
    QVERIFY(QTest::qWaitFor([&] { return f.dlg->ImageGroupBox1->width() == 490; }, 2000));
    QCOMPARE(f.dlg->ImageGroupBox1->geometry(), QRect(5, 42, 490, 353));
    QCOMPARE(f.dlg->ListBox->size(), QSize(482, 345));
    QCOMPARE(f.dlg->BtnPanel->x(), 500 - 169 - 8);
  }
};

QTEST_MAIN(PlaylistWindowTest)
#include "tst_PlaylistWindow.moc"
