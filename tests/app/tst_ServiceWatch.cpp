// SPDX-License-Identifier: GPL-3.0-or-later
// systemd's watch over the player, through a notify socket of the test's own: "ready" once the
// movie window shows, watchdog messages while its thread runs, none while that thread is blocked,
// "stopping" at the close.
#include "app/ServiceWatch.h"
#include "movie/Movie.h"
#include "support/Clips.h"
#include "support/FakeMediaDevice.h"
#include "support/HangingShare.h"
#include "support/MovieUnderTest.h"
#include "support/TempSettings.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A datagram socket as systemd's own: every message with the time it came.
class NotifySocket final {
 public:
  struct Message {
    Clock::time_point at;
    QByteArray text;
  };

  explicit NotifySocket(const QString& path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(),
                std::min(sizeof(address.sun_path) - 1, static_cast<size_t>(name.size())));
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // The reader looks at its stop flag between short waits.
    timeval wait{0, 50000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    reader_ = std::thread([this] { Read(); });
  }
  ~NotifySocket() {
    stop_ = true;
    reader_.join();
    ::close(fd_);
  }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  bool Bound() const { return bound_; }
  std::vector<Message> Messages() const {
    const std::lock_guard lock(mutex_);
    return messages_;
  }
  int Count(const QByteArray& text, Clock::time_point from = Clock::time_point::min(),
            Clock::time_point to = Clock::time_point::max()) const {
    int count = 0;
    for (const Message& message : Messages())
      if (message.at >= from && message.at <= to && message.text.split('\n').contains(text))
        ++count;
    return count;
  }

 private:
  void Read() {
    char buffer[4096];
    while (!stop_) {
      const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), 0);
      if (got <= 0) continue;
      const std::lock_guard lock(mutex_);
      messages_.push_back({Clock::now(), QByteArray(buffer, got)});
    }
  }

  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::thread reader_;
};

// A key pressed and released on the X server, to the window with the keyboard focus.
void XKey(const QString& key) {
  QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
}

// Whether a window of that title is on the test's X server.
bool WindowUp(const QByteArray& title) {
  QProcess windows;
  windows.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
  return windows.waitForFinished(3000) && windows.readAllStandardOutput().contains(title);
}

}  // namespace

class ServiceWatchTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void readyPingsAndSilenceWhileBlocked() {
    using namespace std::chrono_literals;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notify"));
    NotifySocket socket(path);
    QVERIFY(socket.Bound());
    qputenv("NOTIFY_SOCKET", path.toLocal8Bit());
    // 400 ms: a message at least every 100 ms, that is at every tick.
    qputenv("WATCHDOG_USEC", "400000");
    qunsetenv("WATCHDOG_PID");
    TempSettings settings;

    TMovieUnderTest movie(QStringList{}, std::make_unique<FakeMediaDevice>());
    new TServiceWatch(movie);
    QTest::qWait(300);
    QCOMPARE(socket.Count("READY=1"), 0);  // not before the window shows
    movie.show();
    QTRY_COMPARE(socket.Count("READY=1"), 1);
    QTRY_VERIFY(socket.Count("WATCHDOG=1") >= 5);

    // The window's thread stops for well over systemd's limit: not one message meanwhile.
    const Clock::time_point blocked = Clock::now();
    std::this_thread::sleep_for(1200ms);
    const Clock::time_point resumed = Clock::now();
    // A message already on its way when the thread stopped may land a moment later.
    QCOMPARE(socket.Count("WATCHDOG=1", blocked + 100ms, resumed), 0);
    QTRY_VERIFY(socket.Count("WATCHDOG=1", resumed) >= 3);

