// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's place under a real window manager: start after start it comes up where it
// was saved, at its real size from the first moment, and keeps that place through size keys and
// Full Screen; a saved place out of sight comes back onto the screen.
#include "movie/Movie.h"
#include "movie/StillPicture.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

const QString kMovie = Setting::kMovieSection;

void Key(const QString& key) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Shows the window and waits for its first tick to have sized it (no playlist: the still
// picture) and for the window manager to have settled it.
bool ShowAndSettle(TMovieForm& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  if (!QTest::qWaitFor([&] { return form.Image1->isVisible(); }, 3000)) return false;
  QTest::qWait(150);
  return true;
}

bool Active(TMovieForm& form) {
  form.activateWindow();
  return QTest::qWaitForWindowActive(&form);
}

}  // namespace

class MoviePlacementTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void initTestCase() { QVERIFY(TWindowManager::Running()); }

  void repeatedStartsKeepTheSavedPlace() {
    TempSettings settings;
    WriteRegInt(kMovie, Setting::kLeft, 300);
    WriteRegInt(kMovie, Setting::kTop, 200);
    const QRect saved(300, 200, 320, 240);
    for (int start = 0; start < 8; ++start) {
      const QString run = QStringLiteral("start %1").arg(start);
      TMovieUnderTest form({});
      form.show();
      QVERIFY(QTest::qWaitForWindowExposed(&form));
      // Mapped at its place and size at once, never first at some other place or without size.
      QCOMPARE(ServerGeometry(&form), saved);
      QVERIFY(ShowAndSettle(form));
      QCOMPARE(ServerGeometry(&form), saved);
      QCOMPARE(form.geometry(), saved);
      if (start % 4 == 1) {
        // A size step grows the window from its place, and the step back returns to it.
        QVERIFY(Active(form));
        Key(QStringLiteral("Page_Up"));
        QTRY_COMPARE_WITH_TIMEOUT(ServerGeometry(&form), QRect(300, 200, 352, 264), 2000);
        Key(QStringLiteral("Page_Down"));
        QTRY_COMPARE_WITH_TIMEOUT(ServerGeometry(&form), saved, 2000);
      } else if (start % 4 == 3) {
        QVERIFY(Active(form));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        Key(QStringLiteral("ctrl+f"));
        QTRY_COMPARE_WITH_TIMEOUT(ServerGeometry(&form), screen, 2000);
        Key(QStringLiteral("ctrl+f"));
        QTRY_COMPARE_WITH_TIMEOUT(ServerGeometry(&form), saved, 2000);
        QTest::qWait(150);
        QCOMPARE(ServerGeometry(&form), saved);
      }
      form.close();
      QVERIFY2(
          ReadRegInt(kMovie, Setting::kLeft) == 300 && ReadRegInt(kMovie, Setting::kTop) == 200,
          qPrintable(run + QStringLiteral(" saved %1,%2")
                               .arg(ReadRegInt(kMovie, Setting::kLeft))
                               .arg(ReadRegInt(kMovie, Setting::kTop))));
    }
  }

  void placeOutOfSightComesBackOnScreen_data() {
    QTest::addColumn<bool>("black");
    QTest::addColumn<bool>("full");
    QTest::newRow("normal") << false << false;
    QTest::newRow("black background") << true << false;
    QTest::newRow("full screen") << false << true;
  }

  void placeOutOfSightComesBackOnScreen() {
    QFETCH(bool, black);
    QFETCH(bool, full);
    TempSettings settings;
    WriteRegFlag(kMovie, Setting::kBackground, black);
    WriteRegFlag(kMovie, Setting::kFullScreen, full);
    WriteRegInt(kMovie, Setting::kLeft, -100000);
    WriteRegInt(kMovie, Setting::kTop, -50000);
    TMovieUnderTest form({});
    QVERIFY(ShowAndSettle(form));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect shown = ServerGeometry(&form);
    QVERIFY2(screen.contains(shown), qPrintable(QStringLiteral("at %1,%2 %3x%4")
                                                    .arg(shown.x())
                                                    .arg(shown.y())
                                                    .arg(shown.width())
                                                    .arg(shown.height())));
    QVERIFY(screen.contains(QRect(form.PicturePlace(), form.StepSize())));
    form.close();
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), 1);
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), 1);
  }
};

QTEST_MAIN(MoviePlacementTest)
#include "tst_MoviePlacement.moc"
