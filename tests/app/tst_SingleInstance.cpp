// SPDX-License-Identifier: GPL-3.0-or-later
// One player per user and settings folder, with the real program: a later start hands its movie,
// or a request to show the window, to the running player and ends at once without touching the
// settings; a player killed outright leaves nothing in the way; a hung one is reported; of
// starts at the same instant only one plays.
//
// What a player plays is seen in its log on stderr: it writes "playing <file> (<length>)" each
// time a movie starts playing, the file as its path, or as its URL (which keeps every byte) when
// the name is not UTF-8.
#include "app/AppLimits.h"
#include "app/HandOver.h"
#include "app/SingleInstance.h"
#include "shell/SettingNames.h"
#include "support/Clips.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sanitizer build runs unoptimised and instrumented, and gets twice the time.
#ifdef VELMORA_SANITIZED
constexpr int kSlowdown = 2;
#else
constexpr int kSlowdown = 1;
#endif

// A later start, from its launch to its end, when the player answers.
constexpr int kHandOverMs = 1000 * kSlowdown;
// A player's start-up with libmpv until its first movie plays, on a machine shared with others.
constexpr int kPlayerStartMs = 15000;
constexpr int kLogMs = 5000;

// A file's URL as the player logs it: every byte of the name but the plain ones percent-encoded.
QByteArray Url(const QByteArray& path) {
  return "file://" + path.toPercentEncoding("/");
}

QByteArray PlayingLine(const QByteArray& path) {
  const bool text = QString::fromUtf8(path).toUtf8() == path;
  return "playing " + (text ? path : Url(path)) + " (";
}

QByteArray PlayingLine(const QString& path) {
  return PlayingLine(path.toUtf8());
}

struct TPlayer {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QByteArray log;

  bool Logged(const QByteArray& text) {
    log += process->readAllStandardError();
    return log.contains(text);
  }
  qsizetype Count(const QByteArray& text) {
    Logged(text);
    return log.count(text);
  }
};

struct TEnded {
  int exitCode = -1;
  QProcess::ExitStatus status = QProcess::CrashExit;
  qint64 elapsedMs = -1;
  QByteArray err;
};

// The process that owns the X input focus, 0 when the focus is on no program's window.
qint64 FocusOwner() {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowfocus"), QStringLiteral("getwindowpid")});
  if (!xdotool.waitForFinished(5000) || xdotool.exitCode() != 0) return 0;
  return xdotool.readAllStandardOutput().trimmed().toLongLong();
}

// A second local user, made when missing; the compositor tests run their compositors as it.
struct TOtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

bool MakeOtherUser(TOtherUser& user) {
  static const char* const kName = "velmora-wayland";
  // Two tests may make the user at once (tests/wayland/under_compositor.sh takes the same lock).
  QProcess make;
  make.start(QStringLiteral("sh"),
             {QStringLiteral("-c"),
              QStringLiteral("exec 9>/tmp/.velmora-wayland-user.lock; flock 9; id -u \"$0\" "
                             ">/dev/null 2>&1 || useradd --system --no-create-home --home-dir "
                             "/nonexistent --shell /usr/sbin/nologin \"$0\""),
              QString::fromLatin1(kName)});
  if (!make.waitForFinished(30000) || make.exitCode() != 0) return false;
  const passwd* entry = ::getpwnam(kName);
  if (!entry) return false;
  user.uid = entry->pw_uid;
  user.gid = entry->pw_gid;
  return true;
}

// A program of the other user: "listen PATH" listens at PATH and puts a lock beside it, saying
// "listening" once it does and "received <hex>" for each request that comes; "send PATH HEX"
// sends the bytes to PATH and says what came back. The folder of PATH is made when missing, open
// to all.
const char* const kOtherUsersProgram = R"(
import os, socket, sys
what, path = sys.argv[1], sys.argv[2]
os.makedirs(os.path.dirname(path), mode=0o777, exist_ok=True)
if what == 'send':
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    s.settimeout(2)
    try:
        # A player that refuses the sender may close before the request is all written.
        s.sendall(bytes.fromhex(sys.argv[3]))
        print('answer', s.recv(16).hex(), flush=True)
    except OSError:
        print('answer', flush=True)
    sys.exit(0)