    movie.close();
    QTRY_COMPARE(socket.Count("STOPPING=1"), 1);
    QCOMPARE(socket.Count("READY=1"), 1);
    qunsetenv("NOTIFY_SOCKET");
    qunsetenv("WATCHDOG_USEC");
  }

  // The program itself, as systemd starts it; also with its settings folder or its log file on
  // a share whose server has gone: the window shows, the movie given plays, and one line says
  // what does not answer.
  void program_data() {
    QTest::addColumn<QString>("onShare");
    QTest::addColumn<QString>("said");
    QTest::newRow("local") << QString() << QString();
    QTest::newRow("settings folder on a dead share")
        << QStringLiteral("config") << QStringLiteral("settings folder ");
    QTest::newRow("log file on a dead share")
        << QStringLiteral("movie.log") << QStringLiteral("log file ");
  }

  void program() {
    QFETCH(QString, onShare);
    QFETCH(QString, said);
    std::optional<HangingShare> share;
    if (!onShare.isEmpty()) {
      share.emplace();
      if (!share->Mounted())
        QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    }
    const QByteArray line =
        share ? (said + share->Path(onShare) + QStringLiteral(" does not answer")).toUtf8()
              : QByteArray();
    const QByteArray place = share ? share->Path(onShare).toUtf8() : QByteArray();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notify"));
    NotifySocket socket(path);
    QVERIFY(socket.Bound());
    TempSettings settings;
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"),
               onShare == QStringLiteral("config") ? share->Path(onShare) : settings.ConfigHome());
    env.insert(QStringLiteral("NOTIFY_SOCKET"), path);
    env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    player.setProcessEnvironment(env);
    const QString clip = ClipPath(QStringLiteral("mpeg4.avi"));
    QStringList arguments{clip};
    if (onShare == QStringLiteral("movie.log"))
      arguments = QStringList{QStringLiteral("--log"), share->Path(onShare), clip};
    // The file's lines carry their level, which stderr's do not.
    const QString ownLog = dir.filePath(QStringLiteral("movie.log"));
    if (onShare == QStringLiteral("config"))
      arguments = QStringList{QStringLiteral("--log"), ownLog, clip};
    player.start(ProgramPath(), arguments);
    QByteArray log;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                   log += player.readAllStandardError();
                   return log.contains("exits with status 0");
                 },
                 15000),
             log.constData());
    // A thread the kernel holds in a call to the dead share keeps the process until the share
    // is gone for good.
    share.reset();
    // Ended already, maybe, while its last lines were read.
    QVERIFY(player.state() == QProcess::NotRunning || player.waitForFinished(5000));
    QCOMPARE(player.exitCode(), 0);
    QVERIFY2(log.contains(PlayingName(clip)), log.constData());
    QVERIFY2(line.isEmpty() || log.count(line) == 1, log.constData());
    if (onShare == QStringLiteral("config")) {
      // That one warning says it all: the files behind it do not warn again.
      QFile file(ownLog);
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray written = file.readAll();
      qsizetype warnings = 0;
      for (const QByteArray& entry : written.split('\n'))
        if (entry.contains(" warning ") && entry.contains(place)) ++warnings;
      QVERIFY2(warnings == 1, written.constData());
    }
    // The last messages may still be on their way to the reader.
    QTRY_COMPARE(socket.Count("STOPPING=1"), 1);
    QCOMPARE(socket.Count("READY=1"), 1);
    QVERIFY(socket.Count("WATCHDOG=1") >= 3);  // the clip plays for 2 s
  }

  // Qt's own memory of the add dialog's folder (QtProject.conf) and the program's ("Dir") on a
  // share whose server has gone: Add file(s) shows the dialog, and the window's thread goes on.
  void addDialogOnDeadShare() {
    std::optional<HangingShare> share(std::in_place);
    if (!share->Mounted()) QSKIP(qPrintable(QStringLiteral("no FUSE mount here: ") + share->Why()));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notify"));
    NotifySocket socket(path);
    QVERIFY(socket.Bound());
    TempSettings settings;
    const QString dead = share->Path(QStringLiteral("movies"));
    {
      // As Qt's dialog writes it after a visit there.
      QSettings qt(settings.ConfigHome() + QStringLiteral("/QtProject.conf"), QSettings::IniFormat);
      qt.beginGroup(QStringLiteral("FileDialog"));
      qt.setValue(QStringLiteral("lastVisited"), QUrl::fromLocalFile(dead).toString());
      qt.setValue(QStringLiteral("history"), QStringList{QUrl::fromLocalFile(dead).toString()});
      QSettings movie(settings.MovieFile(), QSettings::IniFormat);
      movie.setValue(QStringLiteral("Dir"), dead + u'/');
    }
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("NOTIFY_SOCKET"), path);
    env.insert(QStringLiteral("WATCHDOG_USEC"), QStringLiteral("400000"));
    player.setProcessEnvironment(env);
    player.start(ProgramPath(), {});
    QTRY_COMPARE_WITH_TIMEOUT(socket.Count("READY=1"), 1, 10000);
    // The playlist window comes to the front with its key; Add file(s) has one of its own.
    XKey(QStringLiteral("ctrl+p"));
    QTRY_VERIFY_WITH_TIMEOUT(
        [] {
          XKey(QStringLiteral("alt+a"));
          return WindowUp("Add file(s) to playlist");
        }(),
        10000);
    const Clock::time_point shown = Clock::now();
    QTRY_VERIFY(socket.Count("WATCHDOG=1", shown) >= 3);
    player.kill();
    // A thread held in the kernel by the share keeps the process until the share is gone.
    share.reset();
    QVERIFY(player.waitForFinished(5000));
  }
};

QTEST_MAIN(ServiceWatchTest)
#include "tst_ServiceWatch.moc"
