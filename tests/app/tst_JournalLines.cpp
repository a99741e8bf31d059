// SPDX-License-Identifier: GPL-3.0-or-later
// The real program's lines on a stderr that is the journal's stream: each carries its priority,
// so "journalctl -p warning" shows the movie that cannot be played; anywhere else (a terminal, a
// file, a stream the variable does not name) the lines stay as they are. A file name can make no
// line of its own.
#include "support/Clips.h"
#include "support/TempSettings.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Makes file, and answers the JOURNAL_STREAM that names it, or names another file when not
// named; empty when it cannot be made.
QString StreamOf(const QString& file, bool named) {
  QFile create(file);
  if (!create.open(QIODevice::WriteOnly)) return {};
  create.close();
  struct stat status {};
  if (::stat(QFile::encodeName(file).constData(), &status) != 0) return {};
  const qulonglong inode = static_cast<qulonglong>(status.st_ino) + (named ? 0 : 1);
  return QStringLiteral("%1:%2").arg(static_cast<qulonglong>(status.st_dev)).arg(inode);
}

QList<QByteArray> Lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QList<QByteArray> lines = file.readAll().split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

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
    const QString stream = StreamOf(errFile, named);
    QVERIFY(!stream.isEmpty());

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

  // A movie whose name holds a line break and then a line of the log's own form, a terminal
  // escape and a line separator: on stderr, in the journal and in the --log file, each line
  // stays one line with its own time or priority, and the name shows escaped.
  void namesMakeNoLinesOfTheirOwn_data() {
    QTest::addColumn<bool>("journal");
    QTest::newRow("stderr is the journal") << true;
    QTest::newRow("stderr is a file") << false;
  }
  void namesMakeNoLinesOfTheirOwn() {
    QFETCH(bool, journal);
    TempSettings settings;
    QTemporaryDir dir;
    const QString forged = QStringLiteral("2027-01-01T00:00:00.000+00:00 critical forged");
    const QString movie =
        dir.filePath(QStringLiteral("a.avi\n") + forged + QStringLiteral("\x1b[2J\u2028b.avi"));
    QVERIFY(QFile::copy(ClipPath(QStringLiteral("red.avi")), movie));
    const QByteArray shown =
        QFile::encodeName(dir.path()) + R"(/a.avi\n)" + forged.toUtf8() + R"(\x1b[2J\u2028b.avi)";
    const QString errFile = dir.filePath(QStringLiteral("stderr"));
    const QString logFile = dir.filePath(QStringLiteral("log"));
    const QString stream = StreamOf(errFile, true);
    QVERIFY(!stream.isEmpty());

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.ConfigHome());
    env.insert(QStringLiteral("VELMORA_AO"), QStringLiteral("null"));
    if (journal)
      env.insert(QStringLiteral("JOURNAL_STREAM"), stream);
    else
      env.remove(QStringLiteral("JOURNAL_STREAM"));
    process.setProcessEnvironment(env);
    process.setStandardErrorFile(errFile, QIODevice::Append);
    process.start(ProgramPath(), {QStringLiteral("--log"), logFile, movie});
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitCode(), 0);

    const QRegularExpression stamp(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(Z|[+-]\d\d:\d\d) \w+ )"));
    for (const QString& path : {errFile, logFile}) {
      const bool inFile = path == logFile;
      qsizetype named = 0;
      for (const QByteArray& line : Lines(path)) {
        if (inFile)
          QVERIFY2(stamp.match(QString::fromUtf8(line)).hasMatch(), line.constData());
        else if (journal)
          QVERIFY2(line.startsWith('<') && line.size() > 3 && line.at(2) == '>', line.constData());
        if (line.contains("forged")) QVERIFY2(line.contains(shown), line.constData());
        if (line.contains("playing " + shown)) ++named;
      }
      QVERIFY2(named == 1, qPrintable(path));
    }
  }
};

QTEST_MAIN(JournalLinesTest)
#include "tst_JournalLines.moc"
