// SPDX-License-Identifier: GPL-3.0-or-later
// Holding off the screen saver while a movie plays, against a real session bus (a private
// dbus-daemon) on which small stand-in services record Inhibit and UnInhibit, and the
// xdg-desktop-portal's Inhibit and the closing of the requests it hands out.
#include "desktop/ScreenSaver.h"
#include "movie/Movie.h"
#include "movie/PlaybackController.h"
#include "movie/VideoPlayer.h"
#include "support/Clips.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <csignal>
#include <cstdio>

class FakeScreenSaver : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
 public:
  QList<quint32> Held;  // cookies handed out and not yet returned
  int Inhibits = 0;
  int UnInhibits = 0;
  QList<quint32> Unknown;  // cookies returned that were never handed out

 public Q_SLOTS:
  quint32 Inhibit(const QString&, const QString&) {
    ++Inhibits;
    Held << next_;
    return next_++;
  }
  void UnInhibit(quint32 cookie) {
    ++UnInhibits;
    if (!Held.removeOne(cookie)) Unknown << cookie;
  }

 private:
  quint32 next_ = 100;
};

// A request the portal handed out: the inhibit holds until it is closed.
class FakePortalRequest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
 public:
  explicit FakePortalRequest(QStringList& open, QString path)
      : open_(open), path_(std::move(path)) {}

 public Q_SLOTS:
  void Close() {
    open_.removeOne(path_);
    deleteLater();
  }

 private:
  QStringList& open_;
  QString path_;
};

class FakePortal : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
 public:
  explicit FakePortal(QDBusConnection bus) : bus_(std::move(bus)) {}
  QStringList Open;  // requests handed out and not closed
  QList<uint> Flags;
  int Inhibits = 0;

 public Q_SLOTS:
  QDBusObjectPath Inhibit(const QString&, uint flags, const QVariantMap&) {
    ++Inhibits;
    Flags << flags;
    const QString path =
        QStringLiteral("/org/freedesktop/portal/desktop/request/1/t%1").arg(Inhibits);
    auto* request = new FakePortalRequest(Open, path);
    bus_.registerObject(path, request, QDBusConnection::ExportAllSlots);
    Open << path;
    return QDBusObjectPath(path);
  }

 private:
  QDBusConnection bus_;
};

class ScreenSaverTest : public QObject {
  Q_OBJECT
 public:
  explicit ScreenSaverTest(const QString& address) : address_(address) {}

 private:
  QString address_;
  FakeScreenSaver* service_ = nullptr;
  FakePortal* portal_ = nullptr;

  bool Settled(int inhibits, int unInhibits) {
    return QTest::qWaitFor(
        [&] { return service_->Inhibits == inhibits && service_->UnInhibits == unInhibits; }, 3000);
  }

 private Q_SLOTS:
  void initTestCase() {
    QDBusConnection bus =
        QDBusConnection::connectToBus(address_, QStringLiteral("fake-screensaver"));
    QVERIFY(bus.isConnected());
    service_ = new FakeScreenSaver;
    QVERIFY(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), service_,
                               QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    QDBusConnection portalBus =
        QDBusConnection::connectToBus(address_, QStringLiteral("fake-portal"));
    portal_ = new FakePortal(portalBus);
    QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
  }

  void init() {
    service_->Inhibits = service_->UnInhibits = 0;
    service_->Held.clear();
    service_->Unknown.clear();
    portal_->Inhibits = 0;
    portal_->Flags.clear();
  }

  void cleanup() {
    // Every portal request handed out is closed again.
    QTRY_VERIFY(portal_->Open.isEmpty());
  }

  void inhibitAndRelease() {
    TScreenSaverInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    inhibitor.SetInhibited(true);
    QVERIFY(Settled(1, 0));
    QCOMPARE(service_->Held.size(), 1);
    inhibitor.SetInhibited(false);
    QVERIFY(Settled(1, 1));
    QVERIFY(service_->Held.isEmpty());
    QVERIFY(service_->Unknown.isEmpty());
    // The portal was asked once, for idleness alone.
    QCOMPARE(portal_->Inhibits, 1);
    QCOMPARE(portal_->Flags, QList<uint>{8});
  }

  void portalHeldWhilePlaying() {
    TScreenSaverInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    QTRY_COMPARE(portal_->Open.size(), 1);
    inhibitor.SetInhibited(false);
    QTRY_VERIFY(portal_->Open.isEmpty());
    inhibitor.SetInhibited(true);
    QTRY_COMPARE(portal_->Open.size(), 1);
    QCOMPARE(portal_->Inhibits, 2);
  }  // going away releases it too (cleanup checks)

  void releasedBeforeTheAnswerCame() {
    TScreenSaverInhibitor inhibitor;
    inhibitor.SetInhibited(true);
    inhibitor.SetInhibited(false);
    QVERIFY(Settled(1, 1));
    QVERIFY(service_->Held.isEmpty());
  }

  void followsPlayback() {
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    form.Playback->PlayFile(ClipPath(QStringLiteral("mpeg4.avi")));
    QVERIFY(Settled(1, 0));  // playing
    form.Playback->Pause(TChangeSource::Key);
    QVERIFY(Settled(1, 1));  // paused
    form.Playback->Pause(TChangeSource::Key);
    QVERIFY(Settled(2, 1));  // playing again
    QVERIFY(QTest::qWaitFor([&] { return form.Vp1->GetMode() != TMediaPlayer::mpPlaying; }, 10000));
    QVERIFY(Settled(2, 2));  // ended; nothing else to play
    form.Playback->PlayFile(ClipPath(QStringLiteral("red.avi")));
    QVERIFY(Settled(3, 2));
    form.close();  // closed while playing
    QVERIFY(Settled(3, 3));
    QVERIFY(service_->Held.isEmpty());
    QVERIFY(service_->Unknown.isEmpty());
  }

  // A run of movies is one inhibit, from the first picture to the end of the last movie: the
  // cuts between them let nothing go.
  void oneInhibitForARun() {
    TempSettings settings;
    TMovieUnderTest form({});
    form.show();
    int opened = 0;
    connect(form.Playback, &TPlaybackController::MovieOpened, this, [&] { ++opened; });
    const QString red = ClipPath(QStringLiteral("red.avi"));
    const QString vp9 = ClipPath(QStringLiteral("vp9.webm"));
    form.Playback->PlayFiles({red, vp9, red, vp9});
    QVERIFY(Settled(1, 0));
    QVERIFY(QTest::qWaitFor(
        [&] {
          return opened == 4 && form.Playback->StillMessage().isEmpty() &&
                 !form.Playback->InPlayingRun();
        },
        15000));
    QVERIFY(Settled(1, 1));  // the last one ended; nothing else to play
    QCOMPARE(portal_->Inhibits, 1);
  }
};

int main(int argc, char** argv) {
  // A private session bus for this test, started before anything connects to one.
  FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
  char address[512] = {};
  char pid[64] = {};
  if (!daemon || !std::fgets(address, sizeof address, daemon) ||
      !std::fgets(pid, sizeof pid, daemon)) {
    std::fprintf(stderr, "could not start dbus-daemon\n");
    return 1;
  }
  ::pclose(daemon);
  QByteArray busAddress(address);
  busAddress = busAddress.trimmed();
  qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress);

  int status = 1;
  {
    QApplication app(argc, argv);
    ScreenSaverTest test(QString::fromUtf8(busAddress));
    status = QTest::qExec(&test, argc, argv);
  }
  ::kill(static_cast<pid_t>(std::atoi(pid)), SIGTERM);
  return status;
}

#include "tst_ScreenSaver.moc"
