// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window under a Wayland desktop compositor (weston, headless; run through
// tests/wayland/under_compositor.sh): leaving Full Screen and Black Background, in any order,
// gives the window its size step again, also while a movie plays; places saved by an X11 session
// are neither applied nor overwritten, for the movie window and for a window that keeps its place;
// Stay on Top says once that Wayland has no such request.
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "shell/SettingNames.h"
#include "shell/VelForm.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

const QString kMovie = Setting::kMovieSection;

QStringList logged;
void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
  logged << message;
}

}  // namespace

class WaylandWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
      QSKIP("needs a Wayland compositor: run through tests/wayland/under_compositor.sh");
  }

  void modesReturnToTheSizeStep_data() {
    // The modes saved on at the start, those then turned on, then those turned off, as menu items
    // in that order: f Full Screen, b Black Background.
    // playing: a movie plays throughout, from before the first mode is turned on.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("off");
    QTest::addColumn<bool>("playing");
    for (const bool playing : {false, true}) {
      const auto row = [playing](const char* name) -> QTestData& {
        return QTest::addRow("%s%s", name, playing ? ", playing" : "");
      };
      row("full screen") << ""
                         << "f"
                         << "f" << playing;
      row("black background") << ""
                              << "b"
                              << "b" << playing;
      row("both, full screen left first") << ""
                                          << "bf"
                                          << "fb" << playing;
      row("both, black background left first") << ""
                                               << "fb"
                                               << "bf" << playing;
      row("started full screen") << "f"
                                 << ""
                                 << "f" << playing;
      row("started with both") << "fb"
                               << ""
                               << "bf" << playing;
    }
  }
  void modesReturnToTheSizeStep() {
    QFETCH(QString, start);
    QFETCH(QString, on);
    QFETCH(QString, off);
    QFETCH(bool, playing);
    TempSettings settings;
    WriteRegInt(kMovie, Setting::kSize, 2);
    WriteRegFlag(kMovie, Setting::kFullScreen, start.contains(QLatin1Char('f')));
    WriteRegFlag(kMovie, Setting::kBackground, start.contains(QLatin1Char('b')));
    auto device = std::make_unique<FakeMediaDevice>();
    const QString clip = QStringLiteral("/movies/clip.mkv");
    device->Movies.insert(clip, {});
    TMovieUnderTest movie(QStringList{}, std::move(device));
    movie.show();
    QVERIFY(QTest::qWaitForWindowExposed(&movie));
    if (playing) {
      movie.Playback->PlayFile(clip);
      QTRY_COMPARE(movie.Playback->PlayState(), TPlayState::Playing);
    }
    const QSize step = movie.StepSize();
    QCOMPARE(step, QSize(384, 288));
    const QSize screen = movie.screen()->size();
    QTRY_COMPARE(movie.size(), start.isEmpty() ? step : screen);
    const auto press = [&movie](QChar mode) {
      (mode == QLatin1Char('f') ? movie.FullScreenMI : movie.BlackBackgroundMI)->trigger();
    };
    for (const QChar mode : on)
      press(mode);
    QTRY_COMPARE(movie.size(), screen);
    QTRY_COMPARE(movie.isFullScreen(), (start + on).contains(QLatin1Char('f')));
    for (const QChar mode : off) {
      press(mode);
      QTest::qWait(50);
    }
    QTRY_VERIFY(!movie.isFullScreen());
    QTRY_COMPARE(movie.size(), step);
    QCOMPARE(movie.Panel1->size(), step);
    // It stays so once the compositor has had its say.
    QTest::qWait(300);
    QCOMPARE(movie.size(), step);
    if (playing) QCOMPARE(movie.Playback->PlayState(), TPlayState::Playing);
  }

  void placesAreLeftAsSaved() {
    TempSettings settings;
    WriteRegInt(kMovie, Setting::kLeft, 100);
    WriteRegInt(kMovie, Setting::kTop, 50);
    const QString section = Setting::kRoot + QStringLiteral("Placed");
    WriteRegInt(section, Setting::kFormLeft, 200);
    WriteRegInt(section, Setting::kFormTop, 150);
    {
      TMovieUnderTest movie(QStringList{}, std::make_unique<FakeMediaDevice>());
      TVelmoraForm placed;
      placed.SetRegSection(QStringLiteral("Placed"));
      placed.GeometryMode = TVelmoraForm::kGeometryPositionAndSize;
      placed.FormCreate();
      movie.show();
      placed.show();
      QVERIFY(QTest::qWaitForWindowExposed(&movie));
      QVERIFY(QTest::qWaitForWindowExposed(&placed));
      movie.close();
      placed.FormDestroy();
    }
    QCOMPARE(ReadRegInt(kMovie, Setting::kLeft), 100);
    QCOMPARE(ReadRegInt(kMovie, Setting::kTop), 50);
    const QString section2 = Setting::kRoot + QStringLiteral("Placed");
    QCOMPARE(ReadRegInt(section2, Setting::kFormLeft), 200);
    QCOMPARE(ReadRegInt(section2, Setting::kFormTop), 150);
    // What can be known is still saved.
    QVERIFY(ReadRegInt(section2, Setting::kFormWidth) > 0);
  }

  void stayOnTopSaysSoOnce() {
    TempSettings settings;
    TMovieUnderTest movie(QStringList{}, std::make_unique<FakeMediaDevice>());
    movie.show();
    QVERIFY(QTest::qWaitForWindowExposed(&movie));
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Record);
    for (int i = 0; i < 4; ++i)
      movie.StayOnTopMI->trigger();
    qInstallMessageHandler(previous);
    QCOMPARE(logged.filter(QStringLiteral("Stay on Top")).size(), 1);
    QVERIFY(!movie.StayOnTopMI->isChecked());
  }
};

QTEST_MAIN(WaylandWindowTest)
#include "tst_WaylandWindow.moc"
