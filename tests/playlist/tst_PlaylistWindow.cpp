// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window over its model: what the list shows, drops where the pointer is, the
// dialog, clicks and keys, dragging, the random flag and its picture, sorting with the entries'
// state, and the window's place and layout. What the model does with each command is tested
// on the model alone (tst_PlaylistModel).
#include "PlaylistFixture.h"
#include "controls/CoolButton.h"
#include "controls/ImageBox.h"

#include "desktop/HelpViewer.h"
#include "desktop/Screens.h"
#include "support/WindowManager.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <sys/time.h>

class PlaylistWindowTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void flagsAndSizeAtCreation() {
    PlaylistFixture f;
    WriteRegString(Setting::kMovieSection, Setting::kRandom, QStringLiteral("1"));
    WriteRegInt(Setting::kMovieSection, Setting::kFormWidth, 100);
    WriteRegInt(Setting::kMovieSection, Setting::kFormHeight, 90);
    f.OpenWindow();
    QVERIFY(f.dlg->RandomBtn->Down());
    QVERIFY(!f.dlg->RDImg->isHidden());
    QVERIFY(!f.dlg->MuteBtn->Down());
    QVERIFY(f.dlg->MTImg->isHidden());
    QVERIFY(f.dlg->MuteBtn->isHidden());  // the flag has no control
    QVERIFY(f.dlg->width() >= 290 && f.dlg->height() >= 170);
    // Toggling writes at once.
    f.dlg->RandomBtn->SetDown(false);
    f.dlg->RandomBtnClick();
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kRandom), QStringLiteral("0"));
    QVERIFY(!f.model->RandomOn());
    QVERIFY(f.dlg->RDImg->isHidden());
  }

  // The picture shows the model's flag, whoever changes it; a click on the button changes the
  // model's flag.
  // An entry whose file is not there is written dimmer than the others, until it plays.
  void missingEntriesAreDimmed() {
    PlaylistFixture f;
    const QString a = f.MakeFile(QStringLiteral("a.avi"));
    const QString gone = f.files.filePath(QStringLiteral("gone.avi"));
    const QString c = f.MakeFile(QStringLiteral("c.avi"));
    f.OpenWindow({a, gone, c}, 0);
    QVERIFY(f.model->Missing(1));
    QVERIFY(!f.model->Missing(0) && !f.model->Missing(2));
    // The brightest pixel of each row's text, as the list box draws it.
    const auto brightest = [&] {
      const QImage shot = f.dlg->ListBox->grab().toImage();
      QMap<int, int> rows;
      for (int y = 0; y < shot.height(); ++y) {
        const int row = f.dlg->ListBox->ItemAtPos(10, y);
        if (row < 0) continue;
        for (int x = 0; x < shot.width() / 2; ++x)
          rows[row] = std::max(rows[row], qGray(shot.pixel(x, y)));
      }
      return rows;
    };
    QMap<int, int> rows = brightest();
    QVERIFY2(rows.value(2) > 180, qPrintable(QString::number(rows.value(2))));
    QVERIFY2(rows.value(1) > 40 && rows.value(1) < rows.value(2) * 2 / 3,
             qPrintable(QString::number(rows.value(1))));
    // Found when it plays: written as the others are once another entry is current again.
    f.model->PlayEntry(1);
    f.model->SavePlace();
    QVERIFY(!f.model->Missing(1));
    f.model->PlayEntry(0);
    rows = brightest();
    QVERIFY2(rows.value(1) > 180, qPrintable(QString::number(rows.value(1))));
  }

  void randomPictureFollowsTheModel() {
    PlaylistFixture f;
    f.OpenWindow();
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    f.model->SetRandom(true);
    QVERIFY(f.dlg->RDImg->isVisible());
    QVERIFY(f.dlg->RandomBtn->Down());
    f.model->SetRandom(false);
    QVERIFY(!f.dlg->RDImg->isVisible());
    QVERIFY(!f.dlg->RandomBtn->Down());
    QTest::mouseClick(f.dlg->RandomBtn, Qt::LeftButton, {}, f.dlg->RandomBtn->rect().center());
    QTRY_VERIFY_WITH_TIMEOUT(f.model->RandomOn(), 2000);
    QVERIFY(f.dlg->RDImg->isVisible());
  }

  void dropOntoAnEntry() {
    PlaylistFixture f;
    QStringList five;
    for (const char* name : {"1.avi", "2.avi", "3.avi", "4.avi", "5.avi"})
      five << f.MakeFile(QString::fromLatin1(name));
    f.OpenWindow(five, 3);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    const QString x = f.MakeFile(QStringLiteral("x.txt"));
    const QString y = f.MakeFile(QStringLiteral("y.avi"));
    f.dlg->WMDropFiles({QUrl::fromLocalFile(x), QUrl::fromLocalFile(y)}, f.OverEntry(2));
    QCOMPARE(f.Names(),
             (QStringList{QStringLiteral("1.avi"), QStringLiteral("2.avi"), QStringLiteral("x.txt"),
                          QStringLiteral("y.avi"), QStringLiteral("3.avi"), QStringLiteral("4.avi"),
                          QStringLiteral("5.avi")}));
    QCOMPARE(f.model->Current(), 5);  // still 4.avi
    QCOMPARE(f.dlg->ListBox->CurIndex(), 5);
    QCOMPARE(f.dlg->ListBox->Items().List(), f.model->Texts());
    QCOMPARE(f.dlg->ListBox->Selected, std::vector<bool>(7, false));  // one flag per entry
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0000000"));
    // Below the last entry: appended.
    f.dlg->WMDropFiles(
        {QUrl::fromLocalFile(y), QUrl::fromLocalFile(f.files.filePath(QStringLiteral("nothing")))},
        f.OverEntry(-1));
    QCOMPARE(f.Names().last(), QStringLiteral("y.avi"));
    QCOMPARE(f.model->Count(), 8);
    QCOMPARE(f.dlg->ListBox->Selected.size(), 8u);
  }

  void dropAFolder() {
    PlaylistFixture f;
    f.OpenWindow();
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
    f.OpenWindow({f.MakeFile(QStringLiteral("a.avi"))}, 0);
    const QString b = f.MakeFile(QStringLiteral("more/b.avi"));
    const QString c = f.MakeFile(QStringLiteral("more/c.txt"));
    f.dlg->ChooseFiles = [&](TPlaylistDlg*) { return QStringList{b, c}; };
    f.dlg->InsertPos = 0;
    f.dlg->AddBtnClick();
    QCOMPARE(f.Names(), (QStringList{QStringLiteral("a.avi"), QStringLiteral("b.avi"),
                                     QStringLiteral("c.txt")}));
    QCOMPARE(f.dlg->ListBox->Items().List(), f.model->Texts());
    QCOMPARE(f.dlg->ListBox->CurIndex(), 0);
    QCOMPARE(f.dlg->InsertPos, 0);
    QCOMPARE(f.model->DialogFolder(), f.files.filePath(QStringLiteral("more/")));
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("000"));
    // Cancelled: nothing changes.
    f.dlg->ChooseFiles = [](TPlaylistDlg*) { return QStringList{}; };
    f.dlg->AddBtnClick();
    QCOMPARE(f.model->Count(), 3);
    QCOMPARE(f.model->DialogFolder(), f.files.filePath(QStringLiteral("more/")));
  }

  void addDialogFolder() {
    PlaylistFixture f;
    f.OpenWindow();
    // Nothing saved: the videos folder, else home; never the store's "Error".
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString fallback = QFileInfo(videos).isDir() ? videos : QDir::homePath();
    QCOMPARE(f.model->DialogFolder(), QString());
    QCOMPARE(f.dlg->OpenDlgFolder(), fallback);
    f.Close();
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kDir), QString());
    // A saved folder that is gone, or not a full path: the same.
    // (Each start after the last has saved, as one run follows another.)
    for (const QString& saved :
         {f.files.filePath(QStringLiteral("gone/")), QStringLiteral("more")}) {
      f.Close();
      WriteRegString(Setting::kMovieSection, Setting::kDir, saved);
      f.MakeFile(QStringLiteral("more/a.avi"));
      f.Restart();
      QCOMPARE(f.model->DialogFolder(), saved);
      f.dlg = std::make_unique<TPlaylistDlg>(*f.model);
      QCOMPARE(f.dlg->OpenDlgFolder(), fallback);
    }
    const QString there = f.files.filePath(QStringLiteral("more/"));
    f.Close();
    WriteRegString(Setting::kMovieSection, Setting::kDir, there);
    f.Restart();
    f.dlg = std::make_unique<TPlaylistDlg>(*f.model);
    QCOMPARE(f.dlg->OpenDlgFolder(), there);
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
    f.OpenWindow();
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
    QCOMPARE(f.model->Count(), accepted ? 1 : 0);
  }

  // Under a window manager: the frame is part of the size, as designed and as stored, and a
  // stored place out of sight comes back onto the screen.
  void outerSizeAndPlaceUnderAWindowManager() {
    QVERIFY(TWindowManager::Running());
    PlaylistFixture f;
    f.OpenWindow();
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
    f.dlg = std::make_unique<TPlaylistDlg>(*f.model);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    // The smallest size holds for the outer size too.
    QTRY_COMPARE_WITH_TIMEOUT(f.dlg->frameGeometry().size(), QSize(290, 170), 2000);
    QVERIFY(screen.contains(f.dlg->frameGeometry()));
    QVERIFY(screen.contains(ServerGeometry(f.dlg.get())));
  }

  void draggingKeepsPathsInStepAndMarks() {
    PlaylistFixture f;
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.OpenWindow(four, 0);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    f.model->SetRandom(true);
    f.model->PlayEntry(2);
    f.model->PlayEntry(0);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("1010"));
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
      QCOMPARE(QFileInfo(f.model->Paths()[i]).baseName(), list->Items()[i]);
    QCOMPARE(f.model->Texts(), list->Items().List());
    // The current entry and the dragged one's selection went with their entries.
    QCOMPARE(f.model->Current(), 1);
    QCOMPARE(list->CurIndex(), 1);
    QCOMPARE(f.model->Selection().focus, 0);
    QCOMPARE(f.model->Selection().flags, (std::vector<bool>{true, false, false, false}));
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("1010"));
  }

  void sortingKeepsTheEntriesState() {
    PlaylistFixture f;
    QStringList stored;
    for (const char* name : {"d.avi", "b.avi", "e.avi", "a.avi", "c.avi"})
      stored << f.MakeFile(QString::fromLatin1(name));
    f.OpenWindow(stored, 2);  // e.avi is current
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
    QCOMPARE(f.model->Selection(), (TPlaylistSelection{3, 2, list->Selected}));
    QVERIFY(f.model->SortAscending());
  }

  void keysAndDoubleClick() {
    PlaylistFixture f;
    const QStringList ab{f.MakeFile(QStringLiteral("a.avi")), f.MakeFile(QStringLiteral("b.avi"))};
    f.OpenWindow(ab);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    QSignalSpy asked(f.model.get(), &TPlaylistModel::PlayRequested);
    // Enter plays the focus entry, only while the pointer is over an entry.
    QCursor::setPos(f.OverEntry(1));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(1); }, 2000));
    int key = Qt::Key_Return;
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(asked.count(), 0);  // nothing selected: no entry to play
    f.dlg->ListBox->SetItemIndex(1);
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toString(), ab[1]);
    QCOMPARE(f.model->Current(), 1);
    QCOMPARE(f.dlg->ListBox->CurIndex(), 1);
    QCOMPARE(key, int(Qt::Key_Return));  // left for the list's own handling
    QCursor::setPos(f.OverEntry(-1));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(-1); }, 2000));
    f.dlg->ListBoxDblClick();
    QCOMPARE(asked.count(), 1);
    // F1 opens the playlist's help topic.
    Help::SetHelpFile(QStringLiteral("VelMovie.html"));
    key = Qt::Key_F1;
    f.dlg->ListBoxKeyDown(key);
    QCOMPARE(Help::CurrentSource(), QStringLiteral("qrc:/help/VelMovie.html#context-5"));
  }

  // Clicks select in the list, and the selection is the model's: Delete removes what the user
  // selected, and the list shows the model's list after it.
  void clicksSelectAndDeleteRemoves() {
    PlaylistFixture f;
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.OpenWindow(four, 3);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    TColorListBox* list = f.dlg->ListBox;
    QTest::mouseClick(list, Qt::LeftButton, {}, list->mapFromGlobal(f.OverEntry(0)));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier,
                      list->mapFromGlobal(f.OverEntry(1)));
    QCOMPARE(f.model->Selection().flags, (std::vector<bool>{true, true, false, false}));
    QCOMPARE(f.model->Selection().focus, 1);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(f.Names(), (QStringList{QStringLiteral("2.avi"), QStringLiteral("3.avi")}));
    QCOMPARE(list->Items().List(), f.model->Texts());
    QCOMPARE(f.model->Current(), 1);
    QCOMPARE(list->CurIndex(), 1);
    QCOMPARE(list->Selected, std::vector<bool>(2, false));
    QCOMPARE(list->ItemIndex, -1);
    // With no focus item, Remove does nothing.
    f.dlg->DelBtnClick();
    QCOMPARE(f.model->Count(), 2);
  }

  void layout() {
    PlaylistFixture f;
    f.OpenWindow();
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
