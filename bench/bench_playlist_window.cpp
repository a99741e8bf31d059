// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist window at 100,000 entries: dropping a folder tree, saving, loading at start,
// removing half the entries and sorting, each printed next to a baseline measured in the same
// run (find over the tree, a bare stat of every file, a plain file write).
#include "controls/ColorBoxs.h"
#include "controls/CoolButton.h"
#include "playlist/Playlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kFolders = 100;
constexpr int kPerFolder = 1000;

double Ms(QElapsedTimer& clock) {
  return clock.nsecsElapsed() / 1e6;
}

void Row(const char* what, double ms, const char* baseline, double baseMs) {
  std::printf("  %-26s %9.1f ms   %-22s %9.1f ms   ratio %5.2f\n", what, ms, baseline, baseMs,
              ms / baseMs);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir config;
  QTemporaryDir tree;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

  // 100 folders of 1000 empty movie files, and a few others the walk must pass over.
  QStringList paths;
  for (int d = 0; d < kFolders; ++d) {
    const QString folder = tree.path() + QStringLiteral("/season %1").arg(d);
    QDir().mkpath(folder);
    for (int i = 0; i < kPerFolder; ++i) {
      const QString path = folder + QStringLiteral("/episode %1.avi").arg(i);
      QFile(path).open(QIODevice::WriteOnly);
      paths << path;
    }
    QFile(folder + QStringLiteral("/notes.txt")).open(QIODevice::WriteOnly);
  }
  std::printf("playlist window with %lld entries\n", static_cast<long long>(paths.size()));

  QElapsedTimer clock;
  clock.start();
  QProcess find;
  find.start(QStringLiteral("find"), {tree.path(), QStringLiteral("-type"), QStringLiteral("f")});
  find.waitForFinished(-1);
  const double findMs = Ms(clock);

  clock.restart();
  int found = 0;
  for (const QString& path : paths) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) ++found;
  }
  const double statMs = Ms(clock);

  auto dlg = std::make_unique<TPlaylistDlg>();
  clock.restart();
  dlg->WMDropFiles({QUrl::fromLocalFile(tree.path())}, QPoint(-10000, -10000));
  const double dropMs = Ms(clock);
  // A tree this big is walked off the window's thread; its block goes in when it is ready.
  while (dlg->Model().Paths().size() < paths.size())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  Row("drop the tree", Ms(clock), "find -type f", findMs);
  Row("window held by the drop", dropMs, "find -type f", findMs);

  // Closing the window saves the list and waits until its file is on disk.
  clock.restart();
  dlg.reset();
  const double saveMs = Ms(clock);
  const QString listFile = config.path() + QStringLiteral("/Velmora/Playlist.m3u8");
  QFile saved(listFile);
  saved.open(QIODevice::ReadOnly);
  const QByteArray bytes = saved.readAll();
  clock.restart();
  {
    QFile plain(config.path() + QStringLiteral("/plain"));
    plain.open(QIODevice::WriteOnly);
    plain.write(bytes);
  }
  const double plainMs = Ms(clock);
  clock.restart();
  {
    QFile synced(config.path() + QStringLiteral("/synced"));
    synced.open(QIODevice::WriteOnly);
    synced.write(bytes);
    synced.flush();
    ::fsync(synced.handle());
  }
  const double syncedMs = Ms(clock);
  Row("save until on disk", saveMs, "plain write", plainMs);
  Row("save until on disk", saveMs, "write and fsync", syncedMs);
  clock.restart();
  dlg = std::make_unique<TPlaylistDlg>();
  const double shownMs = Ms(clock);
  // A list this long shows as stored at once; it plays once every file has answered.
  while (dlg->Model().CheckingFiles())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  Row("load at start", Ms(clock), "stat of every file", statMs);
  Row("  until the window shows", shownMs, "stat of every file", statMs);

  clock.restart();
  dlg->FileBtn->Click();
  Row("sort by name", Ms(clock), "stat of every file", statMs);
  clock.restart();
  dlg->ShuffleBtn->Click();
  Row("shuffle", Ms(clock), "stat of every file", statMs);

  TColorListBox* list = dlg->ListBox;
  for (size_t i = 0; i < list->Selected.size(); i += 2)
    list->Selected[i] = true;
  list->SetItemIndex(0);
  clock.restart();
  dlg->DelBtnClick();
  Row("remove 50,000 selected", Ms(clock), "stat of every file", statMs);
  std::printf("  entries left %lld (files found by stat: %d)\n",
              static_cast<long long>(dlg->Model().Paths().size()), found);
  return dlg->Model().Paths().size() == paths.size() / 2 ? 0 : 1;
}
