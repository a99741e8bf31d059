// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's display: size steps against the screen, placement clamps, the three modes
// and their settings, the pointer, dragging by the picture, and help.
#include "desktop/HelpViewer.h"
#include "desktop/Screens.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/StillPicture.h"
#include "movie/VideoPlayer.h"
#include "playlist/FolderWalk.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace {

// Checks how the movie window looks and behaves as it is resized, moved, switched between display
// modes, dragged and closed, with a fake media device in place of a real player. A test builds a
// Fixture, which writes the settings, fixes the screen's size and creates the form. It then drives
// the form through its menu actions or by calling its mouse, key and activation handlers directly.
// Results are read from widget geometry, from the form's flags and from the stored settings, so a
// change is checked both on the window and in what the next start would read.
const QString kMovie = Setting::kMovieSection;

// Members are destroyed in reverse order, so the form goes while the temporary settings still
// exist; declaring them the other way round would let the form outlive them.
struct Fixture {
  TempSettings settings;
  std::unique_ptr<TMovieForm> form;

  // The "before" function runs once the temporary settings exist but before the form is created,
  // the only point at which a test can plant values for the form to read at its start. The screen
  // size is copied into the source because that source is used long after this parameter is gone.
  explicit Fixture(QSize screen = QSize(1024, 768), const std::function<void()>& before = {}) {
    if (before) before();
    // The screen size must be known while the window is created: it reads and clamps "Size".
    Screens::SetSource([screen] { return QList<QRect>{QRect(QPoint(0, 0), screen)}; });
    form = std::make_unique<TMovieUnderTest>(QStringList{}, std::make_unique<FakeMediaDevice>());
    // Playback is stopped and the current step applied with a change of 0, so a test starts from a
    // settled size, 320 x 240 when no size was saved.
    form->Playback->Stop();
    form->ChangeSize(0);
  }
  // The screen source is global, so it is reset here; otherwise the next test would inherit this
  // one's screens, or a function whose captured variables are gone.
  ~Fixture() { Screens::SetSource(nullptr); }
};

// For a child such as Panel1 the position is relative to its parent; for the form it is in screen
// coordinates. The two agree only where the window's corner is at (0, 0).
QRect Bounds(const QWidget* w) {
  return QRect(w->pos(), w->size());
}

}  // namespace

