// SPDX-License-Identifier: GPL-3.0-or-later
// File checks of the playlist on real files: existence, the size key's 32-bit rule and hidden
// files, and the DOS date-time key in local time with its 1980 to 2107 range.
#include "playlist/FileChecks.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

namespace {

// Creates path as a sparse file of the given size.
bool MakeFile(const QString& path, qint64 size) {
  // O_TRUNC empties a file left by an earlier row, so the same name can be used again. ftruncate()
  // then sets the length without writing data, which lets the rows of 4 GiB and more run on a
  // small disk.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool sized = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  // close() stands first in the condition so that the descriptor is released even when setting the
  // size failed.
  return ::close(fd) == 0 && sized;
}

// Sets access and modification time alike, then reads the time back. A file system with a narrower
// range may store another value without reporting an error, and that counts as false here too.
bool SetModified(const QString& path, qint64 seconds) {
  const timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  if (::utimes(QFile::encodeName(path).constData(), times) != 0) return false;
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 && info.st_mtime == seconds;
}

}  // namespace

// The tests share the files that initTestCase() makes once in FDir. Rows that need other sizes or
// times add files under names of their own.
class FileChecksTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir FDir;
  QString At(const char* name) const {
    return FDir.path() + QLatin1Char('/') + QString::fromUtf8(name);
  }

 private Q_SLOTS:
  void initTestCase() {
    // A fixed offset with no daylight saving: a key built from UTC instead of local time shows.
    ::setenv("TZ", "JST-9", 1);
    ::tzset();
    QVERIFY(FDir.isValid());
    // The sizes 1234 and 77 come back as the expected keys in entryFileSize_data(), so the two
    // places must change together.
    QVERIFY(MakeFile(At("movie.avi"), 1234));
    QVERIFY(MakeFile(At("empty.mpg"), 0));
    QVERIFY(MakeFile(At(".hidden.avi"), 10));
    QVERIFY(MakeFile(At("映画 été.mkv"), 77));
    // The folder carries a movie extension, so a check that went by the name would take it for a
    // file.
    QVERIFY(QDir().mkdir(At("folder.avi")));
    QVERIFY(QFile::link(At("movie.avi"), At("link.avi")));
    QVERIFY(QFile::link(At("folder.avi"), At("folderlink")));
    // The target is never created: the link itself exists, but following it fails.
    QVERIFY(QFile::link(At("nowhere.avi"), At("dangling.avi")));
  }

  void existence_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("folder");
    QTest::newRow("file") << QStringLiteral("movie.avi") << true << false;
    QTest::newRow("empty file") << QStringLiteral("empty.mpg") << true << false;
    QTest::newRow("hidden file") << QStringLiteral(".hidden.avi") << true << false;
    QTest::newRow("non-ASCII name") << QStringLiteral("映画 été.mkv") << true << false;
    QTest::newRow("folder") << QStringLiteral("folder.avi") << false << true;
    QTest::newRow("link to a file") << QStringLiteral("link.avi") << true << false;
    QTest::newRow("link to a folder") << QStringLiteral("folderlink") << false << true;
    QTest::newRow("dangling link") << QStringLiteral("dangling.avi") << false << false;
    QTest::newRow("missing") << QStringLiteral("missing.avi") << false << false;
    QTest::newRow("below a file") << QStringLiteral("movie.avi/x.avi") << false << false;
  }
  void existence() {
    QFETCH(QString, name);
    QFETCH(bool, file);
    QFETCH(bool, folder);
    const QString path = FDir.path() + QLatin1Char('/') + name;
    QCOMPARE(IsExistingFile(path), file);
    QCOMPARE(IsExistingFolder(path), folder);
  }

  void emptyPathIsNothing() {
    QVERIFY(!IsExistingFile(QString()));
    QVERIFY(!IsExistingFolder(QString()));
    // The two keys report failure differently: 0 for the size, -1 for the date.
    QCOMPARE(EntryFileSize(QString()), 0);
    QCOMPARE(DosDateTime(QString()), -1);
  }

  void entryFileSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");  // -1: do not create
    QTest::addColumn<qint32>("key");
    QTest::newRow("small") << QStringLiteral("movie.avi") << qint64(-1) << 1234;
    QTest::newRow("non-ASCII name") << QStringLiteral("映画 été.mkv") << qint64(-1) << 77;
    QTest::newRow("link to a file") << QStringLiteral("link.avi") << qint64(-1) << 1234;
    // The file holds 10 bytes and existence() counts it as a file, yet its size key is 0.
    QTest::newRow("hidden file") << QStringLiteral(".hidden.avi") << qint64(-1) << 0;
    QTest::newRow("folder") << QStringLiteral("folder.avi") << qint64(-1) << 0;
    QTest::newRow("dangling link") << QStringLiteral("dangling.avi") << qint64(-1) << 0;
    QTest::newRow("missing") << QStringLiteral("missing.avi") << qint64(-1) << 0;
    QTest::newRow("largest positive")
        << QStringLiteral("2g-1.avi") << qint64(0x7fffffff) << qint32(0x7fffffff);
    // The key is the low 32 bits read as a signed number: 2147483649 - 4294967296 = -2147483647.
    QTest::newRow("top bit set") << QStringLiteral("2g+1.avi") << qint64(0x80000001)
                                 << qint32(-2147483647);
    // All 32 bits set read as -1, so for sizes -1 is an ordinary key and no error mark.
    QTest::newRow("4 GiB - 1") << QStringLiteral("4g-1.avi") << qint64(0xffffffff) << -1;
    // 4294967301 - 4294967296 leaves 5; the bits above the low 32 are dropped.
    QTest::newRow("low bits of 4 GiB + 5")
        << QStringLiteral("4g+5.avi") << qint64(0x100000005) << 5;
  }
  void entryFileSize() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(qint32, key);
    const QString path = FDir.path() + QLatin1Char('/') + name;
    if (size >= 0) QVERIFY(MakeFile(path, size));
    QCOMPARE(EntryFileSize(path), key);
  }

  void dosDateTime_data() {
    QTest::addColumn<qint64>("seconds");  // since 1970 UTC; the comment gives local time
    QTest::addColumn<qint32>("key");
    // The date goes in the high 16 bits: (2001 - 1980) * 512 + 2 * 32 + 3 = 10819. The time goes
    // in the low 16: 4 * 2048 + 5 * 32 + 6 / 2 = 8355. Together 10819 * 65536 + 8355 = 709042339.
    QTest::newRow("2001-02-03 04:05:06") << qint64(981140706) << 709042339;
    QTest::newRow("odd seconds are halved down") << qint64(981140707) << 709042339;
    QTest::newRow("2024-02-29 12:30:00") << qint64(1709177400) << 1482515392;
    // Year 0, month 1 and day 1 give 33, and 33 * 65536 = 2162688. In UTC this moment is still in
    // 1979, so it passes only with local time.
    QTest::newRow("1980-01-01 00:00:00, the first") << qint64(315500400) << 2162688;
    QTest::newRow("1979-12-31 23:59:59, too early") << qint64(315500399) << -1;
    QTest::newRow("1970 epoch") << qint64(0) << -1;
    // Year 64 fills the top bit of the date half, so the signed key turns negative although the
    // date is valid. Only -1 itself means no date.
    QTest::newRow("2044-01-01 sets the top bit") << qint64(2335186800) << -2145320960;
    QTest::newRow("2107-12-31 23:59:59, the last") << qint64(4354786799) << -6307971;
    // The year field has 7 bits, up to 127 for 2107; 2108 would need 128.
    QTest::newRow("2108-01-01 00:00:00, too late") << qint64(4354786800) << -1;
  }
  void dosDateTime() {
    QFETCH(qint64, seconds);
    QFETCH(qint32, key);
    const QString path = At("dated.avi");
    QVERIFY(MakeFile(path, 1));
    // Not every file system can store dates as far out as 2107, so the row is skipped there rather
    // than failed.
    if (!SetModified(path, seconds)) QSKIP("the file system does not keep this time");
    QCOMPARE(DosDateTime(path), key);
  }

  void dosDateTimeOfOtherEntries_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dated");
    QTest::newRow("link to a file") << QStringLiteral("link.avi") << true;
    QTest::newRow("hidden file") << QStringLiteral(".hidden.avi") << true;
    QTest::newRow("folder") << QStringLiteral("folder.avi") << false;
    QTest::newRow("link to a folder") << QStringLiteral("folderlink") << false;
    QTest::newRow("dangling link") << QStringLiteral("dangling.avi") << false;
    QTest::newRow("missing") << QStringLiteral("missing.avi") << false;
  }
  void dosDateTimeOfOtherEntries() {
    QFETCH(QString, name);
    QFETCH(bool, dated);
    QVERIFY(SetModified(At("movie.avi"), 981140706));
    QVERIFY(SetModified(At(".hidden.avi"), 981140706));
    // The folder gets a valid time as well, so its -1 can only come from its being a folder.
    QVERIFY(SetModified(At("folder.avi"), 981140706));
    // A link answers with its target's date: link.avi was made during this run, but the key
    // expected is the one set on movie.avi.
    QCOMPARE(DosDateTime(FDir.path() + QLatin1Char('/') + name), dated ? 709042339 : -1);
  }
};

QTEST_GUILESS_MAIN(FileChecksTest)
#include "tst_FileChecks.moc"
