// SPDX-License-Identifier: GPL-3.0-or-later
// The libmpv device on files that misbehave. It plays local files and nothing else: no file,
// whatever it holds, and no name, however it reads, makes it fetch anything over the network (a
// local HTTP server counts what reaches it). And a file whose reads never return holds up
// neither the caller nor the movies after it.
#include "base/LogText.h"
#include "media/MpvCore.h"
#include "media/MpvDevice.h"
#include "media/MpvSupervisor.h"
#include "media/PicturePath.h"
#include "storage/FileCheck.h"
#include "support/Clips.h"
#include "support/DeviceLoad.h"
#include "support/HangingShare.h"
#include "support/OpenGlDriver.h"
#include "support/ScopedLimits.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

namespace {

// Answers every request with a 404 and keeps the request lines.
class RecordingServer final : public QObject {
 public:
  RecordingServer() {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connections_ += 1;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          requests_ << QString::fromLatin1(socket->readLine()).trimmed();
          socket->write("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString Url(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(name);
  }
  bool Listening() const { return server_.isListening(); }
  int Connections() const { return connections_; }
  QStringList Requests() const { return requests_; }

 private:
  QTcpServer server_;
  int connections_ = 0;
  QStringList requests_;
};

// The limits shortened, so that the stand-ins of hung shares take a second, not ten.
TMediaLimits ShortLimits() {
  TMediaLimits limits;
  limits.probe = std::chrono::milliseconds(400);
  limits.open = std::chrono::milliseconds(2000);
  limits.stop = std::chrono::milliseconds(500);
  limits.stall = std::chrono::milliseconds(1000);
  limits.watch = std::chrono::milliseconds(50);
  return limits;
}

// The threads of this process.
int Threads() {
  return static_cast<int>(
      QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The lines libmpv's messages make in the program's log while the object lives: "libmpv
// <module>: <text>", and "libmpv: <n> more ... left out".
class LibmpvLines final {
 public:
  LibmpvLines() : previous_(qInstallMessageHandler(&Keep)) { lines_.clear(); }
  ~LibmpvLines() { qInstallMessageHandler(previous_); }
  LibmpvLines(const LibmpvLines&) = delete;
  LibmpvLines& operator=(const LibmpvLines&) = delete;
  static QStringList Lines() { return lines_; }
  // How many the line that tells of lines left out gives; -1: no such line.
  static int LeftOut() {
    static const QRegularExpression told(QStringLiteral("^libmpv: (\\d+) more .* left out$"));
    for (const QString& line : lines_)
      if (const QRegularExpressionMatch match = told.match(line); match.hasMatch())
        return match.captured(1).toInt();
    return -1;
  }

 private:
  static void Keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static const QRegularExpression fromLibmpv(QStringLiteral("^libmpv( [^ :]+)?: "));
    if (type == QtWarningMsg && QByteArray(context.category) == "velmora.media" &&
        fromLibmpv.match(message).hasMatch())
      lines_ << message;
  }
  static inline QStringList lines_;
  QtMessageHandler previous_;
};

}  // namespace

class MpvDeviceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // However many lines a file makes libmpv write (a broken stream, an error on every frame), the
  // log takes its budget of them, and one line that says how many more there were: when their
  // window closes, or when the player goes. First of all: FFmpeg's lines reach the log through
  // the oldest player alive, and one left behind by a test below would take them.
  void libmpvLinesAreBounded_data() {
    QTest::addColumn<int>("windowMs");
    // This row first: a player of the row before, destroyed off this thread, may still tell of
    // its own lines late, which this row must not see.
    QTest::newRow("told when the player goes") << 60000;
    QTest::newRow("told when the window closes") << 300;
  }

