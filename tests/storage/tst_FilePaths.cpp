// SPDX-License-Identifier: GPL-3.0-or-later
// File names as bytes: every name goes from the file system to the program's text and back
// byte for byte, also through a file:// URL; names that are UTF-8 read as the same text as ever.
#include "storage/FilePaths.h"

#include <QTest>

class FilePathsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::newRow("plain") << QByteArray("/movies/a b#c.avi") << true;
    QTest::newRow("UTF-8, two to four bytes")
        << QByteArray("/m/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x8E\xAC.mp4") << true;
    QTest::newRow("Latin-1") << QByteArray("/m/\xE9t\xE9.avi") << false;
    QTest::newRow("Shift-JIS") << QByteArray("/m/\x83\x65\x83\x58\x83\x67.avi") << false;
    QTest::newRow("stray continuation byte") << QByteArray("/m/\x80.avi") << false;
    QTest::newRow("truncated sequence at the end") << QByteArray("/m/a\xE6\x97") << false;
    QTest::newRow("overlong slash") << QByteArray("/m/\xC0\xAF.avi") << false;
    QTest::newRow("encoded surrogate") << QByteArray("/m/\xED\xB2\x80.avi") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("/m/\xF4\x90\x80\x80.avi") << false;
    QTest::newRow("every high byte") << [] {
      QByteArray all("/m/");
      for (int b = 0x80; b <= 0xFF; ++b)
        all.append(static_cast<char>(b));
      return all;
    }() << false;
    QTest::newRow("newline and 4000 bytes")
        << QByteArray("/m/line\nbreak") + QByteArray(4000, 'x') << true;
  }

  void roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    const QString text = FilePaths::FromNative(bytes);
    QCOMPARE(FilePaths::ToNative(text), bytes);
    if (utf8) QCOMPARE(text, QString::fromUtf8(bytes));
    // Undecodable bytes never become U+FFFD, which would lose them.
    QVERIFY(!text.contains(QChar(QChar::ReplacementCharacter)));
    // Through a URL, as drops and the playlist file carry names.
    const QByteArray url = FilePaths::ToUrl(text);
    QVERIFY(url.startsWith("file:///"));
    for (const char c : url)
      QVERIFY2(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F, url);
    QCOMPARE(FilePaths::ToNative(FilePaths::FromUrl(QUrl::fromEncoded(url))), bytes);
  }

  void otherUrlsNameNoFile() {
    QCOMPARE(FilePaths::FromUrl(QUrl(QStringLiteral("http://host/x.mp4"))), QString());
    QCOMPARE(FilePaths::FromUrl(QUrl()), QString());
  }
};

QTEST_GUILESS_MAIN(FilePathsTest)
#include "tst_FilePaths.moc"
