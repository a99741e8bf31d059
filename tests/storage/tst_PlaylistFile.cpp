// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist's own file: every name goes through it and back byte for byte; lists written by
// other programs read as they mean; a missing file is told from one that cannot be read; saves
// come in bursts but make one write a second at most, atomically, and a failed write keeps the
// old file and says so.
#include "storage/FilePaths.h"
#include "storage/OwnFileRead.h"
#include "storage/PlaylistFile.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedLimits.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <ftw.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using TStatus = TPlaylistFileRead::TStatus;

// The bytes of a literal, NUL bytes inside it included.
template <size_t N>
QByteArray Bytes(const char (&text)[N]) {
  return QByteArray(text, static_cast<qsizetype>(N - 1));
}

struct NameCase {
  const char* name;
  QByteArray bytes;
  bool plain;  // written as it stands, not as a file:// URL
};

std::vector<NameCase> AwkwardNames() {
  return {
      {"plain", "/movies/a b.avi", true},
      {"blanks at both ends", "/m/  two blanks  ", true},
      {"# first in the file name", "/m/#1 intro.avi", true},
      {"# first in a folder name", "/#m/a.avi", true},
      {"UTF-8 within 16 bits", "/m/\xC3\xA9t\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.mp4", true},
      {"UTF-8 past 16 bits", "/m/\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xAC.mp4", true},
      {"looks like a URL inside", "/m/http://host/a.avi", true},
      {"lone %", "/m/100%.avi", true},
      {"%20 as it stands", "/m/a%20b.avi", true},
      {"tab", "/m/a\tb.avi", true},
      {"4000 bytes", "/m/" + QByteArray(4000, 'x'), true},
      {"newline inside", "/m/line\nbreak.avi", false},
      {"carriage return at the end", "/m/a.avi\r", false},
      {"Latin-1 file name", "/m/\xE9t\xE9.avi", false},
      {"Latin-1 folder name", "/Fran\xE7ois/a.avi", false},
      {"Shift-JIS file and folder", "/\x83\x65\x83\x58/\x83\x67.avi", false},
      {"lone % beside Latin-1", "/m/100%\xE9.avi", false},
      {"%20 as it stands beside Latin-1", "/m/a%20b\xE9.avi", false},
      {"? and # beside Latin-1", "/m/a?b#c\xE9.avi", false},
      {"4000 bytes with Latin-1", "/m/\xE9" + QByteArray(4000, 'y'), false},
  };
}

QStringList Paths(const std::vector<QByteArray>& names) {
  QStringList paths;
  for (const QByteArray& name : names)
    paths.append(FilePaths::FromNative(name));
  return paths;
}

std::vector<QByteArray> NativeNames(const QStringList& paths) {
  std::vector<QByteArray> names;
  for (const QString& path : paths)
    names.push_back(FilePaths::ToNative(path));
  return names;
}

