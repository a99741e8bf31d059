// SPDX-License-Identifier: GPL-3.0-or-later
// The command line read into options, and the modes and screen the windows start in: the options
// are read as a table of lines; those that turn a mode on do so for the run only, over what the
// windows read at their start, and save nothing; "--screen" brings the window's saved place onto
// the screen it names, or to that screen's middle.
#include "app/CommandLine.h"
#include "app/ProgramParts.h"
#include "app/StartOptions.h"
#include "movie/DisplayModes.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/FakeMediaDevice.h"
#include "support/TempSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

namespace {

// Splits on single spaces and drops empty pieces, so an empty text gives a list holding the
// program alone, and no parameter built here can contain a space. Rows that expect leftover
// parameters take mid(1) of such a list to drop the program again.
QStringList Line(const char* text) {
  // Parameter 0 is the program.
  return QStringList{QStringLiteral("velmora-movie")} +
         QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const QString kMovie = Setting::kMovieSection;

}  // namespace

// Qt Test fills the table in a slot ending in _data, then calls the slot of the same name without
// that ending once for each row. A QFETCH must use the name and type its column was added with.
// Since the class is defined in a .cpp file, its moc output has to be included at the end.
class StartOptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each row streams its values in the order the columns are added here. Rows that expect an error
  // also expect empty modes, screen, log and parameters, so a refused line must not leave half of
  // its options behind.
  void parse_data() {
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<int>("action");
    // Modes as letters: f full screen, b black background, t stay on top, r random.
    QTest::addColumn<QString>("modes");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QStringList>("params");
    QTest::addColumn<QString>("error");
    // Held as int because a value streamed into a row must have the type of its column, and the
    // column is int. The help and version rows cast for the same reason.
    const int run = TCommandLine::Run;
    const int bad = TCommandLine::BadUsage;
    const QStringList none;
    QTest::newRow("nothing") << Line("") << run << ""
                             << ""
                             << "" << none << "";
    QTest::newRow("a movie") << Line("a.avi") << run << ""
                             << ""
                             << "" << Line("a.avi").mid(1) << "";
    QTest::newRow("every mode") << Line("--fullscreen --black-background --stay-on-top --random")
                                << run << "fbtr"
                                << ""
                                << "" << none << "";
    QTest::newRow("modes, then a movie and more") << Line("--stay-on-top a.avi b.avi") << run << "t"
                                                  << ""
                                                  << "" << Line("a.avi b.avi").mid(1) << "";
    QTest::newRow("screen and log, both spellings")
        << Line("--screen HDMI-1 --log=/var/log/v.log") << run << ""
        << "HDMI-1"
        << "/var/log/v.log" << none << "";
    // Mixes both spellings of one option: "=0" is read first, then the separate "1" replaces it,
    // so the expected screen is "1".
    QTest::newRow("a later value wins") << Line("--screen=0 --screen 1") << run << ""
                                        << "1"
                                        << "" << none << "";
    // The "--" itself is not passed on. The "--fullscreen" after it becomes a parameter, so only r
    // is on although the text is that of a mode.
    QTest::newRow("-- ends the options") << Line("--random -- --fullscreen") << run << "r"
                                         << ""
                                         << "" << Line("--fullscreen").mid(1) << "";
    // The first parameter that is no option closes the options without any "--", so both words
    // come back as parameters and full screen stays off.
    QTest::newRow("options end at the movie") << Line("a.avi --fullscreen") << run << ""
                                              << ""
                                              << "" << Line("a.avi --fullscreen").mid(1) << "";
    QTest::newRow("a lone dash is a name") << Line("-") << run << ""
                                           << ""
                                           << "" << Line("-").mid(1) << "";
    // Help overrides what stands on either side of it: the full screen read before it is expected
    // off, and the unknown option after it gives no error.
    QTest::newRow("help wins") << Line("--fullscreen --help --bogus") << int(TCommandLine::ShowHelp)
                               << ""
                               << ""
                               << "" << none << "";
    QTest::newRow("-h") << Line("-h") << int(TCommandLine::ShowHelp) << ""
                        << ""
                        << "" << none << "";
    QTest::newRow("version") << Line("--version") << int(TCommandLine::ShowVersion) << ""
                             << ""
                             << "" << none << "";
    // The movie after the bad option is not expected among the parameters, and the error repeats
    // the option as it was typed.
    QTest::newRow("unknown option") << Line("--fulscreen a.avi") << bad << ""
                                    << ""
                                    << "" << none << "unknown option --fulscreen";
    QTest::newRow("unknown short option") << Line("-f") << bad << ""
                                          << ""
                                          << "" << none << "unknown option -f";
    // The switch is known, but not with a value, so the message quotes the whole argument with its
    // "=1".
    QTest::newRow("a switch given a value") << Line("--random=1") << bad << ""
                                            << ""
                                            << "" << none << "unknown option --random=1";
    QTest::newRow("screen without its value") << Line("--screen") << bad << ""
                                              << ""
                                              << "" << none << "option --screen needs a value";
    // Nothing after the "=" counts as a missing value, not as an empty log name, and gives the
    // same message as an option that ends the line.
    QTest::newRow("log with an empty value") << Line("--log=") << bad << ""
                                             << ""
                                             << "" << none << "option --log needs a value";
    // The value is taken as it stands, even when it looks like an option.
    QTest::newRow("a value like an option") << Line("--log --fullscreen") << run << ""
                                            << ""
                                            << "--fullscreen" << none << "";
  }

