// SPDX-License-Identifier: GPL-3.0-or-later
// Movies stored turned (a phone's portrait movie) play upright on both picture paths, in the
// window, Black Background and Full Screen: each comes after another movie, made ready by the
// second player while that one plays, and where its green quarter lands on the screen says how it
// was turned, and its shape that it is fitted as it stands. The path is chosen once at start, so
// each runs in a process of its own (this program again), which saves what the screen shows of the
// picture.
#include "media/PicturePath.h"
#include "media/PictureSurface.h"
#include "movie/ChangeSource.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/OpenGlDriver.h"
#include "support/PathChild.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

enum class TWindowMode : std::uint8_t { Window, BlackBackground, FullScreen };

struct TCase {
  const char* name;
  int turn;  // the clip's rotation, clockwise
  TWindowMode mode;
  QPointF green;  // where the centre of the green quarter lands, as a share of the picture
};
constexpr std::array kCases = {
    TCase{"90 in the window", 90, TWindowMode::Window, {0.75, 0.25}},
    TCase{"180 on Black Background", 180, TWindowMode::BlackBackground, {0.75, 0.75}},
    TCase{"270 in Full Screen", 270, TWindowMode::FullScreen, {0.25, 0.75}},
    TCase{"90 in Full Screen", 90, TWindowMode::FullScreen, {0.75, 0.25}},
};

QString GrabName(const QString& folder, const char* path, const char* name) {
  return QDir(folder).filePath(
      QStringLiteral("%1-%2.png").arg(QLatin1String(path), QLatin1String(name)));
}

bool Green(QRgb pixel) {
  return qGreen(pixel) > qRed(pixel) + 80 && qGreen(pixel) > qBlue(pixel) + 80;
}

bool Lit(QRgb pixel) {
  return qMax(qMax(qRed(pixel), qGreen(pixel)), qBlue(pixel)) >= 60;
}

// Green is on the screen, and the picture reaches two opposite edges of the panel.
bool ShowsFittedPicture(const QImage& shot) {
  if (shot.isNull()) return false;
  bool green = false;
  QRect picture;
  for (int y = 0; y < shot.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
    for (int x = 0; x < shot.width(); ++x) {
      if (!Lit(line[x])) continue;
      picture |= QRect(x, y, 1, 1);
      green = green || Green(line[x]);
    }
  }
  return green && (picture.height() == shot.height() || picture.width() == shot.width());
}

// The child's side: plays each case after another movie and saves the picture's area of the
// screen.
int GrabCases(int argc, char** argv) {
  if (OpenGlMayDraw()) QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  KeepOpenGlDriverLoaded();
  const QString folder = qEnvironmentVariable("VELMORA_GRAB_TO");
  const QByteArray path = qgetenv("VELMORA_PICTURE");
  TWindowManager windowManager;
  for (const TCase& turned : kCases) {
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 2;
    form.Modes().SetBlackBackground(turned.mode == TWindowMode::BlackBackground,
                                    TChangeSource::Option);
    form.Modes().SetFullScreen(turned.mode == TWindowMode::FullScreen, TChangeSource::Option);
    const QString clip = ClipPath(QStringLiteral("turned-%1.mp4").arg(turned.turn));
    bool opened = false;
    QObject::connect(form.Playback, &TPlaybackController::MovieOpened,
                     [&](const QString& file) { opened = opened || file == clip; });
    form.Playback->PlayFiles({ClipPath(QStringLiteral("red.avi")), clip});
    if (!QTest::qWaitFor([&] { return opened; }, 10000)) return 3;
    TPictureSurface* surface = nullptr;
    for (auto* candidate : form.Panel1->findChildren<TPictureSurface*>()) {
      if (candidate->isVisible()) surface = candidate;
    }
    if (!surface) return 4;
    const quint64 start = surface->FramesShown();
    if (!QTest::qWaitFor([&] { return surface->FramesShown() >= start + 6; }, 10000)) return 5;
    // A loaded X server may show the new picture, or the window's new size, some frames later:
    // the screen is read until the turned picture is on it, fitted to the panel (the parent
    // checks the rest), or for ten seconds at most.
    QImage shot;
    const bool fitted = QTest::qWaitFor(
        [&] {
          const QRect panel(form.Panel1->mapTo(&form, QPoint(0, 0)), form.Panel1->size());
          shot = form.screen()
                     ->grabWindow(form.winId(), panel.x(), panel.y(), panel.width(), panel.height())
                     .toImage()
                     .convertToFormat(QImage::Format_RGB32);
          return ShowsFittedPicture(shot);
        },
        10000);
    if (!fitted) qWarning("%s: the turned picture did not come up fitted", turned.name);
    if (!shot.save(GrabName(folder, path.constData(), turned.name))) return 6;
  }
  return 0;
}

}  // namespace

