// SPDX-License-Identifier: GPL-3.0-or-later
// Display texts of playlist entries: the name without folder and last extension, with "/" the
// only separator and multi-byte characters never split.
#include "playlist/DisplayText.h"

#include <QTest>

// Qt Test pairs displayText with displayText_data by name and runs it once for each row, so a new
// case needs only another row.
class DisplayTextTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void displayText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    const auto row = [](const char* tag, const char16_t* path, const char16_t* text) {
      QTest::newRow(tag) << QString::fromUtf16(path) << QString::fromUtf16(text);
    };
    row("folders", u"/home/me/movies/a.avi", u"a");
    row("several dots", u"/x/a.b.avi", u"a.b");
    row("dotted folder", u"/x.y/z/movie", u"movie");
    row("no folder", u"clip.mpg", u"clip");
    row("no extension", u"/x/README", u"README");
    row("trailing dot", u"/x/a.", u"a");
    // The only dot is at index 0, so nothing would be left before it, and the name stays whole.
    // ".hidden.avi" in the next row has a later dot and loses just ".avi".
    row("only a leading dot", u"/x/.avi", u".avi");
    row("hidden with extension", u"/x/.hidden.avi", u".hidden");
    // The last dot is at index 1, so the text before it is the single first dot.
    row("two leading dots", u"/x/..avi", u".");
    row("folder ends the path", u"/x/y/", u"");
    row("empty", u"", u"");
    row("non-ASCII folder and name", u"/映画/été.avi", u"été");
    row("multi-byte around dots", u"/m/日本.語.映画.mkv", u"日本.語.映画");
    row("multi-byte extension", u"/m/あ.動画", u"あ");
    row("backslash is a name character", u"/m/a\\b.avi", u"a\\b");
    row("windows-looking path", u"C:\\movies\\a.avi", u"C:\\movies\\a");
    row("colon is a name character", u"/m/c:d.mov", u"c:d");
    row("dot in folder, none in name", u"/m/v1.0/clip", u"clip");
    // U+1F3AC takes two UTF-16 units, which must stay together.
    row("emoji outside the BMP", u"/m/\U0001F3AC.x.webm", u"\U0001F3AC.x");
  }
  void displayText() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    QCOMPARE(DisplayText(path), text);
  }
};

QTEST_GUILESS_MAIN(DisplayTextTest)
#include "tst_DisplayText.moc"
