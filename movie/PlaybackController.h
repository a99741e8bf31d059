// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "media/MediaDevice.h"
#include "media/OpenFailure.h"
#include "media/PlayerControl.h"
#include "movie/ChangeSource.h"
#include "movie/FailedRounds.h"
#include "movie/LooksAhead.h"
#include "movie/ResumePlace.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <vector>

class TPlaylistModel;
class TReturnPath;

// Where playback stands, as the tick reads it.
enum class TPlayState {
  Fetch,      // the next tick opens the next file and plays it
  Playing,    // a movie plays; its end posts the next tick
  Held,       // a movie is open and held (paused)
  FetchHeld,  // held; the next tick opens the next file without playing it
};

// How a movie left the screen, or why a file never reached it.
enum class TEntryEnd {
  Ended,       // played to its end
  Skipped,     // a command or a person went on (Next, another file asked for, the window closed)
  CannotPlay,  // the file could not be opened; nothing of it was shown
  OffHours,    // cut by the end of the on hours
};

// The playback controller: the tick and every playback command, with no window of its own. It
// drives the player it is given, asks the playlist for the next entry, and says what the window
// is to show through its signals. Keys, the menu, MPRIS, the hand-over and the command line all
// call the same methods.
//
// The tick is posted by what makes a file to fetch: the start, the end of a movie, a failed open,
// a file asked for, Next, a change to the list while nothing plays, the end of the wait after a
// round of the playlist that failed. Nothing polls the player, and with nothing to open (an empty
// list) the tick opens nothing. It opens files without waiting: the player reports the outcome
// once, and commands given meanwhile are kept and take effect then, in order, as if the movie had
// opened at once. A file that cannot be shown costs a tick, with the still picture; an entry with
// no file to read (missing, a folder, not readable) costs none: it is passed over, and the next one
// opens in the same tick.
class TPlaybackController final : public QObject {
  Q_OBJECT
 public:
  // params: the command line after the options: movies to play once each, in order, after which
  // the run ends.
  TPlaybackController(TPlayerControl& player, QStringList params, QObject* parent = nullptr);
  ~TPlaybackController() override;

  // The playlist the next entries come from; none: nothing plays but what is asked for.
  void SetPlaylist(TPlaylistModel* playlist);

  // Ticks run from now on; the first one at once (from the event loop).
  void Start();
  // No more ticks (the window closes).
  void Stop();
  bool Running() const { return running_; }
  // One tick now.
  void Tick();

  // Commands.
  void Step();                       // a tenth on (the next movie from the last tenth)
  void Back();                       // a tenth back (the start from the first tenth)
  void Next();                       // the next movie; held when this one is
  void Prev();                       // the start of this movie
  void Pause(TChangeSource source);  // holds a playing movie, plays a held one
  // Goes to the position (ms) and plays on from there, or stays held there when held.
  void SeekTo(int position);
  // What is said of a file passed over: for a drop only that a folder was (one info line), a
  // warning for any file that came from outside (a later start, a desktop's control).
  enum class TPassedOver { Quietly, Warned };
  // Plays the files at once, in order, in place of the movie playing or held (see PlayFiles); a
  // file that is not there, a folder and anything not local are passed over. The files are looked
  // at off this thread: one on a share that does not answer within a second is passed over too.
  void PlayUrls(const QList<QUrl>& urls, TPassedOver passedOver = TPassedOver::Quietly);
  // Plays the file at once, as a dropped file that has been looked at.
  void PlayFile(const QString& file);
  // Plays the first file at once and the others after it, in order; then what was to come goes
  // on where it was (the playlist, or the rest of the command line's movies).
  void PlayFiles(const QStringList& files);

  // Resuming: at start, the playlist movie that was playing when the program last stopped plays on
  // from its place, when more than the limits' minLeft of it was left (else the next entry plays,
  // as without). On when the setting "Resume" is "1", or for this run when asked here before the
  // first tick. While it is on, the place of a playing playlist movie is kept every few seconds
  // and when the window closes; a held movie, the still picture and the command line's movie
  // leave it alone.
  void SetResume(bool on);
  bool Resumes() const { return resume_; }