class RotatedPictureTest : public QObject {
  Q_OBJECT
  QTemporaryDir folder_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    for (const char* path : {"cpu", "gpu"}) {
      const QString failure = RunOnPicturePath(path, folder_.path());
      QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
  }

  void upright_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("index");
    for (const char* path : {"cpu", "gpu"}) {
      for (size_t i = 0; i < kCases.size(); ++i)
        QTest::addRow("%s, %s", path, kCases[i].name) << QString::fromLatin1(path) << int(i);
    }
  }
  void upright() {
    QFETCH(QString, path);
    QFETCH(int, index);
    const TCase& turned = kCases[static_cast<size_t>(index)];
    const QImage shot = QImage(GrabName(folder_.path(), qPrintable(path), turned.name))
                            .convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shot.isNull());
    // The picture is what is not black around it; its green pixels, a quarter of it.
    QRect picture;
    QPointF greenSum;
    qint64 greens = 0;
    for (int y = 0; y < shot.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
      for (int x = 0; x < shot.width(); ++x) {
        if (!Lit(line[x])) continue;
        picture |= QRect(x, y, 1, 1);
        if (!Green(line[x])) continue;
        greenSum += QPointF(x, y);
        ++greens;
      }
    }
    QVERIFY2(greens > 0, "no picture on the screen");
    const double wide = static_cast<double>(picture.width()) / picture.height();
    const QString figures =
        QStringLiteral("picture %1 x %2 at %3, %4 in %5 x %6, %7 % green")
            .arg(picture.width())
            .arg(picture.height())
            .arg(picture.x())
            .arg(picture.y())
            .arg(shot.width())
            .arg(shot.height())
            .arg(100.0 * greens / (picture.width() * picture.height()), 0, 'f', 1);
    qInfo().noquote() << figures;
    // 9:16 turned, 16:9 not.
    QVERIFY2(qAbs(wide - (turned.turn == 180 ? 16.0 / 9 : 9.0 / 16)) < 0.05, qPrintable(figures));
    QVERIFY2(qAbs(static_cast<double>(greens) / (picture.width() * picture.height()) - 0.25) < 0.03,
             qPrintable(figures));
    const QPointF centre = greenSum / static_cast<double>(greens) - QPointF(picture.topLeft());
    const QPointF share(centre.x() / picture.width(), centre.y() / picture.height());
    QVERIFY2(qAbs(share.x() - turned.green.x()) < 0.05 && qAbs(share.y() - turned.green.y()) < 0.05,
             qPrintable(QStringLiteral("green quarter centred at %1, %2 of the picture; %3")
                            .arg(share.x(), 0, 'f', 2)
                            .arg(share.y(), 0, 'f', 2)
                            .arg(figures)));
    // Fitted as it is shown: centred, filling the panel's height when standing, its width when
    // lying.
    QVERIFY2(qAbs(picture.center().x() - QRect(QPoint(), shot.size()).center().x()) <= 1 &&
                 qAbs(picture.center().y() - QRect(QPoint(), shot.size()).center().y()) <= 1,
             qPrintable(figures));
    if (turned.turn == 180)
      QCOMPARE(picture.width(), shot.width());
    else
      QCOMPARE(picture.height(), shot.height());
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("VELMORA_GRAB_TO")) return GrabCases(argc, argv);
  QCoreApplication app(argc, argv);
  RotatedPictureTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_RotatedPicture.moc"
