// SPDX-License-Identifier: GPL-3.0-or-later
// The playback controller: the tick, the playback commands, dropped files and the sound.
#include "movie/PlaybackController.h"

#include "base/ReturnPath.h"
#include "media/OpenFailure.h"
#include "movie/Logging.h"
#include "playlist/PlaylistModel.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"
#include "storage/FileCheck.h"
#include "storage/FilePaths.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

// How long a drop waits for its file to answer, and how long of that the window may wait.
constexpr std::chrono::milliseconds kDropCheckTime{1000};
constexpr std::chrono::milliseconds kDropLookTime{50};
// How long naming the next entry may wait for the looks at the entries before it.
constexpr std::chrono::milliseconds kQuickLook{2};
// How many of the files dropped or handed over at once are looked at before any plays.
constexpr qsizetype kLooksAhead = 16;

QString LengthText(int ms) {
  const int seconds = (ms + 500) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TPlaybackController::TPlaybackController(TPlayerControl& player, QStringList params,
                                         QObject* parent)
    : QObject(parent),
      player_(player),
      params_(std::move(params)),
      lookReturn_(std::make_shared<TReturnPath>(this)) {
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, [this] {
    failedRounds_.EndWait();
    PostTick();
  });
  connect(&player_, &TPlayerControl::Ended, this, &TPlaybackController::MovieEnded);
  connect(&player_, &TPlayerControl::OpenDone, this, &TPlaybackController::TakeOpenOutcome);
  LoadVolume();
  TMediaOptions options;
  options.subtitles = ReadRegIntIn(Setting::kMovieSection, Setting::kSubtitles, 0, 1, 1) != 0;
  options.pictureTime =
      std::chrono::seconds(ReadRegIntIn(Setting::kMovieSection, Setting::kImageTime, 1,
                                        Setting::kImageTimeMax, Setting::kImageTimeDefault));
  player_.SetOptions(options);
  resume_ = ReadRegFlag(Setting::kMovieSection, Setting::kResume);
  resumeTimer_.setInterval(resumePlace_.Limits().save);
  connect(&resumeTimer_, &QTimer::timeout, this, &TPlaybackController::SaveResumePlace);
}

TPlaybackController::~TPlaybackController() {
  // Looks still out (or hung on a share) hand nothing in from here on.
  lookReturn_->Close();
}

void TPlaybackController::SetPlaylist(TPlaylistModel* playlist) {
  if (playlist_) disconnect(playlist_, nullptr, this, nullptr);
  playlist_ = playlist;
  if (!playlist) return;
  // An entry chosen in the playlist plays now.
  connect(playlist, &TPlaylistModel::PlayRequested, this,
          [this](const QString& path) { PlayNow(path, true); });
  connect(playlist, &TPlaylistModel::OrderChanged, this, &TPlaybackController::PlaylistChanged);
  // Entries shown before their files have answered (a slow drive at start) may play already.
  connect(playlist, &TPlaylistModel::ListChanged, this, [this] {
    if (state_ == TPlayState::Fetch || state_ == TPlayState::FetchHeld) PostTick();
  });
}

void TPlaybackController::Start() {
  running_ = true;
  PostTick();
}

void TPlaybackController::Stop() {
  // Closing: the place is kept as it is now, not as it was at the last save.
  SaveResumePlace();
  EndShown(TEntryEnd::Skipped);
  running_ = false;
  waitTimer_.stop();
  resumeTimer_.stop();
  SetPlayingRun(false);
}

void TPlaybackController::SetPlayingRun(bool on) {
  if (on == playingRun_) return;
  playingRun_ = on;
  Q_EMIT PlayingRunChanged(on);
}

void TPlaybackController::EndShown(TEntryEnd how) {
  if (shownFile_.isEmpty()) return;
  Q_EMIT EntryEnded(std::exchange(shownFile_, QString()), how, QString());
}

void TPlaybackController::SetDark(bool dark) {
  if (dark == dark_) return;
  dark_ = dark;
  if (dark) SetPlayingRun(false);
  Q_EMIT DarkChanged(dark);
}