  void parse() {
    QFETCH(QStringList, line);
    QFETCH(int, action);
    QFETCH(QString, modes);
    QFETCH(QString, screen);
    QFETCH(QString, log);
    QFETCH(QStringList, params);
    QFETCH(QString, error);
    const TCommandLine command = ParseCommandLine(line);
    QCOMPARE(int(command.action), action);
    QCOMPARE(command.error, error);
    // Each mode is compared both ways: a letter in the row must turn its flag on, and a missing
    // letter must leave it off, so a mode switched on by mistake fails too.
    QCOMPARE(command.fullScreen, modes.contains(QLatin1Char('f')));
    QCOMPARE(command.blackBackground, modes.contains(QLatin1Char('b')));
    QCOMPARE(command.stayOnTop, modes.contains(QLatin1Char('t')));
    QCOMPARE(command.random, modes.contains(QLatin1Char('r')));
    QCOMPARE(command.screen, screen);
    QCOMPARE(command.logFile, log);
    QCOMPARE(command.params, params);
  }

  void showOptions_data() {
    QTest::addColumn<QStringList>("line");
    QTest::addColumn<bool>("noSubtitles");
    // 0 means that no image time is set. It lies outside the accepted range, so it cannot be mixed
    // up with a given time, and refused values leave it at 0 too.
    QTest::addColumn<int>("imageTime");
    QTest::addColumn<QString>("error");
    const QString range =
        QStringLiteral("option --image-time needs a whole number of seconds from 1 to 86400");
    QTest::newRow("neither") << Line("a.avi") << false << 0 << "";
    QTest::newRow("both") << Line("--no-subtitles --image-time 5 a.png") << true << 5 << "";
    QTest::newRow("image time after =") << Line("--image-time=30") << false << 30 << "";
    QTest::newRow("image time 0") << Line("--image-time 0") << false << 0 << range;
    QTest::newRow("image time not a number") << Line("--image-time=ten") << false << 0 << range;
    // One past the upper limit of 86400, as the 0 above is one below the lower limit of 1.
    QTest::newRow("image time too long") << Line("--image-time 86401") << false << 0 << range;
    QTest::newRow("image time without its value")
        << Line("--image-time") << false << 0 << "option --image-time needs a value";
  }
  void showOptions() {
    QFETCH(QStringList, line);
    QFETCH(bool, noSubtitles);
    QFETCH(int, imageTime);
    QFETCH(QString, error);
    const TCommandLine command = ParseCommandLine(line);
    QCOMPARE(command.error, error);
    // The table has no column for the action; it follows from the error. An empty error must go
    // with Run, any other with BadUsage.
    QCOMPARE(int(command.action),
             int(error.isEmpty() ? TCommandLine::Run : TCommandLine::BadUsage));
    QCOMPARE(command.noSubtitles, noSubtitles);
    QCOMPARE(command.imageTime, imageTime);
    // Options of this run alone: a running player is not handed them as modes.
    QCOMPARE(command.Modes(), quint8{0});
  }

