// SPDX-License-Identifier: GPL-3.0-or-later
// The movie window's sound and the keys that leave Full Screen: the volume keys step within
// 0 to 100 % and save the volume, which the next window gives the player at once; M silences and
// gives the sound back without saving; Esc leaves Full Screen for the mode it was entered from.
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QAction>
#include <QTest>
#include <QTimer>

namespace {

const QString kMovie = Setting::kMovieSection;

struct Fixture {
  TempSettings settings;
  FakeMediaDevice* device = nullptr;
  std::unique_ptr<TMovieForm> form;

  // saved: the stored "Volume", or empty for none.
  explicit Fixture(const QString& saved = {}) {
    if (!saved.isEmpty()) WriteRegString(kMovie, Setting::kVolume, saved);
    Open();
  }
  void Open() {
    form.reset();
    auto fake = std::make_unique<FakeMediaDevice>();
    device = fake.get();
    form = std::make_unique<TMovieUnderTest>(QStringList{}, std::move(fake));
    form->Playback->Stop();
  }
};

}  // namespace

class MovieSoundTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void volumeKeys_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<int>("atStart");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("after");
    QTest::newRow("first run: as recorded") << QString() << 100 << QString() << 100;
    QTest::newRow("down from the first run") << QString() << 100 << QStringLiteral("9") << 98;
    QTest::newRow("up stops at 100") << QStringLiteral("99") << 99 << QStringLiteral("000") << 100;
    QTest::newRow("down stops at 0") << QStringLiteral("3") << 3 << QStringLiteral("999") << 0;
    QTest::newRow("up from silence") << QStringLiteral("0") << 0 << QStringLiteral("0") << 2;
    QTest::newRow("a stored value out of range")
        << QStringLiteral("250") << 100 << QStringLiteral("9") << 98;
    // A value that is no percentage is none: the sound as recorded, never silence.
    QTest::newRow("a stored value that is no number")
        << QStringLiteral("loud") << 100 << QStringLiteral("9") << 98;
    QTest::newRow("nan") << QStringLiteral("nan") << 100 << QString() << 100;
    QTest::newRow("inf") << QStringLiteral("inf") << 100 << QString() << 100;
    QTest::newRow("1e308") << QStringLiteral("1e308") << 100 << QString() << 100;
    QTest::newRow("below 0") << QStringLiteral("-5") << 100 << QString() << 100;
  }

  void volumeKeys() {
    QFETCH(QString, saved);
    QFETCH(int, atStart);
    QFETCH(QString, keys);
    QFETCH(int, after);
    Fixture f(saved);
    QCOMPARE(f.device->Volume, atStart);
    QCOMPARE(f.form->Playback->Volume(), atStart);
    for (const QChar key : keys)
      QTest::keyClick(f.form.get(), key.toLatin1());
    QCOMPARE(f.device->Volume, after);
    QCOMPARE(f.form->Playback->Volume(), after);
    if (!keys.isEmpty()) QCOMPARE(ReadRegInt(kMovie, Setting::kVolume), after);
    // The next start gives the player the saved volume before any movie is open.
    f.Open();
    QCOMPARE(f.device->Volume, after);
  }

  void muteKeyTogglesWithoutSaving() {
    Fixture f(QStringLiteral("40"));
    QTest::keyClick(f.form.get(), Qt::Key_M);
    QVERIFY(f.device->Muted);
    QVERIFY(f.form->Playback->Muted());
    QCOMPARE(f.device->Volume, 40);
    // The volume keys change the volume under the mute, which stays on.
    QTest::keyClick(f.form.get(), Qt::Key_0);
    QVERIFY(f.device->Muted);
    QCOMPARE(f.device->Volume, 42);
    QTest::keyClick(f.form.get(), Qt::Key_M);
    QVERIFY(!f.device->Muted);
    f.Open();
    QVERIFY(!f.device->Muted);
    QCOMPARE(f.device->Volume, 42);
  }

  void escapeLeavesFullScreen_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("blackBackground");
    QTest::newRow("from the window") << true << false;
    QTest::newRow("from the black background") << true << true;
    QTest::newRow("not full screen: nothing") << false << true;
  }

  void escapeLeavesFullScreen() {
    QFETCH(bool, fullScreen);
    QFETCH(bool, blackBackground);
    TempSettings settings;
    WriteRegFlag(kMovie, Setting::kFullScreen, fullScreen);
    WriteRegFlag(kMovie, Setting::kBackground, blackBackground);
    TMovieUnderTest form(QStringList{}, std::make_unique<FakeMediaDevice>());
    form.Playback->Stop();
    QCOMPARE(form.FullScreenMI->isChecked(), fullScreen);
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.FullScreenMI->isChecked());
    QVERIFY(!ReadRegFlag(kMovie, Setting::kFullScreen));
    QCOMPARE(form.BlackBackgroundMI->isChecked(), blackBackground);
    QCOMPARE(ReadRegFlag(kMovie, Setting::kBackground), blackBackground);
    // Out of full screen the pointer is back.
    QVERIFY(form.CursorShown);
  }
};

QTEST_MAIN(MovieSoundTest)
#include "tst_MovieSound.moc"
