// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/MovieCom.h"
#include "playlist/PlaylistSort.h"
#include "playlist/PlaylistStore.h"
#include "playlist/SortWorker.h"

#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TEntryBlock;
class TReturnPath;

// Every time limit of the playlist, in one place, so that tests can shorten them. Read when a
// model is made or a command starts.
struct TPlaylistLimits {
  using ms = std::chrono::milliseconds;

  // How often the files of a stored list are looked for while none of them is there.
  ms lookForFiles{5000};
  // How long a load waits for the stored list's files before it shows the list as stored and
  // takes their answers as they come; how long they may take in all.
  ms checkWait{100};
  ms checkLimit{5000};
  // How long a command holds up the model's (and the window's) thread for the file system: a
  // drop (a few files, or a folder of a few hundred, go in within it), a change while the stored
  // files are awaited, the add dialog's folder. Under the time a viewer notices.
  ms fileWait{40};
  // How long the dropped names themselves get to answer; one that has not is left out.
  ms dropNameWait{1000};
  // How long a playlist file that does not end in a line break (an empty one too) must stand
  // still before it is taken: a tool that writes it in place and stops mid-line is waited for,
  // and a list saved by hand without a final line break is still taken in the end. Much longer
  // than the settle time of a list that ends in one (TStorageLimits).
  ms unendedSettle{10000};
  // From how many entries a sort's order is worked out off the window's thread (TSortWorker),
  // and how long the model's end waits for one under way.
  int sortAwayFrom = 50000;
  ms sortEnd{1000};
};

// The limits in force (base/NamedLimits.h), named "playlist.<name>" in VELMORA_LIMITS.
TPlaylistLimits& PlaylistLimits();

// The selection of the playlist: the focus entry, the fixed end of a Shift range, and one flag
// per entry.
struct TPlaylistSelection {
  int focus = -1;
  int anchor = -1;
  std::vector<bool> flags;

  bool operator==(const TPlaylistSelection&) const = default;
};

// The playlist: the ordered list of movie files that is played one after another, with its
// current entry, the played marks of random play, the random flag, the pick drawn ahead and the
// selection. Its store (TPlaylistStore) beside it tells it what was loaded and saves what it
// gives. It has no widgets: the playlist window shows it and turns the user's input into calls
// on it, and the movie side asks it for the next entry.
//
// Every change to the entries or their order goes through one path, which resets the played
// marks where the change calls for it, queues the save (on disk within a second) and then
// announces the change: ListChanged for views, then OrderChanged.
class TPlaylistModel final : public QObject {
  Q_OBJECT
 public:
  // How this run treats the stored playlist: a movie played once from the command line leaves
  // it as it was (the list may change; what the next run loads does not).
  enum class TStore { ReadWrite, ReadOnly };
  // Loads the stored list (its files looked for off this thread) and the flags.
  explicit TPlaylistModel(TStore store = TStore::ReadWrite);
  // Saves the list and waits until it is on disk.
  ~TPlaylistModel() override;
  TPlaylistModel(const TPlaylistModel&) = delete;
  TPlaylistModel& operator=(const TPlaylistModel&) = delete;

  // The entries: full paths, and the display text of each, in step.
  int Count() const { return static_cast<int>(paths_.size()); }
  const QStringList& Paths() const { return paths_; }
  const QStringList& Texts() const { return texts_; }
  // The entry being played or last played; -1 for none. After loading it may lie beyond the
  // list; the next step then starts from the first entry.
  int Current() const { return current_; }
  // One mark per entry in random play: "1" played in this cycle, "0" not yet.
  const QString& PlayedMarks() const { return marks_; }
  const TPlaylistSelection& Selection() const { return selection_; }
  // Direction of the next sort.
  bool SortAscending() const { return sortAscending_; }

  // The random flag, saved as "Random" at once on a change.
  bool RandomOn() const { return random_; }
  void SetRandom(bool on);
  // The random flag for this run only, not saved (a start's option).
  void SetRandomForRun(bool on);
  // The mute flag: loaded and saved ("Mute"), with no effect on playback.
  bool MuteOn() const { return mute_; }
  void SetMute(bool on);
  // The add dialog's initial folder ("Dir"); empty when none was saved.
  const QString& DialogFolder() const { return dialogFolder_; }

  // The user's selection, as a view took it: sized to the entries, a focus or anchor outside
  // them is none.
  void SetSelection(TPlaylistSelection selection);