void TPlaybackController::SetOnHours(bool on) {
  if (on == onHours_) return;
  onHours_ = on;
  if (on) {
    SetDark(false);
    // A movie a person asked for plays on, with the playlist's next entry made ready after it;
    // else the next entry opens now.
    EndWait();
    PrepareNextMovie();
    return;
  }
  // The movie cut by the end of the hours is not resumed: the next entry plays when they begin.
  if (!resumeFile_.isEmpty()) resumePlace_.Clear();
  resumeFile_.clear();
  resumeTimer_.stop();
  failedRounds_.EndWait();
  waitTimer_.stop();
  pending_ = {};
  queued_.clear();
  keptCommands_.clear();
  opening_ = {};
  EndPassingOver();
  EndShown(TEntryEnd::OffHours);
  SetDark(true);
  player_.Close();
  SetState(TPlayState::Fetch);
}

void TPlaybackController::PostTick() {
  // Posted, not run: the event that asks for it may come from inside a command or a report, and
  // several in one turn of the event loop make one tick.
  if (!running_ || tickPosted_) return;
  tickPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        tickPosted_ = false;
        if (running_) Tick();
      },
      Qt::QueuedConnection);
}

void TPlaybackController::MovieEnded(TLoadTicket ticket) {
  if (ticket != movieTicket_ || state_ != TPlayState::Playing || opening_.underWay) return;
  // Played to its end: nothing is left to resume.
  if (!resumeFile_.isEmpty()) resumePlace_.Clear();
  resumeFile_.clear();
  EndShown(TEntryEnd::Ended);
  SetState(TPlayState::Fetch);
}

void TPlaybackController::EndWait() {
  failedRounds_.EndWait();
  waitTimer_.stop();
  if (state_ == TPlayState::Fetch || state_ == TPlayState::FetchHeld) PostTick();
}

void TPlaybackController::SetResume(bool on) {
  resume_ = on;
}

void TPlaybackController::SetSubtitles(bool on) {
  TMediaOptions options = player_.Options();
  options.subtitles = on;
  player_.SetOptions(options);
}

void TPlaybackController::SetImageTime(int seconds) {
  TMediaOptions options = player_.Options();
  options.pictureTime = std::chrono::seconds(std::clamp(seconds, 1, Setting::kImageTimeMax));
  player_.SetOptions(options);
}

template <typename Command>
void TPlaybackController::Guarded(Command command) {
  try {
    command();
  } catch (const EMCIDeviceError&) {
    // The player's errors never reach the user; the command just ends where it failed.
  }
}

void TPlaybackController::SetState(TPlayState state) {
  if (state == state_) return;
  state_ = state;
  // A run goes on through the cut to the next movie (Fetch); it ends when playing stops.
  if (state == TPlayState::Playing)
    SetPlayingRun(true);
  else if (state != TPlayState::Fetch)
    SetPlayingRun(false);
  Q_EMIT PlayStateChanged(state);
  if (state == TPlayState::Fetch || state == TPlayState::FetchHeld) PostTick();
}

void TPlaybackController::Tick() {
  if (opening_.underWay && !pending_.has) {
    // The player reports the outcome; a dropped or chosen file goes first: opening it replaces
    // the open under way.
    Q_EMIT Ticked();
    return;
  }
  opening_.underWay = false;
  if (state_ == TPlayState::Playing || state_ == TPlayState::Held) {
    Q_EMIT Ticked();
    return;
  }
  if (OpenNext()) Q_EMIT Ticked();
}