  void windowsStartInTheModes_data() {
    QTest::addColumn<QStringList>("line");
    // Modes saved before this start, and the modes the windows start in (letters as above).
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("modes");
    QTest::newRow("none") << Line("") << ""
                          << "";
    QTest::newRow("full screen") << Line("--fullscreen") << ""
                                 << "f";
    QTest::newRow("black background on top") << Line("--black-background --stay-on-top") << ""
                                             << "bt";
    QTest::newRow("random") << Line("--random") << ""
                            << "r";
    QTest::newRow("all") << Line("--random --stay-on-top --black-background --fullscreen") << ""
                         << "fbtr";
    // Options only turn modes on: what was saved stays as it was, and is still on.
    QTest::newRow("saved modes kept") << Line("--random") << "ft"
                                      << "ftr";
    QTest::newRow("a saved mode given again") << Line("--fullscreen --stay-on-top") << "f"
                                              << "ft";
    QTest::newRow("a movie after --") << Line("-- --fullscreen") << ""
                                      << "";
  }

  void windowsStartInTheModes() {
    QFETCH(QStringList, line);
    QFETCH(QString, saved);
    QFETCH(QString, modes);
    TempSettings settings;
    // Ties each letter of the table to its setting, and serves twice: to write the saved modes
    // before the start and to check afterwards that they are unchanged.
    const std::pair<QChar, QString> names[] = {{QLatin1Char('f'), Setting::kFullScreen},
                                               {QLatin1Char('b'), Setting::kBackground},
                                               {QLatin1Char('t'), Setting::kStayOnTop},
                                               {QLatin1Char('r'), Setting::kRandom}};
    // Has to come before the two objects below are made, since they take up the saved modes at
    // their start. Letters that are not in the row are left unwritten, and the last check expects
    // those to read as false.
    for (const auto& [letter, name] : names)
      if (saved.contains(letter)) WriteRegFlag(kMovie, name, true);

    TDisplayModes display(kMovie);
    TPlaylistModel playlist(TPlaylistModel::TStore::ReadOnly);
    // Lays the modes of the line over the saved ones. In "saved modes kept", f and t come from the
    // settings and r from "--random", giving "ftr", while the settings must still hold only f and
    // t.
    ApplyModes(display, &playlist, ParseCommandLine(line).Modes(), TChangeSource::Option);
    QCOMPARE(display.FullScreen(), modes.contains(QLatin1Char('f')));
    QCOMPARE(display.BlackBackground(), modes.contains(QLatin1Char('b')));
    QCOMPARE(display.StayOnTop(), modes.contains(QLatin1Char('t')));
    QCOMPARE(playlist.RandomOn(), modes.contains(QLatin1Char('r')));
    // For this run only: the next start without options comes up as saved before.
    for (const auto& [letter, name] : names)
      QCOMPARE(ReadRegFlag(kMovie, name), saved.contains(letter));
  }