  // The on hours (on unless told otherwise). Outside them nothing plays but what a person asks
  // for (a file handed over, dropped, chosen in the playlist, or asked for by MPRIS): what plays
  // or waits when they end stops at once, the playlist keeps its place, and the window shows
  // black (Dark) whenever nothing asked for plays. When they begin the next entry plays.
  void SetOnHours(bool on);
  bool OnHours() const { return onHours_; }
  // Outside the on hours with nothing playing: black in the window, no playing run.
  bool Dark() const { return dark_; }

  // Subtitles (the setting "Subtitles", on unless "0") and how long a picture is shown (the
  // setting "ImageTime", in seconds), both from the next file on; set here for this run only.
  void SetSubtitles(bool on);
  void SetImageTime(int seconds);

  // Sound: the volume (0 to 100 %, saved as it changes) and mute (for this run only).
  static constexpr int kVolumeStep = 2;
  // Each change is logged with its source.
  void SetVolume(int percent, TChangeSource source);
  void ChangeVolume(int delta, TChangeSource source);
  void MuteToggle(TChangeSource source);
  int Volume() const;
  bool Muted() const;

  // What is true now.
  TPlayState PlayState() const { return state_; }
  // Movies play on, one after another, from the first picture of a playing movie until playing
  // stops (held, the still picture, the window closed); the cut from one movie to the next
  // leaves it on.
  bool InPlayingRun() const { return playingRun_; }
  // Held, or to be held when the movie being opened is open.
  bool Held() const { return state_ == TPlayState::Held || state_ == TPlayState::FetchHeld; }
  // A movie is being opened: commands given now take effect once it is open.
  bool Opening() const { return opening_.underWay; }
  // A file asked for (a drop, a chosen entry) waits for the tick it has posted.
  bool HasPendingFile() const { return pending_.has; }
  QString PendingFile() const { return pending_.file; }
  // The run plays the command line's movies once, then ends.
  bool CommandLineMode() const { return commandLineMode_; }
  // A movie is open in the player.
  bool MovieOpen() const;
  // A run of command-line movies ends with status 1 when none of them could be shown, else 0.
  int ExitStatus() const { return commandLineMode_ && !shownAny_ ? 1 : 0; }
  // The still picture's text: empty for the usual hint.
  QString StillMessage() const { return stillMessage_; }
  // The playlist has entries to play.
  bool HasEntries() const;
  // The player it drives (what is open, where it is).
  TPlayerControl& Player() const { return player_; }

 Q_SIGNALS:
  // A movie was opened and plays, or is held (held true); the window shows its picture.
  void MovieOpened(const QString& file, bool held);
  // Nothing can be shown: the still picture, with its line of text (empty: the usual hint).
  void StillPicture(const QString& message);
  // Playing or held changed.
  void PlayStateChanged(TPlayState state);
  // InPlayingRun changed.
  void PlayingRunChanged(bool on);
  // Dark changed; said before the state that follows it, so that the movie it cuts is seen
  // ending for the hours.
  void DarkChanged(bool dark);
  // The volume or the mute switch changed.
  void VolumeChanged();
  // The movie was moved to this place (ms) by a command.
  void Seeked(int position);
  // A movie opened (MovieOpened) has left the screen, or a file to play could not be opened
  // (reason: why, in a few words); said before what follows it is.
  void EntryEnded(const QString& file, TEntryEnd how, const QString& reason);
  // A tick has run; what it changed has been said.
  void Ticked();
  // The command line's last movie has ended: the run is over.
  void Finished();