bool TPlaybackController::OpenNext() {
  QString file;
  bool playlistEntry = false;
  if (!started_) {
    started_ = true;
    if (!params_.isEmpty()) {
      commandLineMode_ = true;
      queued_ = params_;
    }
  }
  if (!pending_.has && onHours_) ResumeInterrupted();
  if (pending_.has) {
    file = pending_.file;
    playlistEntry = pending_.playlistEntry;
    pending_ = {};
  } else if (!queued_.isEmpty()) {
    file = queued_.takeFirst();
  }
  if (file.isEmpty()) {
    if (commandLineMode_) {
      EndPassingOver();
      running_ = false;
      Q_EMIT Finished();
      return false;
    }
    if (!onHours_) {
      // Outside the hours the playlist stays where it is until they begin.
      keptCommands_.clear();
      player_.Close();
      SetDark(true);
      return true;
    }
    // The still picture already says why nothing plays.
    if (failedRounds_.Waiting()) return true;
    file = PlaylistStep();
    while (PassOverKnown(file))
      file = PlaylistStep();
    playlistEntry = true;
    if (file.isEmpty()) {
      // Nothing to open (an empty list, or one whose drive is not there yet): the still picture
      // stays up, and the next change to the list or the next file asked for ticks again.
      EndPassingOver();
      keptCommands_.clear();
      player_.Close();
      ShowStill(StillText());
      return true;
    }
  }

  StartOpening(file, playlistEntry);
  if (resumeAt_ > 0) {
    const int position = resumeAt_;
    keptCommands_.push_back([this, position] {
      // Only now is the file's length known: it may have changed since the place was kept.
      const int length = player_.Length();
      if (!resumePlace_.Worth(position, length)) {
        qCInfo(lcMovie, "not resuming at %s of %s: too little is left; the next entry plays",
               qUtf8Printable(LengthText(position)), qUtf8Printable(LengthText(length)));
        resumePlace_.Clear();
        Next();
        return;
      }
      qCInfo(lcMovie, "resuming at %s", qUtf8Printable(LengthText(position)));
      SeekTo(position);
      SaveResumePlace();
    });
    resumeAt_ = 0;
  }
  return true;
}

void TPlaybackController::StartOpening(const QString& file, bool playlistEntry) {
  opening_ = {true, file, playlistEntry};
  keptCommands_.clear();
  opening_.ticket = player_.StartOpenVideo(file);
}

void TPlaybackController::TakeOpenOutcome(TLoadTicket ticket, const TLoadResult& result) {
  // An open replaced by a file asked for meanwhile says nothing.
  if (!opening_.underWay || ticket != opening_.ticket) return;
  opening_.underWay = false;
  std::vector<std::function<void()>> kept;
  kept.swap(keptCommands_);
  const TOpenFailure failure = TPlayerControl::VideoFailure(result);
  if (failure == TOpenFailure::None) {
    EndPassingOver();
    movieTicket_ = ticket;
    MovieOpenedNow(opening_.file, opening_.playlistEntry, result.lengthMs);
    // What was asked meanwhile, in order, as if the movie had opened at once.
    for (const std::function<void()>& command : kept)
      command();
    // The player can go straight on to the next movie at the end; the tick still decides, and
    // opens what it decides.
    PrepareNextMovie();
  } else {
    OpenFailed(opening_.file, opening_.playlistEntry, failure);
  }
}

bool TPlaybackController::KeepForOpen(std::function<void()> command) {
  if (!opening_.underWay) return false;
  EndWait();
  keptCommands_.push_back(std::move(command));
  return true;
}

void TPlaybackController::MovieOpenedNow(const QString& file, bool playlistEntry, int lengthMs) {
  // The place the next run resumes from: an entry that really plays, not one skipped.
  if (playlistEntry && playlist_) playlist_->SavePlace();
  resumeArmed_ = false;
  // Another movie started: the place of the one before is gone. A movie opened held keeps
  // nothing until it plays.
  if (resume_ && !commandLineMode_) {
    if (state_ == TPlayState::Fetch) resumePlace_.Clear();
    resumeFile_ = playlistEntry ? file : QString();
    resumeTimer_.start();
  }
  failedRounds_.MoviePlayed();
  shownAny_ = true;
  stillMessage_.clear();
  const QString length = LengthText(lengthMs);
  const bool held = state_ != TPlayState::Fetch;
  // A movie asked for outside the hours lights the screen until it ends.
  SetDark(false);
  // One held and opened again in its place (a drop of the same file) was left all the same.
  EndShown(TEntryEnd::Skipped);
  shownFile_ = file;
  // The window sizes the picture before its first frame is shown.
  Q_EMIT MovieOpened(file, held);
  if (!held) {
    Guarded([this] { player_.Play(); });
    qCInfo(lcMovie, "playing %s (%s)", qUtf8Printable(FilePaths::AsText(file)),
           qUtf8Printable(length));
  } else {
    qCInfo(lcMovie, "opened %s (%s), held paused", qUtf8Printable(FilePaths::AsText(file)),
           qUtf8Printable(length));
  }
  SetState(held ? TPlayState::Held : TPlayState::Playing);
}