// Reads through the native name, which QFile cannot take when it is not UTF-8.
QByteArray FileContent(const QString& path) {
  QByteArray content;
  const int fd = ::open(FilePaths::ToNative(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return content;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    content.append(buffer, got);
  ::close(fd);
  return content;
}

// When the file's data was last written, in nanoseconds.
qint64 ModifiedNs(const QString& path) {
  struct stat info {};
  if (::stat(FilePaths::ToNative(path).constData(), &info) != 0) return 0;
  return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool WriteFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// QTemporaryDir removes its tree through QString names, which cannot name a folder that is not
// UTF-8; such a folder is removed first, through its bytes, when this goes.
class OddFolder final {
 public:
  explicit OddFolder(const QByteArray& path) : path_(path) {}
  ~OddFolder() {
    ::nftw(
        path_.constData(),
        [](const char* name, const struct stat*, int, FTW*) { return ::remove(name); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  OddFolder(const OddFolder&) = delete;
  OddFolder& operator=(const OddFolder&) = delete;

 private:
  QByteArray path_;
};

// Every file and folder under root, with the files' content: what a failed write must leave
// exactly as it was.
std::map<QString, QByteArray> Snapshot(const QString& root) {
  std::map<QString, QByteArray> entries;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    entries[path] = it.fileInfo().isDir() ? QByteArrayLiteral("<folder>") : FileContent(path);
  }
  return entries;
}

// Watches a folder through inotify: each file created in it is a write begun (the temporary
// file; the rename that ends a write creates nothing), each rename onto the name is a write
// ended. Counts what the file system saw, with no hook in the code under test.
class FolderWatch final {
 public:
  FolderWatch(const QString& folder, const QByteArray& fileName) : fileName_(fileName) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    watch_ =
        ::inotify_add_watch(fd_, FilePaths::ToNative(folder).constData(), IN_CREATE | IN_MOVED_TO);
  }
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool Valid() const { return fd_ >= 0 && watch_ >= 0; }
  int Begun() {
    Drain();
    return begun_;
  }
  int Ended() {
    Drain();
    return ended_;
  }

 private:
  void Drain() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const QByteArray name(buffer + at + sizeof event);
        if (event.mask & IN_CREATE) ++begun_;
        if ((event.mask & IN_MOVED_TO) && name == fileName_) ++ended_;
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
  }

  QByteArray fileName_;
  int fd_ = -1;
  int watch_ = -1;
  int begun_ = 0;
  int ended_ = 0;
};

// Catches messages from every thread, the writer's included, for as long as it lives.
class MessageCatcher final {
 public:
  struct Message {
    QtMsgType type;
    QByteArray category;
    QString text;
  };
  MessageCatcher() {
    Instance() = this;
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~MessageCatcher() {
    qInstallMessageHandler(previous_);
    Instance() = nullptr;
  }
  MessageCatcher(const MessageCatcher&) = delete;
  MessageCatcher& operator=(const MessageCatcher&) = delete;

  std::vector<Message> Messages() const {
    const QMutexLocker lock(&mutex_);
    return messages_;
  }

 private:
  static MessageCatcher*& Instance() {
    static MessageCatcher* instance = nullptr;
    return instance;
  }
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    MessageCatcher* self = Instance();
    const QMutexLocker lock(&self->mutex_);
    self->messages_.push_back({type, QByteArray(context.category), text});
  }

  QtMessageHandler previous_ = nullptr;
  mutable QMutex mutex_;
  std::vector<Message> messages_;
};

QStringList NumberedList(const QString& stem, int count) {
  QStringList paths;
  for (int i = 0; i < count; ++i)
    paths.append(QStringLiteral("/movies/%1/episode %2.mkv").arg(stem).arg(i));
  return paths;
}

}  // namespace

class PlaylistFileTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void roundTrip_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("plain");
    for (const NameCase& name : AwkwardNames())
      QTest::newRow(name.name) << name.bytes << name.plain;
  }

  void roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, plain);
    // Neighbours on both sides show that the name's line neither swallows nor splits a line.
    const std::vector<QByteArray> names = {"/m/before.avi", bytes, "/m/after.avi"};
    const QByteArray content = PlaylistFileBytes(Paths(names));

    const QList<QByteArray> lines = content.split('\n');
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QByteArray("#EXTM3U"));
    QCOMPARE(lines[1], names[0]);
    QCOMPARE(lines[3], names[2]);
    QCOMPARE(lines[4], QByteArray());
    if (plain) {
      QCOMPARE(lines[2], bytes);
    } else {
      QVERIFY2(lines[2].startsWith("file:///"), lines[2]);
      for (const char c : lines[2])
        QVERIFY2(static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F,
                 lines[2]);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    {
      TPlaylistFile file(path);
      file.Save(Paths(names));
      QVERIFY(file.Flush());
    }
    QCOMPARE(FileContent(path), content);
    const TPlaylistFileRead read = ReadPlaylistFile(path);
    QCOMPARE(read.status, TStatus::Read);
    QCOMPARE(read.bytes, content);
    QCOMPARE(NativeNames(read.paths), names);
  }

  // All the names in one list, in a configuration folder that does not exist yet and whose own
  // name is neither UTF-8 nor plain.
  void wholeTableInOneFileInAnOddFolder() {
    std::vector<QByteArray> names;
    for (const NameCase& name : AwkwardNames())
      names.push_back(name.bytes);
    QTemporaryDir dir;
    const QByteArray folder = FilePaths::ToNative(dir.path()) + "/Conf \xE9\x83\x65 #1";
    const OddFolder removed(folder);
    const QString path = FilePaths::FromNative(folder + "/Playlist.m3u8");
    TPlaylistFile file(path);
    file.Save(Paths(names));
    QVERIFY(file.Flush());
    const TPlaylistFileRead read = ReadPlaylistFile(path);
    QCOMPARE(read.status, TStatus::Read);
    QCOMPARE(NativeNames(read.paths), names);
    QVERIFY(file.IsOwnContent(read.bytes));
  }

  // A relative name would be read against the playlist's folder, not the folder it was meant
  // against: it is written as the absolute path it names now.
  void relativeNamesAreWrittenAbsolute() {
    const QStringList given = {QStringLiteral("#first.avi"), QStringLiteral("sub/b.avi")};
    const QByteArray content = PlaylistFileBytes(given);
    const QString current = QDir::currentPath();
    QCOMPARE(content, "#EXTM3U\n" + (current + QStringLiteral("/#first.avi\n")).toUtf8() +
                          (current + QStringLiteral("/sub/b.avi\n")).toUtf8());
    QCOMPARE(ParsePlaylistFile(content, QStringLiteral("/elsewhere")),
             QStringList({current + QStringLiteral("/#first.avi"),
                          current + QStringLiteral("/sub/b.avi")}));
  }

  void emptyListIsAFileOfItsOwn() {
    QCOMPARE(PlaylistFileBytes({}), QByteArray("#EXTM3U\n"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    TPlaylistFile file(path);
    file.Save({});
    QVERIFY(file.Flush());
    const TPlaylistFileRead read = ReadPlaylistFile(path);
    QCOMPARE(read.status, TStatus::Read);
    QVERIFY(read.paths.isEmpty());
    QCOMPARE(read.bytes, QByteArray("#EXTM3U\n"));
  }

  void otherProgramsLines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("expected");  // empty: the line names nothing
    QTest::addColumn<bool>("relative");        // expected is under the playlist's folder

    QTest::newRow("absolute") << QByteArray("/m/a b.avi") << QByteArray("/m/a b.avi") << false;
    QTest::newRow("Latin-1 bytes kept")
        << QByteArray("/m/\xE9t\xE9.avi") << QByteArray("/m/\xE9t\xE9.avi") << false;
    QTest::newRow("relative") << QByteArray("sub/b.avi") << QByteArray("sub/b.avi") << true;
    QTest::newRow("relative with ..") << QByteArray("../x.avi") << QByteArray("../x.avi") << true;
    QTest::newRow("relative, Latin-1") << QByteArray("\xE9.avi") << QByteArray("\xE9.avi") << true;
    QTest::newRow("relative with a colon")
        << QByteArray("a:b.avi") << QByteArray("a:b.avi") << true;
    QTest::newRow("file URL, %20")
        << QByteArray("file:///m/a%20b.avi") << QByteArray("/m/a b.avi") << false;
    QTest::newRow("file URL, %E9")
        << QByteArray("file:///m/%E9t%E9.avi") << QByteArray("/m/\xE9t\xE9.avi") << false;
    QTest::newRow("file URL, UTF-8 escapes")
        << QByteArray("file:///m/%C3%A9.avi") << QByteArray("/m/\xC3\xA9.avi") << false;
    QTest::newRow("file URL, raw UTF-8 and a blank")
        << QByteArray("file:///m/\xC3\xA9 x.avi") << QByteArray("/m/\xC3\xA9 x.avi") << false;
    QTest::newRow("file URL, raw Latin-1")
        << QByteArray("file:///m/\xE9.avi") << QByteArray("/m/\xE9.avi") << false;
    QTest::newRow("file URL, lone %")
        << QByteArray("file:///m/100%.avi") << QByteArray("/m/100%.avi") << false;
    QTest::newRow("file URL, %23 and %3F")
        << QByteArray("file:///m/a%23b%3Fc.avi") << QByteArray("/m/a#b?c.avi") << false;
    QTest::newRow("file URL, localhost")
        << QByteArray("file://localhost/m/c.avi") << QByteArray("/m/c.avi") << false;
    QTest::newRow("file URL, capitals")
        << QByteArray("FILE:///m/d.avi") << QByteArray("/m/d.avi") << false;
    QTest::newRow("http") << QByteArray("http://host/a.mp4") << QByteArray() << false;
    QTest::newRow("https, capitals") << QByteArray("HTTPS://host/a.mkv") << QByteArray() << false;
    QTest::newRow("rtsp") << QByteArray("rtsp://camera/1") << QByteArray() << false;
    QTest::newRow("scheme with + . -")
        << QByteArray("svn+ssh.x-y://host/a") << QByteArray() << false;
    QTest::newRow("#EXTINF") << QByteArray("#EXTINF:123,Artist - Title") << QByteArray() << false;
    QTest::newRow("other comment") << QByteArray("# a note") << QByteArray() << false;
    QTest::newRow("blank") << QByteArray() << QByteArray() << false;
    QTest::newRow("blanks and a tab") << QByteArray("  \t ") << QByteArray() << false;
  }

  // Each line inside a file the way other programs write one: a byte-order mark, CRLF line
  // ends, #EXTINF before the entry, and a last line without its line end.
  void otherProgramsLines() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, expected);
    QFETCH(bool, relative);
    QTemporaryDir dir;
    const QByteArray folder = FilePaths::ToNative(dir.path()) + "/list \xE9";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const OddFolder removed(folder);
    const QString path = FilePaths::FromNative(folder + "/other.m3u");
    const QByteArray content = "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Some title\r\n" + line +
                               "\r\n\r\n#EXTINF:-1,Last\r\n/m/last.avi";
    const int fd = ::open(FilePaths::ToNative(path).constData(), O_WRONLY | O_CREAT, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), content.size()), ssize_t(content.size()));
    ::close(fd);

    std::vector<QByteArray> names;
    if (!expected.isEmpty()) names.push_back(relative ? folder + '/' + expected : expected);
    names.push_back("/m/last.avi");
    const TPlaylistFileRead read = ReadPlaylistFile(path);
    QCOMPARE(read.status, TStatus::Read);
    QCOMPARE(NativeNames(read.paths), names);
  }

  void fileStatus_data() {
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<TStatus>("status");
    QTest::addColumn<int>("entries");
    QTest::newRow("missing") << QStringLiteral("missing") << TStatus::Missing << 0;
    QTest::newRow("folder missing too") << QStringLiteral("no folder") << TStatus::Missing << 0;
    QTest::newRow("dangling symbolic link") << QStringLiteral("dangling") << TStatus::Missing << 0;
    QTest::newRow("empty file") << QStringLiteral("empty") << TStatus::Read << 0;
    QTest::newRow("header only") << QStringLiteral("header") << TStatus::Read << 0;
    QTest::newRow("two entries") << QStringLiteral("two") << TStatus::Read << 2;
    QTest::newRow("a folder in its place") << QStringLiteral("folder") << TStatus::Unreadable << 0;
    QTest::newRow("a regular file as its folder")
        << QStringLiteral("file as folder") << TStatus::Unreadable << 0;
    // Never opened in a way that waits, never read: a pipe with no writer, an endless device.
    QTest::newRow("a pipe in its place") << QStringLiteral("fifo") << TStatus::Unreadable << 0;
    QTest::newRow("a link to /dev/zero") << QStringLiteral("dev zero") << TStatus::Unreadable << 0;
    QTest::newRow("larger than the cap") << QStringLiteral("too big") << TStatus::TooBig << 0;
    QTest::newRow("at the cap") << QStringLiteral("at the cap") << TStatus::Read << 1;
    // Root reads whatever the mode says, so this case only means something for other users.
    if (::geteuid() != 0)
      QTest::newRow("no permission") << QStringLiteral("mode 000") << TStatus::Unreadable << 0;
  }

  void fileStatus() {
    const ScopedLimits storage(StorageLimits());
    QFETCH(QString, setUp);
    QFETCH(TStatus, status);
    QFETCH(int, entries);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    if (setUp == QStringLiteral("no folder")) {
      path = dir.filePath(QStringLiteral("Velmora/Playlist.m3u8"));
    } else if (setUp == QStringLiteral("dangling")) {
      QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
    } else if (setUp == QStringLiteral("empty")) {
      QVERIFY(WriteFile(path, QByteArray()));
    } else if (setUp == QStringLiteral("header")) {
      QVERIFY(WriteFile(path, "#EXTM3U\n"));
    } else if (setUp == QStringLiteral("two")) {
      QVERIFY(WriteFile(path, "#EXTM3U\n/m/a.avi\n/m/b.avi\n"));
    } else if (setUp == QStringLiteral("folder")) {
      QVERIFY(QDir().mkdir(path));
    } else if (setUp == QStringLiteral("file as folder")) {
      QVERIFY(WriteFile(dir.filePath(QStringLiteral("Velmora")), "not a folder"));
      path = dir.filePath(QStringLiteral("Velmora/Playlist.m3u8"));
    } else if (setUp == QStringLiteral("fifo")) {
      QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else if (setUp == QStringLiteral("dev zero")) {
      QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (setUp == QStringLiteral("too big") || setUp == QStringLiteral("at the cap")) {
      const QByteArray entry = "/m/a.avi\n";
      QVERIFY(WriteFile(path, entry + (setUp == QStringLiteral("too big") ? "x" : "")));
      storage->playlistMaxBytes = entry.size();
    } else if (setUp == QStringLiteral("mode 000")) {
      QVERIFY(WriteFile(path, "#EXTM3U\n/m/a.avi\n"));
      QVERIFY(::chmod(QFile::encodeName(path).constData(), 0) == 0);
    }
    const TPlaylistFileRead read = ReadPlaylistFile(path);
    QCOMPARE(read.status, status);
    QCOMPARE(read.paths.size(), entries);
    QCOMPARE(read.error.isEmpty(), status == TStatus::Read || status == TStatus::Missing);
    if (status != TStatus::Read) QVERIFY(read.bytes.isEmpty());
  }

  // What the player does not play stays in the file, in its place, when it saves its list over
  // it; each entry it keeps keeps its line as written.
  void linesAreKeptAsWritten_data() {
    QTest::addColumn<QStringList>("listed");  // the list saved: names of the file's entries
    QTest::addColumn<QByteArray>("expected");
    const QString a = QStringLiteral("/m/a.avi");
    const QString rel = QStringLiteral("/l/rel.avi");
    const QString c = QStringLiteral("/m/c.avi");
    QTest::newRow("unchanged") << QStringList{a, rel, c}
                               << Bytes(
                                      "#EXTM3U\n#EXTINF:5,A\n/m/a.avi\nhttp://host/s.mp4\n\n"
                                      "rel.avi\n# note\n/m/n\0ul.avi\n/m/c.avi\n#end\n");
    QTest::newRow("an entry removed: its lines go to the next")
        << QStringList{a, c}
        << Bytes(
               "#EXTM3U\n#EXTINF:5,A\n/m/a.avi\nhttp://host/s.mp4\n\n# note\n/m/n\0ul.avi\n"
               "/m/c.avi\n#end\n");
    QTest::newRow("reversed, one added: lines go with their entries")
        << QStringList{c, QStringLiteral("/m/new.avi"), rel, a}
        << Bytes(
               "#EXTM3U\n# note\n/m/n\0ul.avi\n/m/c.avi\n/m/new.avi\nhttp://host/s.mp4\n\n"
               "rel.avi\n#EXTINF:5,A\n/m/a.avi\n#end\n");
    QTest::newRow("all removed") << QStringList{}
                                 << Bytes(
                                        "#EXTM3U\n#EXTINF:5,A\nhttp://host/s.mp4\n\n# note\n"
                                        "/m/n\0ul.avi\n#end\n");
  }

  void linesAreKeptAsWritten() {
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, expected);
    const QByteArray file = Bytes(
        "#EXTM3U\r\n#EXTINF:5,A\r\n/m/a.avi\r\nhttp://host/s.mp4\r\n\r\nrel.avi\r\n# note\r\n"
        "/m/n\0ul.avi\r\n/m/c.avi\r\n#end");
    const TPlaylistLines lines = ParsePlaylistLines(file, QStringLiteral("/l"));
    // The line with a NUL names no file, not even the one before the NUL.
    QCOMPARE(lines.paths, (QStringList{QStringLiteral("/m/a.avi"), QStringLiteral("/l/rel.avi"),
                                       QStringLiteral("/m/c.avi")}));
    QCOMPARE(lines.nulLines, qsizetype(1));
    QCOMPARE(PlaylistFileBytes(listed, &lines), expected);
    // What the player wrote reads back as the list it saved.
    QCOMPARE(ParsePlaylistFile(expected, QStringLiteral("/l")), listed);
  }

  // Save returns before anything is written; a burst then makes one write, of the newest list,
  // at the next turn of the event loop. The file counts as the object's own from the moment it
  // can be seen.
  void burstOfSavesIsOneWrite() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    FolderWatch watch(dir.path(), "Playlist.m3u8");
    QVERIFY(watch.Valid());
    TPlaylistFile file(path);
    QStringList newest;
    for (int i = 1; i <= 50; ++i) {
      newest = NumberedList(QStringLiteral("burst %1").arg(i), i);
      file.Save(newest);
    }
    QVERIFY(!QFile::exists(path));

    QByteArray seen;
    bool ownWhenSeen = false;
    QVERIFY(QTest::qWaitFor(
        [&] {
          seen = FileContent(path);
          ownWhenSeen = file.IsOwnContent(seen);
          return !seen.isEmpty();
        },
        5000));
    QVERIFY(ownWhenSeen);
    QCOMPARE(seen, PlaylistFileBytes(newest));
    // Anything still waiting would be written by Flush at once.
    QVERIFY(file.Flush());
    QCOMPARE(watch.Begun(), 1);
    QCOMPARE(watch.Ended(), 1);
    QCOMPARE(ReadPlaylistFile(path).paths, newest);
  }

  // Saves during the second after a write wait for that second to pass, then make one write.
  void writesAtMostOnceASecond() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    FolderWatch watch(dir.path(), "Playlist.m3u8");
    QVERIFY(watch.Valid());
    TPlaylistFile file(path);
    file.Save(NumberedList(QStringLiteral("first"), 3));
    QVERIFY(QTest::qWaitFor([&] { return watch.Ended() == 1; }, 5000));
    const qint64 firstWrittenNs = ModifiedNs(path);
    const QStringList third = NumberedList(QStringLiteral("third"), 5);
    file.Save(NumberedList(QStringLiteral("second"), 4));
    file.Save(third);
    QVERIFY(QTest::qWaitFor([&] { return watch.Ended() == 2; }, 5000));
    QCOMPARE(ReadPlaylistFile(path).paths, third);
    QCOMPARE(watch.Begun(), 2);
    // The file system's own record of each write, which does not slip when this thread is slow
    // to look. The margin is for the writer thread, which a busy machine may wake late for the
    // first write; without the second's wait the two are a few milliseconds apart.
    const qint64 apartMs = (ModifiedNs(path) - firstWrittenNs) / 1000000;
    QVERIFY2(apartMs >= 900, qPrintable(QString::number(apartMs)));
  }

  void failedWriteKeepsWhatWasThere_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("the disk is full") << QStringLiteral("full");
    QTest::newRow("a folder in the file's place") << QStringLiteral("folder");
    QTest::newRow("a regular file in the folder's place") << QStringLiteral("file as folder");
  }

  // A write that fails leaves every file as it was, no temporary file behind, and one warning;
  // the list is not lost: Flush tries it again once the trouble is gone.
  void failedWriteKeepsWhatWasThere() {
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Velmora"));
    const QString path = folder + QStringLiteral("/Playlist.m3u8");
    TPlaylistFile file(path);
    const QStringList old = NumberedList(QStringLiteral("old"), 2);
    QByteArray oldBytes;
    if (failure == QStringLiteral("full")) {
      file.Save(old);
      QVERIFY(file.Flush());
      oldBytes = FileContent(path);
      QCOMPARE(oldBytes, PlaylistFileBytes(old));
    } else if (failure == QStringLiteral("folder")) {
      QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
    } else {
      QVERIFY(WriteFile(folder, "not a folder"));
    }
    const auto before = Snapshot(dir.path());

    // Far more than the limit below: the first write() is cut short, the next one fails.
    const QStringList newer = NumberedList(QStringLiteral("newer"), 2000);
    {
      MessageCatcher messages;
      bool flushed = true;
      {
        std::unique_ptr<FileSizeLimit> limit;
        if (failure == QStringLiteral("full")) {
          limit = std::make_unique<FileSizeLimit>(4096);
          QVERIFY(limit->Set());
        }
        file.Save(newer);
        flushed = file.Flush();
      }
      QVERIFY(!flushed);
      QCOMPARE(Snapshot(dir.path()), before);
      const auto caught = messages.Messages();
      QCOMPARE(caught.size(), size_t(1));
      QCOMPARE(caught[0].type, QtWarningMsg);
      QCOMPARE(caught[0].category, QByteArray("velmora.storage"));
      QVERIFY2(caught[0].text.contains(path), qPrintable(caught[0].text));
    }
    QVERIFY(!file.IsOwnContent(PlaylistFileBytes(newer)));
    if (!oldBytes.isEmpty()) QVERIFY(file.IsOwnContent(oldBytes));

    if (failure == QStringLiteral("folder"))
      QVERIFY(QDir(path).removeRecursively());
    else if (failure == QStringLiteral("file as folder"))
      QVERIFY(QFile::remove(folder));
    QVERIFY(file.Flush());
    QCOMPARE(ReadPlaylistFile(path).paths, newer);
  }

  void ownContent() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    TPlaylistFile file(path);
    QVERIFY(!file.IsOwnContent(QByteArray()));
    QVERIFY(!file.IsOwnContent(PlaylistFileBytes({})));

    const QStringList first = NumberedList(QStringLiteral("a"), 3);
    file.Save(first);
    QVERIFY(file.Flush());
    const QByteArray firstBytes = ReadPlaylistFile(path).bytes;
    QVERIFY(file.IsOwnContent(firstBytes));

    const QStringList second = NumberedList(QStringLiteral("b"), 3);
    file.Save(second);
    QVERIFY(file.Flush());
    QVERIFY(file.IsOwnContent(ReadPlaylistFile(path).bytes));
    // Only the last write counts: an older content back in the file is someone else's doing.
    QVERIFY(!file.IsOwnContent(firstBytes));

    // A script replaces the file the way careful programs do, by renaming a new one over it.
    const QString other = dir.filePath(QStringLiteral("script.tmp"));
    QVERIFY(WriteFile(other, "#EXTM3U\n/m/from a script.avi\n"));
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::rename(other, path));
    const TPlaylistFileRead replaced = ReadPlaylistFile(path);
    QCOMPARE(replaced.paths, QStringList({QStringLiteral("/m/from a script.avi")}));
    QVERIFY(!file.IsOwnContent(replaced.bytes));
  }

  void flushWritesAtOnce_data() {
    QTest::addColumn<bool>("byDestructor");
    QTest::newRow("Flush") << false;
    QTest::newRow("destructor") << true;
  }

  // No event loop runs here: nothing but Flush or the end of the object writes the list.
  void flushWritesAtOnce() {
    QFETCH(bool, byDestructor);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    auto file = std::make_unique<TPlaylistFile>(path);
    QVERIFY(file->Flush());
    QVERIFY(!QFile::exists(path));
    const QStringList list = NumberedList(QStringLiteral("flushed"), 7);
    file->Save(list);
    if (byDestructor)
      file.reset();
    else
      QVERIFY(file->Flush());
    QCOMPARE(FileContent(path), PlaylistFileBytes(list));
  }

  // A playlist kept elsewhere and linked into the configuration folder stays linked, and a mode
  // the user gave the file stays too.
  void linkAndModeAreKept() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Playlist.m3u8"));
    QVERIFY(QDir().mkdir(dir.filePath(QStringLiteral("dotfiles"))));
    const QString target = dir.filePath(QStringLiteral("dotfiles/Playlist.m3u8"));
    QVERIFY(WriteFile(target, "#EXTM3U\n"));
    QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
    QVERIFY(QFile::link(target, path));

    const QStringList list = NumberedList(QStringLiteral("linked"), 2);
    TPlaylistFile file(path);
    file.Save(list);
    QVERIFY(file.Flush());
    QVERIFY(QFileInfo(path).isSymLink());
    QCOMPARE(FileContent(target), PlaylistFileBytes(list));
    struct stat info {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
  }
};

QTEST_GUILESS_MAIN(PlaylistFileTest)
#include "tst_PlaylistFile.moc"
