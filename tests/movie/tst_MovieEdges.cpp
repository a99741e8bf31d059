// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window at the edges of the screen under a real window manager (openbox), run at scale
// 1 and again at scale 2 (QT_SCALE_FACTOR): a size step near the right or bottom edge keeps the
// window's own left and top as its saved place, though the window manager pushes the grown window
// back onto the screen; and a saved place partly off the screen comes up wholly on it.
#include "movie/Movie.h"
#include "movie/StillPicture.h"
#include "shell/SettingNames.h"
#include "shell/VelForm.h"
#include "shell/VelRegi.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QTest>

namespace {

const QString kMovie = Setting::kMovieSection;

QRect Screen() {
  return QGuiApplication::primaryScreen()->geometry();
}

bool ShowAndSettle(TMovieForm& form) {
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return false;
  if (!QTest::qWaitFor([&] { return form.Image1->isVisible(); }, 3000)) return false;
  QTest::qWait(150);
  return true;
}

QString Text(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class MovieEdgesTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(TWindowManager::Running());
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) QCOMPARE(qApp->devicePixelRatio(), scale.toDouble());
  }

  void sizeStepNearTheEdgeKeepsItsOwnPlace_data() {
    QTest::addColumn<int>("fromRight");
    QTest::addColumn<int>("fromBottom");
    // The 320 x 240 window 10 pixels inside the edge: the step to 352 x 264 goes over it.
    QTest::newRow("right edge") << 330 << 300;
    QTest::newRow("bottom edge") << 400 << 250;
    QTest::newRow("corner") << 330 << 250;
  }

  void sizeStepNearTheEdgeKeepsItsOwnPlace() {
    QFETCH(int, fromRight);
    QFETCH(int, fromBottom);
    TempSettings settings;
    const QRect screen = Screen();
    const QPoint own(screen.right() + 1 - fromRight, screen.bottom() + 1 - fromBottom);
    WriteRegInt(kMovie, Setting::kLeft, own.x());
    WriteRegInt(kMovie, Setting::kTop, own.y());
    TMovieUnderTest form({});
    QVERIFY(ShowAndSettle(form));
    QCOMPARE(form.geometry(), QRect(own, QSize(320, 240)));
    form.ChangeSize(1);
    QTRY_COMPARE_WITH_TIMEOUT(form.size(), QSize(352, 264), 2000);
    // Whatever the window manager made of it meanwhile.
    QTest::qWait(300);
    QCOMPARE(form.PicturePlace(), own);
    form.close();
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), own.x());
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), own.y());
  }

  void placePartlyOffComesWhollyOn_data() {
    // Offsets from the screen's corners, so that the same rows hold at any scale.
    QTest::addColumn<QPoint>("fromTopLeft");
    QTest::addColumn<QPoint>("fromBottomRight");
    QTest::addColumn<QString>("side");
    QTest::newRow("over the right edge") << QPoint() << QPoint(-100, -300) << QStringLiteral("br");
    QTest::newRow("over the bottom edge") << QPoint() << QPoint(-300, -60) << QStringLiteral("br");
    QTest::newRow("over the left edge") << QPoint(-200, 40) << QPoint() << QStringLiteral("tl");
    QTest::newRow("over the top edge") << QPoint(40, -150) << QPoint() << QStringLiteral("tl");
    QTest::newRow("over two edges") << QPoint() << QPoint(-60, -60) << QStringLiteral("br");
  }

  void placePartlyOffComesWhollyOn() {
    QFETCH(QPoint, fromTopLeft);
    QFETCH(QPoint, fromBottomRight);
    QFETCH(QString, side);
    TempSettings settings;
    const QRect screen = Screen();
    const QPoint saved = side == QStringLiteral("tl")
                             ? screen.topLeft() + fromTopLeft
                             : screen.bottomRight() + QPoint(1, 1) + fromBottomRight;
    WriteRegInt(kMovie, Setting::kLeft, saved.x());
    WriteRegInt(kMovie, Setting::kTop, saved.y());
    TMovieUnderTest form({});
    QVERIFY(ShowAndSettle(form));
    QVERIFY2(screen.contains(form.geometry()), qPrintable(Text(form.geometry())));
    // On the server too, in its own pixels.
    const qreal scale = form.devicePixelRatioF();
    const QRect device(screen.topLeft() * scale, screen.size() * scale);
    QVERIFY2(device.contains(ServerGeometry(&form)), qPrintable(Text(ServerGeometry(&form))));
    // Moved no further than onto the screen: it touches the edge it was over.
    const QRect shown = form.geometry();
    if (side == QStringLiteral("tl"))
      QVERIFY(shown.left() == screen.left() || shown.top() == screen.top());
    else
      QVERIFY(shown.right() == screen.right() || shown.bottom() == screen.bottom());
  }

  // A framed window that keeps its place and size, as the playlist window does: its frame too.
  void framedWindowPartlyOffComesWhollyOn_data() { placePartlyOffComesWhollyOn_data(); }

  void framedWindowPartlyOffComesWhollyOn() {
    QFETCH(QPoint, fromTopLeft);
    QFETCH(QPoint, fromBottomRight);
    QFETCH(QString, side);
    TempSettings settings;
    const QRect screen = Screen();
    const QSize outer(300, 200);
    const QPoint saved = side == QStringLiteral("tl")
                             ? screen.topLeft() + fromTopLeft
                             : screen.bottomRight() + QPoint(1, 1) + fromBottomRight;
    WriteRegInt(kMovie, Setting::kFormLeft, saved.x());
    WriteRegInt(kMovie, Setting::kFormTop, saved.y());
    WriteRegInt(kMovie, Setting::kFormWidth, outer.width());
    WriteRegInt(kMovie, Setting::kFormHeight, outer.height());
    TVelmoraForm form;
    form.SetRegSection(Setting::kMovieSectionName);
    form.GeometryMode = TVelmoraForm::kGeometryPositionAndSize;
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY2_WITH_TIMEOUT(screen.contains(form.frameGeometry()),
                              qPrintable(Text(form.frameGeometry())), 2000);
  }
};

QTEST_MAIN(MovieEdgesTest)
#include "tst_MovieEdges.moc"