  void libmpvLinesAreBounded() {
    QFETCH(int, windowMs);
    const ScopedLimits log(LogLimits());
    log->libraryLines = 5;
    log->libraryWindow = std::chrono::milliseconds(windowMs);
    const LibmpvLines lines;
    {
      const ScopedLimits shortened(MediaLimits(), ShortLimits());
      TMpvDevice device;
      QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("noisy.mkv"))));
      device.SetPaused(false);
      if (windowMs < 1000)
        QTRY_VERIFY_WITH_TIMEOUT(lines.LeftOut() > 0, 5000);
      else
        QTRY_VERIFY_WITH_TIMEOUT(device.AtEnd(), 10000);
      if (windowMs >= 1000) QCOMPARE(lines.LeftOut(), -1);
    }
    QVERIFY(lines.LeftOut() > 0);
    QVERIFY2(lines.Lines().size() >= 6, qPrintable(lines.Lines().join(u'\n')));
    // The budget of the first window, then the line that tells of the rest.
    QVERIFY(lines.Lines()[5].endsWith(QStringLiteral("left out")));
    if (windowMs >= 1000) QCOMPARE(lines.Lines().size(), 6);
  }

  void picturesAreShownForTheirTime_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<bool>("video");
    QTest::addColumn<bool>("timed");   // a still image: its length is the time it is shown for
    QTest::addColumn<bool>("played");  // and it is played through (one format is enough)
    for (const char* format : {"png", "jpg", "webp", "bmp", "gif"})
      QTest::newRow(format) << QStringLiteral("shade-blue-still.%1").arg(QLatin1String(format))
                            << true << true << (std::string_view(format) == "png");
    QTest::newRow("large JPEG") << QStringLiteral("photo.jpg") << true << true << false;
    // A GIF whose frames move is a movie of its own length; a sound file's cover is no picture.
    QTest::newRow("moving GIF") << QStringLiteral("moving.gif") << true << false << false;
    QTest::newRow("cover of a sound file")
        << QStringLiteral("tone-cover.mp3") << false << false << false;
  }
  void picturesAreShownForTheirTime() {
    QFETCH(QString, clip);
    QFETCH(bool, video);
    QFETCH(bool, timed);
    QFETCH(bool, played);
    // A picture must not pass for a movie that stands still.
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    TMediaOptions options;
    options.pictureTime = std::chrono::milliseconds(1500);
    device.SetOptions(options);
    QVERIFY(LoadAndWait(device, ClipPath(clip)));
    QCOMPARE(device.HasVideo(), video);
    if (!video) return;
    QCOMPARE(device.LengthMs() == 1500, timed);
    if (!timed) return;
    QVERIFY(!device.VideoSize().isEmpty());
    QCOMPARE(device.PositionMs(), 0);
    if (!played) return;
    // Its time runs while it plays and holds while it is paused; a seek moves within it.
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() >= 300, 5000);
    device.SetPaused(true);
    const int held = device.PositionMs();
    QSignalSpy ended(&device, &TMediaDevice::Ended);
    QVERIFY(!QTest::qWaitFor([&] { return device.PositionMs() != held || device.AtEnd(); }, 600));
    device.SeekMs(1000);
    QCOMPARE(device.PositionMs(), 1000);
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.AtEnd(), 5000);
    QCOMPARE(ended.size(), 1);
    QCOMPARE(device.PositionMs(), 1500);
    // Back from its end, and played again (held there, as a movie is), it is shown again.
    device.SeekMs(0);
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(!device.AtEnd() && device.PositionMs() > 0, 5000);
  }

  void filesThatNameOtherSourcesOpenNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("M3U list named .mp4")
        << QStringLiteral("list.mp4") << QByteArray("#EXTM3U\n#EXTINF:1,x\n@URL@/a.mp4\n");
    QTest::newRow("M3U list named .m3u")
        << QStringLiteral("list.m3u") << QByteArray("#EXTM3U\n@URL@/b.mp4\n");
    QTest::newRow("plain list of URLs")
        << QStringLiteral("urls.avi") << QByteArray("@URL@/c.mp4\n@URL@/d.mp4\n");
    QTest::newRow("EDL") << QStringLiteral("edl.mkv")
                         << QByteArray("# mpv EDL v0\n@URL@/e.mp4,0,1\n");
    QTest::newRow("HLS manifest") << QStringLiteral("hls.mp4")
                                  << QByteArray(
                                         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n"
                                         "#EXTINF:1.0,\n@URL@/seg.ts\n#EXT-X-ENDLIST\n");
    QTest::newRow("PLS list") << QStringLiteral("list.pls")
                              << QByteArray("[playlist]\nFile1=@URL@/f.mp4\nNumberOfEntries=1\n");
  }

  void filesThatNameOtherSourcesOpenNothing() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    RecordingServer server;
    QVERIFY(server.Listening());
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(WriteFile(path, content.replace("@URL@", server.Url(QString()).chopped(1).toLatin1())));

    TMpvDevice device;
    // Opened at once, and offered as the next file while a movie plays.
    QVERIFY(!LoadAndWait(device, path));
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("red.avi"))));
    device.SetPaused(false);
    device.PrepareNext(path);
    QTest::qWait(1500);
    QVERIFY(!LoadAndWait(device, path));
    QTest::qWait(300);
    QCOMPARE(server.Requests(), QStringList());
    QCOMPARE(server.Connections(), 0);
    // The device is not harmed by it: a movie plays.
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("h264.mp4"))));
    QVERIFY(device.HasVideo());
  }

  // A name that is not absolute names a file of the working folder, even one that reads as a
  // URL: that file plays, and nothing is fetched.
  void namesAreNeverUrls() {
    RecordingServer server;
    QVERIFY(server.Listening());
    QTemporaryDir dir;
    const QString url = server.Url(QStringLiteral("x.mp4"));
    // "http://127.0.0.1:port/x.mp4" as a relative path: http:/127.0.0.1:port/x.mp4 here.
    QVERIFY(QDir(dir.path()).mkpath(url.section(u'/', 0, -2)));
    QVERIFY(QFile::copy(ClipPath(QStringLiteral("red.avi")), dir.filePath(url)));
    QVERIFY(QDir::setCurrent(dir.path()));
    TMpvDevice device;
    QVERIFY(LoadAndWait(device, url));
    QVERIFY(device.HasVideo());
    QTest::qWait(300);
    QCOMPARE(server.Requests(), QStringList());
    QCOMPARE(server.Connections(), 0);
  }

  // libmpv stuck on a read that never returns is told to stop, then given up for a fresh
  // player: the caller never waits for it, the next movie plays, and a file on the same share
  // fails at once rather than tie up another player. Once the share answers, the player given up
  // stops and is destroyed.
  void stuckPlayerIsReplaced() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    auto device = std::make_unique<TMpvDevice>();
    QSignalSpy done(device.get(), &TMediaDevice::LoadDone);
    QSignalSpy replaced(device.get(), &TMediaDevice::SurfaceReplaced);
    const QPointer<QWidget> firstSurface = device->Surface();
    QVERIFY(firstSurface);

    QElapsedTimer clock;
    clock.start();
    device->StartLoad(share.Path(QStringLiteral("read-a.mp4")));
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(device->LoadState(), TMediaDevice::TLoadState::Loading);
    QVERIFY(done.wait(10000));
    QCOMPARE(device->LoadState(), TMediaDevice::TLoadState::Failed);
    QCOMPARE(device->LoadFailure(), TOpenFailure::TimedOut);
    QCOMPARE(done.count(), 1);
    QTRY_COMPARE(replaced.count(), 1);
    QVERIFY(firstSurface.isNull());
    QVERIFY(device->Surface());
    QCOMPARE(device->RetiredCores(), 1);

    QVERIFY(LoadAndWait(*device, ClipPath(QStringLiteral("red.avi"))));
    QVERIFY(device->HasVideo());
    device->SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device->PositionMs() > 300, 5000);

    clock.restart();
    QVERIFY(!LoadAndWait(*device, share.Path(QStringLiteral("read-b.mp4"))));
    QCOMPARE(device->LoadFailure(), TOpenFailure::NoAnswer);
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(device->RetiredCores(), 1);

    share.Release();
    QTRY_COMPARE_WITH_TIMEOUT(device->RetiredCores(), 0, 3000);
    // The share is trusted again: its file is read, and found to be no movie.
    QVERIFY(!LoadAndWait(*device, share.Path(QStringLiteral("read-c.mp4"))));
    QCOMPARE(device->LoadFailure(), TOpenFailure::NotAMovie);
    QCOMPARE(replaced.count(), 1);
  }

  // A next file whose open hangs while it is made ready fails there, within the open limit, and
  // at its turn it has failed already: its load settles at once, with no second wait, and the
  // movie after it plays.
  void nextFileThatHangsFailsAtItsTurn() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("long.mp4"))));
    device.SetPaused(false);
    const QString hanging = share.Path(QStringLiteral("read-next.mp4"));
    device.PrepareNext(hanging);
    // Its player is given up once the open limit is over, while the movie plays on.
    QTRY_COMPARE_WITH_TIMEOUT(device.RetiredCores(), 1, 5000);
    QVERIFY(device.PositionMs() > 0);
    QSignalSpy done(&device, &TMediaDevice::LoadDone);
    device.StartLoad(hanging);
    QCOMPARE(device.LoadState(), TMediaDevice::TLoadState::Failed);
    QCOMPARE(device.LoadFailure(), TOpenFailure::TimedOut);
    QVERIFY(done.wait(1000));
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("red.avi"))));
    QVERIFY(device.HasVideo());
  }

  // A player stuck on a read when the device goes is left behind: the device goes at once.
  void deviceGoesWhilePlayerHangs() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    auto device = std::make_unique<TMpvDevice>();
    device->StartLoad(share.Path(QStringLiteral("read-a.mp4")));
    QTest::qWait(300);
    QCOMPARE(device->LoadState(), TMediaDevice::TLoadState::Loading);
    QElapsedTimer clock;
    clock.start();
    device.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
  }

  // A paused or held movie is never a stalled one, however long the pause: whatever comes after
  // it plays in the same player.
  void longPauseIsNoStall_data() {
    QTest::addColumn<QString>("after");
    QTest::newRow("another file opened") << QStringLiteral("open");
    QTest::newRow("resumed") << QStringLiteral("resume");
    QTest::newRow("sought, then resumed") << QStringLiteral("seek");
    QTest::newRow("the next opened held, resumed later") << QStringLiteral("held");
  }

  void longPauseIsNoStall() {
    QFETCH(QString, after);
    const TMediaLimits limits = ShortLimits();
    const ScopedLimits shortened(MediaLimits(), limits);
    TMpvDevice device;
    QSignalSpy replaced(&device, &TMediaDevice::SurfaceReplaced);
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("hd.mp4"))));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 300, 5000);
    device.SetPaused(true);
    // The pause itself is the behaviour: it lasts well beyond the stall limit.
    QTest::qWait(static_cast<int>(limits.stall.count()) * 5 / 2);
    if (after == QStringLiteral("open")) {
      QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("h264.mp4"))));
    } else if (after == QStringLiteral("seek")) {
      device.SeekMs(4000);
      QCOMPARE(device.PositionMs(), 4000);
    } else if (after == QStringLiteral("held")) {
      QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("hd.mp4"))));
      QTest::qWait(static_cast<int>(limits.stall.count()) * 5 / 2);
    }
    const int from = device.PositionMs();
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > from + 500, 5000);
    QVERIFY(!device.AtEnd());
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(device.RetiredCores(), 0);
  }

  // A surface out of sight still has its frames drawn (a movie made ready ahead, held at its
  // first picture): shown, it puts up that picture at once, without a frame more from libmpv.
  void hiddenPictureIsShownAtOnce() {
    QWidget window;
    window.resize(320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TMpvCore core;
    QVERIFY(core.Valid());
    QWidget* surface = core.Surface();
    surface->setParent(&window);
    surface->setGeometry(window.rect());
    QVERIFY(!surface->isVisible());
    core.SetPaused(true);
    core.SetTargetSize(surface->size() * surface->devicePixelRatioF());
    QSignalSpy restarted(&core, &TMpvCore::Restarted);
    QVERIFY(core.LoadFile(
                QFileInfo(ClipPath(QStringLiteral("h264.mp4"))).absoluteFilePath().toLocal8Bit()) !=
            0);
    // Until the movie has restarted libmpv may draw the paused frame again (under load it does):
    // the count is taken once it has.
    QTRY_VERIFY_WITH_TIMEOUT(!restarted.isEmpty() && core.FramesDrawn() > 0, 5000);
    QCOMPARE(core.FramesShown(), quint64(0));
    const quint64 drawn = core.FramesDrawn();
    // What had been drawn when the picture first reached the window: the kept one, not a new one.
    quint64 drawnWhenShown = 0;
    connect(&core, &TMpvCore::FrameShown, this, [&] {
      if (drawnWhenShown == 0) drawnWhenShown = core.FramesDrawn();
    });
    surface->show();
    QTRY_VERIFY_WITH_TIMEOUT(core.FramesShown() > 0, 2000);
    QCOMPARE(drawnWhenShown, drawn);
    QVERIFY(core.StopAndWait(2000));
  }

  // A movie stored turned has the size it is shown at, upright.
  void turnedMovieHasItsUprightSize_data() {
    QTest::addColumn<int>("turn");
    QTest::addColumn<QSize>("size");
    QTest::newRow("90") << 90 << QSize(180, 320);
    QTest::newRow("180") << 180 << QSize(320, 180);
    QTest::newRow("270") << 270 << QSize(180, 320);
  }
  void turnedMovieHasItsUprightSize() {
    QFETCH(int, turn);
    QFETCH(QSize, size);
    TMpvCore core;
    QVERIFY(core.Valid());
    std::optional<TMpvCore::TFileInfo> info;
    connect(&core, &TMpvCore::FileReady, this,
            [&](std::int64_t, const TMpvCore::TFileInfo& read) { info = read; });
    const QString clip = ClipPath(QStringLiteral("turned-%1.mp4").arg(turn));
    QVERIFY(core.LoadFile(QFileInfo(clip).absoluteFilePath().toLocal8Bit()) != 0);
    QTRY_VERIFY_WITH_TIMEOUT(info, 5000);
    QCOMPARE(info->rotation, turn);
    QCOMPARE(info->size, size);
    QVERIFY(info->drawable);
    QVERIFY(core.StopAndWait(2000));
  }

  // A movie with sound ends once its sound has been heard, not when libmpv has handed the last of
  // it to the sound output: all of it is seen and heard before the next one. Its picture on the
  // screen, it ends when the last picture has been up for its frame's time, unless the sound goes
  // on after it.
  void movieWithSoundPlaysToItsEnd_data() {
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("soundMs");
    QTest::newRow("sound as long as the picture") << QStringLiteral("av.mp4") << 2000;
    QTest::newRow("sound 0.3 s longer") << QStringLiteral("shade-red-longsound.mp4") << 2300;
  }

  void movieWithSoundPlaysToItsEnd() {
    QFETCH(QString, clip);
    QFETCH(int, soundMs);
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    QWidget window;
    window.resize(320, 240);
    device.Surface()->setParent(&window);
    device.Surface()->setGeometry(window.rect());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QElapsedTimer clock;
    qint64 endedAtMs = -1;
    connect(&device, &TMediaDevice::Ended, this, [&] { endedAtMs = clock.elapsed(); });
    QVERIFY(LoadAndWait(device, ClipPath(clip)));  // 2 s of pictures at 25 fps
    device.Surface()->show();
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 0, 5000);
    clock.start();
    const int startMs = device.PositionMs();
    QTRY_VERIFY_WITH_TIMEOUT(endedAtMs >= 0, 5000);
    const qint64 playedMs = startMs + endedAtMs;
    QVERIFY2(playedMs >= soundMs - 40,
             qPrintable(QStringLiteral("ended after %1 ms").arg(playedMs)));
    device.Surface()->setParent(nullptr);  // the device's to delete
  }

  // Queries answer what the player has reported and change nothing: asked over and over
  // without the event loop, they report nothing, and the reports that follow are the usual ones,
  // once each.
  void queriesChangeNothing() {
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    QSignalSpy done(&device, &TMediaDevice::LoadDone);
    QSignalSpy ended(&device, &TMediaDevice::Ended);
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("red.avi"))));  // 1 s
    QCOMPARE(done.count(), 1);
    device.SetPaused(false);
    // Past the clip's end, every answer stays what was last reported.
    const int position = device.PositionMs();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1500) {
      QVERIFY(!device.AtEnd());
      QCOMPARE(device.PositionMs(), position);
      QCOMPARE(device.LoadState(), TMediaDevice::TLoadState::Loaded);
      QVERIFY(device.HasVideo());
      QThread::usleep(500);
    }
    QCOMPARE(ended.count(), 0);
    QTRY_VERIFY(device.AtEnd());
    QTest::qWait(200);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(done.count(), 1);
    QCOMPARE(device.LoadState(), TMediaDevice::TLoadState::Loaded);
  }

  // libmpv's own errors reach the program's log: here a sound output that cannot be opened.
  void libmpvErrorsAreLogged() {
    const LibmpvLines lines;
    qputenv("VELMORA_AO", "oss");
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    qputenv("VELMORA_AO", "null");
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("tone.mp3"))));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(!lines.Lines().filter(QStringLiteral("libmpv ao: ")).isEmpty(), 5000);
  }

  // A file that is a list of other files (an ffconcat list here, named as a movie) is refused as
  // no movie, in its turn and as the next file: its player is kept, it writes next to nothing in
  // the log, and the movies beside it on the same drive play. One that names a pipe would keep
  // its player waiting on the pipe for ever; one that names itself would open itself again and
  // again.
  void listsOfFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("ffconcat list naming a pipe")
        << QByteArray("ffconcat version 1.0\nfile pipe.mp4\n");
    QTest::newRow("ffconcat list naming itself")
        << QByteArray("ffconcat version 1.0\nfile list.mp4\n");
  }

  void listsOfFilesAreRefused() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("list.mp4"));
    QVERIFY(WriteFile(list, content));
    QCOMPARE(
        ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.mp4"))).constData(), 0600), 0);
    QStringList movies;
    for (const QString& clip : {QStringLiteral("red.avi"), QStringLiteral("h264.mp4")}) {
      movies << dir.filePath(clip);
      QVERIFY(QFile::copy(ClipPath(clip), movies.last()));
    }
    const LibmpvLines lines;
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    QSignalSpy replaced(&device, &TMediaDevice::SurfaceReplaced);

    QVERIFY(!LoadAndWait(device, list));
    QCOMPARE(device.LoadFailure(), TOpenFailure::NotAMovie);
    QVERIFY(LoadAndWait(device, movies[0]));
    device.SetPaused(false);
    device.PrepareNext(list);
    QTRY_VERIFY_WITH_TIMEOUT(device.AtEnd(), 5000);
    QVERIFY(!LoadAndWait(device, list));
    QCOMPARE(device.LoadFailure(), TOpenFailure::NotAMovie);
    QVERIFY(LoadAndWait(device, movies[1]));
    QVERIFY(device.HasVideo());
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 300, 5000);
    QCOMPARE(replaced.count(), 0);
    QCOMPARE(device.RetiredCores(), 0);
    // Each of the two opens says why, in three lines.
    QVERIFY2(lines.Lines().size() <= 6, qPrintable(lines.Lines().join(u'\n')));
  }

  // Every kind of file the player is to show still opens: movies in the containers of the clips
  // and in others made here, sound files (refused for having no picture) and pictures.
  void everyKindOfFileOpens_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("make");  // ffmpeg's options from the clip; none: the clip
    QTest::addColumn<bool>("movie");
    const QStringList none;
    for (const char* clip :
         {"mpeg4.avi", "mpeg1.mpg", "h264.mov", "h264.mp4", "long.mp4", "av.mp4", "vp9.webm",
          "red.avi", "hd.mp4", "checker.mkv", "bars.mp4", "bars-wide.mp4", "shade-red.mp4",
          "shade-yellow-hd.mp4", "shade-blue.avi", "shade-green.webm", "shade-yellow-sound.mp4",
          "shade-red-longsound.mp4"})
      QTest::newRow(clip) << QString::fromLatin1(clip) << QString() << none << true;
    for (const char* clip : {"tone.mp3", "tone-cover.mp3", "cover.png"})
      QTest::newRow(clip) << QString::fromLatin1(clip) << QString() << none << false;
    const auto made = [](const char* name, const QString& from, const char* options, bool movie) {
      QTest::newRow(name) << from << QString::fromLatin1(name)
                          << QString::fromLatin1(options).split(u' ', Qt::SkipEmptyParts) << movie;
    };
    const QString red = QStringLiteral("red.avi");
    made("x.ts", red, "-c:v mpeg2video", true);
    made("x.flv", red, "-c:v flv1", true);
    made("x.wmv", red, "-c:v wmv2", true);
    made("x.ogv", red, "-c:v libtheora", true);
    made("x.mxf", red, "-c:v mpeg2video", true);
    made("x.nut", red, "-c:v ffv1", true);
    made("x.h264", red, "-c:v libx264 -f h264", true);
    made("x.m4v", red, "-c:v mpeg4 -f m4v", true);
    made("x.wav", QStringLiteral("tone.mp3"), "", false);
    const QString cover = QStringLiteral("cover.png");
    for (const char* picture : {"x.jpg", "x.webp", "x.bmp", "x.gif"})
      made(picture, cover, "", false);
  }

  void everyKindOfFileOpens() {
    QFETCH(QString, from);
    QFETCH(QString, name);
    QFETCH(QStringList, make);
    QFETCH(bool, movie);
    QTemporaryDir dir;
    QString path = ClipPath(from);
    if (!name.isEmpty()) {
      path = dir.filePath(name);
      QCOMPARE(QProcess::execute(QStringLiteral("ffmpeg"),
                                 QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"),
                                             QStringLiteral("-i"), ClipPath(from)} +
                                     make + QStringList{path}),
               0);
    }
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    const bool opened = LoadAndWait(device, path);
    if (movie) {
      QVERIFY2(opened, qPrintable(OpenFailureText(device.LoadFailure())));
      QVERIFY(device.HasVideo());
    } else {
      // A picture, once the player shows pictures, opens.
      QVERIFY2(opened || device.LoadFailure() == TOpenFailure::NoVideo,
               qPrintable(OpenFailureText(device.LoadFailure())));
    }
  }

  // A player stuck somewhere other than on the file it was given (where a list led it: a pipe,
  // or here a share that stopped answering) is given up, but the drive of its file is not: the
  // look at that file answers, though the player has not stopped. Once it stops, it is destroyed.
  void playerStuckElsewhereLeavesItsDrive() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    TMediaLimits limits = ShortLimits();
    limits.open = std::chrono::milliseconds(300);
    limits.stop = std::chrono::milliseconds(200);
    TMpvSupervisor supervisor(limits);
    QSignalSpy tooLong(&supervisor, &TMpvSupervisor::OpenTooLong);
    QSignalSpy stuck(&supervisor, &TMpvSupervisor::OpenStuck);
    auto core = std::make_unique<TMpvCore>();
    QVERIFY(core->Valid());
    QVERIFY(core->LoadFile(QFile::encodeName(share.Path(QStringLiteral("read-a.mp4")))) != 0);
    // Found stuck as the device finds it: told to stop, it does not.
    supervisor.Watch(TMpvSupervisor::TActivity::Opening);
    QVERIFY(tooLong.wait(5000));
    core->Stop();
    supervisor.StopAsked();
    QVERIFY(stuck.wait(5000));
    supervisor.Watch(TMpvSupervisor::TActivity::Other);
    const QByteArray given =
        QFile::encodeName(QFileInfo(ClipPath(QStringLiteral("red.avi"))).absoluteFilePath());
    supervisor.Retire(std::move(core), given);
    QTRY_VERIFY(!supervisor.MountStuck(MountPointOf(given)));
    QCOMPARE(supervisor.RetiredCores(), 1);
    share.Release();
    QTRY_COMPARE_WITH_TIMEOUT(supervisor.RetiredCores(), 0, 5000);
  }

  // Seeks do not wait: the position reads the target at once, and the player gets there.
  void seeksDoNotWait() {
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("hd.mp4"))));
    for (const int target : {5000, 2500, 7500}) {
      QElapsedTimer clock;
      clock.start();
      device.SeekMs(target);
      QVERIFY2(clock.elapsed() < 20, qPrintable(QString::number(clock.elapsed())));
      QCOMPARE(device.PositionMs(), target);
      QTRY_VERIFY(qAbs(device.PositionMs() - target) <= 100);
    }
  }

  // Over many rounds of a list with entries on shares that have stopped answering (one whose
  // names hang, one whose reads hang), the threads stay as many as after the first: the looks'
  // workers of each mount, one player given up per mount.
  void threadsStayBounded() {
    HangingShare dead;
    HangingShare unreadable;
    if (!dead.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + dead.Why()));
    QVERIFY(unreadable.Mounted());
    const ScopedLimits shortened(MediaLimits(), ShortLimits());
    TMpvDevice device;
    int afterTwo = 0;
    for (int round = 0; round < 10; ++round) {
      QVERIFY(!LoadAndWait(device, dead.Path(QStringLiteral("gone-%1.avi").arg(round))));
      QCOMPARE(device.LoadFailure(), TOpenFailure::NoAnswer);
      QVERIFY(!LoadAndWait(device, unreadable.Path(QStringLiteral("read-%1.avi").arg(round))));
      QCOMPARE(device.LoadFailure(), round == 0 ? TOpenFailure::TimedOut : TOpenFailure::NoAnswer);
      QVERIFY2(LoadAndWait(device, ClipPath(QStringLiteral("red.avi"))),
               qPrintable(OpenFailureText(device.LoadFailure())));
      device.SetPaused(false);
      device.PrepareNext(dead.Path(QStringLiteral("gone-next-%1.avi").arg(round)));
      QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 200, 5000);
      if (round == 1) afterTwo = Threads();
    }
    QVERIFY2(Threads() <= afterTwo + 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(afterTwo).arg(Threads())));
    QVERIFY(FileProbeThreads() <= 2 * StorageLimits().maxMountThreads);
    QCOMPARE(device.RetiredCores(), 1);
  }

  // A file slow to fail (gigabytes of nothing behind a real header) is given up after a few
  // seconds without holding up the caller; libmpv stops it when told to, and is kept.
  void slowFailingFileKeepsThePlayer() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sparse.avi"));
    {
      QFile clip(ClipPath(QStringLiteral("mpeg4.avi")));
      QFile sparse(path);
      QVERIFY(clip.open(QIODevice::ReadOnly) && sparse.open(QIODevice::WriteOnly));
      QCOMPARE(sparse.write(clip.read(1024)), 1024);
      QVERIFY(sparse.resize(qint64{10} << 30));
    }
    TMpvDevice device;
    QSignalSpy done(&device, &TMediaDevice::LoadDone);
    QSignalSpy replaced(&device, &TMediaDevice::SurfaceReplaced);
    QElapsedTimer clock;
    clock.start();
    device.StartLoad(path);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(done.wait(10000));
    QCOMPARE(device.LoadState(), TMediaDevice::TLoadState::Failed);
    QCOMPARE(device.LoadFailure(), TOpenFailure::TimedOut);
    QTest::qWait(100);
    QCOMPARE(replaced.count(), 0);
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("h264.mp4"))));
    QVERIFY(device.HasVideo());
  }

  // A movie whose reads stop coming back while it plays ends where it stands; the next movie
  // opens at once, in a fresh player, with nothing reported against it. When the share answers
  // again, the player given up stops and is destroyed within the stop limit.
  void stalledReadEndsTheMovie() {
    QTemporaryDir source;
    // Ten seconds of 720p in a stream that needs nothing from its end to play.
    QCOMPARE(
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-loglevel"), QStringLiteral("error"),
                           QStringLiteral("-i"), ClipPath(QStringLiteral("hd.mp4")),
                           QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                           QStringLiteral("mpegts"), source.filePath(QStringLiteral("hd.ts"))}),
        0);
    HangingShare share(source.path());
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
    const TMediaLimits limits = ShortLimits();
    const ScopedLimits shortened(MediaLimits(), limits);
    TMpvDevice device;
    QSignalSpy ended(&device, &TMediaDevice::Ended);
    QSignalSpy replaced(&device, &TMediaDevice::SurfaceReplaced);
    QVERIFY(LoadAndWait(device, share.Path(QStringLiteral("stall-hd.ts"))));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 1000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(device.AtEnd(), 30000);
    QTRY_COMPARE(ended.count(), 1);
    QTRY_COMPARE(replaced.count(), 1);
    QCOMPARE(device.RetiredCores(), 1);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(LoadAndWait(device, ClipPath(QStringLiteral("red.avi"))));
    QCOMPARE(device.LoadFailure(), TOpenFailure::None);
    QVERIFY2(clock.elapsed() < limits.open.count(), qPrintable(QString::number(clock.elapsed())));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 300, 5000);

    share.Release();
    clock.restart();
    QTRY_COMPARE_WITH_TIMEOUT(device.RetiredCores(), 0, 5000);
    QVERIFY2(clock.elapsed() < limits.stop.count() + 1000,
             qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(replaced.count(), 1);
  }
};

int main(int argc, char** argv) {
  // The OpenGL path (VELMORA_PICTURE=gpu) draws in the program's shared group of contexts, which
  // is asked for before the application starts, as the program does.
  if (OpenGlMayDraw()) QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  KeepOpenGlDriverLoaded();
  MpvDeviceTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_MpvDevice.moc"
