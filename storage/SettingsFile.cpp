// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SettingsFile.h"

#include "base/LogText.h"
#include "storage/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <map>
#include <memory>

namespace {

std::map<QString, std::unique_ptr<TSettingsFile>>& OpenFiles() {
  static std::map<QString, std::unique_ptr<TSettingsFile>> files;
  return files;
}

QString AsideName(const QString& path) {
  return path + QStringLiteral(".damaged-") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

}  // namespace

TSettingsFile::TSettingsFile(const QString& path)
    : file_(path, "settings file",
            [this] { return [bytes = IniBytes(values_)] { return bytes; }; }) {
  Load();
}

void TSettingsFile::Load() {
  const TStorageLimits& limits = StorageLimits();
  const TWholeFile read = ReadWholeFileWithin(Path(), limits.settingsMaxBytes, limits.readWait);
  switch (read.status) {
    case TWholeFile::TStatus::Missing:
      return;
    case TWholeFile::TStatus::Read:
    case TWholeFile::TStatus::Unchanged:
    case TWholeFile::TStatus::Recent:
      break;
    case TWholeFile::TStatus::NotAFile:
    case TWholeFile::TStatus::NoAnswer:
      // Not ours, or not answering: whatever it is stays as it is, and the run keeps its
      // settings in memory.
      qCWarning(lcStorage, "settings file %s cannot be read (%s); settings will not be saved",
                qUtf8Printable(LogText(Path())), qUtf8Printable(read.Why()));
      file_.Hold();
      return;
    case TWholeFile::TStatus::TooBig:
    case TWholeFile::TStatus::Failed:
      SetAside(qPrintable(read.Why()));
      return;
  }
  // No settings text holds a NUL: whatever this is, it is not ours to parse.
  if (read.bytes.contains('\0')) {
    SetAside("it is not text");
    return;
  }
  TIniRead ini = ParseIni(read.bytes);
  values_ = std::move(ini.values);
  if (ini.droppedLines == 0) return;
  // The file as it was stays beside the cleaned one, for whoever wants the lost values back.
  const QString aside = AsideName(Path());
  const bool kept = QFile::copy(Path(), aside);
  qCWarning(
      lcStorage, "settings file %s held %d values that cannot be read as text; %s",
      qUtf8Printable(Path()), ini.droppedLines,
      kept ? qUtf8Printable(QStringLiteral("they were dropped, the file as it was is ") + aside)
           : "they were dropped");
  file_.MarkChanged();
}

void TSettingsFile::SetAside(const char* why) {
  const QString aside = AsideName(Path());
  const bool moved = QDir().rename(Path(), aside);
  std::fprintf(stderr, "velmora-movie: settings file %s is damaged (%s); %s\n",
               qUtf8Printable(Path()), why,
               moved ? qUtf8Printable(QStringLiteral("kept as ") + aside)
                     : "it could not be moved aside; settings will not be saved");
}

std::optional<QString> TSettingsFile::Value(const QString& key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return std::nullopt;
  return found->second;
}

void TSettingsFile::SetValue(const QString& key, const QString& value) {
  auto [place, added] = values_.try_emplace(key, value);
  if (!added) {
    if (place->second == value) return;
    place->second = value;
  }
  file_.MarkChanged();
}

QStringList TSettingsFile::ChildKeys(const QString& group) const {
  const QString prefix = group.isEmpty() ? QString() : group + u'/';
  QStringList names;
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.startsWith(prefix);
       ++it) {
    const QStringView name = QStringView(it->first).mid(prefix.size());
    if (!name.contains(u'/')) names << name.toString();
  }
  return names;
}

bool TSettingsFile::RemoveGroup(const QString& group) {
  if (group.isEmpty()) {
    if (values_.empty()) return false;
    values_.clear();
  } else {
    const QString prefix = group + u'/';
    auto first = values_.lower_bound(prefix);
    auto last = first;
    while (last != values_.end() && last->first.startsWith(prefix))
      ++last;
    if (first == last) return false;
    values_.erase(first, last);
  }
  file_.MarkChanged();
  return true;
}

TSettingsFile& SettingsFileAt(const QString& path) {
  auto& files = OpenFiles();
  auto found = files.find(path);
  if (found == files.end())
    found = files.emplace(path, std::make_unique<TSettingsFile>(path)).first;
  return *found->second;
}

void FlushAllSettingsFiles() {
  for (auto& [path, file] : OpenFiles())
    file->Flush();
}
