// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Points the settings store at a fresh, empty configuration folder for the fixture's life.
class TempSettings final {
 public:
  TempSettings();
  ~TempSettings();
  TempSettings(const TempSettings&) = delete;
  TempSettings& operator=(const TempSettings&) = delete;

  QString ConfigHome() const { return dir_.path(); }
  // The file of \Software\Velmora\Movie.
  QString MovieFile() const;
  // Stores the playlist a program started on these settings finds, as names one a line.
  bool WritePlaylist(const QStringList& paths) const;

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};
