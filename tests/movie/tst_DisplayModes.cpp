// SPDX-License-Identifier: GPL-3.0-or-later
// The display modes without a window: each change against what it saves, what it logs and what
// it announces; the size steps against the screen's bounds.
#include "movie/DisplayModes.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/TempSettings.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString kMovie = Setting::kMovieSection;

QStringList logged;

void Capture(QtMsgType /*type*/, const QMessageLogContext& context, const QString& message) {
  if (QByteArray(context.category) == "velmora.movie") logged << message;
}

struct TMode {
  QString setting;
  bool (TDisplayModes::*get)() const;
  void (TDisplayModes::*set)(bool, TChangeSource);
  void (TDisplayModes::*changed)(bool);
};

TMode ModeNamed(QChar letter) {
  if (letter == u'b')
    return {Setting::kBackground, &TDisplayModes::BlackBackground,
            &TDisplayModes::SetBlackBackground, &TDisplayModes::BlackBackgroundChanged};
  if (letter == u'f')
    return {Setting::kFullScreen, &TDisplayModes::FullScreen, &TDisplayModes::SetFullScreen,
            &TDisplayModes::FullScreenChanged};
  return {Setting::kStayOnTop, &TDisplayModes::StayOnTop, &TDisplayModes::SetStayOnTop,
          &TDisplayModes::StayOnTopChanged};
}

}  // namespace

class DisplayModesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { qInstallMessageHandler(Capture); }
  void cleanupTestCase() { qInstallMessageHandler(nullptr); }

  // mode: b black background, f full screen, t stay on top. saved: the setting afterwards, as
  // stored ("Error" when never written).
  void changesAreRecordedWithTheirSource_data() {
    QTest::addColumn<QChar>("mode");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("on");
    QTest::addColumn<TChangeSource>("source");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("log");
    const QString missing = Setting::kMissing;
    QTest::newRow("full screen on by key")
        << QChar(u'f') << missing << true << TChangeSource::Key << "1"
        << "full screen on by key";
    QTest::newRow("black background on by menu")
        << QChar(u'b') << missing << true << TChangeSource::Menu << "1"
        << "black background on by menu";
    QTest::newRow("full screen off by mouse")
        << QChar(u'f') << "1" << false << TChangeSource::Mouse << "0"
        << "full screen off by mouse";
    QTest::newRow("stay on top on by MPRIS")
        << QChar(u't') << "0" << true << TChangeSource::Mpris << "1"
        << "stay on top on by MPRIS";
    // A start's modes hold for its run only.
    QTest::newRow("full screen on by option")
        << QChar(u'f') << missing << true << TChangeSource::Option << missing
        << "full screen on by option";
    QTest::newRow("stay on top off by hand-over")
        << QChar(u't') << "1" << false << TChangeSource::HandOver << "1"
        << "stay on top off by hand-over";
    // Anything but "1" is off.
    QTest::newRow("black background on from a damaged value")
        << QChar(u'b') << "yes" << true << TChangeSource::Key << "1"
        << "black background on by key";
    QTest::newRow("already on") << QChar(u'b') << "1" << true << TChangeSource::Key << "1"
                                << "";
    QTest::newRow("already off") << QChar(u't') << missing << false << TChangeSource::Menu
                                 << missing << "";
  }

  void changesAreRecordedWithTheirSource() {
    QFETCH(QChar, mode);
    QFETCH(QString, before);
    QFETCH(bool, on);
    QFETCH(TChangeSource, source);
    QFETCH(QString, saved);
    QFETCH(QString, log);
    TempSettings settings;
    const TMode m = ModeNamed(mode);
    if (before != Setting::kMissing) WriteRegString(kMovie, m.setting, before);
    TDisplayModes modes(kMovie);
    QCOMPARE((modes.*m.get)(), before == QStringLiteral("1"));
    QSignalSpy announced(&modes, m.changed);
    logged.clear();
    (modes.*m.set)(on, source);
    QCOMPARE((modes.*m.get)(), on);
    QCOMPARE(ReadRegString(kMovie, m.setting), saved);
    QCOMPARE(logged, log.isEmpty() ? QStringList() : QStringList{log});
    QCOMPARE(announced.size(), log.isEmpty() ? 0 : 1);
    if (!log.isEmpty()) QCOMPARE(announced.at(0).at(0).toBool(), on);
    // The other modes are left as they were.
    for (const QChar other : {u'b', u'f', u't'})
      if (other != mode) QVERIFY(!(modes.*ModeNamed(other).get)());
  }

  // A step up or down against the screen's bounds: the largest step on a screen is the last whose
  // width fits within the screen's + 50 or whose height does; the smallest is -7 (96 x 72).
  void sizeSteps_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("step");
    QTest::addColumn<QSize>("picture");
    for (const auto& [screen, largest] :
         {std::pair{QSize(640, 480), 12}, {QSize(800, 600), 17}, {QSize(1024, 768), 24}}) {
      const QString name = QStringLiteral("%1x%2 ").arg(screen.width()).arg(screen.height());
      const QSize top(320 + 32 * largest, 240 + 24 * largest);
      QTest::newRow(qPrintable(name + QStringLiteral("up to the largest")))
          << screen << largest - 1 << 1 << true << largest << top;
      QTest::newRow(qPrintable(name + QStringLiteral("one past the largest")))
          << screen << largest << 1 << false << largest << top;
      QTest::newRow(qPrintable(name + QStringLiteral("one below the smallest")))
          << screen << -7 << -1 << false << -7 << QSize(96, 72);
    }
    // Only the width fits: the step is still allowed.
    QTest::newRow("a wide screen") << QSize(2000, 100) << 0 << 1 << true << 1 << QSize(352, 264);
    QTest::newRow("step 0") << QSize(1024, 768) << 0 << 0 << true << 0 << QSize(320, 240);
    QTest::newRow("step 1") << QSize(1024, 768) << 0 << 1 << true << 1 << QSize(352, 264);
    QTest::newRow("step -1") << QSize(1024, 768) << 0 << -1 << true << -1 << QSize(288, 216);
    // A saved step already past the bounds moves one towards them.
    QTest::newRow("saved past the largest")
        << QSize(640, 480) << 24 << 0 << false << 23 << QSize(1056, 792);
  }

  void sizeSteps() {
    QFETCH(QSize, screen);
    QFETCH(int, start);
    QFETCH(int, delta);
    QFETCH(bool, accepted);
    QFETCH(int, step);
    QFETCH(QSize, picture);
    TempSettings settings;
    WriteRegInt(kMovie, Setting::kSize, start);
    TDisplayModes modes(kMovie);
    QCOMPARE(modes.SizeStep(), start);
    QCOMPARE(modes.ChangeSizeStep(delta, screen), accepted);
    QCOMPARE(modes.SizeStep(), step);
    QCOMPARE(modes.PictureSize(), picture);
    QCOMPARE(StepSize(step), picture);
    // The step is saved when the window closes, not when it changes.
    QCOMPARE(ReadRegInt(kMovie, Setting::kSize), start);
    modes.SaveSizeStep();
    QCOMPARE(ReadRegString(kMovie, Setting::kSize), QString::number(step));
  }

  // A saved step is brought within the bounds of the screen at once.
  void savedSizeStepIsClamped_data() {
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("step");
    QTest::newRow("too large for 640x480") << QStringLiteral("24") << QSize(640, 480) << 12;
    QTest::newRow("far too small") << QStringLiteral("-50") << QSize(640, 480) << -7;
    QTest::newRow("not a number") << QStringLiteral("big") << QSize(640, 480) << 0;
    QTest::newRow("within the bounds") << QStringLiteral("24") << QSize(1024, 768) << 24;
    QTest::newRow("a screen smaller than the smallest step")
        << QStringLiteral("3") << QSize(10, 10) << -7;
  }

  void savedSizeStepIsClamped() {
    QFETCH(QString, saved);
    QFETCH(QSize, screen);
    QFETCH(int, step);
    TempSettings settings;
    WriteRegString(kMovie, Setting::kSize, saved);
    TDisplayModes modes(kMovie);
    modes.ClampSizeStep(screen);
    QCOMPARE(modes.SizeStep(), step);
    // Nothing is refused at a step within the bounds.
    QVERIFY(step == -7 || modes.ChangeSizeStep(0, screen));
  }
};

QTEST_MAIN(DisplayModesTest)
#include "tst_DisplayModes.moc"
