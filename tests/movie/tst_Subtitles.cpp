// SPDX-License-Identifier: GPL-3.0-or-later
// Subtitles from a file of the movie's name beside it, drawn over a plain grey clip on both
// picture paths: white text in the lower part of the picture at the smallest size, a larger one
// and in Full Screen, tall enough to read at each; none with the setting "Subtitles" at "0". The
// clip's own track is drawn when it is flagged default or forced, and only then. The
// path is chosen once at start, so each path runs in a process of its own (this program again),
// which saves what the screen shows.
#include "media/PicturePath.h"
#include "media/PictureSurface.h"
#include "movie/ChangeSource.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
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

struct TMode {
  const char* name;
  const char* clip;
  int sizeStep;
  bool fullScreen;
  bool setting;  // "Subtitles" as it is missing, or "0"
  bool drawn;
};
constexpr std::array kModes = {
    TMode{"smallest", "subtitled.mp4", 0, false, true, true},
    TMode{"larger", "subtitled.mp4", 4, false, true, true},
    TMode{"full screen", "subtitled.mp4", 0, true, true, true},
    TMode{"off", "subtitled.mp4", 0, false, false, false},
    TMode{"own track, default", "embedded-default.mkv", 0, false, true, true},
    TMode{"own track, forced", "embedded-forced.mkv", 0, false, true, true},
    TMode{"own track, neither", "embedded-0.mkv", 0, false, true, false},
    TMode{"own track, off", "embedded-default.mkv", 0, false, false, false},
};

QString GrabName(const QString& folder, const char* path, const char* mode) {
  return QDir(folder).filePath(
      QStringLiteral("%1-%2.png").arg(QLatin1String(path), QLatin1String(mode)));
}

// Where the subtitle's text is: the pixels far lighter than the clip's grey (0x40), and the rows
// they span.
struct TText {
  int pixels = 0;
  int top = -1;
  int bottom = -1;
};
TText TextIn(const QImage& image) {
  TText text;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      if (qRed(pixel) < 200 || qGreen(pixel) < 200 || qBlue(pixel) < 200) continue;
      ++text.pixels;
      if (text.top < 0) text.top = y;
      text.bottom = y;
    }
  }
  return text;
}

// The child's side: plays the subtitled clip in each mode and saves the screen's picture of the
// window.
int GrabModes(int argc, char** argv) {
  if (OpenGlMayDraw()) QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  KeepOpenGlDriverLoaded();
  const QString folder = qEnvironmentVariable("VELMORA_GRAB_TO");
  const QByteArray path = qgetenv("VELMORA_PICTURE");
  TWindowManager windowManager;
  for (const TMode& mode : kModes) {
    TempSettings settings;
    if (!mode.setting) WriteRegInt(Setting::kMovieSection, Setting::kSubtitles, 0);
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
    if (!QTest::qWaitFor([&] { return surface->FramesShown() >= start + 6; }, 10000)) return 6;
    const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
    if (!shot.save(GrabName(folder, path.constData(), mode.name))) return 7;
  }
  return 0;
}

}  // namespace

class SubtitlesTest : public QObject {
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

  void drawn_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<bool>("subtitles");
    for (const char* path : {"cpu", "gpu"})
      for (const TMode& mode : kModes)
        QTest::newRow(
            qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(path), QLatin1String(mode.name))))
            << QByteArray(path) << QByteArray(mode.name) << mode.drawn;
  }
  void drawn() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, mode);
    QFETCH(bool, subtitles);
    const QImage shot = QImage(GrabName(folder_.path(), path.constData(), mode.constData()))
                            .convertToFormat(QImage::Format_RGB32);
    QVERIFY(!shot.isNull());
    const TText text = TextIn(shot);
    if (!subtitles) {
      QCOMPARE(text.pixels, 0);
      return;
    }
    const int height = text.bottom - text.top + 1;
    qInfo().noquote() << QStringLiteral("%1 x %2: text %3 px high, rows %4 to %5, %6 pixels")
                             .arg(shot.width())
                             .arg(shot.height())
                             .arg(height)
                             .arg(text.top)
                             .arg(text.bottom)
                             .arg(text.pixels);
    // In the lower part of the picture, capital letters at least 12 pixels high (the smallest
    // that a viewer a few steps from a shop window reads), and at most a tenth of the picture.
    QVERIFY(text.pixels > 0);
    QVERIFY2(text.top > shot.height() / 2, qPrintable(QString::number(text.top)));
    QVERIFY2(height >= 12, qPrintable(QString::number(height)));
    QVERIFY2(height <= shot.height() / 10 + 4, qPrintable(QString::number(height)));
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("VELMORA_GRAB_TO")) return GrabModes(argc, argv);
  QCoreApplication app(argc, argv);
  SubtitlesTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_Subtitles.moc"
