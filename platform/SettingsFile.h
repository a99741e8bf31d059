#pragma once

#include <QSettings>
#include <QString>
#include <QTimer>

#include <memory>

// One per-user INI file kept open for the life of the program.
//
// Reads and writes go to QSettings' in-memory copy, so a value written is seen by the next read
// at once. Writes only mark the file dirty; the file itself is written once per burst, when the
// event loop next runs (or at Flush), and always through QSaveFile's atomic rename, so a kill at
// any instant leaves either the old file or the new one.
//
// A file that cannot be read or parsed is renamed aside (<name>.damaged-<time>) before anything
// is written, and the program starts from an empty store.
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
  void SetAsideIfDamaged();

  QString path_;
  std::unique_ptr<QSettings> settings_;
  QTimer flushTimer_;
  bool dirty_ = false;
};

// The open file for a path, opened on first use.
TSettingsFile& SettingsFileAt(const QString& path);

// Writes every dirty file now. Called at shutdown and on SIGTERM, SIGINT and SIGHUP.
void FlushAllSettingsFiles();