void TPlaybackController::OpenFailed(const QString& file, bool playlistEntry,
                                     TOpenFailure failure) {
  const bool roundFailed =
      playlistEntry && playlist_ && failedRounds_.EntryFailed(playlist_->Count());
  // No file to read is there: nothing was opened, so nothing is shown for it either, and the
  // next file opens now, not a tick later. A round of nothing else still ends in the still
  // picture and the wait, as every round that failed does.
  if (!roundFailed && NoFileThere(failure)) {
    PassedOver(file, failure);
    LookAhead();
    OpenNext();
    return;
  }
  EndPassingOver();
  qCWarning(lcMovie, "cannot play %s: %s", qUtf8Printable(FilePaths::AsText(file)),
            qUtf8Printable(OpenFailureText(failure)));
  Q_EMIT EntryEnded(file, TEntryEnd::CannotPlay, OpenFailureText(failure));
  if (roundFailed) {
    qCWarning(lcMovie,
              "no movie of the playlist could be played (%d entries tried); "
              "trying again in %lld s",
              failedRounds_.EntriesTried(), failedRounds_.WaitMs() / 1000);
    waitTimer_.start(std::chrono::milliseconds(failedRounds_.WaitMs()));
  }
  const QString message = StillText();
  ShowStill(message);
  // The still picture stays up until the next movie's first picture replaces it: the movie the
  // tick moves on to is made ready meanwhile. Not once the still picture says why nothing plays
  // (a round of the playlist failed, or its drive is not there): the next try is a while off,
  // and a playlist of files that cannot be shown stays cheap.
  if (message.isEmpty()) PrepareFollowing();
  PostTick();
}

QString TPlaybackController::StillText() const {
  QString message;
  if (playlist_ && playlist_->WaitingForFiles()) {
    message = QStringLiteral(
        "The playlist's files cannot be found yet.\n"
        "Waiting for their drive...");
  } else if (const int tried = failedRounds_.EntriesTried(); tried > 0) {
    const QString entries =
        tried == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(tried);
    message = QStringLiteral(
                  "No movie of the playlist could be played.\n"
                  "%1 tried; trying again shortly...")
                  .arg(entries);
  }
  return message;
}

void TPlaybackController::PassedOver(const QString& file, TOpenFailure failure) {
  qCDebug(lcMovie, "passed over %s: %s", qUtf8Printable(FilePaths::AsText(file)),
          qUtf8Printable(OpenFailureText(failure)));
  if (passedOver_.count++ == 0) passedOver_.first = {file, failure};
  passedOver_.last = {file, failure};
}

void TPlaybackController::LookAhead() {
  // Only the list's own order is known ahead; random picks and files asked for are looked at in
  // their turn.
  if (!playlist_ || playlist_->RandomOn() || pending_.has || !queued_.isEmpty() ||
      commandLineMode_ || !looksAhead_.Low())
    return;
  const int count = playlist_->Count();
  const int first = NextInListOrder();
  QStringList next;
  for (int i = 0; i < std::min<qsizetype>(count, TLooksAhead::kBatch); ++i)
    next << playlist_->Paths().at((first + i) % count);
  looksAhead_.Look(next);
}

int TPlaybackController::NextInListOrder() const {
  // As the playlist's step goes: the first entry after the last, and after a place outside the
  // list.
  const int next = playlist_->Current() + 1;
  return next >= 0 && next < playlist_->Count() ? next : 0;
}

bool TPlaybackController::PassOverKnown(const QString& file) {
  const std::optional<TFileKind> kind = looksAhead_.Take(file);
  if (!kind) return false;
  const TOpenFailure failure = OpenFailureOf(*kind);
  // The entry that ends a round is opened: its failure brings the still picture and the wait.
  if (!NoFileThere(failure) || !playlist_ || failedRounds_.WouldEndRound(playlist_->Count()))
    return false;
  failedRounds_.EntryFailed(playlist_->Count());
  PassedOver(file, failure);
  LookAhead();
  return true;
}

void TPlaybackController::EndPassingOver() {
  looksAhead_.Clear();
  // A run of files that are not there is said in a line or two: a drive that holds half of a long
  // list would otherwise fill the log with a line for each, at every round.
  const TPassedOverRun run = std::exchange(passedOver_, {});
  const auto said = [](const TPassedOverRun::TFile& file) {
    return QStringLiteral("%1: %2").arg(FilePaths::AsText(file.name),
                                        OpenFailureText(file.failure));
  };
  if (run.count == 1)
    qCWarning(lcMovie, "cannot play %s", qUtf8Printable(said(run.first)));
  else if (run.count > 1)
    qCWarning(lcMovie, "cannot play %d files in a row, from %s to %s", run.count,
              qUtf8Printable(said(run.first)), qUtf8Printable(said(run.last)));
}