  void startPlace_data() {
    QTest::addColumn<QPoint>("saved");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("place");
    const QRect first(0, 0, 1280, 1024);
    // Lies directly right of the first screen, so its own left edge is x 1280. Saved and expected
    // places are in these shared coordinates, not relative to a screen.
    const QRect second(1280, 0, 1920, 1080);
    const QSize picture(320, 240);
    QTest::newRow("saved on the screen")
        << QPoint(100, 200) << picture << first << QPoint(100, 200);
    QTest::newRow("saved on the second screen")
        << QPoint(1500, 300) << picture << second << QPoint(1500, 300);
    // x 100 is left of the second screen, so the picture goes to its middle: (1920 - 320) / 2 =
    // 800 from its left edge and (1080 - 240) / 2 = 420 from its top.
    QTest::newRow("saved on another screen")
        << QPoint(100, 200) << picture << second << QPoint(1280 + 800, 420);
    // The corner is on the screen, but only 1280 - 1250 = 30 pixels of the width would show. The
    // middle is (1280 - 320) / 2 = 480 and (1024 - 240) / 2 = 392.
    QTest::newRow("too near the edge to grab")
        << QPoint(1250, 100) << picture << first << QPoint(480, 392);
    // Ten pixels above the top edge are enough to give up the saved place, though most of the
    // picture would still show.
    QTest::newRow("above the screen") << QPoint(100, -10) << picture << first << QPoint(480, 392);
    // Plain centring would give (1280 - 2000) / 2 = -360 and (1024 - 1200) / 2 = -88. The expected
    // place is the screen's top left corner instead, so that the window's own corner stays in
    // view.
    QTest::newRow("a picture larger than the screen")
        << QPoint(-5000, 0) << QSize(2000, 1200) << first << QPoint(0, 0);
  }

  void startPlace() {
    QFETCH(QPoint, saved);
    QFETCH(QSize, picture);
    QFETCH(QRect, screen);
    QFETCH(QPoint, place);
    QCOMPARE(StartPlace(saved, picture, screen), place);
  }

  // A screen is found by its index, counted from 0, or by its name, and anything else gives null.
  // The list must not be empty, as first() and last() are used on it.
  void findScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QVERIFY(!screens.isEmpty());
    QCOMPARE(FindScreen(QStringLiteral("0")), screens.first());
    QCOMPARE(FindScreen(screens.last()->name()), screens.last());
    // The count itself is the first index past the end: with two screens, "0" and "1" are valid
    // and "2" is not.
    QCOMPARE(FindScreen(QString::number(screens.size())), nullptr);
    QCOMPARE(FindScreen(QStringLiteral("-1")), nullptr);
    QCOMPARE(FindScreen(QStringLiteral("no such screen")), nullptr);
  }

  void windowComesOntoTheScreen() {
    TempSettings settings;
    // Saved far off every screen, as after a screen was unplugged.
    WriteRegInt(kMovie, Setting::kLeft, 9000);
    WriteRegInt(kMovie, Setting::kTop, 9000);
    // Made only after the place is written, because the window takes its saved place from the
    // settings. The fake device is handed over by unique_ptr, so the test keeps no hold on it.
    TProgramParts parts({}, std::make_unique<FakeMediaDevice>());
    QWidget& movie = parts.MovieWindow();
    QScreen* screen = QGuiApplication::screens().first();
    parts.PlaceOnStartScreen(QStringLiteral("0"));
    const QRect area = screen->geometry();
    // 9000, 9000 must give way to the middle for a 320 by 240 window. On a screen of 1280 by 1024
    // at the origin that is (480, 392), as in the table above.
    QCOMPARE(movie.pos(),
             area.topLeft() + QPoint((area.width() - 320) / 2, (area.height() - 240) / 2));
    QCOMPARE(movie.screen(), screen);

    // An unknown screen leaves the window where its own start put it.
    const QPoint before = movie.pos();
    // The window was already moved by the first call, so the place to be kept is the middle of the
    // screen, not the saved 9000, 9000. This relies on no attached screen having that name.
    parts.PlaceOnStartScreen(QStringLiteral("HDMI-9"));
    QCOMPARE(movie.pos(), before);
  }
};

// Creates the application object before the tests run; the screens and the movie window cannot be
// used without it.
QTEST_MAIN(StartOptionsTest)
#include "tst_StartOptions.moc"
