// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QSettings>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

// One per-user INI file kept open for the life of the program.
//
// Reads and writes go to QSettings' in-memory copy, so a value written is seen by the next read
// at once. Writes only mark the file dirty; the file itself is written once per burst, when the
// event loop next runs but never more often than once a second, and always through QSaveFile's
// atomic rename, so a kill at any instant leaves either the old file or the new one.
//
// That write runs on a thread of its own: rewriting a 100,000-entry playlist takes QSettings
// a few hundred milliseconds, which the window and the picture must not wait for. The writer
// works through a second QSettings on the same file; QSettings shares one locked copy of a file
// between all its objects in a process, so both see the same values. Flush writes at once and
// waits, for shutdown.
//
// A line that is not UTF-8 loses its one value (the file as it was is copied aside), and values
// are read as text only. A file that cannot be read or parsed otherwise is renamed aside
// (<name>.damaged-<time>) before anything is written, and the program starts from an empty store.
class TSettingsFile final {
 public:
  explicit TSettingsFile(const QString& path);
  ~TSettingsFile();
  TSettingsFile(const TSettingsFile&) = delete;
  TSettingsFile& operator=(const TSettingsFile&) = delete;

  QSettings& Settings() { return *settings_; }
  void MarkDirty();
  void Flush();
  const QString& Path() const { return path_; }

 private:
  // Drops lines that are not UTF-8 and keeps stored-object values as text, before QSettings
  // reads the file.
  void CleanValues();
  void SetAsideIfDamaged();
  void StartBackgroundWrite();
  void WaitForWriter();

  // QSettings writes its file on its own at the next turn of the event loop after a change;
  // this file decides when to write instead, so that event is held back.
  struct HoldBackAutoSync final : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override;
  };

  QString path_;
  HoldBackAutoSync holdBack_;
  std::unique_ptr<QSettings> settings_;
  static constexpr qint64 kMinFlushIntervalMs = 1000;
  static constexpr int kWriterBusyRetryMs = 50;
  QTimer flushTimer_;
  QElapsedTimer lastFlush_;
  bool dirty_ = false;
  std::thread writer_;
  std::atomic<bool> writing_ = false;
};

// The open file for a path, opened on first use.
TSettingsFile& SettingsFileAt(const QString& path);

// Writes every dirty file now. Called at shutdown and on SIGTERM, SIGINT and SIGHUP.
void FlushAllSettingsFiles();
