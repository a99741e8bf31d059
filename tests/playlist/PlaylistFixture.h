// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "controls/ColorBoxs.h"
#include "playlist/Playlist.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/PlaylistFile.h"
#include "support/TempSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A playlist model on fresh settings, and the window that shows it where a test needs one, with
// real (empty) movie files to put in it.
struct PlaylistFixture {
  TempSettings settings;
  QTemporaryDir files;
  std::unique_ptr<TPlaylistModel> model;
  // Goes before the model it shows.
  std::unique_ptr<TPlaylistDlg> dlg;

  // Creates the file (and its folder) and answers its path.
  QString MakeFile(const QString& relative, int size = 0) {
    QString path = files.filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QByteArray(size, 'x'));
    return path;
  }

  // Saves a playlist as a previous run would have, then makes the model on it.
  void Open(const QStringList& stored = {}, int lastNum = 0) {
    Close();
    QDir().mkpath(QFileInfo(PlaylistFile()).absolutePath());
    QFile file(PlaylistFile());
    file.open(QIODevice::WriteOnly);
    file.write(PlaylistFileBytes(stored));
    file.close();
    WriteRegInt(Setting::kMovieSection, Setting::kFileCnt, static_cast<int>(stored.size()));
    WriteRegInt(Setting::kMovieSection, Setting::kLastNum, lastNum);
    model = std::make_unique<TPlaylistModel>();
  }

  // The same, with the window showing the model.
  void OpenWindow(const QStringList& stored = {}, int lastNum = 0) {
    Open(stored, lastNum);
    dlg = std::make_unique<TPlaylistDlg>(*model);
  }

  // A new start on what the last one saved.
  void Restart() {
    Close();
    model = std::make_unique<TPlaylistModel>();
  }

  // The window goes, then the model, which saves the list.
  void Close() {
    dlg.reset();
    model.reset();
  }

  QString PlaylistFile() const {
    return settings.ConfigHome() + QStringLiteral("/Velmora/Playlist.m3u8");
  }

  // The entries the playlist file holds now.
  QStringList Saved() const { return ReadPlaylistFile(PlaylistFile()).paths; }

  // The entries' file names, for short comparisons.
  QStringList Names() const {
    QStringList names;
    for (const QString& path : model->Paths())
      names << QFileInfo(path).fileName();
    return names;
  }

  // A screen point over the entry's row, or below the last row for -1.
  QPoint OverEntry(int index) const {
    TColorListBox* list = dlg->ListBox;
    for (int y = 0; y < list->height(); ++y) {
      if (list->ItemAtPos(40, y) == index) return list->mapToGlobal(QPoint(40, y));
    }
    return list->mapToGlobal(QPoint(40, list->height() - 3));
  }
};

// A selection of the entries, the first of them the focus entry.
inline TPlaylistSelection Selecting(int count, const QList<int>& entries) {
  TPlaylistSelection selection;
  selection.flags.assign(static_cast<size_t>(count), false);
  for (int i : entries)
    selection.flags[static_cast<size_t>(i)] = true;
  selection.focus = entries.isEmpty() ? -1 : entries.first();
  selection.anchor = selection.focus;
  return selection;
}
