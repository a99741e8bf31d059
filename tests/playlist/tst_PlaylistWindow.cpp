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
#include "playlist/FolderWalk.h"
#include "support/HangingShare.h"
#include "support/WindowManager.h"

#include <QAccessible>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <optional>

#include <sys/time.h>

namespace {

// A key pressed and released on the X server, as a user types it: to the window with the
// keyboard focus.
void XKey(const QString& key) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// The lettering of a lit button, in which the focus is marked.
constexpr QRgb kLavender = qRgb(132, 132, 198);

int LavenderPixels(const QImage& image, const QRect& area) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      count += (image.pixel(x, y) & 0xFFFFFF) == (kLavender & 0xFFFFFF) ? 1 : 0;
  return count;
}

}  // namespace

class PlaylistWindowTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void addDialogFilterLines() {
    // The movie line keeps its text and takes what a dropped folder takes of movies; the line
    // after it takes the pictures; the rest follow as before.
    const QStringList lines = TPlaylistDlg::kOpenDlgFilter.split(QStringLiteral(";;"));
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], QStringLiteral("Video files (*.avi; *.mpg; \uFF65\uFF65\uFF65) (*") +
                           kMovieExtensions.join(QStringLiteral(" *")) + QLatin1Char(')'));
    QCOMPARE(lines[1], QStringLiteral("Picture files (*.png; *.jpg; \uFF65\uFF65\uFF65) "
                                      "(*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
    QCOMPARE(lines[2], QStringLiteral("AVI files (*.avi) (*.avi)"));
    QCOMPARE(lines[5], QStringLiteral("All files (*.*) (*)"));
  }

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

  // The dialog's folders on a share that has stopped, ours ("Dir") and those Qt's own dialog
  // remembers (QtProject.conf): the dialog opens all the same, in the folder looked at.
  void addDialogPassesOverDeadShare() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    PlaylistFixture f;
    const QString dead = share.Path(QStringLiteral("movies"));
    {
      // As Qt's dialog writes it after a visit there.
      QSettings qt(f.settings.ConfigHome() + QStringLiteral("/QtProject.conf"),
                   QSettings::IniFormat);
      qt.beginGroup(QStringLiteral("FileDialog"));
      const QString url = QUrl::fromLocalFile(dead).toString();
      qt.setValue(QStringLiteral("lastVisited"), url);
      qt.setValue(QStringLiteral("history"), QStringList{url});
      qt.setValue(QStringLiteral("shortcuts"), QStringList{url});
    }
    WriteRegString(Setting::kMovieSection, Setting::kDir, dead + u'/');
    f.OpenWindow();
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    const QString fallback = QFileInfo(videos).isDir() ? videos : QDir::homePath();
    QString shownIn;
    QTimer look;
    look.setInterval(20);
    connect(&look, &QTimer::timeout, [&] {
      if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shownIn = dialog->directory().absolutePath();
        dialog->reject();
      }
    });
    look.start();
    f.dlg->AddBtnClick();
    QCOMPARE(shownIn, fallback);
    QCOMPARE(f.model->Count(), 0);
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
    // The marks went with their entries: 0 and 2 played.
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0101"));
  }

  void draggingASelectionTakesItsMarks() {
    PlaylistFixture f;
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.OpenWindow(four, 0);
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    f.model->SetRandom(true);
    f.model->PlayEntry(1);
    f.model->PlayEntry(2);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0110"));
    // Entries 0 and 2 selected with the real mouse, then dragged down by one row.
    TColorListBox* list = f.dlg->ListBox;
    const auto at = [&](int entry) { return list->mapFromGlobal(f.OverEntry(entry)); };
    QTest::mouseClick(list, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(list, Qt::LeftButton, Qt::ControlModifier, at(2));
    const QPoint from = at(2);
    const QPoint to = at(3);
    QTest::mousePress(list, Qt::LeftButton, {}, from);
    for (int y = from.y(); y < to.y(); y += 2)
      QTest::mouseMove(list, QPoint(from.x(), y), 5);
    QTest::mouseMove(list, to, 5);
    QTest::mouseRelease(list, Qt::LeftButton, {}, to);
    QCOMPARE(f.model->Texts(), (QStringList{QStringLiteral("1"), QStringLiteral("0"),
                                            QStringLiteral("3"), QStringLiteral("2")}));
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("1001"));
  }

  // Ctrl+Down and Ctrl+Up, pressed on the X server, move the selected entries one place as a
  // drag by a row does: paths, marks, the current entry and the selection go with them, and the
  // list is saved.
  void ctrlArrowsMoveTheSelection() {
    PlaylistFixture f;
    QStringList four;
    for (int i = 0; i < 4; ++i)
      four << f.MakeFile(QStringLiteral("%1.avi").arg(i));
    f.OpenWindow(four, 0);
    f.model->SetRandom(true);
    f.model->PlayEntry(3);
    f.model->PlayEntry(1);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0101"));
    f.dlg->show();
    f.dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dlg.get()));
    TColorListBox* list = f.dlg->ListBox;
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == list, 2000);
    XKey(QStringLiteral("Home"));
    XKey(QStringLiteral("shift+Down"));
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Selection().focus, 1, 2000);

    XKey(QStringLiteral("ctrl+Down"));
    const QStringList moved{QStringLiteral("2"), QStringLiteral("0"), QStringLiteral("1"),
                            QStringLiteral("3")};
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Texts(), moved, 2000);
    QCOMPARE(list->Items().List(), moved);
    for (int i = 0; i < 4; ++i)
      QCOMPARE(QFileInfo(f.model->Paths()[i]).baseName(), moved[i]);
    QCOMPARE(f.model->Selection().flags, (std::vector<bool>{false, true, true, false}));
    QCOMPARE(list->Selected, f.model->Selection().flags);
    QCOMPARE(f.model->Selection().focus, 2);
    QCOMPARE(list->ItemIndex, 2);
    QCOMPARE(f.model->Current(), 2);
    QCOMPARE(list->CurIndex(), 2);
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0011"));
    f.model->FlushPlaylist();
    QCOMPARE(f.Saved(), f.model->Paths());

    // Back up, and no further than the top.
    XKey(QStringLiteral("ctrl+Up"));
    XKey(QStringLiteral("ctrl+Up"));
    XKey(QStringLiteral("End"));  // after both: the list has taken them
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Selection().focus, 3, 2000);
    QCOMPARE(f.model->Texts(), (QStringList{QStringLiteral("0"), QStringLiteral("1"),
                                            QStringLiteral("2"), QStringLiteral("3")}));
    QCOMPARE(f.model->PlayedMarks(), QStringLiteral("0101"));
    QCOMPARE(f.model->Current(), 1);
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
    // Enter plays the focus entry wherever the pointer is; a double click plays only over an
    // entry.
    QCursor::setPos(f.OverEntry(-1));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(-1); }, 2000));
    int key = Qt::Key_Return;
    f.dlg->ListBoxKeyDown(key, {});
    QCOMPARE(asked.count(), 0);  // nothing selected: no entry to play
    f.dlg->ListBox->SetItemIndex(1);
    f.dlg->ListBoxKeyDown(key, {});
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.first().first().toString(), ab[1]);
    QCOMPARE(f.model->Current(), 1);
    QCOMPARE(f.dlg->ListBox->CurIndex(), 1);
    QCOMPARE(key, int(Qt::Key_Return));  // left for the list's own handling
    f.dlg->ListBox->SetItemIndex(0);
    f.dlg->ListBoxDblClick();
    QCOMPARE(asked.count(), 1);
    QCursor::setPos(f.OverEntry(0));
    QVERIFY(QTest::qWaitFor([&] { return QCursor::pos() == f.OverEntry(0); }, 2000));
    f.dlg->ListBoxDblClick();
    QCOMPARE(asked.count(), 2);
    QCOMPARE(asked.last().first().toString(), ab[0]);
    // F1 opens the playlist's help topic.
    Help::SetHelpFile(QStringLiteral("VelMovie.html"));
    key = Qt::Key_F1;
    f.dlg->ListBoxKeyDown(key, {});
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

  // The whole window from the keyboard, with real key presses: Tab and Shift+Tab go round the
  // list and every shown button, the focus is drawn where it is, Space, Enter and each button's
  // own key press it, and Home works with nothing selected.
  void keyboardWalk() {
    PlaylistFixture f;
    QStringList three;
    for (const char* name : {"b.avi", "a.avi", "c.avi"})
      three << f.MakeFile(QString::fromLatin1(name));
    f.OpenWindow(three, 0);
    int chosen = 0;
    f.dlg->ChooseFiles = [&chosen](TPlaylistDlg*) {
      ++chosen;
      return QStringList();
    };
    f.dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.dlg.get()));
    f.dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dlg.get()));
    TColorListBox* list = f.dlg->ListBox;
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == list, 2000);

    // Home with nothing selected selects the first entry.
    XKey(QStringLiteral("Home"));
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Selection().focus, 0, 2000);
    XKey(QStringLiteral("End"));
    QTRY_COMPARE_WITH_TIMEOUT(f.model->Selection().focus, 2, 2000);
    // The focus mark in the selected row, and nowhere else in the list: the list with the focus
    // and without it differ there alone.
    const auto shot = [&] { return f.dlg->grab().toImage(); };
    const QRect row = list->ItemRect(2);
    const QImage focused = list->grab().toImage();
    std::optional<QImage> unfocused;

    const QList<TCoolButton*> buttons{f.dlg->RandomBtn, f.dlg->FileBtn, f.dlg->PathBtn,
                                      f.dlg->DateBtn,   f.dlg->SizeBtn, f.dlg->ShuffleBtn,
                                      f.dlg->AddBtn,    f.dlg->DelBtn};
    const auto markOf = [&](TCoolButton* button) {
      return button->FocusMarkRect().translated(f.dlg->BtnPanel->pos());
    };
    for (TCoolButton* button : buttons) {
      XKey(QStringLiteral("Tab"));
      QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == button, 2000);
      // Marked under the button, not under the others, and no longer in the list.
      QTRY_VERIFY_WITH_TIMEOUT(LavenderPixels(shot(), markOf(button)) >= button->width() / 2 - 1,
                               2000);
      for (TCoolButton* other : buttons)
        if (other != button) QCOMPARE(LavenderPixels(shot(), markOf(other)), 0);
      if (unfocused) {
        QCOMPARE(list->grab().toImage(), *unfocused);
        continue;
      }
      unfocused = list->grab().toImage();
      int inRow = 0;
      for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
          if (focused.pixel(x, y) == unfocused->pixel(x, y)) continue;
          QVERIFY2(row.contains(x, y), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
          ++inRow;
        }
      }
      QVERIFY2(inRow >= 2 * row.width(), qPrintable(QString::number(inRow)));
    }
    XKey(QStringLiteral("Tab"));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == list, 2000);
    XKey(QStringLiteral("shift+Tab"));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == f.dlg->DelBtn, 2000);
    XKey(QStringLiteral("shift+Tab"));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == f.dlg->AddBtn, 2000);

    // Each button by Space (with the focus on it) and by its own key (with the focus in the
    // list); Enter presses Random play. The sorts show in the shared direction, which every
    // press turns round.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (TCoolButton* button : buttons)
      clicks.push_back(std::make_unique<QSignalSpy>(button, &TCoolButton::OnClick));
    for (qsizetype i = 0; i < buttons.size(); ++i) {
      TCoolButton* button = buttons[i];
      if (button == f.dlg->DelBtn) f.model->SetSelection(Selecting(f.model->Count(), {0}));
      const int count = f.model->Count();
      const bool ascending = f.model->SortAscending();
      const bool random = f.model->RandomOn();
      button->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == button, 2000);
      XKey(button == f.dlg->RandomBtn ? QStringLiteral("Return") : QStringLiteral("space"));
      QTRY_COMPARE_WITH_TIMEOUT(clicks[static_cast<size_t>(i)]->count(), 1, 2000);
      list->setFocus();
      if (button == f.dlg->DelBtn) f.model->SetSelection(Selecting(f.model->Count(), {0}));
      XKey(button->ShortcutKey().toString().toLower());
      QTRY_COMPARE_WITH_TIMEOUT(clicks[static_cast<size_t>(i)]->count(), 2, 2000);
      QVERIFY(QApplication::focusWidget() == list);  // the key leaves the focus where it was
      if (button == f.dlg->RandomBtn) {
        QCOMPARE(f.model->RandomOn(), random);  // on and off again
        QVERIFY(f.dlg->RDImg->isVisible() == random);
      } else if (button == f.dlg->AddBtn) {
        QCOMPARE(chosen, 2);
      } else if (button == f.dlg->DelBtn) {
        QCOMPARE(f.model->Count(), count - 2);
      } else {
        QCOMPARE(f.model->SortAscending(), ascending);  // turned round twice
        QCOMPARE(f.model->Count(), count);
      }
      for (qsizetype j = 0; j < buttons.size(); ++j)
        if (j != i) QCOMPARE(clicks[static_cast<size_t>(j)]->count(), j < i ? 2 : 0);
    }
  }

  // Random play's button, pressed with Space alone, turns random play on: the model's flag.
  void spaceOnTheToggle() {
    PlaylistFixture f;
    f.OpenWindow();
    f.dlg->show();
    f.dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dlg.get()));
    f.dlg->RandomBtn->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == f.dlg->RandomBtn, 2000);
    XKey(QStringLiteral("space"));
    QTRY_VERIFY_WITH_TIMEOUT(f.model->RandomOn(), 2000);
    QVERIFY(f.dlg->RDImg->isVisible());
  }

  // What a screen reader finds: the list with its rows, their selection and the current entry;
  // the buttons with their names, keys, toggled state and press action.
  void accessibility() {
    PlaylistFixture f;
    QStringList three;
    for (const char* name : {"b.avi", "a.avi", "c.avi"})
      three << f.MakeFile(QString::fromLatin1(name));
    f.OpenWindow(three, 1);
    f.dlg->show();
    f.dlg->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.dlg.get()));
    f.model->SetSelection(Selecting(3, {2}));

    // The window as a dialog, by a name of its own; the title bar keeps its text.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(f.dlg.get());
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Velmora Movie: Playlist"));
    QCOMPARE(f.dlg->windowTitle(), QStringLiteral(" Velmora Movie !"));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.dlg->ListBox);
    QVERIFY(list != nullptr);
    QCOMPARE(list->role(), QAccessible::List);
    QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Playlist"));
    QVERIFY(list->state().multiSelectable);
    QCOMPARE(list->text(QAccessible::Value), QStringLiteral("a"));
    QCOMPARE(list->childCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(!list->child(2)->rect().isEmpty(), 2000);
    QStringList names;
    for (int i = 0; i < list->childCount(); ++i) {
      QAccessibleInterface* row = list->child(i);
      QCOMPARE(row->role(), QAccessible::ListItem);
      QCOMPARE(row->parent(), list);
      QCOMPARE(list->indexOfChild(row), i);
      names << row->text(QAccessible::Name);
      QCOMPARE(row->state().selected, i == 2);
      QCOMPARE(row->state().active, i == 1);
      QCOMPARE(row->text(QAccessible::Description),
               i == 1 ? QStringLiteral("current entry") : QString());
      QVERIFY(!row->rect().isEmpty());
      QCOMPARE(list->childAt(row->rect().center().x(), row->rect().center().y()), row);
    }
    QCOMPARE(names, f.model->Texts());
    QTRY_VERIFY_WITH_TIMEOUT(f.dlg->ListBox->hasFocus(), 2000);
    QCOMPARE(list->focusChild(), list->child(2));
    QVERIFY(list->child(2)->state().focused);
    // The rows follow the model: the current entry moves, an entry goes.
    f.model->PlayEntry(0);
    QCOMPARE(list->child(0)->text(QAccessible::Description), QStringLiteral("current entry"));
    QCOMPARE(list->text(QAccessible::Value), QStringLiteral("b"));
    f.model->SetSelection(Selecting(3, {1}));
    f.model->RemoveSelected();
    QCOMPARE(list->childCount(), 2);
    QCOMPARE(list->child(1)->text(QAccessible::Name), QStringLiteral("c"));
    QVERIFY(list->child(2) == nullptr);

    const QList<std::pair<TCoolButton*, const char*>> buttons{
        {f.dlg->RandomBtn, "Random play"}, {f.dlg->FileBtn, "File"},
        {f.dlg->PathBtn, "Path"},          {f.dlg->DateBtn, "Date"},
        {f.dlg->SizeBtn, "Size"},          {f.dlg->ShuffleBtn, "Shuffle"},
        {f.dlg->AddBtn, "Add file(s)"},    {f.dlg->DelBtn, "Remove file(s)"}};
    QSet<QString> keys;
    for (const auto& [button, name] : buttons) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
      QVERIFY(face != nullptr);
      QCOMPARE(face->role(), QAccessible::Button);
      QCOMPARE(face->text(QAccessible::Name), QString::fromLatin1(name));
      const QString key = face->text(QAccessible::Accelerator);
      QVERIFY2(key.startsWith(QStringLiteral("Alt+")), qPrintable(key));
      keys.insert(key);
      QVERIFY2(button->toolTip().endsWith(QStringLiteral("(%1)").arg(key)),
               qPrintable(button->toolTip()));
      QVERIFY(face->state().focusable);
      QCOMPARE(face->state().checkable, button == f.dlg->RandomBtn);
      QVERIFY(face->actionInterface() != nullptr);
      QVERIFY(face->actionInterface()->actionNames().contains(
          QAccessibleActionInterface::pressAction()));
    }
    QCOMPARE(keys.size(), buttons.size());  // a key of its own each
    // Random play's state is the model's flag, and its action sets it.
    QAccessibleInterface* random = QAccessible::queryAccessibleInterface(f.dlg->RandomBtn);
    QVERIFY(!random->state().checked);
    random->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(f.model->RandomOn());
    QVERIFY(random->state().checked);
    f.model->SetRandom(false);
    QVERIFY(!random->state().checked);
    const bool ascending = f.model->SortAscending();
    QAccessible::queryAccessibleInterface(f.dlg->FileBtn)
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.model->SortAscending(), !ascending);
  }

  // The help lists every button of the playlist with its own key.
  void helpNamesEveryButtonWithItsKey() {
    PlaylistFixture f;
    f.OpenWindow();
    QFile file(QStringLiteral(":/help/VelMovie.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(file.readAll());
    for (TCoolButton* button : f.dlg->BtnPanel->findChildren<TCoolButton*>()) {
      if (button->isHidden()) continue;
      const QString row = QStringLiteral("<tr><td>%1</td><td>%2")
                              .arg(button->ShortcutKey().toString(), button->accessibleName());
      QVERIFY2(help.contains(row), qPrintable(row));
    }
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
