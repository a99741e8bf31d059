// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FleetReports.h"

#include "app/AppLimits.h"
#include "app/LogFile.h"
#include "app/StatusFile.h"
#include "movie/PlaybackController.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

namespace {

const QString kJournalSocket = QStringLiteral("/run/systemd/journal/socket");

// A movie within this much of its end when it stops has ended rather than been skipped.
constexpr int kEndSlackMs = 1000;

QString ReadSetting(const QString& name) {
  const QString value = ReadRegString(Setting::kMovieSection, name);
  return value == Setting::kMissing ? QString() : value;
}

}  // namespace

TFleetOptions FleetOptions(const QString& statusFileOption, const QString& playLogOption) {
  TFleetOptions options;
  options.statusFile =
      statusFileOption.isEmpty() ? ReadSetting(Setting::kStatusFile) : statusFileOption;
  options.playLog = playLogOption.isEmpty() ? ReadSetting(Setting::kPlayLog) : playLogOption;
  return options;
}

TFleetReports::TFleetReports(TPlaybackController& playback, const TFleetOptions& options,
                             QObject* parent)
    : QObject(parent), playback_(playback) {
  if (!options.statusFile.isEmpty())
    statusFile_ = std::make_unique<TStatusFile>(options.statusFile);
  if (!options.playLog.isEmpty())
    playLog_ =
        std::make_unique<TPlayLog>(options.playLog, StderrIsJournal() ? kJournalSocket : QString());
  connect(&playback, &TPlaybackController::MovieOpened, this, &TFleetReports::Opened);
  connect(&playback, &TPlaybackController::StillPicture, this, &TFleetReports::StillShown);
  connect(&playback, &TPlaybackController::PlayStateChanged, this, &TFleetReports::StateChanged);
  connect(&playback, &TPlaybackController::DarkChanged, this, &TFleetReports::DarkChanged);
  // The tick runs only when there is something to do: whether the picture moves is looked at
  // on a clock of its own.
  frameLook_.setInterval(AppLimits().frameLook);
  connect(&frameLook_, &QTimer::timeout, this, &TFleetReports::LookAtFrames);
  if (statusFile_) frameLook_.start();
  connect(&playback, &TPlaybackController::Finished, this,
          [this] { EndEntry(TPlayRecord::TOutcome::Ended); });
}

TFleetReports::~TFleetReports() {
  // The run ends with the entry still on the screen: someone or something ended it early.
  EndEntry(TPlayRecord::TOutcome::Skipped);
}

void TFleetReports::Opened(const QString& file, bool held) {
  EndEntry(TPlayRecord::TOutcome::Skipped);
  entry_.open = true;
  entry_.file = file;
  entry_.start = QDateTime::currentDateTimeUtc();
  entry_.shownMs = 0;
  entry_.playing.invalidate();
  lastPosition_ = -1;
  ++status_.moviesStarted;
  status_.path = file;
  status_.state = held ? TFleetStatus::TState::Held : TFleetStatus::TState::Playing;
  Publish();
}

void TFleetReports::StillShown() {
  EndEntry(TPlayRecord::TOutcome::Skipped);
  // A still picture with files to play means one of them could not be opened.
  if (playback_.HasEntries() || playback_.CommandLineMode()) ++status_.failures;
  status_.path.clear();
  status_.state = TFleetStatus::TState::Still;
  Publish();
}

void TFleetReports::DarkChanged(bool dark) {
  // Said before the state that follows: the entry on the screen is cut by the hours.
  if (!dark) return;
  EndEntry(TPlayRecord::TOutcome::OffHours);
  status_.path.clear();
  status_.state = TFleetStatus::TState::OffHours;
  Publish();
}

void TFleetReports::StateChanged(TPlayState state) {
  switch (state) {
    case TPlayState::Playing:
      if (entry_.open && !entry_.playing.isValid()) entry_.playing.start();
      status_.state = TFleetStatus::TState::Playing;
      break;
    case TPlayState::Held:
      if (entry_.playing.isValid()) entry_.shownMs += entry_.playing.elapsed();
      entry_.playing.invalidate();
      status_.state = TFleetStatus::TState::Held;
      break;
    case TPlayState::Fetch:
    case TPlayState::FetchHeld: {
      // The player still holds the movie that stops: its place says whether it ran to its end.
      TPlayerControl& player = playback_.Player();
      const int length = entry_.open && playback_.MovieOpen() ? player.Length() : 0;
      const bool ended = length > 0 && player.Position() >= length - kEndSlackMs;
      EndEntry(ended ? TPlayRecord::TOutcome::Ended : TPlayRecord::TOutcome::Skipped);
      break;
    }
  }
  Publish();
}

void TFleetReports::LookAtFrames() {
  // Until the picture says when a frame reached the screen, a place that moves on stands for it.
  if (status_.state == TFleetStatus::TState::Playing && entry_.open) {
    const int position = playback_.Player().Position();
    if (position != lastPosition_) status_.lastFrame = QDateTime::currentDateTimeUtc();
    lastPosition_ = position;
  }
  Publish();
}

void TFleetReports::EndEntry(TPlayRecord::TOutcome outcome) {
  if (!entry_.open) return;
  entry_.open = false;
  if (entry_.playing.isValid()) entry_.shownMs += entry_.playing.elapsed();
  entry_.playing.invalidate();
  if (!playLog_) return;
  TPlayRecord record;
  record.file = entry_.file;
  record.start = entry_.start;
  record.end = QDateTime::currentDateTimeUtc();
  record.seconds = static_cast<double>(entry_.shownMs) / 1000.0;
  record.outcome = outcome;
  playLog_->Record(record);
}

void TFleetReports::Publish() {
  if (statusFile_) statusFile_->Set(status_);
}