  // Commands; each ends in the one change path.
  // Inserts the paths as one block at position (within the list), the current entry and the
  // selection staying on their entries.
  void Insert(int position, const QStringList& paths);
  // Appends the files chosen in the add dialog, whose folder becomes the dialog's folder.
  void AddChosen(const QStringList& paths);
  // Inserts the entries the dropped names make (files whatever their extension, and the movie
  // files of folders) as one block at position, and clears the selection. They are looked for
  // off this thread: when that takes longer than a moment (a big tree, a slow share), the call
  // returns, and the block goes in when it is ready, at that position as a number within the
  // list as it is then.
  void Drop(int position, const QStringList& names);
  // Removes the selected entries, unless there is no focus entry; clears the selection.
  void RemoveSelected();
  // Moves one entry; the current entry, the selection, the played marks and the pick drawn ahead
  // follow their entries.
  void Move(int from, int to);
  // Moves the selected entries one place towards the start (delta -1) or the end (+1) as one
  // block, as dragging them a row does: when the outermost of them is at that end already,
  // nothing moves. Their state follows them as in Move. Answers whether they moved.
  bool MoveSelected(int delta);
  // Sorts by the key in the current direction, or shuffles; then turns the direction round. A
  // long list's order is worked out off this thread and applied in one step when it is ready
  // (Sorting until then); a change to the entries meanwhile has it worked out again for the list
  // as it is then.
  void Sort(TSortKey key);
  bool Sorting() const { return sorter_ && sorter_->Busy(); }

  // Sequencing, for the movie side.
  // Moves the current entry to the one to play next (list order, or random without repeats) and
  // answers its path; empty when the playlist has no entries, or while its files are missing.
  QString StepToNextEntry();
  // The path StepToNextEntry will answer next, changing nothing anyone sees; empty with no
  // entries. A random pick drawn here is kept for that step.
  QString PeekNextEntry();
  // Asks for the entry to be played now: it becomes the current one (marked played in random
  // play) and PlayRequested is sent. An index outside the list does nothing.
  void PlayEntry(int index);
  // The current entry started to play: it is the place the next run resumes from ("LastNum",
  // and "LastFile" for when the entries have moved by then). Entries skipped on the way are not.
  void SavePlace();
  // Stored entries exist but none of their files is there (a drive not mounted yet): the list is
  // kept as stored, nothing plays, and the files are looked for again every few seconds.
  bool WaitingForFiles() const { return store_.WaitingForFiles(); }
  // The stored list's files are being looked for (a long list, or a slow or dead mount): the
  // list shows as stored and nothing plays until they have answered or their time is up.
  bool CheckingFiles() const { return store_.CheckingFiles(); }
  // The entry's file was not there when the stored list was last looked at (and has not played
  // since): it stays listed, shown as missing, and is passed over when its turn comes.
  bool Missing(int index) const;

  // Queues a save of the whole playlist: the entries, "FileCnt", "Dir" and "LastNum".
  void SavePlaylist();
  // Writes what is queued now and waits until it is on disk; for shutdown.
  void FlushPlaylist();

 Q_SIGNALS:
  // The entries changed (paths, texts, their order or number), and with them maybe the current
  // entry and the selection: a view shows the whole list again.
  void ListChanged();
  // The entries or the play order changed (the marks already reset): the movie after the playing
  // one may be another one now.
  void OrderChanged();
  // The current entry moved, the list staying as it is.
  void CurrentChanged(int index);
  // Which entries are missing changed (Missing).
  void MissingChanged();
  // The selection changed, the list staying as it is.
  void SelectionChanged();
  void RandomChanged(bool on);
  // An entry is to be played now.
  void PlayRequested(const QString& path);

 private:
  enum class TMarks { Keep, Reset };
  enum class TSave { Yes, No };
  // Where every change to the entries or their order ends: the marks first, then the save
  // (on disk within a second, so a crash loses nothing), then the listeners. A list read back
  // from the file is not saved again.
  void Changed(TMarks marks, TSave save = TSave::Yes);
  void MoveCurrent(int index);
  // Move without the change path, for a command that moves several entries in one change.
  void MoveEntry(int from, int to);
  // Every entry goes to its new place with its state (the lists given are already in it).
  void ApplyOrder(TSorted sorted);
  void Sorted(const QStringList& files, const TSorted& sorted);
  void InsertBlock(int position, const QStringList& paths);
  void InsertBlock(int position, TEntryBlock block);
  // Selects the entry alone as the focus entry, as a view does when given a focus entry.
  void Focus(int index);

  // What the store loaded.
  void StoredListShown(const QStringList& paths, TPlaylistStore::TLoad load);
  void StoredListLoaded(const QStringList& paths, TPlaylistStore::TLoad load);
  void SetEntries(const QStringList& paths);
  TPlaylistSnapshot Snapshot() const { return {paths_, current_, dialogFolder_}; }

  const TPlaylistLimits limits_;
  QString section_;
  QStringList paths_;
  QStringList texts_;
  int current_ = -1;
  QString marks_;
  TDrawnPick drawnPick_;
  TPlaylistSelection selection_;
  bool random_ = false;
  bool mute_ = false;
  bool sortAscending_ = true;
  TSortKey sortKey_ = TSortKey::Name;  // of the sort under way
  std::unique_ptr<TSortWorker> sorter_;
  QString dialogFolder_;

  // The focus entry when a list from outside was shown, for once its files have answered.
  int focusKept_ = -1;
  TPlaylistStore store_;
  // Where drops that took longer than a moment hand in their blocks.
  std::shared_ptr<TReturnPath> dropReturn_;
};
