// SPDX-License-Identifier: GPL-3.0-or-later
// The proof of play: its lines as a table, the lines after a run, a full disk, a partial line
// left by a crash, a writer killed with SIGKILL in the middle of its lines, and the journal's
// fields through a socket of the test's own.
#include "app/PlayLog.h"
#include "storage/FilePaths.h"
#include "support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Set by killedInTheMiddle for its child and looked for in main, where it turns this same program
// into the writer.
constexpr char kWriterVariable[] = "VELMORA_PLAY_LOG_WRITER";

// The times are fixed, so equal arguments give equal lines and the tests can compare whole files.
// The start is 2027-01-03T18:13:20.123Z, and 29877 ms later it is 18:13:50.000.
TPlayRecord Record(const QString& file,
                   TPlayRecord::TOutcome outcome = TPlayRecord::TOutcome::Ended,
                   const QString& reason = {}) {
  TPlayRecord record;
  record.file = file;
  record.start = QDateTime::fromMSecsSinceEpoch(1799000000123, Qt::UTC);
  record.end = record.start.addMSecs(29877);
  record.seconds = 29.877;
  record.outcome = outcome;
  record.reason = reason;
  return record;
}

// A file that cannot be opened reads as empty, so killedInTheMiddle can poll before its child has
// made the file.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether every line of text is a whole JSON object with a file, and the text ends in a line
// feed; the number of lines, -1 when not.
qsizetype WholeLines(const QByteArray& text) {
  if (!text.isEmpty() && !text.endsWith('\n')) return -1;
  // The text ends in a line feed, so the last piece of the split is empty and is no line: "a\nb\n"
  // gives "a", "b" and "". An empty text gives one empty piece, and the count is 0.
  QList<QByteArray> lines = text.split('\n');
  lines.removeLast();
  for (const QByteArray& line : lines) {
    const QJsonDocument json = QJsonDocument::fromJson(line);
    if (!json.isObject() || !json.object().contains(QStringLiteral("file"))) return -1;
  }
  return lines.size();
}

// A child that records until it is killed: long names, so that lines cross the kernel's pages.
int WriteUntilKilled(const QByteArray& path) {
  TPlayLog log(QString::fromLocal8Bit(path), {});
  const QString name =
      QStringLiteral("/m/") + QString(3000, QLatin1Char('n')) + QStringLiteral(".mp4");
  // The loop has no way out; the parent's kill ends it.
  for (int i = 0;; ++i) {
    log.Record(Record(name));
    // Drain comes after records 1, 21, 41 and so on, so the kill can also fall between a record
    // and the next drain.
    if (i % 20 == 0) log.Drain();
  }
}

// The fields of a journal entry in the native protocol.
QMap<QByteArray, QByteArray> Fields(const QByteArray& entry) {
  // A field comes either as KEY=value and a line feed, or as KEY, a line feed, the value's length
  // in eight bytes, the value and a line feed. The second form lets a value hold line feeds.
  QMap<QByteArray, QByteArray> fields;
  qsizetype at = 0;
  while (at < entry.size()) {
    const qsizetype newline = entry.indexOf('\n', at);
    const qsizetype equals = entry.indexOf('=', at);
    if (newline < 0) break;
    // An equals sign after the line feed belongs to a later field or to a value, so it does not
    // mark the short form.
    if (equals >= 0 && equals < newline) {
      fields.insert(entry.mid(at, equals - at), entry.mid(equals + 1, newline - equals - 1));
      at = newline + 1;
      continue;
    }
    const QByteArray key = entry.mid(at, newline - at);
    quint64 size = 0;
    // The length is little-endian, so the loop starts at the highest byte. The cast keeps bytes
    // from 0x80 up from being extended with sign bits.
    for (int i = 7; i >= 0; --i)
      size = size << 8 | static_cast<unsigned char>(entry.at(newline + 1 + i));
    fields.insert(key, entry.mid(newline + 9, static_cast<qsizetype>(size)));
    // Past the line feed, the eight length bytes, the value and its closing line feed. With a
    // 12-byte key at 0 and a 16-byte value, the value starts at 21 and the next field at 38.
    at = newline + 9 + static_cast<qsizetype>(size) + 1;
  }
  return fields;
}

}  // namespace

// Lets a test column hold a TPlayRecord; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(TPlayRecord)

class PlayLogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void line_data() {
    QTest::addColumn<TPlayRecord>("record");
    QTest::addColumn<QByteArray>("line");
    // The file as JSON gives it, and the outcome with what follows it.
    const auto line = [](const char* file, const char* outcome) {
      // The names are passed in with their quotes and escapes already written, so each row states
      // the exact bytes expected. The times and seconds are those that Record sets.
      return QByteArray("{\"file\":") + file +
             ",\"start\":\"2027-01-03T18:13:20.123Z\",\"end\":\"2027-01-03T18:13:50.000Z\","
             "\"seconds\":29.877,\"outcome\":" +
             outcome + "}\n";
    };
    QTest::newRow("ended") << Record(QStringLiteral("/m/a.mp4"))
                           << line("\"/m/a.mp4\"", "\"ended\"");
    QTest::newRow("skipped") << Record(QStringLiteral("/m/a.mp4"), TPlayRecord::TOutcome::Skipped)
                             << line("\"/m/a.mp4\"", "\"skipped\"");
    QTest::newRow("cannot play") << Record(QStringLiteral("/m/a.mp4"),
                                           TPlayRecord::TOutcome::CannotPlay,
                                           QStringLiteral("no \"video\""))
                                 << line("\"/m/a.mp4\"",
                                         "\"cannot play\",\"reason\":\"no \\\"video\\\"\"");
    QTest::newRow("off hours") << Record(QStringLiteral("/m/a.mp4"),
                                         TPlayRecord::TOutcome::OffHours)
                               << line("\"/m/a.mp4\"", "\"off hours\"");
    QTest::newRow("quotes and breaks") << Record(QStringLiteral("/m/\"a\"\\\n\t.mp4"))
                                       << line("\"/m/\\\"a\\\"\\\\\\n\\u0009.mp4\"", "\"ended\"");
    // The byte E9 alone is not valid UTF-8 and cannot stand in JSON text, so the name is written
    // as a file URL with the byte as %E9.
    QTest::newRow("not UTF-8") << Record(FilePaths::FromNative("/m/caf\xe9.mp4"))
                               << line("\"file:///m/caf%E9.mp4\"", "\"ended\"");
  }

  void line() {
    QFETCH(TPlayRecord, record);
    QFETCH(QByteArray, line);
    QCOMPARE(PlayLogLine(record), line);
  }

  void linesAfterRun() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plays.jsonl"));
    const QByteArray before = PlayLogLine(Record(QStringLiteral("/m/before.mp4")));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(before);
    old.close();
    {
      // The block ends the log's life before the file is read. Drain is not called, so the
      // destructor has to leave all three lines written, after the one already there.
      TPlayLog log(path, {});
      log.Record(Record(QStringLiteral("/m/1.mp4")));
      log.Record(Record(QStringLiteral("/m/2.mp4"), TPlayRecord::TOutcome::Skipped));
      log.Record(Record(QStringLiteral("/m/3.mp4"), TPlayRecord::TOutcome::CannotPlay,
                        QStringLiteral("not a movie")));
    }
    QCOMPARE(ReadAll(path),
             before + PlayLogLine(Record(QStringLiteral("/m/1.mp4"))) +
                 PlayLogLine(Record(QStringLiteral("/m/2.mp4"), TPlayRecord::TOutcome::Skipped)) +
                 PlayLogLine(Record(QStringLiteral("/m/3.mp4"), TPlayRecord::TOutcome::CannotPlay,
                                    QStringLiteral("not a movie"))));
  }

  void fullDiskSaidOnce() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plays.jsonl"));
    const QByteArray line = PlayLogLine(Record(QStringLiteral("/m/a.mp4")));
    TPlayLog log(path, {});
    {
      // Room for two and a half lines: the first two fit and the third breaks off in the middle.
      const FileSizeLimit disk(static_cast<rlim_t>(line.size() * 2 + line.size() / 2));
      QVERIFY(disk.Set());
      QTest::ignoreMessage(QtWarningMsg,
                           QRegularExpression(QStringLiteral("cannot write the play log")));
      for (int i = 0; i < 5; ++i)
        log.Record(Record(QStringLiteral("/m/a.mp4")));
      // Waits for the records before the file is read. The half of the third line must not stay
      // behind.
      QVERIFY(log.Drain());
      QCOMPARE(ReadAll(path), line + line);
    }
    // Five records less the two that fitted makes three lost. The limit object is gone by now, so
    // the next record can be written.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("takes lines again; 3 lost")));
    log.Record(Record(QStringLiteral("/m/a.mp4")));
    QVERIFY(log.Drain());
    // Two lines from before and the new one: the lost lines are counted but not written later.
    QCOMPARE(ReadAll(path), line + line + line);
  }

  void partialLineCut() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plays.jsonl"));
    const QByteArray whole = PlayLogLine(Record(QStringLiteral("/m/whole.mp4")));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // One whole line, then the first 20 bytes of another with no line feed, as a writer that died
    // would leave it.
    old.write(whole + whole.left(20));
    old.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("partial line")));
    {
      TPlayLog log(path, {});
      log.Record(Record(QStringLiteral("/m/next.mp4")));
    }
    // The fragment is cut before the new line is added; otherwise the two would run together into
    // one line that is not JSON.
    QCOMPARE(ReadAll(path), whole + PlayLogLine(Record(QStringLiteral("/m/next.mp4"))));
  }

  void killedInTheMiddle() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plays.jsonl"));
    QProcess writer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kWriterVariable), path);
    writer.setProcessEnvironment(env);
    writer.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(writer.waitForStarted());
    // By 300 lines the child is well into its writing, so the kill does not hit its start.
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(path).count('\n') >= 300, 20000);
    writer.kill();
    QVERIFY(writer.waitForFinished());
    // Counted once the child is gone, so the number no longer moves. A partial last line has no
    // line feed and is not counted.
    const qsizetype killed = ReadAll(path).count('\n');
    {
      TPlayLog log(path, {});
      log.Record(Record(QStringLiteral("/m/after.mp4")));
    }
    const QByteArray after = ReadAll(path);
    // Just one line more than the child finished: a partial tail was cut and no whole line was
    // lost. WholeLines gives -1 if any line is broken.
    QCOMPARE(WholeLines(after), killed + 1);
    QVERIFY(after.endsWith(PlayLogLine(Record(QStringLiteral("/m/after.mp4")))));
  }

  void journalFields() {
    QTemporaryDir folder;
    const QByteArray socketPath = QFile::encodeName(folder.filePath(QStringLiteral("journal")));
    // A datagram socket keeps each entry in one piece, so a single recv gets all of it. It is
    // bound before the log is made, so that there is an address to send to.
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.constData(), sizeof address.sun_path - 1);
    QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const QString name = QStringLiteral("/m/two\nlines.mp4");
    {
      TPlayLog log({}, QFile::decodeName(socketPath));
      log.Record(Record(name, TPlayRecord::TOutcome::CannotPlay, QStringLiteral("no video")));
    }
    // The kernel holds the datagram after the log is gone. The poll limits the wait to five
    // seconds, where recv alone would block for ever if nothing came.
    pollfd wait{fd, POLLIN, 0};
    QCOMPARE(::poll(&wait, 1, 5000), 1);
    QByteArray entry(65536, '\0');
    const ssize_t size = ::recv(fd, entry.data(), static_cast<size_t>(entry.size()), 0);
    ::close(fd);
    QVERIFY(size > 0);
    // Cuts off the unused zero bytes, which Fields would otherwise try to read as more of the
    // entry.
    entry.truncate(size);
    const QMap<QByteArray, QByteArray> fields = Fields(entry);
    QCOMPARE(fields.value("MESSAGE_ID"), QByteArray(kPlayMessageId));
    // The name holds a line feed and must come back whole, which needs the form with a length.
    QCOMPARE(fields.value("VELMORA_FILE"), name.toUtf8());
    QCOMPARE(fields.value("VELMORA_OUTCOME"), QByteArray("cannot play"));
    QCOMPARE(fields.value("VELMORA_REASON"), QByteArray("no video"));
    QCOMPARE(fields.value("VELMORA_START"), QByteArray("2027-01-03T18:13:20.123Z"));
    // 6 is the syslog level for information.
    QCOMPARE(fields.value("PRIORITY"), QByteArray("6"));
    // The message is one line, whatever the name holds.
    QVERIFY(!fields.value("MESSAGE").contains('\n'));
    QVERIFY(fields.value("MESSAGE").startsWith("cannot play: "));
  }
};

// Written out in place of a QTEST macro because the variable must be looked at before any test
// runs. A child that ran the tests would reach killedInTheMiddle itself and start further
// children.
int main(int argc, char** argv) {
  if (const QByteArray path = qgetenv(kWriterVariable); !path.isEmpty()) {
    QCoreApplication app(argc, argv);
    return WriteUntilKilled(path);
  }
  QCoreApplication app(argc, argv);
  PlayLogTest test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_PlayLog.moc"
