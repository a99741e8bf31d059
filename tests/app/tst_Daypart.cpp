// SPDX-License-Identifier: GPL-3.0-or-later
// The README's recipe for morning and evening lists, as the README gives it: its script puts the
// list of the hour in place, the real program follows it from one list to the other, and the
// service and timer are units systemd takes without a word.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int kWaitMs = 20000;

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The README's code block that starts with the line, or after the line that names it.
QByteArray Block(const QByteArray& readme, const QByteArray& first) {
  const qsizetype at = readme.indexOf("\n" + first + "\n");
  if (at < 0) return {};
  const qsizetype start = readme.lastIndexOf("```", at);
  const qsizetype body = readme.indexOf('\n', start) + 1;
  const qsizetype end = readme.indexOf("\n```", at);
  return start < 0 || end < 0 ? QByteArray() : readme.mid(body, end - body + 1);
}

}  // namespace

class DaypartTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    readme_ = ReadAll(QStringLiteral(VELMORA_README));
    script_ = Block(readme_, "#!/bin/sh");
    QVERIFY2(script_.contains("Playlist.m3u8"), "the README holds no daypart script");
  }

  // At 07:00 the morning list, at 18:00 the evening one; the player plays from the new list.
  void playerFollowsTheHours() {
    TempSettings settings;
    const QString folder = settings.ConfigHome() + QStringLiteral("/Velmora");
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/lists")));
    const QString morning = ClipPath(QStringLiteral("h264.mp4"));
    const QString evening = ClipPath(QStringLiteral("mpeg4.avi"));
    QVERIFY(WriteFile(folder + QStringLiteral("/lists/morning.m3u8"), morning.toUtf8() + '\n'));
    QVERIFY(WriteFile(folder + QStringLiteral("/lists/evening.m3u8"), evening.toUtf8() + '\n'));
    QTemporaryDir bin;
    const QString script = bin.filePath(QStringLiteral("velmora-daypart"));
    QVERIFY(WriteFile(script, script_));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The hour the script reads, from a date of the test's.
    QVERIFY(WriteFile(bin.filePath(QStringLiteral("date")), "#!/bin/sh\necho \"$TEST_HOUR\"\n"));
    QFile::setPermissions(bin.filePath(QStringLiteral("date")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto runAt = [&](const QString& hour) {
      QProcess run;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
      env.insert(QStringLiteral("PATH"), bin.path() + u':' + env.value(QStringLiteral("PATH")));
      env.insert(QStringLiteral("TEST_HOUR"), hour);
      run.setProcessEnvironment(env);
      run.start(script, {});
      return run.waitForFinished(kWaitMs) && run.exitStatus() == QProcess::NormalExit &&
             run.exitCode() == 0;
    };
    const QString playlist = folder + QStringLiteral("/Playlist.m3u8");
    QVERIFY(runAt(QStringLiteral("07")));
    QCOMPARE(ReadAll(playlist), morning.toUtf8() + '\n');
    // Run again within the same part of the day, it leaves the list alone.
    const QDateTime written = QFileInfo(playlist).lastModified();
    QVERIFY(runAt(QStringLiteral("16")));
    QCOMPARE(QFileInfo(playlist).lastModified(), written);

    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    player.setProcessEnvironment(env);
    player.start(ProgramPath(), {});
    const auto stop = qScopeGuard([&player] {
      player.kill();
      player.waitForFinished();
    });
    QByteArray log;
    const auto logged = [&](const QByteArray& line) {
      log += player.readAllStandardError();
      return log.contains(line);
    };
    QVERIFY2(QTest::qWaitFor([&] { return logged(PlayingName(morning)); }, kWaitMs),
             log.constData());
    QVERIFY(runAt(QStringLiteral("18")));
    QCOMPARE(ReadAll(playlist), evening.toUtf8() + '\n');
    QVERIFY2(QTest::qWaitFor([&] { return logged(PlayingName(evening)); }, kWaitMs),
             log.constData());
    QVERIFY(!QFile::exists(folder + QStringLiteral("/.Playlist.m3u8.new")));
  }

  // The service and the timer as the README gives them: systemd reads them without a complaint,
  // and the timer's times are times.
  void unitsAreTaken() {
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty()) QSKIP("systemd-analyze is not installed");
    const QByteArray service = Block(readme_, "# ~/.config/systemd/user/velmora-daypart.service");
    const QByteArray timer = Block(readme_, "# ~/.config/systemd/user/velmora-daypart.timer");
    QVERIFY(service.contains("ExecStart="));
    QVERIFY(timer.contains("OnCalendar="));
    // A user's manager of its own, in a home where the script stands as the README puts it.
    QTemporaryDir home;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString units = home.filePath(QStringLiteral(".config/systemd/user"));
    QVERIFY(QDir().mkpath(units) && QDir().mkpath(home.filePath(QStringLiteral(".local/bin"))));
    const QString script = home.filePath(QStringLiteral(".local/bin/velmora-daypart"));
    QVERIFY(WriteFile(script, script_));
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(WriteFile(units + QStringLiteral("/velmora-daypart.service"), service));
    QVERIFY(WriteFile(units + QStringLiteral("/velmora-daypart.timer"), timer));
    QProcess verify;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    verify.setProcessEnvironment(env);
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, {QStringLiteral("--user"), QStringLiteral("verify"),
                           units + QStringLiteral("/velmora-daypart.timer"),
                           units + QStringLiteral("/velmora-daypart.service")});
    QVERIFY(verify.waitForFinished(kWaitMs));
    const QByteArray said = verify.readAll();
    // A calendar it cannot read is only a warning: nothing may be said at all.
    QVERIFY2(verify.exitCode() == 0 && said.trimmed().isEmpty(), said.constData());
    const QRegularExpression calendar(QStringLiteral("^OnCalendar=(.+)$"),
                                      QRegularExpression::MultilineOption);
    const QRegularExpressionMatch when = calendar.match(QString::fromUtf8(timer));
    QVERIFY(when.hasMatch());
    QProcess times;
    times.start(analyze, {QStringLiteral("calendar"), when.captured(1)});
    QVERIFY(times.waitForFinished(kWaitMs));
    QCOMPARE(times.exitCode(), 0);
  }

 private:
  QByteArray readme_;
  QByteArray script_;
};

QTEST_GUILESS_MAIN(DaypartTest)
#include "tst_Daypart.moc"
