// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet status: its text, the escape of a path as a label, and the file as a real
// node_exporter's textfile collector serves it on loopback, changed, refreshed and ended.
#include "app/StatusFile.h"

#include "app/AppLimits.h"
#include "storage/FilePaths.h"
#include "support/ScopedLimits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Checks the status text and the label escape on fixed inputs, then follows one TStatusFile
// through its life in a temporary folder. The file is read back two ways: straight from disk, and
// over HTTP from a child node_exporter that watches the folder. The order of that last test
// matters: the status is set, changed, left alone to be refreshed and at last destroyed, and each
// step builds on the file the one before it left. Waiting is done by reading or scraping again
// until the expected text shows or kWaitMs runs out.
constexpr int kWaitMs = 10000;

// A file that cannot be opened reads as empty, which Sample turns into -1, so a missing file is
// not taken for a value of 0.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number a sample line of text gives, -1 when there is none.
double Sample(const QByteArray& text, const QByteArray& name) {
  // The name goes into the pattern unescaped, so it suits plain metric names. With the multiline
  // option the anchors hold it to one whole line: "velmora_movie_up 0" gives 0, while a "# TYPE
  // velmora_movie_up" line does not match.
  const QRegularExpression line(QStringLiteral("^%1 (\\S+)$").arg(QString::fromLatin1(name)),
                                QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(QString::fromUtf8(text));
  return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// A free port on loopback, for a child to listen on.
quint16 FreePort() {
  // Port 0 lets the system choose. The server closes on return, which frees the port for the
  // child; 0 means that listening failed.
  QTcpServer server;
  return server.listen(QHostAddress::LocalHost, 0) ? server.serverPort() : 0;
}

QByteArray Scrape(quint16 port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  // An exporter that is still starting gives an empty reply, so a caller's retry loop just scrapes
  // again.
  if (!socket.waitForConnected(1000)) return {};
  socket.write("GET /metrics HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray reply;
  // HTTP/1.0 without keep-alive has the server close the connection after its reply. That close,
  // or two seconds of silence, ends the loop, so no length has to be parsed. The headers stay in
  // the result.
  while (socket.waitForReadyRead(2000))
    reply += socket.readAll();
  return reply;
}

}  // namespace

class StatusFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void text() {
    TFleetStatus status;
    status.state = TFleetStatus::TState::Playing;
    status.path = QStringLiteral("/srv/movies/Spring sale.mp4");
    status.moviesStarted = 12;
    status.failures = 3;
    status.lastFrame = QDateTime::fromMSecsSinceEpoch(1798000000250, Qt::UTC);
    const QByteArray text = StatusText(status, QDateTime::fromMSecsSinceEpoch(1798000001000));
    // Comment and blank lines are dropped, so the comparison fixes every sample and its order but
    // not the wording of the help.
    const QByteArray samples = [&text] {
      QByteArray lines;
      for (const QByteArray& line : text.split('\n'))
        if (!line.startsWith('#') && !line.isEmpty()) lines += line + '\n';
      return lines;
    }();
    QCOMPARE(samples,
             QByteArrayLiteral("velmora_movie_up 1\n"
                               "velmora_movie_state{state=\"playing\"} 1\n"
                               "velmora_movie_state{state=\"held\"} 0\n"
                               "velmora_movie_state{state=\"still\"} 0\n"
                               "velmora_movie_state{state=\"off_hours\"} 0\n"
                               "velmora_movie_current_info{path=\"/srv/movies/Spring "
                               "sale.mp4\"} 1\n"
                               "velmora_movie_movies_started_total 12\n"
                               "velmora_movie_failures_total 3\n"
                               "velmora_movie_last_frame_timestamp_seconds 1798000000.250\n"
                               "velmora_movie_status_timestamp_seconds 1798000001.000\n"));
    // Each metric says its type once, before its samples.
    QVERIFY(
        text.contains("# TYPE velmora_movie_failures_total counter\n"
                      "velmora_movie_failures_total 3\n"));
    // Without a path there is no info sample at all. The brace in the search text matters, as
    // comment lines may name the metric without labels. A null frame time is still written, as 0;
    // a missing line would give -1.
    status.path.clear();
    status.lastFrame = {};
    const QByteArray still = StatusText(status, QDateTime::fromMSecsSinceEpoch(1798000001000));
    QVERIFY(!still.contains("velmora_movie_current_info{"));
    QCOMPARE(Sample(still, "velmora_movie_last_frame_timestamp_seconds"), 0.0);
  }

  void labelValue_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("label");
    QTest::newRow("plain") << QStringLiteral("/m/a.mp4") << QByteArray("/m/a.mp4");
    QTest::newRow("quote") << QStringLiteral("/m/\"a\".mp4") << QByteArray(R"(/m/\"a\".mp4)");
    // The path holds a backslash and the letter n, not a line feed. Doubling the backslash keeps
    // it apart from the next row, where a real line feed becomes backslash and n.
    QTest::newRow("backslash") << QStringLiteral("/m/a\\n.mp4") << QByteArray(R"(/m/a\\n.mp4)");
    QTest::newRow("line feed") << QStringLiteral("/m/a\nb.mp4") << QByteArray(R"(/m/a\nb.mp4)");
    // A lone E9 byte is not valid UTF-8, so the label is a file URL. Its percent signs cover the
    // space and the quotes too, which leaves nothing to escape.
    QTest::newRow("not UTF-8") << FilePaths::FromNative("/m/caf\xe9 \"1\".mp4")
                               << QByteArray(R"(file:///m/caf%E9%20%221%22.mp4)");
    QTest::newRow("UTF-8") << QStringLiteral("/m/caf\u00e9.mp4")
                           << QByteArray("/m/caf\xc3\xa9.mp4");
  }

  void labelValue() {
    QFETCH(QString, path);
    QFETCH(QByteArray, label);
    QCOMPARE(LabelValue(path), label);
  }

  void readByNodeExporter() {
    const QString exporter =
        QStandardPaths::findExecutable(QStringLiteral("prometheus-node-exporter"));
    if (exporter.isEmpty())
      QSKIP("prometheus-node-exporter is not installed (scripts/deps.sh installs it)");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("velmora-movie.prom"));
    const ScopedLimits limits(AppLimits());
    // Short enough for several refreshes to fall within kWaitMs.
    limits->statusRefresh = std::chrono::milliseconds(300);
    // Held by pointer so that the test can end it midway. If a check returns early, it is still
    // destroyed before the limits and the folder, which are declared above it.
    auto file = std::make_unique<TStatusFile>(path);
    TFleetStatus status;
    status.state = TFleetStatus::TState::Playing;
    // A quote, a backslash and a line feed together, so a real parser meets each escape.
    status.path = QStringLiteral("/m/\"Spring\" \\ sale\n2.mp4");
    status.moviesStarted = 1;
    status.lastFrame = QDateTime::currentDateTimeUtc();
    file->Set(status);

    const quint16 port = FreePort();
    QVERIFY(port != 0);
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(exporter, {QStringLiteral("--collector.disable-defaults"),
                          QStringLiteral("--collector.textfile"),
                          QStringLiteral("--collector.textfile.directory=") + folder.path(),
                          QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(port)});
    QVERIFY(node.waitForStarted());
    // A failed check returns from the method at once; the guard stops the child on that way out as
    // well.
    const auto stop = qScopeGuard([&node] {
      node.kill();
      node.waitForFinished();
    });
    QByteArray scraped;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (scraped = Scrape(port))
            .contains("velmora_movie_current_info{path=\"/m/\\\"Spring\\\" \\\\ "
                      "sale\\n2.mp4\"} 1\n"),
        (scraped + node.readAll()).constData(), kWaitMs);
    // Zero here means that the collector read the file without an error.
    QVERIFY2(scraped.contains("node_textfile_scrape_error 0\n"), scraped.constData());
    QVERIFY(scraped.contains("velmora_movie_state{state=\"playing\"} 1\n"));
    QVERIFY(scraped.contains("velmora_movie_movies_started_total 1\n"));

    status.state = TFleetStatus::TState::Held;
    file->Set(status);
    QTRY_VERIFY_WITH_TIMEOUT(Scrape(port).contains("velmora_movie_state{state=\"held\"} 1\n"),
                             kWaitMs);

    // Unchanged, it is written again: its time moves on.
    const double written = Sample(ReadAll(path), "velmora_movie_status_timestamp_seconds");
    // Rules out both -1, no such line, and 0, so the next wait compares with a real time.
    QVERIFY(written > 0);
    QTRY_VERIFY_WITH_TIMEOUT(
        Sample(ReadAll(path), "velmora_movie_status_timestamp_seconds") > written, kWaitMs);

    file.reset();
    // Read without waiting: the destructor has to have written the 0 by the time reset returns,
    // and the file has to stay.
    QCOMPARE(Sample(ReadAll(path), "velmora_movie_up"), 0.0);
    QTRY_VERIFY_WITH_TIMEOUT(Scrape(port).contains("\nvelmora_movie_up 0\n"), kWaitMs);
    // Nothing but the status is left in the folder.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("velmora-movie.prom")});
  }
};

QTEST_GUILESS_MAIN(StatusFileTest)
#include "tst_StatusFile.moc"
