// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every settings section and value name of the program, in one place.
namespace Setting {

inline const QString kRoot = QStringLiteral("\\Software\\Velmora\\");
inline const QString kMovieSectionName = QStringLiteral("Movie");
inline const QString kMovieSection = kRoot + kMovieSectionName;
inline const QString kFilesSection = kMovieSection + QStringLiteral("\\Files");

// Written by the settings store for a missing section or value.
inline const QString kMissing = QStringLiteral("Error");

// Base form geometry.
inline const QString kFormTop = QStringLiteral("FormTop");
inline const QString kFormLeft = QStringLiteral("FormLeft");
inline const QString kFormWidth = QStringLiteral("FormWidth");
inline const QString kFormHeight = QStringLiteral("FormHeight");
inline const QString kFormMax = QStringLiteral("FormMax");

// Movie window.
inline const QString kSize = QStringLiteral("Size");
inline const QString kBackground = QStringLiteral("Background");
inline const QString kFullScreen = QStringLiteral("FullScreen");
inline const QString kStayOnTop = QStringLiteral("StayOnTop");
inline const QString kTop = QStringLiteral("Top");
inline const QString kLeft = QStringLiteral("Left");
// 0 to 100 %; missing means 100.
inline const QString kVolume = QStringLiteral("Volume");
// "1": a start plays on from where the movie left off ("ResumeFile" at "ResumePosition", in ms),
// when enough of it was left.
inline const QString kResume = QStringLiteral("Resume");
inline const QString kResumeFile = QStringLiteral("ResumeFile");
inline const QString kResumePosition = QStringLiteral("ResumePosition");
// "0": no subtitles drawn; missing, or anything else, draws them.
inline const QString kSubtitles = QStringLiteral("Subtitles");
// How many seconds a picture in the list is shown, 1 to kImageTimeMax; missing means
// kImageTimeDefault.
inline const QString kImageTime = QStringLiteral("ImageTime");
inline constexpr int kImageTimeDefault = 10;
inline constexpr int kImageTimeMax = 24 * 60 * 60;
// For a fleet: the status file for node_exporter's textfile collector, and the play log (one
// JSON line per entry shown); missing or empty: none. The hours the screen is on ("Mon-Fri
// 07:30-21:00, Sun closed"); missing or empty: always.
inline const QString kStatusFile = QStringLiteral("StatusFile");
inline const QString kPlayLog = QStringLiteral("PlayLog");
inline const QString kOnHours = QStringLiteral("OnHours");

// Playlist.
inline const QString kFileCnt = QStringLiteral("FileCnt");
inline const QString kLastNum = QStringLiteral("LastNum");
inline const QString kLastFile = QStringLiteral("LastFile");
inline const QString kDir = QStringLiteral("Dir");
inline const QString kRandom = QStringLiteral("Random");
inline const QString kMute = QStringLiteral("Mute");

}  // namespace Setting