void TPlaybackController::ShowStill(const QString& message) {
  stillMessage_ = message;
  // Outside the hours a file asked for that cannot be shown leaves the screen dark.
  if (!onHours_) {
    SetDark(true);
    return;
  }
  SetPlayingRun(false);
  Q_EMIT StillPicture(message);
}

bool TPlaybackController::MovieOpen() const {
  return player_.DeviceID() != 0;
}

bool TPlaybackController::HasEntries() const {
  return playlist_ && playlist_->Count() > 0;
}

QString TPlaybackController::PlaylistStep() {
  return playlist_ ? playlist_->StepToNextEntry() : QString();
}

QString TPlaybackController::PlaylistPeek() {
  return playlist_ ? playlist_->PeekNextEntry() : QString();
}

void TPlaybackController::PlaylistChanged() {
  failedRounds_.ListChanged();
  waitTimer_.stop();
  // Other entries may come next now: they are looked at afresh.
  looksAhead_.Clear();
  PrepareNextMovie();
  if (state_ == TPlayState::Fetch || state_ == TPlayState::FetchHeld) PostTick();
}

void TPlaybackController::PrepareNextMovie() {
  // The player can then go straight on to the next movie at the end; the tick still decides,
  // and opens what it decides.
  if (state_ == TPlayState::Playing) PrepareFollowing();
}

void TPlaybackController::PrepareFollowing() {
  if (pending_.has) return;
  if (!queued_.isEmpty())
    player_.PrepareNext(queued_.first());
  else if (!commandLineMode_ && onHours_)
    player_.PrepareNext(FollowingEntry());
}

QString TPlaybackController::FollowingEntry() {
  QString next = PlaylistPeek();
  if (next.isEmpty() || playlist_->RandomOn()) return next;
  // In list order, the entries after the next one are looked at too: entries found not there are
  // passed over when their turn comes, and the one after them is made ready in their place.
  LookAhead();
  const int count = playlist_->Count();
  const int first = NextInListOrder();
  // Local files answer within microseconds: most often the entry is known at once.
  const QDeadlineTimer quick(kQuickLook);
  for (int i = 0; i < std::min<qsizetype>(count, TLooksAhead::kBatch); ++i) {
    const QString& path = playlist_->Paths().at((first + i) % count);
    const auto left = std::chrono::milliseconds(std::max<qint64>(0, quick.remainingTime()));
    const std::optional<TFileKind> kind = looksAhead_.Answer(path, left);
    if (!kind && looksAhead_.Looking(path)) {
      // A slow drive: the entry is named again once its look has answered.
      looksAhead_.WhenAnswered(
          path, [back = lookReturn_, this] { back->Post([this] { PrepareNextMovie(); }); });
      return path;
    }
    if (!kind || !NoFileThere(OpenFailureOf(*kind))) return path;
  }
  return next;
}

void TPlaybackController::PlayNow(const QString& file, bool playlistEntry) {
  pending_ = {true, file, playlistEntry};
  EndShown(TEntryEnd::Skipped);
  // Played even when the current movie is held, and in place of an open under way.
  failedRounds_.EndWait();
  waitTimer_.stop();
  SetState(TPlayState::Fetch);
  PostTick();
}

void TPlaybackController::PlayFile(const QString& file) {
  PlayNow(file, false);
}

void TPlaybackController::PlayFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  queued_ = files.mid(1) + queued_;
  PlayNow(files.first(), false);
}

void TPlaybackController::Step() {
  if (KeepForOpen([this] { Step(); })) return;
  EndWait();
  Guarded([this] {
    const int remaining = player_.Length() - player_.Position();
    if (remaining < player_.StepLength()) {
      Next();
      return;
    }
    player_.Step();
    if (state_ == TPlayState::Playing) player_.Play();
    Q_EMIT Seeked(player_.Position());
  });
}

