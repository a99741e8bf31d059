// SPDX-License-Identifier: GPL-3.0-or-later
// The player under outside control, as a desktop's media widget or a script drives it: the real
// program on a private session bus (the test runs under dbus-run-session), and playerctl as the
// client. Each request must give what the window then shows: a movie held by Pause stays held
// through Next, the volume and the random switch are saved as the window saves them, a file URL
// plays at once. Without a session bus the player plays on and says so once. Shuffle is the
// playlist model's random flag, served from this process with no widget pressed.
#include "app/AppLimits.h"
#include "app/Mpris.h"
#include "base/LogText.h"
#include "controls/CoolButton.h"
#include "movie/DisplayModes.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"
#include "support/MovieUnderTest.h"
#include "support/Playerctl.h"
#include "support/ScopedLimits.h"
#include "support/TempSettings.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

constexpr int kStartMs = 15000;
constexpr int kAnswerMs = kPlayerctlAnswerMs;

// The same, while this process serves the bus: its event loop runs until playerctl is done.
QString PlayerctlServed(const QStringList& arguments) {
  QProcess client;
  client.start(QStringLiteral("playerctl"),
               QStringList{QStringLiteral("--player=velmora_movie")} + arguments);
  if (!QTest::qWaitFor([&] { return client.state() == QProcess::NotRunning; }, kAnswerMs) ||
      client.exitCode() != 0) {
    client.kill();
    client.waitForFinished();
    return QString();
  }
  return QString::fromUtf8(client.readAllStandardOutput()).trimmed();
}

// A property read with dbus-send, as its reply prints it.
QString Property(const QString& interface, const QString& name) {
  QProcess client;
  client.start(QStringLiteral("dbus-send"),
               {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                QStringLiteral("--dest=org.mpris.MediaPlayer2.velmora_movie"),
                QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                QStringLiteral("string:") + interface, QStringLiteral("string:") + name});
  if (!client.waitForFinished(kAnswerMs)) {
    client.kill();
    client.waitForFinished();
  }
  return QString::fromUtf8(client.readAllStandardOutput());
}

// The strings of a dbus-send reply, in order.
QStringList Strings(const QString& reply) {
  QStringList strings;
  static const QRegularExpression quoted(QStringLiteral("string \"([^\"]*)\""));
  for (const QRegularExpressionMatch& match : quoted.globalMatch(reply))
    strings << match.captured(1);
  return strings;
}

struct TPlayer {
  TempSettings settings;
  QProcess process;
  QByteArray log;

  // playlist: the saved list it starts with; environment: NAME=value entries set for it.
  explicit TPlayer(const QStringList& playlist, const QStringList& environment = {}) {
    settings.WritePlaylist(playlist);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.app.info=true"));
    for (const QString& entry : environment)
      env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(ProgramPath(), {});
  }
  ~TPlayer() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(kAnswerMs);
  }
  TPlayer(const TPlayer&) = delete;
  TPlayer& operator=(const TPlayer&) = delete;

  bool Logged(const QByteArray& text) {
    log += process.readAllStandardError();
    return log.contains(text);
  }
  QString Saved(const QString& name) const {
    return QSettings(settings.MovieFile(), QSettings::IniFormat).value(name).toString();
  }
};

}  // namespace

class MprisTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"),
             "run under dbus-run-session, as ctest does");
  }

  void playerctlDrivesTheWindowsCommands() {
    const QString first = ClipPath(QStringLiteral("hd.mp4"));
    const QString second = ClipPath(QStringLiteral("h264.mp4"));
    // A first run starts at the first entry: the 10 s clip leaves time to act.
    TPlayer player({first, second, ClipPath(QStringLiteral("mpeg4.avi"))});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              kStartMs);
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
             QString::fromLatin1(LoggedUrl(first)));
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}),
             QStringLiteral("hd"));
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
             QStringLiteral("10000000"));

    // A follower hears each change as the player announces it (line by line: stdbuf).
    QProcess follower;
    QByteArray heard;
    follower.start(QStringLiteral("stdbuf"),
                   {QStringLiteral("-oL"), QStringLiteral("playerctl"),
                    QStringLiteral("--player=velmora_movie"), QStringLiteral("--follow"),
                    QStringLiteral("status")});
    QVERIFY(follower.waitForStarted(kAnswerMs));
    const auto hears = [&](const QByteArray& status) {
      heard += follower.readAllStandardOutput();
      return heard.split('\n').contains(status);
    };
    QTRY_VERIFY_WITH_TIMEOUT(hears("Playing"), kAnswerMs);

    QCOMPARE(Playerctl({QStringLiteral("pause")}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Paused"),
                              kAnswerMs);
    QTRY_VERIFY_WITH_TIMEOUT(hears("Paused"), kAnswerMs);
    follower.kill();
    follower.waitForFinished();

    // Held, the position stays; a new one is taken at once (to the frame), and held too, and the
    // jump is announced.
    QProcess seeks;
    QByteArray seen;
    seeks.start(QStringLiteral("stdbuf"),
                {QStringLiteral("-oL"), QStringLiteral("dbus-monitor"), QStringLiteral("--session"),
                 QStringLiteral("type='signal',interface='org.mpris.MediaPlayer2.Player',"
                                "member='Seeked'")});
    QVERIFY(seeks.waitForStarted(kAnswerMs));
    // The monitor has joined the bus once it prints its own name's arrival.
    QTRY_VERIFY_WITH_TIMEOUT((seen += seeks.readAllStandardOutput()).contains("NameAcquired"),
                             kAnswerMs);
    const auto position = [] { return Playerctl({QStringLiteral("position")}).toDouble(); };
    Playerctl({QStringLiteral("position"), QStringLiteral("4")});
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(position() - 4.0) < 0.05, kAnswerMs);
    const double held = position();
    QTest::qWait(300);
    QCOMPARE(position(), held);
    QTRY_VERIFY_WITH_TIMEOUT((seen += seeks.readAllStandardOutput()).contains("member=Seeked"),
                             kAnswerMs);
    const QRegularExpressionMatch to =
        QRegularExpression(QStringLiteral("int64 (\\d+)")).match(QString::fromUtf8(seen));
    QVERIFY(to.hasMatch());
    QVERIFY2(qAbs(to.captured(1).toLongLong() - 4000000) < 50000, qPrintable(to.captured(1)));
    // A move of less than a second is a seek too.
    seen.clear();
    Playerctl({QStringLiteral("position"), QStringLiteral("4.3")});
    QTRY_VERIFY_WITH_TIMEOUT((seen += seeks.readAllStandardOutput()).contains("member=Seeked"),
                             kAnswerMs);
    const QRegularExpressionMatch near =
        QRegularExpression(QStringLiteral("int64 (\\d+)")).match(QString::fromUtf8(seen));
    QVERIFY(near.hasMatch());
    QVERIFY2(qAbs(near.captured(1).toLongLong() - 4300000) < 50000, qPrintable(near.captured(1)));
    seeks.kill();
    seeks.waitForFinished();

    // Next while held opens the next movie held, as the Right key does.
    Playerctl({QStringLiteral("next")});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
                              QString::fromLatin1(LoggedUrl(second)), kAnswerMs);
    QCOMPARE(Playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    QVERIFY(!player.Logged("playing " + PlayingName(second)));

    // A URL for no file, or not for a file, is passed over, as such a drop is: the held movie
    // stays open and held.
    Playerctl({QStringLiteral("open"), QStringLiteral("file:///no/such/movie.avi")});
    Playerctl({QStringLiteral("open"), QStringLiteral("https://example.org/movie.avi")});
    QTRY_VERIFY_WITH_TIMEOUT(player.Logged("not a file URL"), kAnswerMs);
    QTest::qWait(300);  // three ticks, for one that would have taken a pending file
    QCOMPARE(Playerctl({QStringLiteral("status")}), QStringLiteral("Paused"));
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
             QString::fromLatin1(LoggedUrl(second)));

    Playerctl({QStringLiteral("play")});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              kAnswerMs);

    // Volume and the random switch: read back, and saved as the window saves them.
    Playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("volume")}).toDouble(), 0.5, kAnswerMs);
    QCOMPARE(Playerctl({QStringLiteral("shuffle")}), QStringLiteral("Off"));
    Playerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("shuffle")}), QStringLiteral("On"),
                              kAnswerMs);
    QCOMPARE(Playerctl({QStringLiteral("loop")}), QStringLiteral("Playlist"));

    // A file URL plays at once, as a drop on the picture does.
    const QString red = ClipPath(QStringLiteral("red.avi"));
    Playerctl({QStringLiteral("open"), QString::fromLatin1(LoggedUrl(red))});
    QTRY_VERIFY_WITH_TIMEOUT(player.Logged("playing " + PlayingName(red)), kAnswerMs);

    // Quit is the window's own close: the settings are saved and the program ends well.
    QProcess quit;
    quit.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.mpris.MediaPlayer2.velmora_movie"),
         QStringLiteral("/org/mpris/MediaPlayer2"), QStringLiteral("org.mpris.MediaPlayer2.Quit")});
    QVERIFY(quit.waitForFinished(kAnswerMs));
    QVERIFY(player.process.waitForFinished(kAnswerMs));
    QCOMPARE(player.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(player.process.exitCode(), 0);
    QCOMPARE(player.Saved(QStringLiteral("Volume")), QStringLiteral("50"));
    QCOMPARE(player.Saved(QStringLiteral("Random")), QStringLiteral("1"));
  }

  void pictureHasItsTimeForLength() {
    // A picture of the list plays for ImageTime, 10 s when it is not set: its length.
    TPlayer player({ClipPath(QStringLiteral("shade-blue-still.png"))});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              kStartMs);
    QCOMPARE(Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
             QStringLiteral("10000000"));
  }

  void describesItself() {
    TPlayer player({ClipPath(QStringLiteral("hd.mp4"))});
    QTRY_COMPARE_WITH_TIMEOUT(Playerctl({QStringLiteral("status")}), QStringLiteral("Playing"),
                              kStartMs);
    const QString root = QStringLiteral("org.mpris.MediaPlayer2");
    QCOMPARE(Strings(Property(root, QStringLiteral("Identity"))),
             QStringList{QStringLiteral("Velmora Movie")});
    QCOMPARE(Strings(Property(root, QStringLiteral("DesktopEntry"))),
             QStringList{QStringLiteral("io.github.velmora.movie")});
    QCOMPARE(Strings(Property(root, QStringLiteral("SupportedUriSchemes"))),
             QStringList{QStringLiteral("file")});
    // The movie types are the ones the .desktop file lists.
    QFile desktop(QStringLiteral(VELMORA_DESKTOP_FILE));
    QVERIFY(desktop.open(QIODevice::ReadOnly));
    QStringList listed;
    for (const QByteArray& line : desktop.readAll().split('\n'))
      if (line.startsWith("MimeType="))
        listed = QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVERIFY(listed.contains(QStringLiteral("video/mp2t")));
    QCOMPARE(Strings(Property(root, QStringLiteral("SupportedMimeTypes"))), listed);
    QVERIFY(Property(root, QStringLiteral("CanQuit")).contains(QStringLiteral("boolean true")));
    // A movie plays from a list: every control means something.
    const QString player2 = QStringLiteral("org.mpris.MediaPlayer2.Player");
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"})
      QVERIFY2(Property(player2, QString::fromLatin1(can)).contains(QStringLiteral("boolean true")),
               can);
    QVERIFY(Property(root, QStringLiteral("Fullscreen")).contains(QStringLiteral("boolean false")));

    // Full screen from outside is the window's own mode, saved as the menu saves it.
    QProcess set;
    set.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.mpris.MediaPlayer2.velmora_movie"),
         QStringLiteral("/org/mpris/MediaPlayer2"),
         QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:") + root,
         QStringLiteral("string:Fullscreen"), QStringLiteral("variant:boolean:true")});
    QVERIFY(set.waitForFinished(kAnswerMs));
    QTRY_VERIFY_WITH_TIMEOUT(
        Property(root, QStringLiteral("Fullscreen")).contains(QStringLiteral("boolean true")),
        kAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(player.Saved(QStringLiteral("FullScreen")), QStringLiteral("1"),
                              kAnswerMs);
  }

  // With an empty list nothing can be played, skipped to or sought in, and the player says so.
  void saysWhatItCannotDo() {
    TPlayer player({});
    const QString interface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    QTRY_VERIFY_WITH_TIMEOUT(
        Property(interface, QStringLiteral("CanControl")).contains(QStringLiteral("boolean true")),
        kStartMs);
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek"})
      QVERIFY2(
          Property(interface, QString::fromLatin1(can)).contains(QStringLiteral("boolean false")),
          can);
  }

  void playsOnWithoutASessionBus() {
    const QString clip = ClipPath(QStringLiteral("mpeg4.avi"));
    TPlayer player({clip}, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus")});
    QTRY_VERIFY_WITH_TIMEOUT(player.Logged("playing " + PlayingName(clip)), kStartMs);
    QVERIFY(player.Logged("no session bus"));
    QCOMPARE(player.log.count("no session bus"), 1);
    // And the player on the test's own bus is not it.
    QCOMPARE(Playerctl({QStringLiteral("status")}), QString());
  }

  // A session bus that goes away is said once, and the player is offered on it again when it
  // comes back at the same address.
  void rejoinsALostBus() {
    QTemporaryDir folder;
    const QString address = QStringLiteral("unix:path=") + folder.filePath(QStringLiteral("bus"));
    const auto startBus = [&](QProcess& daemon) {
      daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--print-address"), QStringLiteral("--address=") + address});
      return QTest::qWaitFor(
                 [&] { return daemon.canReadLine() || daemon.state() == QProcess::NotRunning; },
                 kAnswerMs) &&
             daemon.state() == QProcess::Running;
    };
    QProcess bus;
    QVERIFY(startBus(bus));
    const QString clip = ClipPath(QStringLiteral("hd.mp4"));
    TPlayer player({clip}, {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + address});
    const QByteArray offered = "MPRIS control as org.mpris.MediaPlayer2.velmora_movie\n";
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged(offered), player.log.constData(), kStartMs);

    bus.terminate();
    QVERIFY(bus.waitForFinished(kAnswerMs));
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged("lost the session bus"), player.log.constData(),
                              3 * static_cast<int>(AppLimits().busWatch.count()));
    QProcess back;
    QVERIFY(startBus(back));
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged("rejoined the session bus"), player.log.constData(),
                              3 * static_cast<int>(AppLimits().busWatch.count()));
    // Offered again: the line may come in a later read than the one before it.
    const auto offers = [&] {
      player.Logged(offered);
      return player.log.count(offered);
    };
    QTRY_COMPARE_WITH_TIMEOUT(offers(), 2, kAnswerMs);
    QCOMPARE(player.log.count("lost the session bus"), 1);
    // A client of the bus that came back finds the player there.
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    client.setProcessEnvironment(env);
    client.start(QStringLiteral("playerctl"),
                 {QStringLiteral("--player=velmora_movie"), QStringLiteral("status")});
    QVERIFY(client.waitForFinished(kAnswerMs));
    QCOMPARE(client.readAllStandardOutput().trimmed(), QByteArray("Playing"));
    back.terminate();
    back.waitForFinished(kAnswerMs);
  }

  // OpenUri plays a file of this machine, by its whole name, and nothing else; a refusal is said
  // as a URL that is not a file's is.
  void openUriTakesOnlyThisMachinesFiles_data() {
    QTest::addColumn<QString>("uri");  // PATH: the file's path, encoded
    QTest::addColumn<bool>("taken");
    QTest::newRow("a file") << QStringLiteral("file://PATH") << true;
    QTest::newRow("a file on localhost") << QStringLiteral("file://localhost PATH") << true;
    QTest::newRow("a NUL in the name") << QStringLiteral("file://PATH%00.txt") << false;
    QTest::newRow("another machine's file") << QStringLiteral("file://otherhost PATH") << false;
    QTest::newRow("not a file") << QStringLiteral("https://example.org PATH") << false;
  }

  void openUriTakesOnlyThisMachinesFiles() {
    QFETCH(QString, uri);
    QFETCH(bool, taken);
    TempSettings settings;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("m1.mp4"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Each refusal is said, however close together.
    const ScopedLimits log(LogLimits());
    log->repeatWindow = std::chrono::milliseconds::zero();
    TMovieUnderTest movie({}, std::make_unique<FakeMediaDevice>());
    movie.Playback->Stop();
    auto* service = new TMprisService(movie, *movie.Playback, movie.Modes(),
                                      nullptr);  // owned by the movie window
    if (!taken)
      QTest::ignoreMessage(QtWarningMsg,
                           QRegularExpression(QStringLiteral(
                               "^MPRIS: not a file URL of this machine, not opened: ")));
    service->OpenUri(
        uri.remove(QLatin1Char(' '))
            .replace(QStringLiteral("PATH"),
                     QString::fromLatin1(QUrl::toPercentEncoding(path, QByteArrayLiteral("/")))));
    QCOMPARE(movie.Playback->HasPendingFile(), taken);
    if (taken) QCOMPARE(movie.Playback->PendingFile(), path);
  }

  // Shuffle from outside switches the playlist model's random flag, and the playlist window's
  // picture follows the model; a change made in the model is what a client then reads, and is
  // announced; so is Full Screen turned in the window. No widget is pressed. (Last: it offers the
  // player's name from this process.)
  void shuffleIsThePlaylistsRandomFlag() {
    TempSettings settings;
    TMovieUnderTest movie({}, std::make_unique<FakeMediaDevice>());
    movie.Playback->Stop();
    TPlaylistModel playlist;
    TPlaylistDlg window(playlist);
    movie.SetPlaylist(&window);
    auto* service = new TMprisService(movie, *movie.Playback, movie.Modes(),
                                      &playlist);  // owned by the movie window
    QVERIFY(service->Register());
    QVERIFY(window.RDImg->isHidden());
    QCOMPARE(PlayerctlServed({QStringLiteral("shuffle")}), QStringLiteral("Off"));

    QSignalSpy random(&playlist, &TPlaylistModel::RandomChanged);
    PlayerctlServed({QStringLiteral("shuffle"), QStringLiteral("On")});
    QTRY_VERIFY_WITH_TIMEOUT(playlist.RandomOn(), kAnswerMs);
    QCOMPARE(random.count(), 1);
    QVERIFY(!window.RDImg->isHidden());
    QVERIFY(window.RandomBtn->Down());
    QCOMPARE(ReadRegString(Setting::kMovieSection, Setting::kRandom), QStringLiteral("1"));
    QCOMPARE(PlayerctlServed({QStringLiteral("shuffle")}), QStringLiteral("On"));

    // Switched off in the playlist: announced, and read so.
    QProcess monitor;
    QByteArray seen;
    monitor.start(
        QStringLiteral("stdbuf"),
        {QStringLiteral("-oL"), QStringLiteral("dbus-monitor"), QStringLiteral("--session"),
         QStringLiteral("type='signal',interface='org.freedesktop.DBus.Properties',"
                        "member='PropertiesChanged'")});
    QVERIFY(monitor.waitForStarted(kAnswerMs));
    QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput()).contains("NameAcquired"),
                             kAnswerMs);
    playlist.SetRandom(false);
    QVERIFY(window.RDImg->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput()).contains("\"Shuffle\""),
                             kAnswerMs);
    const QByteArray change = seen.mid(seen.indexOf("\"Shuffle\""));
    QVERIFY2(change.left(200).contains("boolean false"), change.left(200).constData());
    // Full Screen turned in the window (its tick stopped: nothing else makes a look) is announced.
    movie.Modes().SetFullScreen(true, TChangeSource::Key);
    QTRY_VERIFY_WITH_TIMEOUT((seen += monitor.readAllStandardOutput()).contains("\"Fullscreen\""),
                             kAnswerMs);
    const QByteArray full = seen.mid(seen.indexOf("\"Fullscreen\""));
    QVERIFY2(full.left(200).contains("boolean true"), full.left(200).constData());
    monitor.kill();
    monitor.waitForFinished();
    QCOMPARE(PlayerctlServed({QStringLiteral("shuffle")}), QStringLiteral("Off"));
    QDBusConnection::sessionBus().unregisterService(TMprisService::kServiceName);
  }
};

QTEST_MAIN(MprisTest)
#include "tst_Mpris.moc"
