// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/SettingsFile.h"

#include "base/LogText.h"
#include "storage/Logging.h"
#include "storage/SilentFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>

namespace {

std::map<QString, std::unique_ptr<TSettingsFile>>& OpenFiles() {
  static std::map<QString, std::unique_ptr<TSettingsFile>> files;
  return files;
}

// A read that failed because a folder on the way is not a folder: nothing stands at the path,
// and a write there fails on its own (and says why).
bool NothingCanStandThere(const TWholeFile& read) {
  return read.status == TWholeFile::TStatus::Failed && read.error == ENOTDIR;
}

QString AsideName(const QString& path) {
  return path + QStringLiteral(".damaged-") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
}

}  // namespace

TSettingsFile::TSettingsFile(const QString& path)
    : lookReturn_(std::make_shared<TReturnPath>(&lookTimer_)), file_(path, "settings file", [this] {
        return [bytes = IniBytes(values_)] { return bytes; };
      }) {
  Load();
}

TSettingsFile::~TSettingsFile() {
  // A look still under way answers into nothing.
  lookReturn_->Close();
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
      // settings in memory until a good file stands there.
      if (InSilentFolder(Path()))
        qCInfo(lcStorage, "settings file %s cannot be read (%s); settings will not be saved",
               qUtf8Printable(LogText(Path())), qUtf8Printable(read.Why()));
      else
        qCWarning(lcStorage, "settings file %s cannot be read (%s); settings will not be saved",
                  qUtf8Printable(LogText(Path())), qUtf8Printable(read.Why()));
      Hold();
      WatchPath();
      return;
    case TWholeFile::TStatus::TooBig:
    case TWholeFile::TStatus::Failed:
      // Left where it is, it is still the user's: not written over. (Nothing can stand where a
      // folder on the way is not a folder.)
      if (!SetAside(qPrintable(read.Why())) && !NothingCanStandThere(read)) Hold();
      WatchPath();
      return;
  }
  // No settings text holds a NUL: whatever this is, it is not ours to parse.
  if (read.bytes.contains('\0')) {
    if (!SetAside("it is not text")) Hold();
    WatchPath();
    return;
  }
  TakeIn(read.bytes);
}

void TSettingsFile::TakeIn(const QByteArray& bytes) {
  TIniRead ini = ParseIni(bytes);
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
  Changed();
}

bool TSettingsFile::SetAside(const char* why) {
  const QString aside = AsideName(Path());
  const bool moved = QDir().rename(Path(), aside);
  std::fprintf(stderr, "velmora-movie: settings file %s is damaged (%s); %s\n",
               qUtf8Printable(Path()), why,
               moved ? qUtf8Printable(QStringLiteral("kept as ") + aside)
                     : "it could not be moved aside; settings will not be saved");
  return moved;
}

void TSettingsFile::Changed() {
  if (held_) changedWhileHeld_ = true;
  file_.MarkChanged();
}

void TSettingsFile::Hold() {
  held_ = true;
  file_.Hold();
}

void TSettingsFile::Resume() {
  if (!held_) return;
  held_ = false;
  file_.Resume();
}

void TSettingsFile::WatchPath() {
  // Without an event loop (a tool that reads settings before its application exists) nobody
  // would take the answers.
  if (!QCoreApplication::instance()) return;
  lookTimer_.setInterval(StorageLimits().settingsLookAgain);
  QObject::connect(&lookTimer_, &QTimer::timeout, &lookTimer_, [this] { LookAgain(); });
  lookTimer_.start();
}

void TSettingsFile::LookAgain() {
  // One look at a time: one held up by a share that does not answer keeps the next ones away
  // rather than adding to the reads that hang.
  if (lookRunning_) return;
  lookRunning_ = true;
  const TStorageLimits& limits = StorageLimits();
  StartReadingWholeFile(Path(), limits.settingsMaxBytes, {unfit_, limits.settle},
                        [back = lookReturn_, this](TWholeFile read) {
                          auto shared = std::make_shared<TWholeFile>(std::move(read));
                          back->Post([this, shared] {
                            lookRunning_ = false;
                            TakeLook(*shared);
                          });
                        });
}

void TSettingsFile::TakeLook(const TWholeFile& read) {
  switch (read.status) {
    case TWholeFile::TStatus::Unchanged:
    case TWholeFile::TStatus::NoAnswer:
    case TWholeFile::TStatus::Recent:
      return;
    case TWholeFile::TStatus::Missing:
      // What stood there is gone: the settings go there, with what changed meanwhile.
      unfit_ = TFileStamp();
      if (held_) {
        Resume();
        if (changedWhileHeld_) file_.MarkChanged();
        changedWhileHeld_ = false;
      }
      return;
    case TWholeFile::TStatus::Failed:
      if (NothingCanStandThere(read)) return;
      [[fallthrough]];
    case TWholeFile::TStatus::NotAFile:
    case TWholeFile::TStatus::TooBig:
      Hold();
      return;
    case TWholeFile::TStatus::Read:
      break;
  }
  // Still being written: the next look takes it.
  if (read.moving) return;
  if (file_.IsOwnContent(read.bytes)) {
    // The store's own file stands there: the path is the store's again.
    lookTimer_.stop();
    Resume();
    return;
  }
  if (read.bytes.contains('\0')) {
    unfit_ = read.stamp;
    Hold();
    return;
  }
  lookTimer_.stop();
  unfit_ = TFileStamp();
  changedWhileHeld_ = false;
  Resume();
  // What was not written yet gives way to the file's values.
  file_.TakenIn(read.stamp, TAtomicFile::TPending::Drop);
  qCInfo(lcStorage, "settings file %s can be read now; its settings are taken in",
         qUtf8Printable(LogText(Path())));
  TakeIn(read.bytes);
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
  Changed();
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
  Changed();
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