void TPlaybackController::Back() {
  if (KeepForOpen([this] { Back(); })) return;
  EndWait();
  Guarded([this] {
    if (player_.Position() < player_.StepLength())
      player_.Seek(0);
    else
      player_.Back();
    player_.Play();
    if (state_ == TPlayState::Held) player_.Pause();
    Q_EMIT Seeked(player_.Position());
  });
}

void TPlaybackController::Next() {
  if (KeepForOpen([this] { Next(); })) return;
  // Like every command, it ends a wait after a playlist that could not play.
  EndWait();
  if (state_ == TPlayState::Playing || state_ == TPlayState::Held) EndShown(TEntryEnd::Skipped);
  if (state_ == TPlayState::Playing)
    SetState(TPlayState::Fetch);
  else if (state_ == TPlayState::Held)
    SetState(TPlayState::FetchHeld);
}

void TPlaybackController::Prev() {
  SeekTo(0);
}

void TPlaybackController::SeekTo(int position) {
  if (KeepForOpen([this, position] { SeekTo(position); })) return;
  EndWait();
  Guarded([this, position] {
    player_.Seek(position);
    player_.Play();
    if (state_ == TPlayState::Held) player_.Pause();
    Q_EMIT Seeked(player_.Position());
  });
}

void TPlaybackController::Pause(TChangeSource source) {
  EndWait();
  const auto said = [source](const char* what) {
    qCInfo(lcMovie).noquote() << what << "by" << ChangeSourceName(source);
  };
  if (opening_.underWay) {
    // The movie being opened will be held, or played after all: as if it had opened at once
    // and been paused, or played, then.
    const bool hold = state_ != TPlayState::FetchHeld;
    SetState(hold ? TPlayState::FetchHeld : TPlayState::Fetch);
    said(hold ? "paused" : "resumed");
    return;
  }
  Guarded([this, &said] {
    if (player_.GetMode() == TPlayerControl::mpPlaying) {
      player_.Pause();
      SetState(TPlayState::Held);
      said("paused");
    } else {
      // Played from the very end, the movie starts over: that is a move of its place too.
      const int before = player_.Position();
      player_.Play();
      SetState(TPlayState::Playing);
      PrepareNextMovie();
      said("resumed");
      if (player_.Position() < before) Q_EMIT Seeked(player_.Position());
    }
  });
}

namespace {

// The files asked for, looked at off the window's thread.
struct TLooks {
  struct TLook {
    QString name;
    bool local = false;
    std::shared_ptr<TFileProbe> probe;  // none: taken without a look
  };
  std::vector<TLook> looks;

  bool Answered() const {
    return std::all_of(looks.begin(), looks.end(),
                       [](const TLook& look) { return !look.probe || look.probe->Answer(); });
  }
};

}  // namespace

void TPlaybackController::PlayUrls(const QList<QUrl>& urls, TPassedOver passedOver) {
  if (urls.isEmpty()) return;
  auto looks = std::make_shared<TLooks>();
  for (const QUrl& url : urls) {
    const bool local = url.isLocalFile();
    const QString name = local ? FilePaths::FromUrl(url) : url.toString();
    // The first files are looked at now, so that files none of which can be shown leave the
    // movie playing; those after them, when their turn comes (a big selection would fill the
    // queue of looks).
    const bool lookNow = local && std::ssize(looks->looks) < kLooksAhead;
    looks->looks.push_back({name, local, lookNow ? std::make_shared<TFileProbe>(name) : nullptr});
  }
  // The files that are there play, in order; the others are passed over, and said to be when
  // they came from outside.
  const auto take = [this, looks, passedOver] {
    QStringList files;
    for (const TLooks::TLook& look : looks->looks) {
      const TFileKind kind = !look.local  ? TFileKind::Missing
                             : look.probe ? look.probe->Answer().value_or(TFileKind::NoAnswer)
                                          : TFileKind::Regular;
      if (kind == TFileKind::Regular) {
        files << look.name;
        continue;
      }
      // A folder is a drop's one miss worth a line: whoever dropped it may think its movies play.
      if (passedOver == TPassedOver::Quietly && kind == TFileKind::Folder)
        qCInfo(lcMovie,
               "not played: %s: a folder dropped on the picture is passed over (dropped on the "
               "playlist, its movies are added)",
               qUtf8Printable(FilePaths::AsText(look.name)));
      if (passedOver == TPassedOver::Quietly) continue;
      const QString why =
          look.local ? OpenFailureText(OpenFailureOf(kind)) : QStringLiteral("not a local file");
      qCWarning(lcMovie, "not played: %s: %s", qUtf8Printable(FilePaths::AsText(look.name)),
                qUtf8Printable(why));
    }
    PlayFiles(files);
  };
  // Local files answer at once; files on a slow drive are taken when they answer, and those on
  // a share that has stopped answering are passed over.
  QElapsedTimer clock;
  clock.start();
  for (const TLooks::TLook& look : looks->looks) {
    const auto left = kDropLookTime - std::chrono::milliseconds(clock.elapsed());
    if (look.probe) look.probe->WaitFor(std::max(left, std::chrono::milliseconds(0)));
  }
  if (looks->Answered()) {
    take();
    return;
  }
  // Taken once: when the last look answers, or when the time is up. Only the deadline holds it,
  // and with it the looks: a look that never answers keeps nothing.
  auto takeOnce = std::make_shared<std::function<void(bool)>>(
      [looks, take, taken = false](bool timeUp) mutable {
        if (taken || (!timeUp && !looks->Answered())) return;
        taken = true;
        take();
      });
  for (const TLooks::TLook& look : looks->looks) {
    if (!look.probe) continue;
    look.probe->Then([back = lookReturn_, weak = std::weak_ptr(takeOnce)](TFileKind) {
      back->Post([weak] {
        if (const auto answered = weak.lock()) (*answered)(false);
      });
    });
  }
  lookReturn_->PostAfter(std::max(kDropCheckTime - std::chrono::milliseconds(clock.elapsed()),
                                  std::chrono::milliseconds(0)),
                         [takeOnce] { (*takeOnce)(true); });
}

