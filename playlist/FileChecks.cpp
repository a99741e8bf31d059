// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/FileChecks.h"

#include "storage/FilePaths.h"

#include <sys/stat.h>

#include <ctime>

namespace {

// Answers questions about a path with a new stat() on each call, keeping nothing in between. The
// public functions all go through StatPath, which turns an empty path or a failed stat() into
// false, and they check the mode bits before using size or time. A failure comes back as false, 0
// or -1.
bool StatPath(const QString& path, struct stat& info) {
  if (path.isEmpty()) return false;
  return ::stat(FilePaths::ToNative(path).constData(), &info) == 0;
}

bool IsHiddenName(const QString& path) {
  const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
  return nameStart < path.size() && path.at(nameStart) == QLatin1Char('.');
}

}  // namespace

bool IsExistingFile(const QString& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISREG(info.st_mode);
}

bool IsExistingFolder(const QString& path) {
  struct stat info {};
  return StatPath(path, info) && S_ISDIR(info.st_mode);
}

qint32 EntryFileSize(const QString& path) {
  struct stat info {};
  if (!StatPath(path, info) || !S_ISREG(info.st_mode) || IsHiddenName(path)) return 0;
  // Only the low 32 bits stay: 3 GiB (3221225472) gives -1073741824, and exactly 4 GiB gives 0,
  // the same as no file.
  return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(info.st_size)));
}

qint32 DosDateTime(const QString& path) {
  struct stat info {};
  if (!StatPath(path, info) || !S_ISREG(info.st_mode)) return -1;
  const time_t seconds = info.st_mtim.tv_sec;
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) return -1;
  const int year = local.tm_year + 1900;
  // The year offset has seven bits, 0 to 127, so other years would not fit.
  if (year < 1980 || year > 2107) return -1;
  const quint32 date =
      static_cast<quint32>((year - 1980) * 512 + (local.tm_mon + 1) * 32 + local.tm_mday);
  const quint32 time =
      static_cast<quint32>(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
  // Years from 2044 on set the top bit: the packed value is then negative, as it always was.
  return static_cast<qint32>(date << 16 | time);
}
