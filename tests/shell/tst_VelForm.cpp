// SPDX-License-Identifier: GPL-3.0-or-later
// The persistent base window: which geometry values each mode reads and writes, the maximized
// case with and without bounds tracking, and the settings section name.
#include "desktop/Screens.h"
#include "shell/SettingNames.h"
#include "shell/VelForm.h"
#include "shell/VelRegi.h"
#include "support/TempSettings.h"

#include <QTest>

namespace {

// The tests read and write settings directly under this name, while the form gets its section from
// SetRegSection("Movie"). The two have to lead to the same place, or the stored values would never
// reach the form.
const QString kSection = Setting::kMovieSection;

// Builds an unshown form with known starting bounds, so a value the form leaves alone is
// recognisable: mode "nothing" must still give QRect(33, 44, 200, 100). Settings and the screen
// source have to be in place before the call.
std::unique_ptr<TVelmoraForm> MakeForm(std::uint8_t mode, bool track = false) {
  auto form = std::make_unique<TVelmoraForm>();
  form->resize(200, 100);  // the designed size
  form->move(33, 44);
  form->SetRegSection(QStringLiteral("Movie"));
  form->GeometryMode = mode;
  form->TrackBounds = track;
  // The stored geometry is applied here, so the section, mode and starting bounds must already be
  // set.
  form->FormCreate();
  return form;
}

// Reads the five values back in the order of the expected lists. Top comes before left, so a
// window at move(10, 20) gives "20", "10".
QStringList Stored() {
  QStringList values;
  for (const QString& name : {Setting::kFormTop, Setting::kFormLeft, Setting::kFormWidth,
                              Setting::kFormHeight, Setting::kFormMax})
    values << ReadRegString(kSection, name);
  return values;
}

}  // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. QFETCH finds
// columns by name, so names and types must agree in both.
class VelFormTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void reading_data() {
    QTest::addColumn<std::uint8_t>("mode");
    QTest::addColumn<QStringList>("stored");  // FormTop, FormLeft, FormWidth, FormHeight, FormMax
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");
    const QStringList all{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("400"),
                          QStringLiteral("300"), QStringLiteral("0")};
    // With nothing stored, a mode that reads the position moves the window to 0, 0 instead of
    // leaving it at 33, 44, while the designed size stays.
    QTest::newRow("first run, position and size")
        << TVelmoraForm::kGeometryPositionAndSize << QStringList{} << QRect(0, 0, 200, 100)
        << false;
    QTest::newRow("position and size")
        << TVelmoraForm::kGeometryPositionAndSize << all << QRect(10, 20, 400, 300) << false;
    QTest::newRow("position only")
        << TVelmoraForm::kGeometryPosition << all << QRect(10, 20, 200, 100) << false;
    QTest::newRow("size only") << TVelmoraForm::kGeometrySize << all << QRect(33, 44, 400, 300)
                               << false;
    QTest::newRow("nothing") << TVelmoraForm::kGeometryNone << all << QRect(33, 44, 200, 100)
                             << false;
    QTest::newRow("9, no mode: nothing")
        << std::uint8_t{9} << all << QRect(33, 44, 200, 100) << false;
    // Width and height count only as a pair: the 500 is dropped because no height is stored, yet
    // the position is still applied.
    QTest::newRow("width without height")
        << TVelmoraForm::kGeometryPositionAndSize
        << QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("500")}
        << QRect(10, 20, 200, 100) << false;
    // A zero width also discards the valid height of 300.
    QTest::newRow("zero size") << TVelmoraForm::kGeometryPositionAndSize
                               << QStringList{QStringLiteral("20"), QStringLiteral("10"),
                                              QStringLiteral("0"), QStringLiteral("300")}
                               << QRect(10, 20, 200, 100) << false;
    // "1e3" is not taken as 1000: both coordinates fall back to 0, and the bad width voids the
    // height.
    QTest::newRow("not numbers") << TVelmoraForm::kGeometryPositionAndSize
                                 << QStringList{QStringLiteral("x"), QStringLiteral("1e3"),
                                                QStringLiteral("abc"), QStringLiteral("300")}
                                 << QRect(0, 0, 200, 100) << false;
    // Kept to what the screen (1024 x 768) shows.
    QTest::newRow("size beyond the screen")
        << TVelmoraForm::kGeometryPositionAndSize
        << QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("30000"),
                       QStringLiteral("30000")}
        << QRect(0, 0, 1024, 768) << false;
    // With no part of the window on the screen, the place is given up for 1, 1 rather than moved
    // to the nearest edge.
    QTest::newRow("place out of sight")
        << TVelmoraForm::kGeometryPositionAndSize
        << QStringList{QStringLiteral("-50000"), QStringLiteral("-100000")} << QRect(1, 1, 200, 100)
        << false;
    // Left 1201 lies past the 1024 wide screen, so top is replaced too, although 740 alone is
    // still within the 768 rows.
    QTest::newRow("place too far right and down")
        << TVelmoraForm::kGeometryPosition
        << QStringList{QStringLiteral("740"), QStringLiteral("1201")} << QRect(1, 1, 200, 100)
        << false;
    // At -120, -40 a 200 x 100 window still shows 80 x 60 pixels, so it is shifted just far
    // enough, to 0, 0, and not to 1, 1.
    QTest::newRow("partly out of sight comes wholly on")
        << TVelmoraForm::kGeometryPosition
        << QStringList{QStringLiteral("-40"), QStringLiteral("-120")} << QRect(0, 0, 200, 100)
        << false;
    // The null strings are not written, so FormMax is the only value stored and the bounds keep
    // their starting values.
    QTest::newRow("FormMax 1") << TVelmoraForm::kGeometrySize
                               << QStringList{{}, {}, {}, {}, QStringLiteral("1")}
                               << QRect(33, 44, 200, 100) << true;
    QTest::newRow("FormMax true") << TVelmoraForm::kGeometrySize
                                  << QStringList{{}, {}, {}, {}, QStringLiteral("true")}
                                  << QRect(33, 44, 200, 100) << false;
  }

  void reading() {
    QFETCH(std::uint8_t, mode);
    QFETCH(QStringList, stored);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);
    TempSettings settings;
    const QStringList names{Setting::kFormTop, Setting::kFormLeft, Setting::kFormWidth,
                            Setting::kFormHeight, Setting::kFormMax};
    // A short list leaves the remaining names unwritten, and a null entry skips its name. An empty
    // but non-null string would be written.
    for (int i = 0; i < stored.size(); ++i)
      if (!stored[i].isNull()) WriteRegString(kSection, names[i], stored[i]);
    // A fixed screen keeps the expected rectangles independent of the machine running the test.
    Screens::SetSource([] { return QList<QRect>{QRect(0, 0, 1024, 768)}; });
    auto form = MakeForm(mode);
    // Reset before the comparisons, because a failing QCOMPARE returns at once and would leave the
    // fake screen set for later tests.
    Screens::SetSource(nullptr);
    QCOMPARE(QRect(form->pos(), form->size()), geometry);
    QCOMPARE(form->isMaximized(), maximized);
  }

  void writing_data() {
    QTest::addColumn<std::uint8_t>("mode");
    QTest::addColumn<bool>("maximize");
    QTest::addColumn<bool>("track");
    QTest::addColumn<QStringList>("written");
    // Marks a name the mode must not write. FormMax goes with the size, so position only leaves it
    // missing too.
    const QString missing = Setting::kMissing;
    QTest::newRow("normal, position and size")
        << TVelmoraForm::kGeometryPositionAndSize << false << false
        << QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("400"),
                       QStringLiteral("300"), QStringLiteral("0")};
    QTest::newRow("normal, position only")
        << TVelmoraForm::kGeometryPosition << false << false
        << QStringList{QStringLiteral("20"), QStringLiteral("10"), missing, missing, missing};
    QTest::newRow("normal, size only") << TVelmoraForm::kGeometrySize << false << false
                                       << QStringList{missing, missing, QStringLiteral("400"),
                                                      QStringLiteral("300"), QStringLiteral("0")};
    QTest::newRow("normal, nothing") << TVelmoraForm::kGeometryNone << false << false
                                     << QStringList{missing, missing, missing, missing, missing};
    // Maximized: the last normal bounds when they were tracked, zeros when they were not.
    QTest::newRow("maximized, tracked")
        << TVelmoraForm::kGeometryPositionAndSize << true << true
        << QStringList{QStringLiteral("20"), QStringLiteral("10"), QStringLiteral("400"),
                       QStringLiteral("300"), QStringLiteral("1")};
    QTest::newRow("maximized, not tracked")
        << TVelmoraForm::kGeometryPositionAndSize << true << false
        << QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                       QStringLiteral("0"), QStringLiteral("1")};
  }

  void writing() {
    QFETCH(std::uint8_t, mode);
    QFETCH(bool, maximize);
    QFETCH(bool, track);
    QFETCH(QStringList, written);
    TempSettings settings;
    auto form = MakeForm(mode, track);
    int recorded = 0;
    // A failed QCOMPARE in here leaves only the lambda, before the count goes up.
    form->OnBoundsRecorded = [&](TVelmoraForm* sender) {
      QCOMPARE(sender, form.get());
      ++recorded;
    };
    form->move(10, 20);
    form->resize(400, 300);
    // Lets tracking record 10, 20, 400, 300 while the window is still normal; the tracked
    // maximized row expects those bounds.
    QCoreApplication::processEvents();
    if (maximize) {
      form->setWindowState(Qt::WindowMaximized);
      // Taken after the state change, so only recordings made during the event processing that
      // follows would fail the check.
      const int before = recorded;
      QCoreApplication::processEvents();
      QCOMPARE(recorded, before);  // frozen while maximized
    }
    // Tracking must record at least once, and without it the callback must never run. The exact
    // number is left open.
    QCOMPARE(recorded > 0, track);
    form->FormDestroy();
    QCOMPARE(Stored(), written);
  }

  void hookGoesWithTheWindow() {
    TempSettings settings;
    int recorded = 0;
    {
      auto form = MakeForm(TVelmoraForm::kGeometryNone, true);
      form->OnBoundsRecorded = [&](TVelmoraForm*) { ++recorded; };
      // The event has no content of its own; its delivery is enough to make the hook record. The
      // queue takes ownership, hence new.
      QCoreApplication::postEvent(form.get(), new QEvent(QEvent::User));
      QCoreApplication::processEvents();
      QVERIFY(recorded > 0);
    }
    // Gone: its hook records nothing more, and the hook of another tracking window still works.
    const int before = recorded;
    // A separate counter tells the second window's recordings from any still made for the first.
    int recordedBySecond = 0;
    auto second = MakeForm(TVelmoraForm::kGeometryNone, true);
    second->OnBoundsRecorded = [&](TVelmoraForm*) { ++recordedBySecond; };
    QCoreApplication::postEvent(second.get(), new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QVERIFY(recordedBySecond > 0);
    QCOMPARE(recorded, before);
  }

  void sectionName() {
    TVelmoraForm form;
    QCOMPARE(form.RegSection(), QString());
    form.SetRegSection(QStringLiteral("Movie"));
    QCOMPARE(form.RegName(), QStringLiteral("Movie"));
    QCOMPARE(form.RegSection(), QStringLiteral("\\Software\\Velmora\\Movie"));
    // A new name replaces the last part of the path instead of being appended to "Movie".
    form.SetRegSection(QStringLiteral("Other"));
    QCOMPARE(form.RegSection(), QStringLiteral("\\Software\\Velmora\\Other"));
  }
};

QTEST_MAIN(VelFormTest)
#include "tst_VelForm.moc"
