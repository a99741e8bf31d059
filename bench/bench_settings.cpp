// Saving and loading a 100,000-entry playlist through the settings store, against the cost of
// writing and reading the same bytes as one plain file (the baseline, measured in the same run).
// "save" is what the program waits for; the file itself is then written on the store's writer
// thread, timed separately.
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

constexpr int kEntries = 100000;

QString EntryPath(int i) {
  return QStringLiteral("/home/user/Movies/Series %1/Episode %2.mkv").arg(i / 100).arg(i);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());

  // The playlist holds its paths in memory already.
  QStringList paths;
  paths.reserve(kEntries);
  for (int i = 1; i <= kEntries; ++i)
    paths.append(EntryPath(i));

  QElapsedTimer clock;
  clock.start();
  // The playlist's save: one erase, one write per entry, four more; then the event loop's turn,
  // which hands the file write to the store's writer thread.
  EraseRegSection(Setting::kFilesSection);
  for (int i = 1; i <= kEntries; ++i)
    WriteRegString(Setting::kFilesSection, QString::number(i), paths[i - 1]);
  WriteRegInt(Setting::kMovieSection, Setting::kFileCnt, kEntries);
  WriteRegString(Setting::kMovieSection, Setting::kDir, QStringLiteral("/home/user/Movies"));
  WriteRegInt(Setting::kMovieSection, Setting::kLastNum, 4711);
  WriteRegFlag(Setting::kMovieSection, Setting::kRandom, true);
  QCoreApplication::processEvents();
  const double saveMs = clock.nsecsElapsed() / 1e6;
  FlushRegistry();  // waits for the writer
  const double onDiskMs = clock.nsecsElapsed() / 1e6;

  // One more "LastNum", as every change of movie writes: the whole file again, on the writer.
  QThread::msleep(1100);
  clock.restart();
  WriteRegInt(Setting::kMovieSection, Setting::kLastNum, 4712);
  QCoreApplication::processEvents();
  const double lastNumMs = clock.nsecsElapsed() / 1e6;
  FlushRegistry();
  const double lastNumOnDiskMs = clock.nsecsElapsed() / 1e6;

  const QString file = dir.path() + QStringLiteral("/Velmora/Movie.conf");
  const qint64 bytes = QFileInfo(file).size();

  // Reading back as the next start does: a fresh reader of the file, every entry once.
  clock.restart();
  QSettings fresh(file, QSettings::IniFormat);
  const int count = fresh.value(Setting::kFileCnt).toInt();
  qint64 total = 0;
  fresh.beginGroup(QStringLiteral("Files"));
  for (int i = 1; i <= count; ++i)
    total += fresh.value(QString::number(i)).toString().size();
  fresh.endGroup();
  const double loadMs = clock.nsecsElapsed() / 1e6;

  // Baseline: the same bytes written and read as one plain file.
  QFile source(file);
  source.open(QIODevice::ReadOnly);
  const QByteArray content = source.readAll();
  clock.restart();
  {
    QFile plain(dir.path() + QStringLiteral("/plain.txt"));
    plain.open(QIODevice::WriteOnly);
    plain.write(content);
    plain.flush();
  }
  const double plainWriteMs = clock.nsecsElapsed() / 1e6;
  clock.restart();
  QFile plainRead(dir.path() + QStringLiteral("/plain.txt"));
  plainRead.open(QIODevice::ReadOnly);
  const qsizetype plainBytes = plainRead.readAll().size();
  const double plainReadMs = clock.nsecsElapsed() / 1e6;

  std::printf(
      "settings burst: %d entries, file %lld bytes (%lld characters read back, %lld plain)\n",
      count, static_cast<long long>(bytes), static_cast<long long>(total),
      static_cast<long long>(plainBytes));
  std::printf("  save  %8.1f ms   (aim < 500 ms)   plain write %6.1f ms   ratio %6.1f\n", saveMs,
              plainWriteMs, saveMs / plainWriteMs);
  std::printf("        %8.1f ms   until the writer thread has it on disk\n", onDiskMs);
  std::printf("  one \"LastNum\" %5.1f ms on the caller's thread, %5.1f ms until on disk\n",
              lastNumMs, lastNumOnDiskMs);
  std::printf("  load  %8.1f ms   (aim < 500 ms)   plain read  %6.1f ms   ratio %6.1f\n", loadMs,
              plainReadMs, loadMs / plainReadMs);
  return count == kEntries ? 0 : 1;
}
