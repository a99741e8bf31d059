// SPDX-License-Identifier: GPL-3.0-or-later
// The picture drawn by OpenGL (here on Mesa's llvmpipe, asked for) against the picture drawn in
// memory, in the window's modes: colours, scaling, letterboxing, full screen, the frame kept and
// drawn again while paused, and a one-pixel checkerboard on a screen scaled by 2. The path is
// chosen once at start, so each path runs in a process of its own (this program again), which saves
// what the screen shows in each mode.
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
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <array>

namespace {

struct TMode {
  const char* name;
  int scale;
  const char* clip;
  int sizeStep;
  bool fullScreen;
  bool reshown;  // paused, the picture hidden and shown again: the frame kept is drawn again
};
// At each scale, in the order they are shown.
constexpr std::array kModes = {
    TMode{"colours", 1, "bars.mp4", 0, false, false},
    TMode{"scaling", 1, "bars.mp4", 4, false, false},
    TMode{"letterbox", 1, "bars-wide.mp4", 0, false, false},
    TMode{"full screen", 1, "bars-wide.mp4", 0, true, false},
    TMode{"kept while paused", 1, "bars.mp4", 0, false, true},
    TMode{"checkerboard", 2, "checker.mkv", 0, false, false},
};

// A pixel matches when no channel differs by more than this: the two paths convert colours and
// scale with different code (libswscale against libmpv's shaders, which also dither). Unscaled,
// no channel differs by more than 6; scaled, the two scalers part at the edges of colours.
constexpr int kChannelTolerance = 16;
// Share of pixels that may differ by more (scaled: 0.4 % at the edges of the bars).
constexpr double kEdgeShare = 0.01;
// Mean of the largest channel difference (0.5 unscaled, 1.2 scaled): a colour shifted everywhere
// (a wrong range or matrix) shows here before it passes the tolerance.
constexpr double kMeanTolerance = 3;

QString GrabName(const QString& folder, const char* path, const char* mode) {
  return QDir(folder).filePath(
      QStringLiteral("%1-%2.png").arg(QLatin1String(path), QLatin1String(mode)));
}

// How much the picture varies: two black screens must not pass for the same picture.
double GreySpread(const QImage& image) {
  double sum = 0;
  double squares = 0;
  const double pixels = static_cast<double>(image.width()) * image.height();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(image.pixel(x, y));
      sum += grey;
      squares += static_cast<double>(grey) * grey;
    }
  }
  const double mean = sum / pixels;
  return std::sqrt(std::max(0.0, squares / pixels - mean * mean));
}

struct TDifference {
  double beyond = 0;  // share of pixels beyond the tolerance
  double mean = 0;    // mean of the largest channel difference
  int largest = 0;
};

TDifference Compare(const QImage& a, const QImage& b) {
  TDifference difference;
  qint64 sum = 0;
  qint64 beyond = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      const int d = std::max({qAbs(qRed(lineA[x]) - qRed(lineB[x])),
                              qAbs(qGreen(lineA[x]) - qGreen(lineB[x])),
                              qAbs(qBlue(lineA[x]) - qBlue(lineB[x]))});
      sum += d;
      if (d > kChannelTolerance) ++beyond;
      difference.largest = std::max(difference.largest, d);
    }
  }
  const double pixels = static_cast<double>(a.width()) * a.height();
  difference.beyond = static_cast<double>(beyond) / pixels;
  difference.mean = static_cast<double>(sum) / pixels;
  return difference;
}

