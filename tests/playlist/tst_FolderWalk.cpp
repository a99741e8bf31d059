// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on real trees: which names are movies (case aside), name order then subfolders
// depth first (in a small tree and in one of a thousand files), hidden entries, links to files and
// folders, link loops, unreadable folders and folders too deep to open.
#include "playlist/FolderWalk.h"
#include "playlist/NameOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

// Leaves an empty file, which is enough because the walk is tested on names alone. The folder must
// exist already; the file is closed when the QFile goes out of scope.
bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

// Names are relative to root and may contain folders, which are made as needed, root included.
// Stops at the first failure, leaving what was made so far.
bool MakeTree(const QString& root, const QStringList& files) {
  for (const QString& name : files) {
    const QString path = root + QLatin1Char('/') + name;
    if (!QDir().mkpath(QFileInfo(path).path()) || !Touch(path)) return false;
  }
  return true;
}

}  // namespace

class FolderWalkTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void movieNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("taken");
    for (const QString& extension : kMovieExtensions)
      QTest::newRow(qPrintable(extension)) << QStringLiteral("a") + extension << true;
    for (const QString& extension : kPictureExtensions)
      QTest::newRow(qPrintable(QStringLiteral("picture ") + extension))
          << QStringLiteral("a") + extension << true;
    QTest::newRow("camera picture") << QStringLiteral("IMG_0001.JPG") << true;
    QTest::newRow("subtitle") << QStringLiteral("a.srt") << false;
    QTest::newRow("several dots") << QStringLiteral("a.b.mkv") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("映画 été.avi") << true;
    // Cameras write upper-case names; case never matters.
    QTest::newRow("upper case") << QStringLiteral("b.MPG") << true;
    QTest::newRow("camera file") << QStringLiteral("MVI_0001.MOV") << true;
    QTest::newRow("mixed case") << QStringLiteral("clip.Mp4") << true;
    QTest::newRow("upper case, longer extension") << QStringLiteral("c.M2TS") << true;
    QTest::newRow("not an ASCII letter") << QStringLiteral("b.AV\u0130") << false;
    QTest::newRow("text") << QStringLiteral("e.txt") << false;
    QTest::newRow("movie extension not last") << QStringLiteral("b.avi.txt") << false;
    QTest::newRow("longer extension") << QStringLiteral("b.webmx") << false;
    QTest::newRow("no dot") << QStringLiteral("avi") << false;
    QTest::newRow("hidden") << QStringLiteral(".hidden.avi") << false;
    QTest::newRow("only an extension") << QStringLiteral(".mov") << false;
  }
  void movieNames() {
    QFETCH(QString, name);
    QFETCH(bool, taken);
    QTemporaryDir dir;
    QVERIFY(Touch(dir.path() + QLatin1Char('/') + name));
    const QStringList expected =
        taken ? QStringList{dir.path() + QLatin1Char('/') + name} : QStringList{};
    QCOMPARE(MovieFilesIn(dir.path()), expected);
  }

  void walkOrder() {
    QTemporaryDir dir;
    const QString root = dir.path();
    // Made in an order that is not the name order, whatever order the file system keeps.
    QVERIFY(MakeTree(
        root,
        {QStringLiteral("clip10.avi"), QStringLiteral("MVI_0001.MOV"), QStringLiteral("a.avi"),
         QStringLiteral("Clip3.mov"), QStringLiteral("b.MPG"), QStringLiteral("clip2.avi"),
         QStringLiteral(".hidden.avi"), QStringLiteral("e.txt"), QStringLiteral("poster.PNG"),
         QStringLiteral("Sub1/menu.jpeg"), QStringLiteral("Sub1/menu.srt"),
         QStringLiteral("sub10/x.mpg"), QStringLiteral("Sub1/f.avi"),
         QStringLiteral("Sub1/deep/g.mov"), QStringLiteral("Sub1/deep/h.txt"),
         QStringLiteral("Sub1/a.avi"), QStringLiteral("sub2/e.mpg"),
         QStringLiteral(".hiddensub/h.avi"), QStringLiteral("folder.avi/i.avi")}));

    // The folder's own files in name order (as a file manager lists them: case aside, numbers
    // by value), then each subfolder's walk in name order; a folder named like a movie is a
    // folder.
    QStringList expected;
    for (const QString& name :
         {QStringLiteral("a.avi"), QStringLiteral("b.MPG"), QStringLiteral("clip2.avi"),
          QStringLiteral("Clip3.mov"), QStringLiteral("clip10.avi"), QStringLiteral("MVI_0001.MOV"),
          QStringLiteral("poster.PNG"), QStringLiteral("folder.avi/i.avi"),
          QStringLiteral("Sub1/a.avi"), QStringLiteral("Sub1/f.avi"),
          QStringLiteral("Sub1/menu.jpeg"), QStringLiteral("Sub1/deep/g.mov"),
          QStringLiteral("sub2/e.mpg"), QStringLiteral("sub10/x.mpg")})
      expected.append(root + QLatin1Char('/') + name);
    QCOMPARE(MovieFilesIn(root), expected);
    QCOMPARE(MovieFilesIn(root + QStringLiteral("/")), expected);
    QCOMPARE(
        MovieFilesIn(root + QStringLiteral("/Sub1")),
        QStringList({root + QStringLiteral("/Sub1/a.avi"), root + QStringLiteral("/Sub1/f.avi"),
                     root + QStringLiteral("/Sub1/menu.jpeg"),
                     root + QStringLiteral("/Sub1/deep/g.mov")}));
  }

  void nameOrder_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("case aside") << QStringLiteral("apple") << QStringLiteral("Banana");
    QTest::newRow("numbers by value") << QStringLiteral("ep9") << QStringLiteral("ep10");
    QTest::newRow("leading zeros") << QStringLiteral("ep007") << QStringLiteral("ep8");
    QTest::newRow("a prefix first") << QStringLiteral("clip") << QStringLiteral("clip 2");
    QTest::newRow("equal but for case: by bytes") << QStringLiteral("A") << QStringLiteral("a");
    QTest::newRow("numbers beyond 64 bits")
        << QStringLiteral("n99999999999999999999") << QStringLiteral("n100000000000000000000");
    QTest::newRow("zeros alone") << QStringLiteral("ep0") << QStringLiteral("ep1");
    QTest::newRow("equal numbers: by bytes") << QStringLiteral("ep007") << QStringLiteral("ep7");
    // A digit against another character compares as the digit itself would.
    QTest::newRow("digit before letter") << QStringLiteral("a1") << QStringLiteral("aa");
    QTest::newRow("punctuation before digit") << QStringLiteral("a-") << QStringLiteral("a1");
    QTest::newRow("case aside, beyond ASCII") << QStringLiteral("b") << QStringLiteral("Äpfel");
    QTest::newRow("beyond ASCII, equal but for case")
        << QStringLiteral("Éclair") << QStringLiteral("éclair");
    QTest::newRow("ASCII before CJK") << QStringLiteral("zz") << QStringLiteral("映画");
  }
  void nameOrder() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(NameLess(first, second));
    QVERIFY(!NameLess(second, first));
    QVERIFY(!NameLess(first, first));
  }

  void largeTreeOrder() {
    // Enough folders and files that the folders are read well ahead of their entries being
    // made; names sharing a long beginning and told apart only late, in either case.
    QTemporaryDir dir;
    const QString root = dir.path();
    QStringList expected;
    QStringList made;
    for (int season = 1; season <= 12; ++season) {
      const QString folder = root + QStringLiteral("/Season %1/").arg(season);
      for (const QString& sub : {QString(), QStringLiteral("extras/")})
        for (int clip = 1; clip <= 8; ++clip)
          for (int take = 1; take <= (sub.isEmpty() ? 12 : 2); ++take)
            expected.append(folder + sub +
                            QStringLiteral("%1 %2 take %3.avi")
                                .arg(clip % 2 ? QStringLiteral("Clip") : QStringLiteral("clip"))
                                .arg(clip)
                                .arg(take));
    }
    // Made in reverse, whatever order the file system keeps.
    for (auto it = expected.crbegin(); it != expected.crend(); ++it)
      made.append(it->mid(root.size() + 1));
    QVERIFY(MakeTree(root, made));
    QCOMPARE(MovieFilesIn(root), expected);
  }

  void nothingToWalk() {
    QTemporaryDir dir;
    QVERIFY(Touch(dir.path() + QStringLiteral("/a.avi")));
    QCOMPARE(MovieFilesIn(dir.path() + QStringLiteral("/missing")), QStringList());
    QCOMPARE(MovieFilesIn(dir.path() + QStringLiteral("/a.avi")), QStringList());
    // QDir takes an empty path for the current folder; the walk must not, or it would list
    // whatever lies there.
    QCOMPARE(MovieFilesIn(QString()), QStringList());
  }

  void links() {
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/root");
    const QString outside = dir.path() + QStringLiteral("/outside");
    QVERIFY(MakeTree(root, {QStringLiteral("a.avi"), QStringLiteral("sub/e.mpg")}));
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
    QVERIFY(MakeTree(outside, {QStringLiteral("o.avi")}));
    QVERIFY(MakeTree(elsewhere, {QStringLiteral("real.mov")}));
    // symlink() stores the target text as given, so ".." and "." below are resolved from the
    // folder that holds the link.
    const auto link = [](const QString& target, const QString& at) {
      return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) ==
             0;
    };
    // Leads from sub back to root; a walk that followed it blindly would go round in circles.
    QVERIFY(link(QStringLiteral(".."), root + QStringLiteral("/sub/loop")));
    QVERIFY(link(QStringLiteral("."), root + QStringLiteral("/sub/self")));
    QVERIFY(link(outside, root + QStringLiteral("/l1")));
    QVERIFY(link(outside, root + QStringLiteral("/l2")));
    QVERIFY(link(elsewhere + QStringLiteral("/real.mov"), root + QStringLiteral("/linked.mov")));
    // Has a movie name but no file behind it, so it must not be listed.
    QVERIFY(link(outside + QStringLiteral("/none.avi"), root + QStringLiteral("/dangling.avi")));
    QVERIFY(link(dir.path() + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
    // A third way into outside, this time with a movie name. It must count as a folder, and o.avi
    // must still appear just once.
    QVERIFY(link(outside, root + QStringLiteral("/folderlink.avi")));

    const QStringList files = MovieFilesIn(root);
    // Every file once: the loop back to the root, the link to its own folder and the second
    // link to the outside folder are not walked again.
    QStringList real;
    // Canonical paths resolve the links, so one file reached by two routes gives the same text
    // twice and the set below comes out smaller than the list.
    for (const QString& path : files)
      real.append(QFileInfo(path).canonicalFilePath());
    QCOMPARE(QSet<QString>(real.begin(), real.end()).size(), real.size());
    QStringList expected = {QFileInfo(root + QStringLiteral("/a.avi")).canonicalFilePath(),
                            QFileInfo(root + QStringLiteral("/sub/e.mpg")).canonicalFilePath(),
                            QFileInfo(outside + QStringLiteral("/o.avi")).canonicalFilePath(),
                            QFileInfo(elsewhere + QStringLiteral("/real.mov")).canonicalFilePath()};
    // Sorted because this check is about which files are found. It also leaves open which of the
    // links to outside is the one walked.
    real.sort();
    expected.sort();
    QCOMPARE(real, expected);
    // The link to a movie file is taken under its own name, before any subfolder.
    QVERIFY(files.indexOf(root + QStringLiteral("/linked.mov")) >= 0);
    QVERIFY(files.indexOf(root + QStringLiteral("/linked.mov")) <
            files.indexOf(root + QStringLiteral("/sub/e.mpg")));
  }

  void unreadableFolderIsSkipped() {
    // Root reads any folder, so the walk runs in a child that has given up root.
    QTemporaryDir dir;
    const QString root = dir.path();
    QVERIFY(MakeTree(root, {QStringLiteral("z.avi"), QStringLiteral("open/a.avi"),
                            QStringLiteral("locked/x.avi")}));
    // QTemporaryDir makes its folder for the owner only. The child may run as another user and
    // must still be able to enter it.
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/open")).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0) == 0);
    const QStringList expected = {root + QStringLiteral("/z.avi"),
                                  root + QStringLiteral("/open/a.avi")};
    // A process cannot take root back after giving it up this way, so only the child does so and
    // the test itself keeps its rights.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      // The group goes first, because without root the process could no longer change it. Exit
      // code 3 tells a failed drop from a wrong list, which gives 1. _exit() skips destructors and
      // exit handlers, so the child does not remove the folder the parent still uses.
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      ::_exit(MovieFilesIn(root) == expected ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0755);
    // Checked only after the locked folder has its rights back, since a failed check returns at
    // once and the temporary folder could then not be removed. A child that crashed ends up here,
    // as it has no exit code.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  void tooDeepToOpen() {
    // A chain of folders whose paths outgrow PATH_MAX: the reachable ones are walked, the rest
    // skipped silently. Built and removed relative to open folders, as no full path reaches it.
    QTemporaryDir dir;
    // 200 bytes stay below the usual limit of 255 for one name. With the slash each level adds 201
    // bytes, so 30 levels make 6030, well above Linux's PATH_MAX of 4096.
    const QByteArray part(200, 'd');
    constexpr int kLevels = 30;
    // fds[0] is the temporary folder and fds[n] the folder at depth n. All stay open until the
    // end, because the removal works through them.
    std::vector<int> fds = {::open(QFile::encodeName(dir.path()).constData(), O_RDONLY)};
    for (int level = 0; level < kLevels; ++level) {
      QVERIFY(::mkdirat(fds.back(), part.constData(), 0755) == 0);
      fds.push_back(::openat(fds.back(), part.constData(), O_RDONLY | O_DIRECTORY));
      QVERIFY(fds.back() >= 0);
      const int file = ::openat(fds.back(), "m.avi", O_WRONLY | O_CREAT, 0644);
      QVERIFY(file >= 0);
      ::close(file);
    }

    const QStringList files = MovieFilesIn(dir.path());
    QString path = dir.path();
    QStringList reachable;
    for (int level = 0; level < kLevels; ++level) {
      path += QLatin1Char('/') + QString::fromLatin1(part);
      // PATH_MAX includes the closing null byte, hence less than. The folder's path is measured,
      // not the movie's, as the folder is what has to be opened. With a temporary path of 20
      // bytes, level 20 has 4040 bytes and fits, while level 21 has 4241 and does not.
      if (QFile::encodeName(path).size() < PATH_MAX)
        reachable.append(path + QStringLiteral("/m.avi"));
    }
    // If every level were reachable, the comparison below would say nothing about folders that are
    // too deep.
    QVERIFY(reachable.size() < kLevels);
    QCOMPARE(files, reachable);

    // Goes from the deepest level up, since a folder must be empty to be removed. Each one is
    // emptied through its own descriptor and removed through its parent's.
    for (int level = kLevels; level > 0; --level) {
      QVERIFY(::unlinkat(fds[level], "m.avi", 0) == 0);
      ::close(fds[level]);
      QVERIFY(::unlinkat(fds[level - 1], part.constData(), AT_REMOVEDIR) == 0);
    }
    ::close(fds[0]);
  }
};

QTEST_GUILESS_MAIN(FolderWalkTest)
#include "tst_FolderWalk.moc"
