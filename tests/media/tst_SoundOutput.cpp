// SPDX-License-Identifier: GPL-3.0-or-later
// The sound output chosen for each file: from what a look at the machine finds, held silent once
// libmpv could open none of it, taken up again when a server comes; and the real program on a
// machine without sound, and with a PulseAudio server of the test's own that starts late.
#include "media/SoundOutput.h"
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

using std::chrono::milliseconds;

// The lines of velmora.media while the object lives.
class MediaLines final {
 public:
  MediaLines() : previous_(qInstallMessageHandler(&Keep)) { lines_.clear(); }
  ~MediaLines() { qInstallMessageHandler(previous_); }
  MediaLines(const MediaLines&) = delete;
  MediaLines& operator=(const MediaLines&) = delete;
  static QStringList Lines() { return lines_; }

 private:
  static void Keep(QtMsgType /*type*/, const QMessageLogContext& context, const QString& message) {
    if (QByteArray(context.category) == "velmora.media") lines_ << message;
  }
  static inline QStringList lines_;
  QtMessageHandler previous_;
};

TSoundServices Found(const QByteArrayList& outputs, const QByteArray& identity = "first") {
  return {outputs, identity};
}

// A socket left at path, as a server leaves one.
bool MakeSocket(const QString& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray native = QFile::encodeName(path);
  std::strncpy(address.sun_path, native.constData(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// Whether this machine plays sound where the program would look, so that it cannot be without.
bool MachineHasSound() {
  return !QDir(QStringLiteral("/dev/snd"))
              .entryList({QStringLiteral("pcmC*p")}, QDir::System | QDir::Files)
              .isEmpty() ||
         QFile::exists(QStringLiteral("/etc/asound.conf")) ||
         QFile::exists(QStringLiteral("/run/pulse/native"));
}

// The program's environment: the sound servers only those of the runtime folder given.
QProcessEnvironment ProgramEnvironment(const TempSettings& settings, const QString& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("HOME"), runtime);
  for (const char* name : {"VELMORA_AO", "PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE",
                           "PIPEWIRE_RUNTIME_DIR", "ALSA_CONFIG_PATH", "QT_LOGGING_RULES"})
    env.remove(QString::fromLatin1(name));
  return env;
}

}  // namespace

class SoundOutputTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void choiceIsWhatIsFound_data() {
    QTest::addColumn<QByteArrayList>("outputs");
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QString>("line");
    QTest::newRow("nothing") << QByteArrayList{} << QByteArray("null")
                             << QStringLiteral(
                                    "no sound output: no sound server or sound card "
                                    "found; movies play without sound");
    QTest::newRow("a server") << QByteArrayList{"pulse"} << QByteArray("pulse")
                              << QStringLiteral("sound output: pulse");
    QTest::newRow("several") << QByteArrayList{"pipewire", "pulse", "alsa"}
                             << QByteArray("pipewire,pulse,alsa")
                             << QStringLiteral(
                                    "sound output: the first of pipewire, pulse, alsa "
                                    "that opens");
  }

  // One line says it, however many files follow; the machine is looked at once in the interval.
  void choiceIsWhatIsFound() {
    QFETCH(QByteArrayList, outputs);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, line);
    const MediaLines lines;
    int looks = 0;
    TSoundOutput sound(std::chrono::hours(1), [&] {
      ++looks;
      return Found(outputs);
    });
    for (int file = 0; file < 5; ++file)
      QCOMPARE(sound.ChooseForFile(), chosen);
    QCOMPARE(looks, 1);
    QCOMPARE(lines.Lines(), QStringList{line});
  }

  // Found but not opened (a server gone, its socket left behind): silent, with one line, until a
  // look finds something else; then tried again.
  void noneOpenedHoldsUntilSomethingElseIsFound() {
    const MediaLines lines;
    TSoundServices there = Found({"pulse"});
    TSoundOutput sound(milliseconds(0), [&] { return there; });
    QCOMPARE(sound.ChooseForFile(), QByteArray("pulse"));
    sound.NoneOpened("pulse");
    QCOMPARE(sound.ChooseForFile(), QByteArray("null"));
    // The other player, given the same before, fails too; null never does.
    sound.NoneOpened("pulse");
    sound.NoneOpened("null");
    QCOMPARE(sound.ChooseForFile(), QByteArray("null"));
    there = Found({"pulse"}, "started again");
    QCOMPARE(sound.ChooseForFile(), QByteArray("pulse"));
    QCOMPARE(lines.Lines(),
             (QStringList{QStringLiteral("sound output: pulse"),
                          QStringLiteral("no sound output: libmpv could open none of pulse; "
                                         "movies play without sound"),
                          QStringLiteral("sound output: pulse")}));
  }

  // A server that comes later is found at a file's start once the interval has passed.
  void serverThatComesLaterIsTaken() {
    TSoundServices there;
    TSoundOutput sound(milliseconds(100), [&] { return there; });
    QCOMPARE(sound.ChooseForFile(), QByteArray("null"));
    there = Found({"pulse"});
    QCOMPARE(sound.ChooseForFile(), QByteArray("null"));
    QTRY_COMPARE_WITH_TIMEOUT(sound.ChooseForFile(), QByteArray("pulse"), 2000);
  }

  // The servers' sockets in the session's runtime folder; a file that is no socket is none.
  void lookFindsTheSessionsSockets() {
    QTemporaryDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    for (const char* name :
         {"PULSE_SERVER", "PULSE_RUNTIME_PATH", "PIPEWIRE_REMOTE", "PIPEWIRE_RUNTIME_DIR"})
      qunsetenv(name);
    const bool pulseSystemWide = QFile::exists(QStringLiteral("/run/pulse/native"));
    QVERIFY(!LookForSound().outputs.contains("pipewire"));
    QCOMPARE(LookForSound().outputs.contains("pulse"), pulseSystemWide);
    QVERIFY(QDir(runtime.path()).mkdir(QStringLiteral("pulse")));
    QVERIFY(MakeSocket(runtime.filePath(QStringLiteral("pulse/native"))));
    QFile notASocket(runtime.filePath(QStringLiteral("pipewire-0")));
    QVERIFY(notASocket.open(QIODevice::WriteOnly));
    const TSoundServices pulse = LookForSound();
    QVERIFY(pulse.outputs.contains("pulse"));
    QVERIFY(!pulse.outputs.contains("pipewire"));
    QVERIFY(notASocket.remove());
    QVERIFY(MakeSocket(runtime.filePath(QStringLiteral("pipewire-0"))));
    const TSoundServices both = LookForSound();
    QCOMPARE(both.outputs.mid(0, 2), (QByteArrayList{"pipewire", "pulse"}));
    // A server started again leaves a new socket.
    QVERIFY(QFile::remove(runtime.filePath(QStringLiteral("pulse/native"))));
    QVERIFY(MakeSocket(runtime.filePath(QStringLiteral("pulse/native"))));
    QVERIFY(LookForSound().identity != both.identity);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
  }

  // The real program on a machine without sound: with the output its own to choose, one line
  // says there is none and no output is tried; with ALSA asked for, libasound's messages stay off
  // stderr, and reach the log when its rules ask for them.
  void programWithoutSound_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QStringList>("movies");
    // Two movies with sound: the second is made ready in a player of its own.
    const QStringList two{ClipPath(QStringLiteral("av.mp4")),
                          ClipPath(QStringLiteral("shade-yellow-sound.mp4"))};
    QTest::newRow("chosen") << QString() << QString() << two;
    QTest::newRow("ALSA asked for") << QStringLiteral("alsa") << QString() << two.mid(0, 1);
    QTest::newRow("ALSA asked for, its messages too")
        << QStringLiteral("alsa") << QStringLiteral("velmora.media.libasound.debug=true")
        << two.mid(0, 1);
  }

  void programWithoutSound() {
    QFETCH(QString, output);
    QFETCH(QString, rules);
    QFETCH(QStringList, movies);
    if (MachineHasSound()) QSKIP("this machine has a sound card or a system-wide sound server");
    TempSettings settings;
    QTemporaryDir runtime;
    QProcessEnvironment env = ProgramEnvironment(settings, runtime.path());
    if (!output.isEmpty()) env.insert(QStringLiteral("VELMORA_AO"), output);
    if (!rules.isEmpty()) env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(ProgramPath(), movies);
    QVERIFY(program.waitForFinished(20000));
    QCOMPARE(program.exitCode(), 0);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(!err.contains(QStringLiteral("ALSA lib")), qPrintable(err));
    const QStringList lines = err.split(u'\n');
    if (output.isEmpty()) {
      QCOMPARE(lines.filter(QStringLiteral("no sound output")),
               QStringList{QStringLiteral("velmora.media: no sound output: no sound server or "
                                          "sound card found; movies play without sound")});
      QVERIFY2(lines.filter(QStringLiteral("libmpv ao")).isEmpty(), qPrintable(err));
      QVERIFY2(lines.filter(QStringLiteral("audio")).isEmpty(), qPrintable(err));
    }
    QCOMPARE(!lines.filter(QStringLiteral("velmora.media.libasound: libasound ")).isEmpty(),
             !rules.isEmpty());
  }

  // A PulseAudio server that starts while the program plays without sound plays the sound of a
  // movie after.
  void soundServerThatComesLaterIsHeard() {
    if (MachineHasSound()) QSKIP("this machine has a sound card or a system-wide sound server");
    const QString pulseaudio = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    const QString pactl = QStandardPaths::findExecutable(QStringLiteral("pactl"));
    QVERIFY2(!pulseaudio.isEmpty() && !pactl.isEmpty(),
             "pulseaudio and pactl (scripts/deps.sh) are not installed");
    TempSettings settings;
    QTemporaryDir runtime;
    QProcess program;
    QProcessEnvironment env = ProgramEnvironment(settings, runtime.path());
    env.insert(QStringLiteral("VELMORA_LIMITS"), QStringLiteral("media.sound=100"));
    program.setProcessEnvironment(env);
    QStringList movies;
    for (int i = 0; i < 6; ++i)
      movies << ClipPath(QStringLiteral("av.mp4"));
    program.start(ProgramPath(), movies);
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromUtf8(program.readAllStandardError()))
                                 .contains(QStringLiteral("playing ")),
                             10000);
    QVERIFY2(err.contains(QStringLiteral("no sound output")), qPrintable(err));

    // The server of the test's own, its socket where a session's is.
    const QString folder = runtime.filePath(QStringLiteral("pulse"));
    const QString socket = folder + QStringLiteral("/native");
    QVERIFY(QDir().mkpath(folder));
    QProcess pulse;
    QProcessEnvironment pulseEnv = QProcessEnvironment::systemEnvironment();
    pulseEnv.insert(QStringLiteral("PULSE_RUNTIME_PATH"), folder);
    pulseEnv.insert(QStringLiteral("HOME"), runtime.path());
    pulse.setProcessEnvironment(pulseEnv);
    pulse.setStandardOutputFile(QProcess::nullDevice());
    pulse.setStandardErrorFile(QProcess::nullDevice());
    pulse.start(pulseaudio,
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                 QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"),
                 QStringLiteral("--load=module-null-sink sink_name=heard"),
                 QStringLiteral("--load=module-native-protocol-unix socket=") + socket});
    QVERIFY(pulse.waitForStarted());
    // A stream from the program is what the server plays.
    const auto playing = [&] {
      QProcess list;
      QProcessEnvironment listEnv = QProcessEnvironment::systemEnvironment();
      listEnv.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket);
      list.setProcessEnvironment(listEnv);
      list.start(pactl,
                 {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
      return list.waitForFinished(3000) && list.exitCode() == 0 &&
             !list.readAllStandardOutput().trimmed().isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playing(), 10000);
    program.terminate();
    QVERIFY(program.waitForFinished(5000));
    pulse.terminate();
    QVERIFY(pulse.waitForFinished(5000));
    err += QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("velmora.media: sound output: pulse")), qPrintable(err));
    QCOMPARE(err.count(QStringLiteral("no sound output")), 1);
  }
};

QTEST_GUILESS_MAIN(SoundOutputTest)
#include "tst_SoundOutput.moc"