 private:
  template <typename Command>
  void Guarded(Command command);
  // Entering Fetch or FetchHeld posts a tick.
  void SetState(TPlayState state);
  // One tick from the event loop, however many ask for it in the meantime.
  void PostTick();
  void MovieEnded(TLoadTicket ticket);
  void SetPlayingRun(bool on);
  void SetDark(bool dark);
  // The movie on the screen, if one is, leaves it.
  void EndShown(TEntryEnd how);
  // A command or a drop: the playlist is tried again at once after a round that failed.
  void EndWait();
  // The file-seeking part of the tick: opens the next file (asked for, queued, or the playlist's
  // next entry). False when the run is over.
  bool OpenNext();
  void StartOpening(const QString& file, bool playlistEntry);
  void TakeOpenOutcome(TLoadTicket ticket, const TLoadResult& result);
  // While an open is under way, keeps the command to run once the movie is open, and answers
  // true; else answers false, and the command runs now.
  bool KeepForOpen(std::function<void()> command);
  void MovieOpenedNow(const QString& file, bool playlistEntry, int lengthMs);
  void OpenFailed(const QString& file, bool playlistEntry, TOpenFailure failure);
  // A file that is not there, passed over at once; the run of them is logged when it ends.
  void PassedOver(const QString& file, TOpenFailure failure);
  void EndPassingOver();
  // While entries are passed over, the next ones of the playlist in list order are looked at
  // ahead; an entry found not there is passed over without an open (false: it is to be opened).
  void LookAhead();
  bool PassOverKnown(const QString& file);
  // The playlist's next entry in list order (a playlist with entries).
  int NextInListOrder() const;
  void ShowStill(const QString& message);
  // What the still picture says now: why nothing plays, or empty for the usual hint.
  QString StillText() const;
  QString PlaylistStep();
  QString PlaylistPeek();
  // While a playlist movie plays, tells the player which movie comes next.
  void PrepareNextMovie();
  void PrepareFollowing();
  // The playlist entry to make ready: the next one, or in list order the first after it not
  // known to be missing.
  QString FollowingEntry();
  void PlaylistChanged();
  void PlayNow(const QString& file, bool playlistEntry);
  void LoadVolume();
  // At start, with resuming on: the playlist's current entry is asked to play, to be moved to its
  // kept place once open, when it is the movie that was interrupted.
  void ResumeInterrupted();
  void SaveResumePlace();

  TPlayerControl& player_;
  QStringList params_;
  QPointer<TPlaylistModel> playlist_;
  bool running_ = false;
  bool tickPosted_ = false;
  bool playingRun_ = false;
  bool onHours_ = true;
  bool dark_ = false;
  // The wait after a round of the playlist that failed; its end posts a tick.
  QTimer waitTimer_;
  TPlayState state_ = TPlayState::Fetch;
  bool started_ = false;
  bool commandLineMode_ = false;
  struct Pending {
    bool has = false;
    QString file;
    bool playlistEntry = false;  // the playlist's current entry
  };
  Pending pending_;
  // Files to play after the pending one, in order, before the playlist goes on: the command
  // line's movies, the rest of files handed over.
  QStringList queued_;
  // The file being opened, until its outcome is taken.
  struct OpenUnderWay {
    bool underWay = false;
    QString file;
    bool playlistEntry = false;
    TLoadTicket ticket = 0;
  };
  OpenUnderWay opening_;
  TLoadTicket movieTicket_ = 0;  // the open movie's, whose end is the one to act on
  QString shownFile_;            // the movie opened and not yet said to have left the screen
  std::vector<std::function<void()>> keptCommands_;  // given during the open, in order
  QString stillMessage_;
  TFailedRounds failedRounds_;
  // The files passed over at once since the last file that opened or failed to.
  struct TPassedOverRun {
    struct TFile {
      QString name;
      TOpenFailure failure = TOpenFailure::None;
    };
    int count = 0;
    TFile first;
    TFile last;
  };
  TPassedOverRun passedOver_;
  TLooksAhead looksAhead_;
  int exitStatus_ = 0;
  // Resuming.
  bool resume_ = false;
  bool resumeArmed_ = true;  // until the first movie starts
  int resumeAt_ = 0;         // the place the movie being asked for goes to, once open
  QString resumeFile_;       // the playlist movie open now, whose place is kept
  TResumePlace resumePlace_;
  QTimer resumeTimer_;
  bool shownAny_ = false;
  // Where the looks at files asked for hand in their answers.
  std::shared_ptr<TReturnPath> lookReturn_;
};
