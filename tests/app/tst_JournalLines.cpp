// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's lines on a stderr that is the journal's stream: each carries its priority,
// so "journalctl -p warning" shows the movie that cannot be played; anywhere else (a terminal, a
// file, a stream the variable does not name) the lines stay as they are.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class JournalLinesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void priorities_data() {
    QTest::addColumn<bool>("named");  // JOURNAL_STREAM names the stderr the program gets
    QTest::addColumn<bool>("set");    // JOURNAL_STREAM is set at all
    QTest::newRow("stderr is the journal") << true << true;
    QTest::newRow("another stream") << false << true;
    QTest::newRow("no journal") << false << false;
  }
  void priorities() {
    QFETCH(bool, named);
    QFETCH(bool, set);
    TempSettings settings;
    QTemporaryDir dir;
    // The journal's stream stands in as a file: the program checks device and inode alone.
    const QString errFile = dir.filePath(QStringLiteral("stderr"));
    QFile create(errFile);
    QVERIFY(create.open(QIODevice::WriteOnly));
    create.close();
    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(errFile).constData(), &status), 0);
    const qulonglong inode = static_cast<qulonglong>(status.st_ino) + (named ? 0 : 1);
    const QString stream =
        QStringLiteral("%1:%2").arg(static_cast<qulonglong>(status.st_dev)).arg(inode);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("velmora.*.info=true"));
    if (set)
      env.insert(QStringLiteral("JOURNAL_STREAM"), stream);
    else
      env.remove(QStringLiteral("JOURNAL_STREAM"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(errFile, QIODevice::Append);
    process.start(ProgramPath(), {dir.filePath(QStringLiteral("missing.avi"))});
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitCode(), 1);

    QFile err(errFile);
    QVERIFY(err.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = err.readAll().split('\n');
    bool sawWarning = false;
    bool sawInfo = false;
    for (const QByteArray& line : lines) {
      if (line.isEmpty()) continue;
      const bool marked = line.startsWith('<') && line.size() > 3 && line.at(2) == '>';
      QVERIFY2(marked == named, line.constData());
      if (line.contains("cannot play")) {
        sawWarning = true;
        if (named) QVERIFY2(line.startsWith("<4>"), line.constData());
      }
      if (line.contains("velmora-movie ") && line.contains(VELMORA_VERSION)) {
        sawInfo = true;
        if (named) QVERIFY2(line.startsWith("<6>"), line.constData());
      }
    }
    QVERIFY(sawWarning);
    QVERIFY(sawInfo);
  }
};

QTEST_MAIN(JournalLinesTest)
#include "tst_JournalLines.moc"