s = socket.socket(socket.AF_UNIX)
s.bind(path)
os.chmod(path, 0o777)
s.listen(8)
# Named as its process is named, the lock is held for as long as the process runs.
with open(path + '.lock', 'w') as lock:
    name = os.path.basename(os.readlink('/proc/self/exe'))
    lock.write('%d\n%s\n%s\n' % (os.getpid(), name, socket.gethostname()))
print('listening', flush=True)
while True:
    c, _ = s.accept()
    c.settimeout(2)
    try:
        data = c.recv(1 << 20)
    except OSError:
        data = b''
    if data:
        print('received', data.hex(), flush=True)
    c.close()
)";

}  // namespace

class SingleInstanceTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> root_;
  std::vector<std::unique_ptr<TPlayer>> players_;
  QByteArray savedConfigHome_;
  QByteArray savedRuntimeDir_;
  TOtherUser other_;

  // The other user's program, started; it has its say on stdout.
  TPlayer& StartOthers(const QStringList& arguments) {
    players_.push_back(std::make_unique<TPlayer>());
    TPlayer& program = *players_.back();
    program.process->start(
        QStringLiteral("setpriv"),
        QStringList{QStringLiteral("--reuid=%1").arg(other_.uid),
                    QStringLiteral("--regid=%1").arg(other_.gid), QStringLiteral("--clear-groups"),
                    QStringLiteral("--"), QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                    QString::fromLatin1(kOtherUsersProgram)} +
            arguments);
    return program;
  }
  static QByteArray Said(TPlayer& program) {
    program.log += program.process->readAllStandardOutput();
    return program.log;
  }
  void NeedOtherUser() {
    if (::geteuid() != 0) QSKIP("a second local user is made only when the test runs as root");
    if (other_.uid == 0) QVERIFY(MakeOtherUser(other_));
    // The other user reaches into the test's folders.
    QVERIFY(QFile::setPermissions(root_->path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner | QFile::ReadOther |
                                                     QFile::ExeOther));
  }

  QString SettingsFolder() const { return root_->filePath(QStringLiteral("config/Velmora")); }
  QString MovieFile() const { return SettingsFolder() + QStringLiteral("/Movie.conf"); }
  QString ServerName() const { return TSingleInstance::ServerName(SettingsFolder()); }

  static QProcessEnvironment Environment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.app.info=true"));
    return env;
  }

  TPlayer& StartPlayer(const QProcessEnvironment& env = Environment()) {
    players_.push_back(std::make_unique<TPlayer>());
    TPlayer& player = *players_.back();
    player.process->setProcessEnvironment(env);
    player.process->start(ProgramPath(), {});
    return player;
  }

  static TEnded RunSecond(const QString& program, const QStringList& arguments,
                          const QString& folder = {},
                          const QProcessEnvironment& env = Environment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    if (!folder.isEmpty()) process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    TEnded ended;
    if (!process.waitForFinished(15000)) {
      process.kill();
      process.waitForFinished();
      return ended;
    }
    ended.elapsedMs = clock.elapsed();
    ended.exitCode = process.exitCode();
    ended.status = process.exitStatus();
    ended.err = process.readAllStandardError();
    return ended;
  }

  // Every file in the settings folder with its bytes.
  QByteArray SettingsFolderState() const {
    QByteArray state;
    const QDir folder(SettingsFolder());
    for (const QString& name :
         folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
      QFile file(folder.filePath(name));
      state += name.toUtf8() + '\n';
      if (file.open(QIODevice::ReadOnly)) state += file.readAll() + '\n';
    }
    return state;
  }

  QByteArray ReadMovieFile() const {
    QFile file(MovieFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

 private Q_SLOTS:
  void initTestCase() {
    savedConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    savedRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
    QVERIFY2(QFileInfo(ProgramPath()).isExecutable(), qPrintable(ProgramPath()));
  }

  void cleanupTestCase() {
    qputenv("XDG_CONFIG_HOME", savedConfigHome_);
    qputenv("XDG_RUNTIME_DIR", savedRuntimeDir_);
  }

  // Each test has its own settings folder, so its own player name, and its own runtime folder,
  // where a killed player's socket and lock stay behind.
  void init() {
    root_ = std::make_unique<QTemporaryDir>();
    QVERIFY(root_->isValid());
    const QString run = root_->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(SettingsFolder()));
    QVERIFY(QDir().mkpath(run));
    QVERIFY(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_CONFIG_HOME", root_->filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", run.toUtf8());
    // The saved playlist: one 10 s movie, so that a player writes no settings while a test runs
    // once it has written its place in the list at the start.
    QSettings saved(MovieFile(), QSettings::IniFormat);
    saved.setValue(Setting::kFileCnt, QStringLiteral("1"));
    saved.setValue(QStringLiteral("Files/1"), ClipPath(QStringLiteral("hd.mp4")));
    saved.sync();
    QCOMPARE(saved.status(), QSettings::NoError);
  }

  void cleanup() {
    for (const auto& player : players_) {
      if (player->process->state() == QProcess::NotRunning) continue;
      player->process->kill();
      player->process->waitForFinished(5000);
    }
    players_.clear();
    // QTemporaryDir removes by name as text, which misses a name that is not UTF-8.
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(root_->path()).toStdString(), ignored);
    root_.reset();
  }

  void frames_data() {
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("decoded");
    QTest::addColumn<QList<QByteArray>>("paths");
    using HandOver::TCommand;
    using HandOver::TDecoded;
    const QByteArray path("/m/caf\xE9.avi");
    const QByteArray play = HandOver::Encode({TCommand::Play, 42, {path}, HandOver::kRandom});
    const QByteArray raise = HandOver::Encode({TCommand::Raise, 42, {}, HandOver::kRandom});
    const QByteArray tooLong =
        HandOver::Encode({TCommand::Play, 42, {QByteArray(HandOver::kMaxPathBytes + 1, 'a')}});
    const QByteArray tooMany = HandOver::Encode(
        {TCommand::Play, 42, QList<QByteArray>(17, QByteArray(HandOver::kMaxPathBytes, 'a'))});
    QByteArray unknownCommand = raise;
    unknownCommand[4] = 'X';
    QByteArray unknownMode = raise;
    unknownMode[13] = char(0x10);
    // A path's length that runs past the end of the paths.
    QByteArray pathPastTheEnd = play;
    pathPastTheEnd[HandOver::kHeaderBytes + 3] = char(path.size() + 1);

    QTest::newRow("a whole request") << play << int(TDecoded::Complete) << QList{path};
    QTest::newRow("three paths, in order")
        << HandOver::Encode({TCommand::Play, 42, {"/b", path, "/a"}, HandOver::kRandom})
        << int(TDecoded::Complete) << QList<QByteArray>{"/b", path, "/a"};
    QTest::newRow("a request without a path")
        << raise << int(TDecoded::Complete) << QList<QByteArray>();
    const QList<QByteArray> none;
    QTest::newRow("the header cut short")
        << play.first(HandOver::kHeaderBytes - 1) << int(TDecoded::Incomplete) << none;
    // The bytes so far name a file (/m/caf): they must not be taken for the path.
    QTest::newRow("the path cut short") << play.chopped(5) << int(TDecoded::Incomplete) << none;
    QTest::newRow("a stranger") << QByteArray("GET / HTTP/1.1\r\n") << int(TDecoded::Invalid)
                                << none;
    QTest::newRow("a stranger's first byte") << QByteArray("X") << int(TDecoded::Invalid) << none;
    QTest::newRow("the former format") << QByteArray("VMH1R") << int(TDecoded::Invalid) << none;
    QTest::newRow("an unknown command") << unknownCommand << int(TDecoded::Invalid) << none;
    QTest::newRow("an unknown mode") << unknownMode.first(14) << int(TDecoded::Invalid) << none;
    QTest::newRow("a path over the limit") << tooLong << int(TDecoded::Invalid) << none;
    // Refused from its header, before a byte of the paths is kept.
    QTest::newRow("paths over the limit")
        << tooMany.first(HandOver::kHeaderBytes) << int(TDecoded::Invalid) << none;
    QTest::newRow("a path's length past the end")
        << pathPastTheEnd << int(TDecoded::Invalid) << none;
    QTest::newRow("play without a path")
        << HandOver::Encode({TCommand::Play, 42, {}}) << int(TDecoded::Invalid) << none;
    QTest::newRow("raise with a path")
        << HandOver::Encode({TCommand::Raise, 42, {path}}) << int(TDecoded::Invalid) << none;
    QTest::newRow("a byte after the request") << play + 'x' << int(TDecoded::Invalid) << none;
  }

  void frames() {
    QFETCH(QByteArray, buffer);
    QFETCH(int, decoded);
    QFETCH(QList<QByteArray>, paths);
    HandOver::TRequest request;
    request.paths = {"untouched"};
    QCOMPARE(int(HandOver::Decode(buffer, request)), decoded);
    if (decoded == int(HandOver::TDecoded::Complete)) {
      QCOMPARE(request.paths, paths);
      QCOMPARE(request.deadlineNs, qint64(42));
      QCOMPARE(request.modes, quint8(HandOver::kRandom));
      QCOMPARE(request.command,
               paths.isEmpty() ? HandOver::TCommand::Raise : HandOver::TCommand::Play);
    } else {
      QCOMPARE(request.paths, QList<QByteArray>{"untouched"});
    }
  }

  void movieGoesToTheRunningPlayer() {
    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);
    // Its place in the playlist, the one write a player makes at its start.
    QTRY_VERIFY_WITH_TIMEOUT(ReadMovieFile().contains(Setting::kLastNum.toUtf8() + '='), kLogMs);
    // A settings store sets a damaged file aside as soon as it opens it, and any write of the
    // store replaces it: while these bytes stay, the later start neither read nor wrote settings.
    {
      QFile file(MovieFile());
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
      file.write(QByteArray("; damaged on purpose: ") + '\0' + '\n');
    }
    const QByteArray before = SettingsFolderState();

    // Connections that hold nobody up: one that sends nothing, one that stops halfway through a
    // request. The half request's bytes so far are a movie's path, which must not play.
    QLocalSocket silent;
    QLocalSocket halfway;
    silent.connectToServer(ServerName());
    halfway.connectToServer(ServerName());
    QVERIFY(silent.waitForConnected(1000));
    QVERIFY(halfway.waitForConnected(1000));
    const QString bait = ClipPath(QStringLiteral("mpeg4.avi"));
    halfway.write(HandOver::Encode({HandOver::TCommand::Play,
                                    QDeadlineTimer(60000).deadlineNSecs(),
                                    {bait.toUtf8() + "x"}})
                      .chopped(1));
    QVERIFY(halfway.waitForBytesWritten(1000));

    // A relative name: the later start makes it whole against its own folder.
    const QString clips = QFileInfo(ClipPath(QStringLiteral("red.avi"))).canonicalPath();
    const TEnded second = RunSecond(ProgramPath(), {QStringLiteral("red.avi")}, clips);
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.elapsedMs <= kHandOverMs, qPrintable(QString::number(second.elapsedMs)));
    QCOMPARE(SettingsFolderState(), before);

    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(clips + QStringLiteral("/red.avi"))),
                              first.log.constData(), kLogMs);
    QVERIFY2(!first.log.contains(PlayingLine(bait)), first.log.constData());
  }

  // Movies handed over play at once, in their order, and the playlist then goes on where it was;
  // a file that cannot be shown is said in a warning. Modes handed over are turned on there, for
  // its run only.
  void severalMoviesAndModesGoToTheRunningPlayer() {
    // The playlist: hd.mp4, then mpeg4.avi.
    {
      QSettings saved(MovieFile(), QSettings::IniFormat);
      saved.setValue(Setting::kFileCnt, QStringLiteral("2"));
      saved.setValue(QStringLiteral("Files/2"), ClipPath(QStringLiteral("mpeg4.avi")));
    }
    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);

    const QString missing = ClipPath(QStringLiteral("missing.avi"));
    const QList<QString> movies{ClipPath(QStringLiteral("red.avi")), missing,
                                ClipPath(QStringLiteral("vp9.webm"))};
    const TEnded second = RunSecond(ProgramPath(), movies);
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.elapsedMs <= kHandOverMs, qPrintable(QString::number(second.elapsedMs)));
    const QByteArray next = PlayingLine(ClipPath(QStringLiteral("mpeg4.avi")));
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(next), first.log.constData(), 3 * kLogMs);
    QVERIFY2(first.log.contains("not played: " + missing.toUtf8() + ": no such file"),
             first.log.constData());
    const qsizetype red = first.log.indexOf(PlayingLine(movies.at(0)));
    const qsizetype vp9 = first.log.indexOf(PlayingLine(movies.at(2)));
    QVERIFY2(red > 0 && red < vp9 && vp9 < first.log.indexOf(next), first.log.constData());

    // Options alone: the modes, and the window brought forward.
    const TEnded modes = RunSecond(
        ProgramPath(),
        {QStringLiteral("--fullscreen"), QStringLiteral("--random"), QStringLiteral("--screen=0")});
    QCOMPARE(modes.exitCode, 0);
    QVERIFY2(modes.err.contains("--screen 0 not taken"), modes.err.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged("random play on by hand-over"), first.log.constData(),
                              kLogMs);
    QVERIFY2(first.log.contains("full screen on by hand-over"), first.log.constData());
    QVERIFY2(first.log.contains("hand-over: raise the movie window with --fullscreen --random"),
             first.log.constData());
    // For that run only.
    QSettings saved(MovieFile(), QSettings::IniFormat);
    QVERIFY(saved.value(Setting::kFullScreen).toString() != QStringLiteral("1"));
    QVERIFY(saved.value(Setting::kRandom).toString() != QStringLiteral("1"));
  }

  void startWithoutMovieBringsThePlayerForward() {
    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);
    const qint64 pid = first.process->processId();
    // Another window has the focus, as when the player runs behind someone's work (a window
    // manager gives a new window the focus, a bare X server does not).
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    QTRY_COMPARE_WITH_TIMEOUT(FocusOwner(), QCoreApplication::applicationPid(), kLogMs);

    const TEnded second = RunSecond(ProgramPath(), {});
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.elapsedMs <= kHandOverMs, qPrintable(QString::number(second.elapsedMs)));
    QTRY_COMPARE_WITH_TIMEOUT(FocusOwner(), pid, kLogMs);
  }

  void nameThatIsNotUtf8ArrivesByteForByte() {
    const QByteArray folder = QFile::encodeName(root_->filePath(QStringLiteral("names")));
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    // Latin-1 and Shift-JIS bytes: no UTF-8 decoder takes them.
    const QByteArray name = folder + "/caf\xE9 \x82\xA0.avi";
    QFile clip(ClipPath(QStringLiteral("red.avi")));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    {
      std::ofstream copy(name.constData(), std::ios::binary);
      copy.write(bytes.constData(), bytes.size());
      QVERIFY(copy.good());
    }

    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);
    // The shell hands the program the name's bytes as they are; QProcess would send text.
    const TEnded second = RunSecond(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$0\" \"$1\"/*.avi"),
                               ProgramPath(), QFile::decodeName(folder)});
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.exitCode, 0);
    QVERIFY2(second.elapsedMs <= kHandOverMs, qPrintable(QString::number(second.elapsedMs)));
    // The player plays only a file that exists under exactly these bytes.
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(name)), first.log.constData(), kLogMs);
  }

  void killedPlayerLeavesNothingInTheWay() {
    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);
    first.process->kill();
    QVERIFY(first.process->waitForFinished(5000));
    // What a crash leaves: a socket nobody listens on, and the lock of a process that is gone.
    QVERIFY(QFileInfo::exists(ServerName()));
    QVERIFY(QFileInfo::exists(ServerName() + QStringLiteral(".lock")));

    // The next start plays its playlist, so it is the player, and takes hand-overs.
    TPlayer& next = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(next.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              next.log.constData(), kPlayerStartMs);
    const TEnded second = RunSecond(ProgramPath(), {ClipPath(QStringLiteral("red.avi"))});
    QCOMPARE(second.exitCode, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(next.Logged(PlayingLine(ClipPath(QStringLiteral("red.avi")))),
                              next.log.constData(), kLogMs);
  }

  void hungPlayerIsReported() {
    TPlayer& first = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              first.log.constData(), kPlayerStartMs);
    const auto pid = static_cast<pid_t>(first.process->processId());
    ::kill(pid, SIGSTOP);
    const QString movie = ClipPath(QStringLiteral("red.avi"));
    const TEnded second = RunSecond(ProgramPath(), {movie});
    ::kill(pid, SIGCONT);

    QCOMPARE(second.status, QProcess::NormalExit);
    QVERIFY(second.exitCode != 0);
    QVERIFY2(second.elapsedMs >= AppLimits().answerWithin.count() &&
                 second.elapsedMs <= AppLimits().answerWithin.count() + kHandOverMs,
             qPrintable(QString::number(second.elapsedMs)));
    QVERIFY2(second.err.count('\n') == 1 && second.err.contains("does not answer"),
             second.err.constData());
    // Woken, the player finds the request but does not act on it: its sender has already told
    // its user that nothing would play.
    QTRY_VERIFY2_WITH_TIMEOUT(first.Logged("gave up, ignored: play " + Url(movie.toUtf8())),
                              first.log.constData(), kLogMs);
  }

  // Another local user may make the names a player would use before it starts, and listen there
  // (cron and su starts have no runtime folder of their own): the player starts and plays in a
  // folder of its own, takes its own hand-overs, and the other user hears nothing.
  void anotherUsersNamesAreNotTaken_data() {
    QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR, "-" for none
    QTest::addColumn<QString>("others");   // where the other user listens
    QTest::addColumn<QString>("ours");     // the folder the player takes
    QTest::addColumn<QByteArray>("said");  // the warning about it, empty for none
    const QString shared = QStringLiteral("tmp/velmora-movie-%1").arg(::geteuid());
    QTest::newRow("the shared name of before")
        << "-" << shared + QStringLiteral("-HASH") << shared << QByteArray();
    QTest::newRow("the user's folder in the temporary folder, made by another")
        << "-" << shared + QStringLiteral("/NAME") << QStringLiteral("cache/velmora-movie")
        << QByteArray("not used for the hand-over's socket");
    QTest::newRow("another user's runtime folder (su)")
        << "others-run" << QStringLiteral("others-run/NAME") << shared
        << QByteArray("XDG_RUNTIME_DIR");
    QTest::newRow("another user's socket and lock in our runtime folder")
        << "run" << QStringLiteral("run/NAME") << QStringLiteral("run")
        << QByteArray("of another user");
  }

  void anotherUsersNamesAreNotTaken() {
    QFETCH(QString, runtime);
    QFETCH(QString, others);
    QFETCH(QString, ours);
    QFETCH(QByteArray, said);
    NeedOtherUser();
    const QString name = QFileInfo(ServerName()).fileName();
    const QString hash = name.section(QLatin1Char('-'), -1);
    others = root_->filePath(
        others.replace(QStringLiteral("NAME"), name).replace(QStringLiteral("HASH"), hash));
    const QString tmp = root_->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(tmp));
    QVERIFY(::chmod(QFile::encodeName(tmp).constData(), 01777) == 0);
    const QString run = root_->filePath(QStringLiteral("run"));
    if (runtime == QStringLiteral("others-run")) {
      const QByteArray folder = QFile::encodeName(root_->filePath(runtime));
      QVERIFY(::mkdir(folder.constData(), 0700) == 0);
      QVERIFY(::chown(folder.constData(), other_.uid, other_.gid) == 0);
    }
    // Open for the other user while it makes its names, then ours alone again.
    if (runtime == QStringLiteral("run"))
      QVERIFY(::chmod(QFile::encodeName(run).constData(), 0777) == 0);
    TPlayer& listener = StartOthers({QStringLiteral("listen"), others});
    QTRY_VERIFY2_WITH_TIMEOUT(Said(listener).contains("listening"),
                              listener.process->readAllStandardError().constData(), kLogMs);
    QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);

    QProcessEnvironment env = Environment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root_->filePath(QStringLiteral("cache")));
    if (runtime == QStringLiteral("-"))
      env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
      env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_->filePath(runtime));
    TPlayer& player = StartPlayer(env);
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              player.log.constData(), kPlayerStartMs);
    const QString socket = root_->filePath(ours) + QLatin1Char('/') + name;
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged("taking hand-overs at " + socket.toUtf8()),
                              player.log.constData(), kLogMs);
    if (said.isEmpty())
      QVERIFY2(!player.log.contains("not used") && !player.log.contains("another user"),
               player.log.constData());
    else
      QCOMPARE(player.Count(said), 1);

    const QString movie = ClipPath(QStringLiteral("red.avi"));
    const TEnded second = RunSecond(ProgramPath(), {movie}, {}, env);
    QCOMPARE(second.exitCode, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged(PlayingLine(movie)), player.log.constData(), kLogMs);
    QVERIFY2(!Said(listener).contains("received"), listener.log.constData());
    QCOMPARE(listener.process->state(), QProcess::Running);
  }

  // A listener of another user at the name (only root could let one into the folder) is not
  // sent the request and is no player: the start goes on once the lock is free.
  void anotherUsersListenerIsSentNothing() {
    NeedOtherUser();
    const QString socket = ServerName();
    const QByteArray run = QFile::encodeName(root_->filePath(QStringLiteral("run")));
    QVERIFY(::chmod(run.constData(), 0777) == 0);
    TPlayer& listener = StartOthers({QStringLiteral("listen"), socket});
    QTRY_VERIFY2_WITH_TIMEOUT(Said(listener).contains("listening"),
                              listener.process->readAllStandardError().constData(), kLogMs);
    QVERIFY(::chmod(run.constData(), 0700) == 0);
    // Our own lock, held as a player of ours that is still starting holds it.
    QVERIFY(QFile::remove(socket + QStringLiteral(".lock")));
    QLockFile held(socket + QStringLiteral(".lock"));
    QVERIFY(held.tryLock(0));
    // Let go once the start has turned from the listener.
    std::thread letGo([&held, socket] {
      const QDeadlineTimer patience(AppLimits().startingWithin);
      while (QFileInfo::exists(socket) && !patience.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      held.unlock();
    });
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            QStringLiteral("^a hand-over socket of another user \\(uid %1\\) at .* is not "
                           "trusted: removed")
                .arg(other_.uid)));
    TSingleInstance start(SettingsFolder());
    const TSingleInstance::TOutcome outcome = start.Start({ClipPath(QStringLiteral("red.avi"))});
    letGo.join();
    QCOMPARE(outcome, TSingleInstance::Player);
    QVERIFY(!QFileInfo::exists(socket));
    QVERIFY2(!Said(listener).contains("received"), listener.log.constData());
  }

  // A request from another user (only root could open the folder to one) is not acted on.
  void anotherUsersRequestIsRefused() {
    NeedOtherUser();
    TPlayer& player = StartPlayer();
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              player.log.constData(), kPlayerStartMs);
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged("taking hand-overs at"), player.log.constData(),
                              kLogMs);
    const QString socket = ServerName();
    const QByteArray run = QFile::encodeName(root_->filePath(QStringLiteral("run")));
    QVERIFY(::chmod(run.constData(), 0711) == 0);
    QVERIFY(::chmod(QFile::encodeName(socket).constData(), 0777) == 0);
    const QString movie = ClipPath(QStringLiteral("red.avi"));
    const QByteArray request = HandOver::Encode(
        {HandOver::TCommand::Play, QDeadlineTimer(60000).deadlineNSecs(), {movie.toUtf8()}});
    TPlayer& sender =
        StartOthers({QStringLiteral("send"), socket, QString::fromLatin1(request.toHex())});
    QVERIFY(sender.process->waitForFinished(kLogMs));
    QVERIFY2(Said(sender).startsWith("answer"), sender.process->readAllStandardError().constData());
    QVERIFY2(!sender.log.contains(QByteArray(1, HandOver::kAccepted).toHex()),
             sender.log.constData());
    QTRY_VERIFY2_WITH_TIMEOUT(player.Logged("refused a hand-over from another user"),
                              player.log.constData(), kLogMs);
    QVERIFY2(!player.log.contains(PlayingLine(movie)), player.log.constData());
  }

  void startsAtOneInstantMakeOnePlayer() {
    TPlayer& a = StartPlayer();
    TPlayer& b = StartPlayer();
    TPlayer& c = StartPlayer();
    const auto ended = [&] {
      int count = 0;
      for (TPlayer* player : {&a, &b, &c})
        count += player->process->state() == QProcess::NotRunning ? 1 : 0;
      return count;
    };
    QTRY_COMPARE_WITH_TIMEOUT(ended(), 2, kPlayerStartMs);
    TPlayer* player = nullptr;
    for (TPlayer* start : {&a, &b, &c}) {
      if (start->process->state() != QProcess::NotRunning) {
        player = start;
        continue;
      }
      QCOMPARE(start->process->exitStatus(), QProcess::NormalExit);
      QCOMPARE(start->process->exitCode(), 0);
    }
    QVERIFY(player);
    QTRY_VERIFY2_WITH_TIMEOUT(player->Logged(PlayingLine(ClipPath(QStringLiteral("hd.mp4")))),
                              player->log.constData(), kPlayerStartMs);
    // The other two handed it their start.
    QTRY_COMPARE_WITH_TIMEOUT(player->Count("hand-over: raise"), 2, kLogMs);
    QCOMPARE(ended(), 2);
  }
};

QTEST_MAIN(SingleInstanceTest)
#include "tst_SingleInstance.moc"