void TPlaybackController::ResumeInterrupted() {
  if (!resumeArmed_ || !resume_ || commandLineMode_) return;
  // The stored list is looked at first: until then there is no current entry to resume.
  if (!playlist_ || playlist_->Count() == 0 || playlist_->WaitingForFiles() ||
      playlist_->CheckingFiles())
    return;
  resumeArmed_ = false;
  const int current = playlist_->Current();
  if (current < 0 || current >= playlist_->Count()) return;
  const std::optional<int> place = resumePlace_.For(playlist_->Paths().at(current));
  if (!place) return;
  resumeAt_ = *place;
  // As if chosen in the playlist: it becomes the file asked for, marked played in random play.
  playlist_->PlayEntry(current);
  if (!pending_.has) resumeAt_ = 0;
}

void TPlaybackController::SaveResumePlace() {
  // Only a playlist movie that plays: a held one, the still picture and the command line's movie
  // leave the place as it is.
  if (!resume_ || commandLineMode_ || resumeFile_.isEmpty() || state_ != TPlayState::Playing ||
      opening_.underWay)
    return;
  Guarded([this] { resumePlace_.Save(resumeFile_, player_.Position(), player_.Length()); });
}

void TPlaybackController::LoadVolume() {
  // The first run has no volume saved, and a value that is no percentage ("nan", "1e308") is
  // none: either plays the sound as recorded, never silence.
  player_.SetVolume(ReadRegIntIn(Setting::kMovieSection, Setting::kVolume, 0, 100, 100));
}

void TPlaybackController::SetVolume(int percent, TChangeSource source) {
  const int before = player_.Volume();
  player_.SetVolume(percent);
  if (player_.Volume() == before) return;
  WriteRegInt(Setting::kMovieSection, Setting::kVolume, player_.Volume());
  Q_EMIT VolumeChanged();
  qCInfo(lcMovie).noquote()
      << QStringLiteral("volume %1 % by %2").arg(player_.Volume()).arg(ChangeSourceName(source));
}

void TPlaybackController::ChangeVolume(int delta, TChangeSource source) {
  SetVolume(player_.Volume() + delta, source);
}

void TPlaybackController::MuteToggle(TChangeSource source) {
  // Not saved: a player started again, perhaps by its service, must not come up silent.
  player_.SetMuted(!player_.Muted());
  Q_EMIT VolumeChanged();
  qCInfo(lcMovie).noquote() << (player_.Muted() ? "muted by" : "unmuted by")
                            << ChangeSourceName(source);
}

int TPlaybackController::Volume() const {
  return player_.Volume();
}

bool TPlaybackController::Muted() const {
  return player_.Muted();
}
