// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FleetReports.h"

#include "app/AppLimits.h"
#include "app/LogFile.h"
#include "app/StatusFile.h"
#include "movie/PlaybackController.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

namespace {

// Turns the playback controller's signals into two reports: a status snapshot for the status file
// and a play log record for an entry that ends. Opened begins an entry, StateChanged runs and
// stops its clock, and EntryEnded or the destructor closes it through EndEntry, the one place that
// writes a record. Handlers that change status_ finish with Publish, which does nothing without a
// status file. They all share entry_ and status_, so the order in which the signals arrive
// matters.
const QString kJournalSocket = QStringLiteral("/run/systemd/journal/socket");

TPlayRecord::TOutcome OutcomeOf(TEntryEnd how) {
  switch (how) {
    case TEntryEnd::Ended:
      return TPlayRecord::TOutcome::Ended;
    case TEntryEnd::Skipped:
      return TPlayRecord::TOutcome::Skipped;
    case TEntryEnd::CannotPlay:
      return TPlayRecord::TOutcome::CannotPlay;
    case TEntryEnd::OffHours:
      return TPlayRecord::TOutcome::OffHours;
  }
  // Reached only by a value outside the cases above, which have no default so that a compiler can
  // warn of one left out.
  return TPlayRecord::TOutcome::Skipped;
}

QString ReadSetting(const QString& name) {
  // The store answers kMissing for a setting that is not there; passed on, that text would be
  // taken for a file's name.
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
  connect(&playback, &TPlaybackController::EntryEnded, this, &TFleetReports::EntryEnded);
  // The tick runs only when there is something to do: whether the picture moves is looked at
  // on a clock of its own.
  frameLook_.setInterval(AppLimits().frameLook);
  connect(&frameLook_, &QTimer::timeout, this, &TFleetReports::LookAtFrames);
  if (statusFile_) frameLook_.start();
}

// Runs before the members are destroyed, so playLog_ can still take the last record.
TFleetReports::~TFleetReports() {
  // The run ends with the entry still on the screen: someone or something ended it early.
  EndEntry(TPlayRecord::TOutcome::Skipped);
}

void TFleetReports::EntryEnded(const QString& file, TEntryEnd how, const QString& reason) {
  if (how != TEntryEnd::CannotPlay) {
    // The file has to match too, so word of another file's end leaves the open entry running.
    if (entry_.open && entry_.file == file) EndEntry(OutcomeOf(how));
    return;
  }
  ++status_.failures;
  // Closes an entry still open before its fields are used again for the file that failed; with
  // none open it does nothing.
  EndEntry(TPlayRecord::TOutcome::Skipped);
  // Nothing of it was shown: a line of its own, with no time on the screen.
  entry_.open = true;
  entry_.file = file;
  entry_.start = QDateTime::currentDateTimeUtc();
  entry_.shownMs = 0;
  entry_.playing.invalidate();
  EndEntry(TPlayRecord::TOutcome::CannotPlay, reason);
  Publish();
}

// The previous entry must have ended by now: its fields are overwritten here without a record
// being written.
void TFleetReports::Opened(const QString& file, bool held) {
  entry_.open = true;
  entry_.file = file;
  entry_.start = QDateTime::currentDateTimeUtc();
  entry_.shownMs = 0;
  // The clock is not started here but by StateChanged on Playing, so a movie opened held gathers
  // no time until it plays.
  entry_.playing.invalidate();
  // Makes a first position of 0 count as a move in LookAtFrames.
  lastPosition_ = -1;
  ++status_.moviesStarted;
  status_.path = file;
  status_.state = held ? TFleetStatus::TState::Held : TFleetStatus::TState::Playing;
  Publish();
}

void TFleetReports::StillShown() {
  status_.path.clear();
  status_.state = TFleetStatus::TState::Still;
  Publish();
}

void TFleetReports::DarkChanged(bool dark) {
  // The end of the dark sets no state of its own; the next movie, still picture or play state
  // does.
  if (!dark) return;
  status_.path.clear();
  status_.state = TFleetStatus::TState::OffHours;
  Publish();
}

void TFleetReports::StateChanged(TPlayState state) {
  switch (state) {
    case TPlayState::Playing:
      // A repeated Playing leaves a running clock alone, as a restart would lose the time gathered
      // since the first.
      if (entry_.open && !entry_.playing.isValid()) entry_.playing.start();
      status_.state = TFleetStatus::TState::Playing;
      break;
    case TPlayState::Held:
      // Banks the stretch just played: after 4 s of play, a hold and 6 s more, shownMs is 4000 and
      // EndEntry adds 6000, so the record says 10 seconds.
      if (entry_.playing.isValid()) entry_.shownMs += entry_.playing.elapsed();
      entry_.playing.invalidate();
      status_.state = TFleetStatus::TState::Held;
      break;
    case TPlayState::Fetch:
    case TPlayState::FetchHeld:
      // How the movie left the screen was said before (EntryEnded).
      break;
  }
  Publish();
}

void TFleetReports::LookAtFrames() {
  if (status_.state == TFleetStatus::TState::Playing && entry_.open) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A negative answer means that the time is not known; otherwise it is the frame's age, so 40
    // gives a lastFrame 40 ms before now.
    if (const qint64 since = playback_.Player().SinceFrameShownMs(); since >= 0) {
      status_.lastFrame = now.addMSecs(-since);
    } else {
      // A device that cannot say when its frames reached the screen: a place that moves on
      // stands for it.
      const int position = playback_.Player().Position();
      // A position that stands still leaves lastFrame at its old time, which is how a frozen
      // picture shows.
      if (position != lastPosition_) status_.lastFrame = now;
      lastPosition_ = position;
    }
  }
  Publish();
}

void TFleetReports::EndEntry(TPlayRecord::TOutcome outcome, const QString& reason) {
  // Lets callers end an entry without asking whether one is open, and keeps it to one record for
  // each opening.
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
  record.reason = reason;
  playLog_->Record(record);
}

void TFleetReports::Publish() {
  if (statusFile_) statusFile_->Set(status_);
}
