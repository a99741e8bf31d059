// SPDX-License-Identifier: GPL-3.0-or-later
// What was done to the player, in its log: each pause and resume, each change of a display mode,
// of the volume and of mute is one line that names who asked (a key, the menu, the mouse, MPRIS,
// a later start's hand-over, this start's options), and a mode is saved only when someone chose
// it. A table of what is done, on a shown window with the keyboard, against the lines it writes.
#include "app/HandOver.h"
#include "app/Mpris.h"
#include "app/StartOptions.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"
#include "support/WindowManager.h"

#include <QAction>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

const QString kMovie = QStringLiteral("/movies/a.avi");

// Filled by Capture for the whole run; each row empties it just before its steps, so lines from
// building and showing the player do not count.
QStringList logged;

void Capture(QtMsgType /*type*/, const QMessageLogContext& context, const QString& message) {
  // Only the program's own categories are kept. Other messages, Qt's included, are dropped while
  // this handler is installed.
  if (QByteArray(context.category).startsWith("velmora.")) logged << message;
}

// The order of the members matters: the settings are in place before the form is built and are
// destroyed after it. The device belongs to the form once handed over, so the plain pointer holds
// only as long as the form does.
struct TPlayer {
  TempSettings settings;
  FakeMediaDevice* device = nullptr;
  std::unique_ptr<TMovieForm> form;
  TPlaylistModel playlist{TPlaylistModel::TStore::ReadOnly};
  TMprisService* mpris = nullptr;

  TPlayer() {
    auto owned = std::make_unique<FakeMediaDevice>();
    // Taken before the move below, which leaves the unique_ptr empty.
    device = owned.get();
    // The path names no real file; the fake device has to know it before PlayFile asks for it.
    device->Movies[kMovie] = {true, 60000};
    form = std::make_unique<TMovieUnderTest>(QStringList{}, std::move(owned));
    form->Playback->Stop();
    mpris = new TMprisService(*form, *form->Playback, form->Modes(), &playlist);
    form->Playback->PlayFile(kMovie);
    TickAndSettle(*form);
  }
};

}  // namespace

class ChangeLogTest : public QObject {
  Q_OBJECT
  TWindowManager windowManager_;

 private Q_SLOTS:
  void initTestCase() { qInstallMessageHandler(Capture); }
  // A null handler brings back Qt's default one, so nothing logged later reaches Capture.
  void cleanupTestCase() { qInstallMessageHandler(nullptr); }

  // Each row gives the steps by name, split at spaces and looked up in the test's map; the lines
  // expected, in order; and the letters of the modes that must read as saved. A letter left out is
  // checked too: that mode must read as not saved.
  void changesAreLoggedWithTheirSource_data() {
    QTest::addColumn<QString>("done");
    QTest::addColumn<QStringList>("said");
    // Modes saved afterwards: f full screen, b black background, t stay on top, r random.
    QTest::addColumn<QString>("saved");
    // Gives a real QStringList, since a value streamed into a row must have exactly the type of
    // its column.
    const auto lines = [](std::initializer_list<const char*> texts) {
      QStringList list;
      for (const char* text : texts)
        list << QString::fromUtf8(text);
      return list;
    };
    QTest::newRow("Space twice") << "Space Space" << lines({"paused by key", "resumed by key"})
                                 << "";
    QTest::newRow("Pause in the menu") << "PauseMI" << lines({"paused by menu"}) << "";
    // Both changes are logged, yet nothing is left saved, as full screen is off again at the end.
    QTest::newRow("Ctrl+F, Esc") << "Ctrl+F Esc"
                                 << lines({"full screen on by key", "full screen off by key"})
                                 << "";
    QTest::newRow("Full Screen in the menu")
        << "FullScreenMI" << lines({"full screen on by menu"}) << "f";
    QTest::newRow("Ctrl+B, Ctrl+T")
        << "Ctrl+B Ctrl+T" << lines({"black background on by key", "stay on top on by key"})
        << "bt";
    QTest::newRow("double click") << "DblClick" << lines({"full screen on by mouse"}) << "f";
    // Three steps but two lines: 9 goes from 100 to 98, the first 0 back to 100, and the second 0
    // changes nothing, so it must not be logged.
    QTest::newRow("9, 0, 0 at the top")
        << "9 0 0" << lines({"volume 98 % by key", "volume 100 % by key"}) << "";
    QTest::newRow("M twice") << "M M" << lines({"muted by key", "unmuted by key"}) << "";
    QTest::newRow("MPRIS") << "MprisPause MprisVolume MprisFullscreen"
                           << lines({"paused by MPRIS", "volume 50 % by MPRIS",
                                     "full screen on by MPRIS"})
                           << "f";
    // All four modes go on and none is saved: options hold for this start only. The lines come in
    // the order the modes are applied, which the comparison also checks.
    QTest::newRow("options") << "Options"
                             << lines({"black background on by option", "full screen on by option",
                                       "stay on top on by option", "random play on by option"})
                             << "";
    // Only the two modes handed over may be logged; a line about the background or random play
    // would fail the row.
    QTest::newRow("hand-over") << "HandOver"
                               << lines({"full screen on by hand-over",
                                         "stay on top on by hand-over"})
                               << "";
  }

