// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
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

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};
