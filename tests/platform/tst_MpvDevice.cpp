// SPDX-License-Identifier: GPL-3.0-or-later
// The libmpv device on files that misbehave. It plays local files and nothing else: no file,
// whatever it holds, and no name, however it reads, makes it fetch anything over the network (a
// local HTTP server counts what reaches it). And a file whose reads never return holds up
// neither the caller nor the movies after it.
#include "platform/MpvDevice.h"
#include "support/Clips.h"
#include "support/HangingShare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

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

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

class MpvDeviceTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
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
    QVERIFY(!device.Load(path));
    QVERIFY(device.Load(ClipPath(QStringLiteral("red.avi"))));
    device.SetPaused(false);
    device.PrepareNext(path);
    QTest::qWait(1500);
    QVERIFY(!device.Load(path));
    QTest::qWait(300);
    QCOMPARE(server.Requests(), QStringList());
    QCOMPARE(server.Connections(), 0);
    // The device is not harmed by it: a movie plays.
    QVERIFY(device.Load(ClipPath(QStringLiteral("h264.mp4"))));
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
    QVERIFY(device.Load(url));
    QVERIFY(device.HasVideo());
    QTest::qWait(300);
    QCOMPARE(server.Requests(), QStringList());
    QCOMPARE(server.Connections(), 0);
  }

  // libmpv stuck on a read that never returns is given up for a fresh player: the caller never
  // waits for it, the next movie plays, and the device goes at once.
  void stuckPlayerIsReplaced() {
    HangingShare share;
    if (!share.Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share.Why()));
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
    QTRY_COMPARE(replaced.count(), 1);
    QVERIFY(firstSurface.isNull());
    QVERIFY(device->Surface());

    QVERIFY(device->Load(ClipPath(QStringLiteral("red.avi"))));
    QVERIFY(device->HasVideo());
    device->SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device->PositionMs() > 300, 5000);

    // Stuck again, and the device goes while the read still hangs.
    device->StartLoad(share.Path(QStringLiteral("read-b.mp4")));
    QTest::qWait(500);
    QCOMPARE(device->LoadState(), TMediaDevice::TLoadState::Loading);
    clock.restart();
    device.reset();
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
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
    QVERIFY(device.Load(ClipPath(QStringLiteral("h264.mp4"))));
    QVERIFY(device.HasVideo());
  }

  // A movie whose reads stop coming back while it plays ends where it stands, as the device is
  // asked at every tick; the next movie plays in a fresh player.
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
    TMpvDevice device;
    QSignalSpy ended(&device, &TMediaDevice::Ended);
    QSignalSpy replaced(&device, &TMediaDevice::SurfaceReplaced);
    QVERIFY(device.Load(share.Path(QStringLiteral("stall-hd.ts"))));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 1000, 5000);
    QVERIFY(QTest::qWaitFor([&] { return device.AtEnd(); }, 30000));
    QTRY_COMPARE(ended.count(), 1);
    QTRY_COMPARE(replaced.count(), 1);

    QVERIFY(device.Load(ClipPath(QStringLiteral("red.avi"))));
    device.SetPaused(false);
    QTRY_VERIFY_WITH_TIMEOUT(device.PositionMs() > 300, 5000);
  }
};

QTEST_MAIN(MpvDeviceTest)
#include "tst_MpvDevice.moc"
