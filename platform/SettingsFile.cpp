// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/SettingsFile.h"

#include "platform/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

std::map<QString, std::unique_ptr<TSettingsFile>>& OpenFiles() {
  static std::map<QString, std::unique_ptr<TSettingsFile>> files;
  return files;
}

bool IsUtf8(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(bytes);
  return !utf8.hasError();
}

// QSettings' INI reader accepts almost anything, so look for what it cannot tell us:
// a folder or unreadable file in its place, NUL bytes, or text that is not UTF-8.
bool LooksDamaged(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() && !info.isSymLink()) return false;
  if (info.isDir()) return true;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return true;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return true;
  if (bytes.contains('\0')) return true;
  if (!IsUtf8(bytes)) return true;
  QSettings probe(path, QSettings::IniFormat);
  return probe.status() != QSettings::NoError;
}

// The text QSettings is to read, made safe line by line, and whether anything had to change:
// a line that is not UTF-8 (a hand edit in another code page) loses that one value, not the
// whole file, and a value QSettings would decode as a stored object ("@Variant(...)", whose
// length field can ask for gigabytes) is read as the text it is, as "@@" makes it.
QByteArray CleanIniText(const QByteArray& bytes, bool& changed) {
  changed = false;
  QByteArray clean;
  clean.reserve(bytes.size());
  for (QByteArray line : bytes.split('\n')) {
    if (!IsUtf8(line)) {
      changed = true;
      continue;
    }
    const qsizetype equals = line.indexOf('=');
    const QByteArray head = line.left(std::max<qsizetype>(equals, 0)).trimmed();
    if (equals > 0 && !head.startsWith('[') && !head.startsWith(';') && !head.startsWith('#')) {
      qsizetype at = equals + 1;
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
      if (at < line.size() && line[at] == '"') ++at;
      if (at < line.size() && line[at] == '@' && (at + 1 >= line.size() || line[at + 1] != '@')) {
        line.insert(at, '@');
        changed = true;
      }
    }
    clean += line;
    clean += '\n';
  }
  if (!bytes.endsWith('\n')) clean.chop(1);
  return clean;
}

// Writes what the store holds for the file and reports a failure. The store goes on from its
// copy in memory either way. QSettings keeps the first error it meets for the life of the object,
// so each write goes through an object of its own, whose status tells of this write alone.
void WriteFile(const QString& path) {
  QSettings file(path, QSettings::IniFormat);
  file.sync();
  switch (file.status()) {
    case QSettings::NoError:
      return;
    case QSettings::AccessError:
      qCWarning(lcPlatform, "settings file %s could not be written; changes stay in memory only",
                qUtf8Printable(path));
      return;
    case QSettings::FormatError:
      qCWarning(lcPlatform, "settings file %s changed on disk into text QSettings cannot read",
                qUtf8Printable(path));
      return;
  }
}

}  // namespace

TSettingsFile::TSettingsFile(const QString& path) : path_(path) {
  SetAsideIfDamaged();
  settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
  settings_->installEventFilter(&holdBack_);
  flushTimer_.setSingleShot(true);
  QObject::connect(&flushTimer_, &QTimer::timeout, [this] { StartBackgroundWrite(); });
}

TSettingsFile::~TSettingsFile() {
  flushTimer_.stop();
  WaitForWriter();
  // Possibly at the program's exit, after Qt's own statics are gone: a new QSettings can no
  // longer be made there, so the store's own object writes what is left.
  if (dirty_) settings_->sync();
}

bool TSettingsFile::HoldBackAutoSync::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::UpdateRequest) return true;
  return QObject::eventFilter(watched, event);
}

void TSettingsFile::CleanValues() {
  QFile file(path_);
  if (!QFileInfo(path_).isFile() || !file.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = file.readAll();
  file.close();
  if (bytes.contains('\0')) return;  // no INI text at all: set aside whole below
  bool changed = false;
  const QByteArray clean = CleanIniText(bytes, changed);
  if (!changed) return;
  // The file as it was stays beside the cleaned one, for whoever wants the lost values back.
  const QString aside =
      path_ + QStringLiteral(".damaged-") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  QSaveFile cleaned(path_);
  const bool written = QFile::copy(path_, aside) && cleaned.open(QIODevice::WriteOnly) &&
                       cleaned.write(clean) == clean.size() && cleaned.commit();
  qCWarning(
      lcPlatform, "settings file %s held values that cannot be read as text; %s",
      qUtf8Printable(path_),
      written ? qUtf8Printable(QStringLiteral("they were dropped, the file as it was is ") + aside)
              : "the file could not be cleaned");
}

void TSettingsFile::SetAsideIfDamaged() {
  CleanValues();
  if (!LooksDamaged(path_)) return;
  const QString aside =
      path_ + QStringLiteral(".damaged-") +
      QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  const bool moved = QDir().rename(path_, aside);
  std::fprintf(stderr, "velmora-movie: settings file %s is damaged; %s\n", qUtf8Printable(path_),
               moved ? qUtf8Printable(QStringLiteral("kept as ") + aside)
                     : "it could not be moved aside; settings will not be saved");
}

void TSettingsFile::MarkDirty() {
  dirty_ = true;
  if (flushTimer_.isActive()) return;
  // At most one file write a second: a playlist whose every entry fails (a drive gone) moves its
  // current entry ten times a second, for as long as nobody comes.
  const qint64 since = lastFlush_.isValid() ? lastFlush_.elapsed() : kMinFlushIntervalMs;
  flushTimer_.start(static_cast<int>(std::max<qint64>(0, kMinFlushIntervalMs - since)));
}

void TSettingsFile::StartBackgroundWrite() {
  if (writing_) {
    // The last write is still going; it may have missed what came since.
    flushTimer_.start(kWriterBusyRetryMs);
    return;
  }
  WaitForWriter();
  if (!dirty_) return;
  dirty_ = false;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  writing_ = true;
  writer_ = std::thread([this] {
    WriteFile(path_);
    writing_ = false;
  });
  lastFlush_.start();
}

void TSettingsFile::WaitForWriter() {
  if (writer_.joinable()) writer_.join();
}

void TSettingsFile::Flush() {
  flushTimer_.stop();
  WaitForWriter();
  if (!dirty_) return;
  dirty_ = false;
  QDir().mkpath(QFileInfo(path_).absolutePath());
  WriteFile(path_);
  lastFlush_.start();
}

TSettingsFile& SettingsFileAt(const QString& path) {
  auto& files = OpenFiles();
  auto found = files.find(path);
  if (found == files.end()) {
    found = files.emplace(path, std::make_unique<TSettingsFile>(path)).first;
  }
  return *found->second;
}

void FlushAllSettingsFiles() {
  for (auto& [path, file] : OpenFiles())
    file->Flush();
}
