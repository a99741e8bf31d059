// SPDX-License-Identifier: GPL-3.0-or-later
// The INI text of the settings file: values that come back as they were, in both directions with
// QSettings; the quoting and escapes written; damaged lines that lose their own value and no other.
#include "storage/IniText.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What QSettings reads from bytes, as a file of its own.
QString QSettingsValue(const QByteArray& bytes, const QString& key) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.conf"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
  // Closing flushes QFile's buffer. QSettings opens the path by itself, so bytes still held back
  // here would be missing from what it reads.
  file.close();
  const QSettings settings(path, QSettings::IniFormat);
  // A value that QSettings split at bare commas is a string list, and a list of several items
  // turns into an empty string here. Missing quotes therefore show up as a wrong value.
  return settings.value(key).toString();
}

// The bytes of one value as QSettings writes them.
QByteArray QSettingsBytes(const QString& key, const QString& value) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.conf"));
  {
    // The inner scope matters: QSettings writes its changes out when it is destroyed, so it has to
    // be gone before the file is read below.
    QSettings settings(path, QSettings::IniFormat);
    settings.setValue(key, value);
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// Each `_data` slot fills a table, and the slot of the same name runs once per row, so a new case
// is usually just a new row.
class IniTextTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every value comes back as it was, through our text and through QSettings both ways.
  void roundTrip_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Whether QSettings agrees: it decodes what reads as a stored object of its own, and has no
    // UTF-8 form for a lone surrogate.
    QTest::addColumn<bool>("withQSettings");
    const auto row = [](const char* name, const QString& key, const QString& value,
                        bool withQSettings = true) {
      QTest::newRow(name) << key << value << withQSettings;
    };
    row("plain", QStringLiteral("Size"), QStringLiteral("2"));
    row("empty", QStringLiteral("Dir"), QString());
    row("a path with blanks", QStringLiteral("Files/1"), QStringLiteral("/movies/a b/c d.avi"));
    row("outer blanks", QStringLiteral("Files/2"), QStringLiteral("  both sides\t"));
    row("separators", QStringLiteral("Files/3"), QStringLiteral("a;b,c=d#e"));
    row("a list's look", QStringLiteral("Files/4"), QStringLiteral("a, b, c"));
    // The value ends in a backslash. Written singly, it would run into the line end instead of
    // standing for itself.
    row("quotes and backslashes", QStringLiteral("Files/5"),
        QStringLiteral("say \"hi\" C:\\dir\\ \\\"\\"));
    row("controls", QStringLiteral("Files/6"),
        QString::fromUtf8("line\nbreak\rtab\tbell\a\x01\x1f\x7f end"));
    row("a leading at", QStringLiteral("Files/7"), QStringLiteral("@home"));
    // One more at sign goes in front when writing and comes off when reading, so this value needs
    // three in the file to come back with two.
    row("two leading ats", QStringLiteral("Files/8"), QStringLiteral("@@x"));
    row("a stored object's look", QStringLiteral("Files/9"), QStringLiteral("@Variant(junk)"),
        false);
    row("accents and kanji", QStringLiteral("Files/10"), QString::fromUtf8("/films/été/日本.mkv"));
    row("beyond the BMP", QStringLiteral("Files/11"), QString::fromUtf8("\U0001F3AC clap"));
    // 0xD83C is the first half of the pair that encodes U+1F3AC, the character in the row above;
    // without its second half it is not valid text.
    row("a lone surrogate", QStringLiteral("Files/12"),
        QStringLiteral("half ") + QChar(0xD83C) + QStringLiteral(" of it"), false);
    row("a comment's look", QStringLiteral("Files/13"), QStringLiteral("; not a comment"));
    row("a section's look", QStringLiteral("Files/14"), QStringLiteral("[General]"));
    // The equals sign inside the key must be escaped, or the key would end there and the rest
    // would be read as value.
    row("odd key", QStringLiteral("Odd key%;=é"), QStringLiteral("v"));
    // Keys without a group are stored under [General], so a real group of that name must be
    // written differently, or this key would come back as plain Size.
    row("a group called General", QStringLiteral("General/Size"), QStringLiteral("5"));
    row("deeper groups", QStringLiteral("Movie/Sub/Name"), QStringLiteral("deep"));
  }

  void roundTrip() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, withQSettings);
    const QByteArray ours = IniBytes({{key, value}});
    const TIniRead read = ParseIni(ours);
    QCOMPARE(read.droppedLines, 0);
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // its argument.
    QCOMPARE(read.values, (TIniValues{{key, value}}));
    if (!withQSettings) return;
    QCOMPARE(QSettingsValue(ours, key), value);
    // Only the values are compared, not the bytes: QSettings may quote or escape the same value
    // differently.
    const TIniRead theirs = ParseIni(QSettingsBytes(key, value));
    QCOMPARE(theirs.droppedLines, 0);
    QCOMPARE(theirs.values, (TIniValues{{key, value}}));
  }

  // The line written: quoted only where a separator or an outer blank needs it, so that a file
  // edited by hand stays readable.
  void writtenText_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("plain") << QStringLiteral("/m/a b.avi") << QByteArray("K=/m/a b.avi");
    QTest::newRow("empty") << QString() << QByteArray("K=");
    QTest::newRow("outer blank") << QStringLiteral(" a") << QByteArray("K=\" a\"");
    QTest::newRow("comma") << QStringLiteral("a,b") << QByteArray("K=\"a,b\"");
    QTest::newRow("semicolon") << QStringLiteral("a;b") << QByteArray("K=\"a;b\"");
    // An inner quote is escaped but does not cause the whole value to be quoted.
    QTest::newRow("quote") << QStringLiteral("a\"b") << QByteArray("K=a\\\"b");
    QTest::newRow("backslash") << QStringLiteral("a\\b") << QByteArray("K=a\\\\b");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QByteArray("K=a\\nb");
    QTest::newRow("other control") << QString::fromUtf8("a\x01") << QByteArray("K=a\\x0001");
    QTest::newRow("leading at") << QStringLiteral("@a") << QByteArray("K=@@a");
    QTest::newRow("not ASCII") << QString::fromUtf8("é") << QByteArray("K=\xc3\xa9");
  }

  void writtenText() {
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    // The comparison covers the whole output, so an extra blank line or section would fail it too.
    // A key without a slash goes under [General].
    QCOMPARE(IniBytes({{QStringLiteral("K"), value}}), "[General]\n" + line + '\n');
  }

  // A damaged or foreign line loses its own value, never a neighbour's.
  void damagedLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TIniValues>("values");
    QTest::addColumn<int>("dropped");
    const QByteArray good = "[General]\nSize=2\n";
    const TIniValues size{{QStringLiteral("Size"), QStringLiteral("2")}};
    const auto with = [&](const char* key, const QString& value) {
      TIniValues more = size;
      more[QString::fromLatin1(key)] = value;
      return more;
    };
    QTest::newRow("nothing") << QByteArray() << TIniValues() << 0;
    // The byte E9 followed by a plain "t" is not valid UTF-8. The whole Dir line is dropped and
    // counted once, while Size before it and LastNum after it survive.
    QTest::newRow("not UTF-8") << good + "Dir=/films/\xe9t\xe9\nLastNum=3\n"
                               << with("LastNum", QStringLiteral("3")) << 1;
    // The value alone is 70 * 1024 = 71680 bytes. Reading must pick up again at the next line end,
    // or LastNum would be lost as well.
    QTest::newRow("a line longer than any value")
        << good + "Dir=" + QByteArray(70 * 1024, 'x') + "\nLastNum=3\n"
        << with("LastNum", QStringLiteral("3")) << 1;
    // Lines that hold no key and value are passed over without being counted, so the dropped count
    // stays 0 here and in the next two rows.
    QTest::newRow("no equals sign") << good + "just words\n" << size << 0;
    QTest::newRow("no key") << good + "=orphan\n  =x\n" << size << 0;
    QTest::newRow("comments") << "; a note\n# another\n" + good << size << 0;
    QTest::newRow("Windows line ends") << QByteArray("[General]\r\nSize=2\r\n") << size << 0;
    QTest::newRow("blanks around") << QByteArray("  [General]  \n  Size =  2  \n") << size << 0;
    // The section name runs to the line end when the bracket is missing, so the key 1 becomes
    // Files/1 rather than landing in General.
    QTest::newRow("a section never closed") << good + "[Files\n1=/a.avi\n"
                                            << with("Files/1", QStringLiteral("/a.avi")) << 0;
    QTest::newRow("general in small letters") << QByteArray("[general]\nSize=2\n") << size << 0;
    TIniValues quoteOnly = with("Dir", QStringLiteral("/films, old"));
    quoteOnly[QStringLiteral("LastNum")] = QStringLiteral("3");
    // The open quote ends with its line: Dir keeps its comma and loses only the quote, and LastNum
    // is still read as a key of its own.
    QTest::newRow("a quote never closed") << good + "Dir=\"/films, old\nLastNum=3\n"
                                          << quoteOnly << 0;
  }

  void damagedLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(TIniValues, values);
    QFETCH(int, dropped);
    const TIniRead read = ParseIni(bytes);
    QCOMPARE(read.values, values);
    QCOMPARE(read.droppedLines, dropped);
  }
};

QTEST_GUILESS_MAIN(IniTextTest)
#include "tst_IniText.moc"