  void changesAreLoggedWithTheirSource() {
    QFETCH(QString, done);
    QFETCH(QStringList, said);
    QFETCH(QString, saved);
    // A new player with its own settings for each row, so a mode saved by one row cannot show up
    // in the next.
    TPlayer player;
    TMovieForm& form = *player.form;
    form.show();
    form.activateWindow();
    // Keys are sent to the window itself, and the row starts only once it is active. Playing must
    // hold as well, or the first Space would resume instead of pause.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(form.Playback->PlayState(), TPlayState::Playing);

    // The names used in the rows' first column. The lambdas refer to the locals above, so they are
    // good only within this function.
    const std::map<QString, std::function<void()>> actions{
        {QStringLiteral("Space"), [&] { QTest::keyClick(&form, Qt::Key_Space); }},
        {QStringLiteral("Esc"), [&] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {QStringLiteral("Ctrl+F"), [&] { QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier); }},
        {QStringLiteral("Ctrl+B"), [&] { QTest::keyClick(&form, Qt::Key_B, Qt::ControlModifier); }},
        {QStringLiteral("Ctrl+T"), [&] { QTest::keyClick(&form, Qt::Key_T, Qt::ControlModifier); }},
        {QStringLiteral("9"), [&] { QTest::keyClick(&form, Qt::Key_9); }},
        {QStringLiteral("0"), [&] { QTest::keyClick(&form, Qt::Key_0); }},
        {QStringLiteral("M"), [&] { QTest::keyClick(&form, Qt::Key_M); }},
        {QStringLiteral("PauseMI"), [&] { form.PauseMI->trigger(); }},
        {QStringLiteral("FullScreenMI"), [&] { form.FullScreenMI->trigger(); }},
        {QStringLiteral("DblClick"), [&] { form.SkeletonDblClick(); }},
        {QStringLiteral("MprisPause"), [&] { player.mpris->Pause(); }},
        {QStringLiteral("MprisVolume"), [&] { player.mpris->SetVolume(0.5); }},
        {QStringLiteral("MprisFullscreen"), [&] { player.mpris->SetFullscreen(true); }},
        {QStringLiteral("Options"),
         [&] {
           // Applied directly with the source given, so no second program and no command line are
           // needed.
           ApplyModes(form.Modes(), &player.playlist, HandOver::kAllModes, TChangeSource::Option);
         }},
        {QStringLiteral("HandOver"),
         [&] {
           ApplyModes(form.Modes(), &player.playlist, HandOver::kFullScreen | HandOver::kStayOnTop,
                      TChangeSource::HandOver);
         }},
    };
    logged.clear();
    for (const QString& step : done.split(u' ')) {
      // A misspelt step fails the row with its name; without this check, at() would throw.
      QVERIFY2(actions.count(step) == 1, qPrintable(step));
      actions.at(step)();
    }
    // Lines without " by ", such as those about the movie itself, are left out. The rest must
    // match in full, so a missing, extra or reordered line fails.
    QCOMPARE(logged.filter(QStringLiteral(" by ")), said);

    const std::pair<QChar, QString> names[] = {{u'f', Setting::kFullScreen},
                                               {u'b', Setting::kBackground},
                                               {u't', Setting::kStayOnTop},
                                               {u'r', Setting::kRandom}};
    // Checked both ways: for "bt", background and stay on top must read true, full screen and
    // random false.
    for (const auto& [letter, name] : names)
      QVERIFY2(ReadRegFlag(Setting::kMovieSection, name) == saved.contains(letter),
               qPrintable(name));
  }
};

QTEST_MAIN(ChangeLogTest)
#include "tst_ChangeLog.moc"