// The child's side: shows each mode of its scale and saves the screen's picture of the window.
int GrabModes(int argc, char** argv) {
  if (OpenGlMayDraw()) QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  KeepOpenGlDriverLoaded();
  const QString folder = qEnvironmentVariable("VELMORA_GRAB_TO");
  const QByteArray path = qgetenv("VELMORA_PICTURE");
  const int scale = qRound(app.devicePixelRatio());
  TWindowManager windowManager;
  for (const TMode& mode : kModes) {
    if (mode.scale != scale) continue;
    // A window of its own for each mode: the movie playing is then the mode's own.
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) return 2;
    form.Modes().SetFullScreen(mode.fullScreen, TChangeSource::Option);
    form.ChangeSize(mode.sizeStep);
    const QRect wanted = mode.fullScreen ? form.screen()->geometry() : QRect();
    if (mode.fullScreen && !QTest::qWaitFor([&] { return form.geometry() == wanted; }, 5000))
      return 3;
    form.Playback->PlayFile(ClipPath(QString::fromLatin1(mode.clip)));
    if (!QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPlaying; }, 5000))
      return 4;
    auto* surface = form.Panel1->findChild<TPictureSurface*>();
    if (!surface) return 5;
    const quint64 start = surface->FramesShown();
    // Frames rendered at the picture's size, and the screen updated since.
    if (!QTest::qWaitFor([&] { return surface->FramesShown() >= start + 6; }, 10000)) return 6;
    QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    if (mode.reshown) {
      form.Playback->Pause(TChangeSource::Key);
      if (!QTest::qWaitFor([&] { return form.Vp1->GetMode() == TMediaPlayer::mpPaused; }, 2000))
        return 9;
      const QImage before = shot.convertToFormat(QImage::Format_RGB32);
      surface->hide();
      QCoreApplication::processEvents();
      surface->show();
      // No frame comes while paused: the one kept must be drawn again. What the window shows
      // before that (what was under it) may be any picture, so the wait is for the frame itself.
      const bool drawnAgain = QTest::qWaitFor(
          [&] {
            shot = form.screen()->grabWindow(form.winId()).toImage();
            const TDifference difference =
                Compare(before, shot.convertToFormat(QImage::Format_RGB32));
            return difference.beyond <= kEdgeShare && difference.mean <= kMeanTolerance;
          },
          3000);
      if (!drawnAgain) return 10;
    }
    if (!shot.save(GrabName(folder, path.constData(), mode.name))) return 7;
    // Which surface drew it: the child must not have fallen back to the other path.
    QFile drawn(QDir(folder).filePath(
        QStringLiteral("%1-surface-%2.txt").arg(QLatin1String(path)).arg(scale)));
    if (!drawn.open(QIODevice::WriteOnly)) return 8;
    drawn.write(surface->metaObject()->className());
  }
  return 0;
}

}  // namespace

class PicturePathsTest : public QObject {
  Q_OBJECT
  QTemporaryDir folder_;

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // One after the other: two windows on one screen would show in each other's pictures.
    for (const int scale : {1, 2}) {
      for (const char* path : {"cpu", "gpu"}) {
        QProcessEnvironment scaled;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
        const QString failure = RunOnPicturePath(path, folder_.path(), scaled);
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QStringLiteral("at scale %1: %2").arg(scale).arg(failure)));
        QFile drawn(
            QDir(folder_.path())
                .filePath(QStringLiteral("%1-surface-%2.txt").arg(QLatin1String(path)).arg(scale)));
        QVERIFY(drawn.open(QIODevice::ReadOnly));
        QCOMPARE(drawn.readAll(),
                 QByteArray(std::string_view(path) == "gpu" ? "TMpvGlSurface" : "TMpvSurface"));
      }
    }
  }

  void samePicture_data() {
    QTest::addColumn<QString>("mode");
    for (const TMode& mode : kModes)
      QTest::newRow(mode.name) << QString::fromLatin1(mode.name);
  }
  void samePicture() {
    QFETCH(QString, mode);
    const QByteArray name = mode.toLatin1();
    const QImage cpu = QImage(GrabName(folder_.path(), "cpu", name.constData()))
                           .convertToFormat(QImage::Format_RGB32);
    const QImage gpu = QImage(GrabName(folder_.path(), "gpu", name.constData()))
                           .convertToFormat(QImage::Format_RGB32);
    QVERIFY(!cpu.isNull());
    QCOMPARE(gpu.size(), cpu.size());
    QVERIFY2(GreySpread(cpu) > 40, "the picture drawn in memory shows nothing");
    const TDifference difference = Compare(cpu, gpu);
    const QString figures = QStringLiteral("%1 x %2: %3 % of pixels beyond %4, mean %5, largest %6")
                                .arg(cpu.width())
                                .arg(cpu.height())
                                .arg(difference.beyond * 100, 0, 'f', 2)
                                .arg(kChannelTolerance)
                                .arg(difference.mean, 0, 'f', 2)
                                .arg(difference.largest);
    qInfo().noquote() << mode << figures;
    QVERIFY2(difference.beyond <= kEdgeShare, qPrintable(figures));
    QVERIFY2(difference.mean <= kMeanTolerance, qPrintable(figures));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("VELMORA_GRAB_TO")) return GrabModes(argc, argv);
  QCoreApplication app(argc, argv);
  PicturePathsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_PicturePaths.moc"
