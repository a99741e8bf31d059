// SPDX-License-Identifier: GPL-3.0-or-later
// The folder walk on real trees: which names are movies, enumeration order then subfolders
// depth first, hidden entries, links to files and folders, link loops, unreadable folders and
// folders too deep to open.
#include "playlist/FolderWalk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

bool Touch(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly);
}

bool MakeTree(const QString& root, const QStringList& files) {
  for (const QString& name : files) {
    const QString path = root + QLatin1Char('/') + name;
    if (!QDir().mkpath(QFileInfo(path).path()) || !Touch(path)) return false;
  }
  return true;
}

// Names of a folder in the order the file system enumerates them.
QStringList EnumerationOrder(const QString& folder) {
  QStringList names;
  DIR* dir = ::opendir(QFile::encodeName(folder).constData());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir))
    names.append(QFile::decodeName(entry->d_name));
  ::closedir(dir);
  return names;
}

QStringList Filtered(const QStringList& names, const QStringList& wanted) {
  QStringList kept;
  for (const QString& name : names)
    if (wanted.contains(name)) kept.append(name);
  return kept;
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
    QTest::newRow("several dots") << QStringLiteral("a.b.mkv") << true;
    QTest::newRow("non-ASCII") << QStringLiteral("映画 été.avi") << true;
    QTest::newRow("upper case") << QStringLiteral("b.MPG") << false;
    QTest::newRow("mixed case") << QStringLiteral("b.Avi") << false;
    QTest::newRow("mpeg") << QStringLiteral("b.mpeg") << false;
    QTest::newRow("qt") << QStringLiteral("b.qt") << false;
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
    const QStringList own = {QStringLiteral("a.avi"), QStringLiteral("c.mov"),
                             QStringLiteral("d.mp4"), QStringLiteral("f.webm"),
                             QStringLiteral("g.m4v"), QStringLiteral("h.mkv")};
    QVERIFY(MakeTree(root, own));
    QVERIFY(MakeTree(
        root, {QStringLiteral("b.MPG"), QStringLiteral(".hidden.avi"), QStringLiteral("e.txt"),
               QStringLiteral("sub1/e.mpg"), QStringLiteral("sub2/f.avi"),
               QStringLiteral("sub2/deep/g.mov"), QStringLiteral("sub2/deep/h.txt"),
               QStringLiteral(".hiddensub/h.avi"), QStringLiteral("folder.avi/i.avi")}));

    // The folder's own files in enumeration order, then each subfolder's walk, also in
    // enumeration order; a folder named like a movie is a folder.
    QStringList expected;
    for (const QString& name : Filtered(EnumerationOrder(root), own))
      expected.append(root + QLatin1Char('/') + name);
    const QStringList subfolders =
        Filtered(EnumerationOrder(root),
                 {QStringLiteral("sub1"), QStringLiteral("sub2"), QStringLiteral("folder.avi")});
    QCOMPARE(subfolders.size(), 3);
    for (const QString& sub : subfolders) {
      if (sub == QStringLiteral("sub1")) expected.append(root + QStringLiteral("/sub1/e.mpg"));
      if (sub == QStringLiteral("folder.avi"))
        expected.append(root + QStringLiteral("/folder.avi/i.avi"));
      if (sub == QStringLiteral("sub2"))
        expected << root + QStringLiteral("/sub2/f.avi")
                 << root + QStringLiteral("/sub2/deep/g.mov");
    }
    QCOMPARE(MovieFilesIn(root), expected);
    QCOMPARE(MovieFilesIn(root + QStringLiteral("/")), expected);
    QCOMPARE(MovieFilesIn(root + QStringLiteral("/sub2")),
             QStringList({root + QStringLiteral("/sub2/f.avi"),
                          root + QStringLiteral("/sub2/deep/g.mov")}));
  }

  void nothingToWalk() {
    QTemporaryDir dir;
    QVERIFY(Touch(dir.path() + QStringLiteral("/a.avi")));
    QCOMPARE(MovieFilesIn(dir.path() + QStringLiteral("/missing")), QStringList());
    QCOMPARE(MovieFilesIn(dir.path() + QStringLiteral("/a.avi")), QStringList());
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
    const auto link = [](const QString& target, const QString& at) {
      return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) ==
             0;
    };
    QVERIFY(link(QStringLiteral(".."), root + QStringLiteral("/sub/loop")));
    QVERIFY(link(QStringLiteral("."), root + QStringLiteral("/sub/self")));
    QVERIFY(link(outside, root + QStringLiteral("/l1")));
    QVERIFY(link(outside, root + QStringLiteral("/l2")));
    QVERIFY(link(elsewhere + QStringLiteral("/real.mov"), root + QStringLiteral("/linked.mov")));
    QVERIFY(link(outside + QStringLiteral("/none.avi"), root + QStringLiteral("/dangling.avi")));
    QVERIFY(link(dir.path() + QStringLiteral("/nowhere"), root + QStringLiteral("/dangling")));
    QVERIFY(link(outside, root + QStringLiteral("/folderlink.avi")));

    const QStringList files = MovieFilesIn(root);
    // Every file once: the loop back to the root, the link to its own folder and the second
    // link to the outside folder are not walked again.
    QStringList real;
    for (const QString& path : files)
      real.append(QFileInfo(path).canonicalFilePath());
    QCOMPARE(QSet<QString>(real.begin(), real.end()).size(), real.size());
    QStringList expected = {QFileInfo(root + QStringLiteral("/a.avi")).canonicalFilePath(),
                            QFileInfo(root + QStringLiteral("/sub/e.mpg")).canonicalFilePath(),
                            QFileInfo(outside + QStringLiteral("/o.avi")).canonicalFilePath(),
                            QFileInfo(elsewhere + QStringLiteral("/real.mov")).canonicalFilePath()};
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
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/open")).constData(), 0755) == 0);
    QVERIFY(::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0) == 0);
    const QStringList expected = {root + QStringLiteral("/z.avi"),
                                  root + QStringLiteral("/open/a.avi")};
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
      if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
      ::_exit(MovieFilesIn(root) == expected ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0755);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
  }

  void tooDeepToOpen() {
    // A chain of folders whose paths outgrow PATH_MAX: the reachable ones are walked, the rest
    // skipped silently. Built and removed relative to open folders, as no full path reaches it.
    QTemporaryDir dir;
    const QByteArray part(200, 'd');
    constexpr int kLevels = 30;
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
      if (QFile::encodeName(path).size() < PATH_MAX)
        reachable.append(path + QStringLiteral("/m.avi"));
    }
    QVERIFY(reachable.size() < kLevels);
    QCOMPARE(files, reachable);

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
