// SPDX-License-Identifier: GPL-3.0-or-later
#include "movie/ResumePlace.h"

#include "base/NamedLimits.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FilePaths.h"

TResumeLimits& ResumeLimits() {
  static TResumeLimits limits = [] {
    TResumeLimits given;
    SetLimitsFromEnvironment("resume", {{"save", &given.save}, {"minLeft", &given.minLeft}});
    return given;
  }();
  return limits;
}

TResumePlace::TResumePlace() : limits_(ResumeLimits()) {}

void TResumePlace::Save(const QString& file, int position, int length) {
  if (!Worth(position, length)) {
    Clear();
    return;
  }
  // Written in memory at once, on disk with the settings file's next write.
  WriteRegString(Setting::kMovieSection, Setting::kResumeFile, FilePaths::AsText(file));
  WriteRegInt(Setting::kMovieSection, Setting::kResumePosition, position);
}

void TResumePlace::Clear() {
  // A settings file that never held a place gets none.
  if (ReadRegString(Setting::kMovieSection, Setting::kResumeFile) == Setting::kMissing) return;
  WriteRegString(Setting::kMovieSection, Setting::kResumeFile, QString());
  WriteRegString(Setting::kMovieSection, Setting::kResumePosition, QString());
}

std::optional<int> TResumePlace::For(const QString& file) const {
  const QString kept = ReadRegString(Setting::kMovieSection, Setting::kResumeFile);
  if (file.isEmpty() || kept != FilePaths::AsText(file)) return std::nullopt;
  // A hand-edited place that is no number, or none within a movie, is no place.
  const int position =
      ReadRegIntIn(Setting::kMovieSection, Setting::kResumePosition, 1, 1 << 30, 0);
  if (position <= 0) return std::nullopt;
  return position;
}

bool TResumePlace::Worth(int position, int length) const {
  return qint64(length) - position > limits_.minLeft.count();
}