// Tests share no form: each builds its own Fixture, so a mode or place left behind by one cannot
// reach the next.
class MovieDisplayTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The window and the picture follow the step (its bounds are the display modes' own test).
  void changeSize_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("window");
    // A step adds 32 to the width and 24 to the height of 320 x 240, so step 17 gives 320 + 544 =
    // 864 by 240 + 408 = 648. That is larger than the 800 x 600 screen, but 648 is still within
    // 600 + 50; step 18 would be 672 high.
    QTest::newRow("up to the largest") << QSize(800, 600) << 16 << 1 << 17 << QSize(864, 648);
    QTest::newRow("one past the largest") << QSize(800, 600) << 17 << 1 << 17 << QSize(864, 648);
    QTest::newRow("one below the smallest") << QSize(1024, 768) << -7 << -1 << -7 << QSize(96, 72);
    QTest::newRow("step 0") << QSize(1024, 768) << 0 << 0 << 0 << QSize(320, 240);
    QTest::newRow("step 1") << QSize(1024, 768) << 0 << 1 << 1 << QSize(352, 264);
    QTest::newRow("step -1") << QSize(1024, 768) << 0 << -1 << -1 << QSize(288, 216);
  }

  void changeSize() {
    QFETCH(QSize, screen);
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(int, step);
    QFETCH(QSize, window);
    Fixture f(screen, [&] { WriteRegInt(kMovie, Setting::kSize, start); });
    // Confirms that the saved step survived creation and the Fixture's change of 0; if it had been
    // clamped, the delta below would start from another step.
    QCOMPARE(f.form->Modes().SizeStep(), start);
    f.form->ChangeSize(delta);
    QCOMPARE(f.form->Modes().SizeStep(), step);
    QCOMPARE(f.form->size(), window);
    // The panel and the image inside it must both follow the window, or the picture would be cut
    // off or leave a border.
    QCOMPARE(f.form->Panel1->size(), window);
    QCOMPARE(f.form->Image1->geometry(), QRect(QPoint(0, 0), window));
  }

  void savedSizeOutsideTheScreen_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("step");
    // On 640 x 480 step 12 is 704 x 528, and 528 fits within 480 + 50; step 13 would be 552 high.
    QTest::newRow("too large for 640x480") << QStringLiteral("24") << 12;
    QTest::newRow("far too small") << QStringLiteral("-50") << -7;
  }

  void savedSizeOutsideTheScreen() {
    QFETCH(QString, saved);
    QFETCH(int, step);
    Fixture f(QSize(640, 480), [&] { WriteRegString(kMovie, Setting::kSize, saved); });
    QCOMPARE(f.form->Modes().SizeStep(), step);
    // The window gets a size, and the picture is directed into the panel.
    QCOMPARE(f.form->width(), 320 + 32 * step);
    // The clamp happens during creation, so this also shows that correcting the size does not keep
    // the player from being given its panel.
    QCOMPARE(f.form->Vp1->Display(), f.form->Panel1);
  }

  // The picture is 320 x 240 on a 1024 x 768 screen, and each axis is corrected on its own. With
  // at least 50 pixels still on the screen it is moved just far enough to fit; with fewer it goes
  // to 1 on that axis. The 1 tells this second case from a move to the edge, which gives 0.
  void placeWindow_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QPoint>("asked");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("normal, too far right")
        << QStringLiteral("normal") << QPoint(5000, 10) << QPoint(1, 10);
    QTest::newRow("normal, too far down")
        << QStringLiteral("normal") << QPoint(10, 740) << QPoint(10, 1);
    // Partly off the screen: moved the least that brings it wholly on.
    QTest::newRow("normal, partly off left and above")
        << QStringLiteral("normal") << QPoint(-200, -30) << QPoint(0, 0);
    // 50 pixels are left on each axis (1024 - 974 and 768 - 718), so the nearest fitting place is
    // used: 1024 - 320 = 704 and 768 - 240 = 528.
    QTest::newRow("normal, partly off right and below")
        << QStringLiteral("normal") << QPoint(974, 718) << QPoint(704, 528);
    QTest::newRow("normal, wholly on at the corner")
        << QStringLiteral("normal") << QPoint(704, 528) << QPoint(704, 528);
    // One pixel further than 974 leaves 49 visible, which already counts as out of sight.
    QTest::newRow("black, too far right")
        << QStringLiteral("black") << QPoint(975, 10) << QPoint(1, 10);
    QTest::newRow("black, partly off left")
        << QStringLiteral("black") << QPoint(-200, 5) << QPoint(0, 5);
    // Out of sight to the left or above: back on the screen, as far right or down is.
    QTest::newRow("normal, far left")
        << QStringLiteral("normal") << QPoint(-100000, 10) << QPoint(1, 10);
    QTest::newRow("normal, far up")
        << QStringLiteral("normal") << QPoint(10, -50000) << QPoint(10, 1);
    // At -271 only 49 of the 320 columns remain on the screen, and at -191 only 49 of the 240
    // rows.
    QTest::newRow("normal, just out of reach")
        << QStringLiteral("normal") << QPoint(-271, -191) << QPoint(1, 1);
    // These are the largest and smallest int. Adding the width to the first in int arithmetic
    // would overflow, so the placement must cope with such values; the smallest is written as a
    // subtraction because its digits alone do not fit an int.
    QTest::newRow("normal, far out both ways")
        << QStringLiteral("normal") << QPoint(2147483647, -2147483647 - 1) << QPoint(1, 1);
    QTest::newRow("black, far left and up")
        << QStringLiteral("black") << QPoint(-100000, -100000) << QPoint(1, 1);
  }

  void placeWindow() {
    QFETCH(QString, mode);
    QFETCH(QPoint, asked);
    QFETCH(QPoint, placed);
    Fixture f;
    if (mode == QStringLiteral("black"))
      f.form->Modes().SetBlackBackground(true, TChangeSource::Option);
    f.form->PlaceWindow(asked.x(), asked.y());
    // With a black background the window covers the screen and the panel carries the place;
    // otherwise the window carries it and the panel stays at its corner.
    if (mode == QStringLiteral("black")) {
      QCOMPARE(Bounds(f.form.get()), QRect(0, 0, 1024, 768));
      QCOMPARE(f.form->Panel1->pos(), placed);
    } else {
      QCOMPARE(Bounds(f.form.get()), QRect(placed, QSize(320, 240)));
      QCOMPARE(f.form->Panel1->pos(), QPoint(0, 0));
    }
  }

  // Step 1 makes the window 352 x 264, so a return to the default size would show as well as a
  // return to the wrong place.
  void fullScreenReturnsToItsPlace() {
    Fixture f;
    f.form->ChangeSize(1);
    f.form->PlaceWindow(100, 100);
    f.form->FullScreenMI->trigger();
    QCOMPARE(Bounds(f.form.get()), QRect(0, 0, 1024, 768));
    QCOMPARE(Bounds(f.form->Panel1), QRect(0, 0, 1024, 768));
    QCOMPARE(ReadRegString(kMovie, Setting::kFullScreen), QStringLiteral("1"));
    // Keys and wheel leave the size step alone in Full Screen.
    f.form->FormKeyDown(Qt::Key_PageUp);
    f.form->FormMouseWheelDown();
    QCOMPARE(f.form->Modes().SizeStep(), 1);
    f.form->FullScreenMI->trigger();
    QCOMPARE(Bounds(f.form.get()), QRect(100, 100, 352, 264));
    QCOMPARE(ReadRegString(kMovie, Setting::kFullScreen), QStringLiteral("0"));
  }

  void blackBackgroundDragThenOff() {
    Fixture f;
    f.form->PlaceWindow(100, 100);
    f.form->BlackBackgroundMI->trigger();
    QCOMPARE(ReadRegString(kMovie, Setting::kBackground), QStringLiteral("1"));
    QCOMPARE(Bounds(f.form.get()), QRect(0, 0, 1024, 768));
    // Covering the screen must not make the picture jump: the panel takes over the place the
    // window had.
    QCOMPARE(f.form->Panel1->pos(), QPoint(100, 100));
    // Grab the picture at (10, 20) and let go 50 right and 30 down of where it was pressed.
    const QPoint press = f.form->Panel1->pos() + QPoint(10, 20);
    f.form->SkeletonMouseDown(Qt::LeftButton, 10, 20, press);
    QVERIFY(f.form->Dragging);
    // The first two numbers are relative to the panel, the point is on the screen. This move takes
    // the panel 20 to the right, to (120, 100), which is why the release at (160, 150) is given as
    // (40, 50) within it.
    f.form->SkeletonMouseMove(30, 20, press + QPoint(20, 0));
    f.form->SkeletonMouseUp(Qt::LeftButton, 40, 50, press + QPoint(50, 30));
    QVERIFY(!f.form->Dragging);
    // The release point less the grip gives the place: (160, 150) - (10, 20) = (150, 130).
    QCOMPARE(f.form->Panel1->pos(), QPoint(150, 130));
    f.form->BlackBackgroundMI->trigger();
    QCOMPARE(Bounds(f.form.get()), QRect(150, 130, 320, 240));
    QCOMPARE(ReadRegString(kMovie, Setting::kBackground), QStringLiteral("0"));
  }

  void storedPlaceOutOfSightComesBackInEveryMode_data() {
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("full");
    QTest::newRow("normal") << false << false;
    QTest::newRow("black background") << true << false;
    QTest::newRow("full screen") << false << true;
  }

  void storedPlaceOutOfSightComesBackInEveryMode() {
    QFETCH(bool, black);
    QFETCH(bool, full);
    Fixture f(QSize(1024, 768), [&] {
      WriteRegFlag(kMovie, Setting::kBackground, black);
      WriteRegFlag(kMovie, Setting::kFullScreen, full);
      WriteRegInt(kMovie, Setting::kLeft, -100000);
      WriteRegInt(kMovie, Setting::kTop, -50000);
    });
    const QRect screen(0, 0, 1024, 768);
    // The place is corrected on reading in all three modes, even in Full Screen, where it is not
    // visible yet.
    QCOMPARE(f.form->PicturePlace(), QPoint(1, 1));
    QVERIFY(screen.contains(f.form->geometry()));
    f.form->close();
    // Closing stores the corrected place, so the bad values do not come back at the next start.
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), 1);
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), 1);
  }

  // Two screens side by side, the second one larger and lower: the modes cover the screen that
  // holds the window, and leaving them puts it back where it was.
  void modesCoverTheScreenThatHoldsTheWindow() {
    const QRect first(0, 0, 1024, 768);
    const QRect second(1024, 100, 1280, 1024);
    // Declared after the two rectangles, so its destructor resets the screen source before the
    // rectangles that the source below refers to are gone.
    Fixture f;
    Screens::SetSource([&] { return QList<QRect>{first, second}; });
    f.form->PlaceWindow(1600, 700);
    QCOMPARE(f.form->WindowScreen(), second);
    QCOMPARE(Bounds(f.form.get()), QRect(1600, 700, 320, 240));
    // The size steps reach as far as this screen allows (24 on the first one).
    for (int i = 0; i < 40; ++i)
      f.form->ChangeSize(1);
    // Step 34 is 1056 high, within 1024 + 50 = 1074; step 35 would be 1080. The 40 attempts go
    // past this limit on purpose, and the 34 steps down then return to 320 x 240.
    QCOMPARE(f.form->Modes().SizeStep(), 34);
    for (int i = 0; i < 34; ++i)
      f.form->ChangeSize(-1);
    f.form->FullScreenMI->trigger();
    QCOMPARE(Bounds(f.form.get()), second);
    QCOMPARE(Bounds(f.form->Panel1), QRect(QPoint(0, 0), second.size()));
    f.form->FullScreenMI->trigger();
    QCOMPARE(Bounds(f.form.get()), QRect(1600, 700, 320, 240));
    f.form->BlackBackgroundMI->trigger();
    QCOMPARE(Bounds(f.form.get()), second);
    // The panel's place is relative to the window, which now starts at (1024, 100), so it is (576,
    // 600). The settings below must hold screen coordinates again, 1600 and 700.
    QCOMPARE(f.form->Panel1->pos(), QPoint(1600, 700) - second.topLeft());
    f.form->close();
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), 1600);
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), 700);
    // A place far below the second screen comes back onto it, not onto the primary one.
    f.form->PlaceWindow(1700, 5000);
    QCOMPARE(Bounds(f.form.get()), second);
    // Only the vertical place was out of sight, so 1700 is kept and the top becomes one below this
    // screen's own top, 100 + 1.
    QCOMPARE(f.form->PicturePlace(), QPoint(1700, 101));
  }

  void closeSavesThePlaceOfEachMode_data() {
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QPoint>("saved");
    // The window at 100,100; in Black Background its panel at 60,70.
    QTest::newRow("normal") << false << false << QPoint(100, 100);
    QTest::newRow("black background") << true << false << QPoint(60, 70);
    QTest::newRow("black background, then full screen") << true << true << QPoint(60, 70);
    QTest::newRow("full screen") << false << true << QPoint(100, 100);
  }

  void closeSavesThePlaceOfEachMode() {
    QFETCH(bool, black);
    QFETCH(bool, full);
    QFETCH(QPoint, saved);
    Fixture f;
    f.form->ChangeSize(-2);
    f.form->PlaceWindow(100, 100);
    if (black) {
      f.form->BlackBackgroundMI->trigger();
      // Moving the panel alone separates its place from the window's old one, so the saved value
      // shows which of the two was used.
      f.form->Panel1->move(60, 70);
    }
    if (full) f.form->FullScreenMI->trigger();
    // In Full Screen the window is at (0, 0) and the panel fills it, so neither position may be
    // saved; the place from before the mode has to be remembered, also when a black background
    // lies beneath.
    f.form->close();
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), saved.x());
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), saved.y());
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), -2);
  }

  void modesComeBackAtCreation() {
    Fixture f(QSize(1024, 768), [] {
      WriteRegFlag(kMovie, Setting::kBackground, true);
      WriteRegFlag(kMovie, Setting::kFullScreen, true);
      WriteRegFlag(kMovie, Setting::kStayOnTop, true);
      WriteRegInt(kMovie, Setting::kLeft, 40);
      WriteRegInt(kMovie, Setting::kTop, 50);
    });
    QVERIFY(f.form->BlackBackgroundMI->isChecked());
    QVERIFY(f.form->FullScreenMI->isChecked());
    QVERIFY(f.form->StayOnTopMI->isChecked());
    QVERIFY(!f.form->CursorShown);
    QCOMPARE(Bounds(f.form.get()), QRect(0, 0, 1024, 768));
    // PicturePlace gives the place the picture will return to, not where the panel is while it
    // fills the screen.
    QCOMPARE(f.form->PicturePlace(), QPoint(40, 50));
    // Leaving Full Screen puts the picture back on the black background where it was.
    f.form->FullScreenMI->trigger();
    QCOMPARE(f.form->Panel1->pos(), QPoint(40, 50));
    QCOMPARE(f.form->Panel1->size(), QSize(320, 240));
  }

  // Follows both the CursorShown flag and the real cursor shape. In Full Screen a right press or
  // losing activation brings the pointer back, and a left press or activation hides it again.
  void pointerRules() {
    Fixture f;
    QVERIFY(f.form->CursorShown);
    f.form->FullScreenMI->trigger();
    QVERIFY(!f.form->CursorShown);
    QCOMPARE(f.form->cursor().shape(), Qt::BlankCursor);
    f.form->SkeletonMouseDown(Qt::RightButton, 5, 5, QPoint(5, 5));  // before the menu
    QVERIFY(f.form->CursorShown);
    QVERIFY(!f.form->Dragging);
    f.form->SkeletonMouseDown(Qt::LeftButton, 5, 5, QPoint(5, 5));
    QVERIFY(!f.form->CursorShown);
    QVERIFY(!f.form->Dragging);  // no drag in Full Screen
    f.form->FormDeactivate();
    QVERIFY(f.form->CursorShown);
    f.form->FormActivate();
    QVERIFY(!f.form->CursorShown);
    f.form->FormActivate();  // twice: still one hide, balanced by one show
    f.form->FullScreenMI->trigger();
    QVERIFY(f.form->CursorShown);
    QCOMPARE(f.form->cursor().shape(), Qt::ArrowCursor);
    // Outside Full Screen activation never hides it.
    f.form->FormActivate();
    QVERIFY(f.form->CursorShown);
  }

  void doubleClickStartsNoDrag() {
    Fixture f;
    f.form->PlaceWindow(100, 100);
    f.form->SkeletonDblClick();
    QVERIFY(f.form->FullScreenMI->isChecked());
    // The press that follows the double-click is ignored...
    f.form->SkeletonMouseDown(Qt::LeftButton, 5, 5, QPoint(105, 105));
    // No drag would start in Full Screen anyway, so the cleared flag is what proves that this
    // press used up the ignoring.
    QVERIFY(!f.form->IgnoreMouseDown);
    f.form->SkeletonDblClick();
    QVERIFY(!f.form->FullScreenMI->isChecked());
    // The window is out of Full Screen again here, so a press could drag; only the flag set by the
    // double-click holds it back.
    f.form->SkeletonMouseDown(Qt::LeftButton, 5, 5, QPoint(105, 105));
    QVERIFY(!f.form->Dragging);
    QCOMPARE(f.form->pos(), QPoint(100, 100));
    // ...but the next one drags again.
    f.form->SkeletonMouseDown(Qt::LeftButton, 5, 5, QPoint(105, 105));
    QVERIFY(f.form->Dragging);
  }

  void stayOnTopSetting() {
    Fixture f;
    f.form->StayOnTopMI->trigger();
    QCOMPARE(ReadRegString(kMovie, Setting::kStayOnTop), QStringLiteral("1"));
    QVERIFY(f.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget playlist;
    // A plain widget serves as the playlist window: activating it while the mode is on gives it
    // the topmost flag too.
    f.form->PlaylistActivate(&playlist);
    QVERIFY(playlist.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    f.form->StayOnTopMI->trigger();
    QCOMPARE(ReadRegString(kMovie, Setting::kStayOnTop), QStringLiteral("0"));
    QVERIFY(!f.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The playlist window stays topmost.
    QVERIFY(playlist.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  }

  void menu() {
    Fixture f;
    const QList<QAction*> items = f.form->PopupMenu1->actions();
    QStringList captions;
    // Separators are written as "-", so their positions are compared along with the captions.
    for (QAction* item : items)
      captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    QCOMPARE(captions, (QStringList{QStringLiteral("Playlist..."), QStringLiteral("Help..."),
                                    QStringLiteral("-"), QStringLiteral("Playback"),
                                    QStringLiteral("-"), QStringLiteral("Black Background"),
                                    QStringLiteral("Full Screen"), QStringLiteral("Stay on Top"),
                                    QStringLiteral("-"), QStringLiteral("Exit")}));
    QCOMPARE(f.form->PlaylistMI->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
    QCOMPARE(f.form->HelpMI->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(f.form->BlackBackgroundMI->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    QCOMPARE(f.form->FullScreenMI->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(f.form->StayOnTopMI->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_T));
    QStringList playback;
    // Caption and key are joined by a space: "Step Up" is the command Step on the Up key.
    for (QAction* item : f.form->PlaybackMI->actions())
      playback << item->text() + QLatin1Char(' ') + item->shortcut().toString();
    QCOMPARE(playback, (QStringList{QStringLiteral("Step Up"), QStringLiteral("Back Down"),
                                    QStringLiteral("Next Right"), QStringLiteral("Prev Left"),
                                    QStringLiteral("Pause Space")}));
    for (QAction* mode : {f.form->BlackBackgroundMI, f.form->FullScreenMI, f.form->StayOnTopMI})
      QVERIFY(mode->isCheckable());
  }

  void helpOpensAtTheMovieWindowTopic() {
    Fixture f;
    Help::SetHelpFile(QStringLiteral("VelMovie.html"));
    f.form->HelpMI->trigger();
    // The address is made of the help folder in the resources, the file set above and the anchor
    // of this window's topic.
    QCOMPARE(Help::CurrentSource(), QStringLiteral("qrc:/help/VelMovie.html#context-4"));
  }

  // The help names every command with its key, and every kind of file a dropped folder gives.
  void helpNamesEveryCommandAndKind() {
    Fixture f;
    QFile file(QStringLiteral(":/help/VelMovie.html"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString help = QString::fromUtf8(file.readAll());
    // Both levels are joined, so the caption of the Playback submenu is looked for as well as its
    // commands. A new command or key therefore fails here until the help mentions it.
    QList<QAction*> commands = f.form->PopupMenu1->actions() + f.form->PlaybackMI->actions();
    for (QAction* command : commands) {
      if (command->isSeparator()) continue;
      QVERIFY2(help.contains(command->text()), qPrintable(command->text()));
      const QString key = command->shortcut().toString();
      QVERIFY2(key.isEmpty() || help.contains(key), qPrintable(key));
    }
    // The comma or space after the extension keeps one that merely begins a longer one from
    // counting, as "mpe" would be found in "mpeg".
    for (const QString& extension : kMovieExtensions + kPictureExtensions)
      QVERIFY2(help.contains(extension + QLatin1Char(',')) ||
                   help.contains(extension + QLatin1Char(' ')),
               qPrintable(extension));
  }
};

// The form and its menus are widgets, so this main, which creates the application object, is
// needed rather than the one without a GUI.
QTEST_MAIN(MovieDisplayTest)
#include "tst_MovieDisplay.moc"
