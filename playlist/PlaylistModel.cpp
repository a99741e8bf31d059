// SPDX-License-Identifier: GPL-3.0-or-later
// The playlist model: its entries and their commands, the one change path, the selection, the
// flags and the sequencing, and what its store loads.
#include "playlist/PlaylistModel.h"

#include "base/NamedLimits.h"
#include "base/Random.h"
#include "base/ReturnPath.h"
#include "playlist/DisplayText.h"
#include "playlist/DroppedEntries.h"
#include "shell/SettingNames.h"
#include "shell/VelRegi.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Puts the block into the list at position, its strings moved rather than copied: a block made
// on another thread is not read through again here.
void Splice(QStringList& list, qsizetype position, QStringList&& block) {
  if (list.isEmpty()) {
    list = std::move(block);
    return;
  }
  list.insert(position, block.size(), QString());
  std::move(block.begin(), block.end(), list.begin() + position);
}

}  // namespace

TPlaylistLimits& PlaylistLimits() {
  static TPlaylistLimits limits = [] {
    TPlaylistLimits given;
    SetLimitsFromEnvironment("playlist", {{"lookForFiles", &given.lookForFiles},
                                          {"checkWait", &given.checkWait},
                                          {"checkLimit", &given.checkLimit},
                                          {"fileWait", &given.fileWait},
                                          {"dropNameWait", &given.dropNameWait},
                                          {"unendedSettle", &given.unendedSettle},
                                          {"sortAwayFrom", &given.sortAwayFrom},
                                          {"sortEnd", &given.sortEnd}});
    return given;
  }();
  return limits;
}

TPlaylistModel::TPlaylistModel(TStore store)
    : limits_(PlaylistLimits()),
      section_(Setting::kMovieSection),
      store_(limits_, store == TStore::ReadOnly, [this] { return Snapshot(); }),
      dropReturn_(std::make_shared<TReturnPath>(this)) {
  connect(&store_, &TPlaylistStore::ListShown, this, &TPlaylistModel::StoredListShown);
  connect(&store_, &TPlaylistStore::ListLoaded, this, &TPlaylistModel::StoredListLoaded);
  connect(&store_, &TPlaylistStore::MissingChanged, this, &TPlaylistModel::MissingChanged);
  store_.Load();
  random_ = ReadRegFlag(section_, Setting::kRandom);
  mute_ = ReadRegFlag(section_, Setting::kMute);
  // A missing folder reads as the store's "Error", which is no folder to open or to save.
  const QString dir = ReadRegString(section_, Setting::kDir);
  dialogFolder_ = dir == Setting::kMissing ? QString() : dir;
}

TPlaylistModel::~TPlaylistModel() {
  // A walk still running (or hung on a share) hands nothing in from here on.
  dropReturn_->Close();
  SavePlaylist();
  FlushPlaylist();
}

void TPlaylistModel::Changed(TMarks marks, TSave save) {
  if (marks == TMarks::Reset) ResetPlayedMarks(marks_, Count());
  focusKept_ = -1;
  store_.EntriesChanged(paths_);
  // An empty list has no current entry: the list built next starts at its first entry.
  if (paths_.isEmpty()) current_ = -1;
  selection_.flags.resize(static_cast<size_t>(Count()), false);
  // The file is written off this thread, within a second; a burst of changes is one write.
  if (save == TSave::Yes) SavePlaylist();
  Q_EMIT ListChanged();
  Q_EMIT OrderChanged();
}

void TPlaylistModel::MoveCurrent(int index) {
  if (index == current_) return;
  current_ = index;
  Q_EMIT CurrentChanged(index);
}

void TPlaylistModel::SetRandom(bool on) {
  if (on == random_) return;
  WriteRegFlag(section_, Setting::kRandom, on);
  SetRandomForRun(on);
}

void TPlaylistModel::SetRandomForRun(bool on) {
  if (on == random_) return;
  random_ = on;
  Q_EMIT RandomChanged(on);
  // The order changes; the marks stay as they are.
  Q_EMIT OrderChanged();
}

void TPlaylistModel::SetMute(bool on) {
  mute_ = on;
  WriteRegFlag(section_, Setting::kMute, on);
}

void TPlaylistModel::SetSelection(TPlaylistSelection selection) {
  const auto inList = [this](int index) { return index >= 0 && index < Count() ? index : -1; };
  selection.focus = inList(selection.focus);
  selection.anchor = inList(selection.anchor);
  selection.flags.resize(static_cast<size_t>(Count()), false);
  if (selection == selection_) return;
  selection_ = std::move(selection);
  Q_EMIT SelectionChanged();
}

void TPlaylistModel::Focus(int index) {
  if (index < 0 || index >= Count()) return;
  selection_.focus = index;
  selection_.flags[static_cast<size_t>(index)] = true;
  if (selection_.anchor == -1) selection_.anchor = index;
}

void TPlaylistModel::InsertBlock(int position, const QStringList& paths) {
  QStringList texts;
  texts.reserve(paths.size());
  for (const QString& path : paths)
    texts << DisplayText(path);
  InsertBlock(position, {paths, std::move(texts)});
}

void TPlaylistModel::InsertBlock(int position, TEntryBlock block) {
  if (block.paths.isEmpty()) return;
  const int count = static_cast<int>(block.paths.size());
  position = std::clamp(position, 0, Count());
  if (current_ >= position) current_ += count;
  const auto follow = [position, count](int& index) {
    if (index >= position) index += count;
  };
  follow(selection_.focus);
  follow(selection_.anchor);
  Splice(paths_, position, std::move(block.paths));
  Splice(texts_, position, std::move(block.texts));
  auto& flags = selection_.flags;
  flags.insert(flags.begin() + std::min<qsizetype>(position, static_cast<qsizetype>(flags.size())),
               static_cast<size_t>(count), false);
}

void TPlaylistModel::Insert(int position, const QStringList& paths) {
  if (paths.isEmpty()) return;
  InsertBlock(position, paths);
  Changed(TMarks::Reset);
}

void TPlaylistModel::AddChosen(const QStringList& paths) {
  if (paths.isEmpty()) return;
  // At the end, whatever the extension; the current entry stays where it is.
  paths_ << paths;
  for (const QString& path : paths)
    texts_ << DisplayText(path);
  dialogFolder_ = QFileInfo(paths.first()).absolutePath() + QLatin1Char('/');
  Changed(TMarks::Reset);
}

void TPlaylistModel::Drop(int position, const QStringList& names) {
  selection_ = TPlaylistSelection();
  selection_.flags.assign(static_cast<size_t>(Count()), false);
  Q_EMIT SelectionChanged();
  // A share that stops answering, or a tree of many thousand files, must not hold up this
  // thread: the names are looked at and the folders walked off it.
  std::optional<TEntryBlock> block =
      DroppedEntriesWithin(names, limits_.fileWait, limits_.dropNameWait, dropReturn_,
                           [this, position](TEntryBlock late) {
                             // Nothing came of the drop, and the list has not changed since: the
                             // marks stay. The block goes in whole at the position the drop pointed
                             // at. The list may have been edited meanwhile: the position is then
                             // only a number, kept within the list (a list grown shorter takes the
                             // block at its end); following an entry through the edits would put it
                             // nowhere better when that entry has gone.
                             if (late.paths.isEmpty()) return;
                             InsertBlock(position, std::move(late));
                             Changed(TMarks::Reset);
                           });
  if (!block) return;
  InsertBlock(position, std::move(*block));
  Changed(TMarks::Reset);
}

void TPlaylistModel::RemoveSelected() {
  if (selection_.focus == -1) return;
  // The same positions leave both lists, in one pass each. The current entry goes to -1 when
  // it is removed, else down by the entries removed before it.
  QStringList keptPaths;
  QStringList keptTexts;
  keptPaths.reserve(paths_.size());
  keptTexts.reserve(texts_.size());
  const auto& flags = selection_.flags;
  int before = 0;
  bool currentGone = false;
  for (qsizetype i = 0; i < paths_.size(); ++i) {
    if (static_cast<size_t>(i) < flags.size() && flags[static_cast<size_t>(i)]) {
      if (i == current_) currentGone = true;
      if (i < current_) ++before;
      continue;
    }
    keptPaths << paths_[i];
    keptTexts << texts_[i];
  }
  paths_.swap(keptPaths);
  texts_.swap(keptTexts);
  if (currentGone)
    current_ = -1;
  else
    current_ -= before;
  selection_ = TPlaylistSelection();
  selection_.flags.assign(static_cast<size_t>(Count()), false);
  Changed(TMarks::Reset);
}

void TPlaylistModel::Move(int from, int to) {
  const int count = Count();
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  MoveEntry(from, to);
  Changed(TMarks::Keep);
}

void TPlaylistModel::MoveEntry(int from, int to) {
  const auto follow = [from, to](int index) { return MovedIndex(index, from, to); };
  paths_.move(from, to);
  texts_.move(from, to);
  current_ = follow(current_);
  selection_.focus = follow(selection_.focus);
  selection_.anchor = follow(selection_.anchor);
  // Only the flags between the two places shift: a move by one place costs the same in any list.
  auto& flags = selection_.flags;
  if (from < to)
    std::rotate(flags.begin() + from, flags.begin() + from + 1, flags.begin() + to + 1);
  else
    std::rotate(flags.begin() + to, flags.begin() + from, flags.begin() + from + 1);
  // The marks go with their entries: random play still plays each entry once in a cycle.
  MovePlayedMark(marks_, drawnPick_, from, to);
}

bool TPlaylistModel::MoveSelected(int delta) {
  if (delta != -1 && delta != 1) return false;
  std::vector<int> selected;
  for (int i = 0; i < Count(); ++i)
    if (selection_.flags[static_cast<size_t>(i)]) selected.push_back(i);
  if (selected.empty()) return false;
  if (delta < 0 ? selected.front() == 0 : selected.back() == Count() - 1) return false;
  // The entry nearest the end they move towards goes first, so that each steps over an entry
  // that is not selected.
  if (delta > 0) std::reverse(selected.begin(), selected.end());
  for (int i : selected)
    MoveEntry(i, i + delta);
  Changed(TMarks::Keep);
  return true;
}

void TPlaylistModel::Sort(TSortKey key) {
  const int n = Count();
  if (n >= limits_.sortAwayFrom) {
    if (!sorter_) {
      sorter_ = std::make_unique<TSortWorker>(limits_.sortEnd);
      connect(sorter_.get(), &TSortWorker::Done, this, &TPlaylistModel::Sorted);
    }
    sortKey_ = key;
    // The shuffle draws from a generator of its own, seeded from the application's: that one
    // is not for another thread.
    sorter_->Start(key, texts_, paths_, sortAscending_, std::mt19937(Random::Generator()()));
    return;
  }
  TSorted sorted;
  sorted.order = key == TSortKey::Shuffle
                     ? ShuffleOrder(n)
                     : SortOrder(SortKeys(key, texts_, paths_), sortAscending_);
  sorted.items = Permuted(texts_, sorted.order);
  sorted.files = Permuted(paths_, sorted.order);
  ApplyOrder(std::move(sorted));
}

void TPlaylistModel::Sorted(const QStringList& files, const TSorted& sorted) {
  // Worked out for a list that has changed since: worked out again for the list as it is.
  if (files != paths_) {
    Sort(sortKey_);
    return;
  }
  ApplyOrder(sorted);
}

void TPlaylistModel::ApplyOrder(TSorted sorted) {
  const int n = Count();
  const std::vector<int>& order = sorted.order;
  if (!order.empty()) {
    // Every entry goes to its new place with its state: path, text, selection flag, and the
    // anchor, current and focus marks.
    std::vector<int> newIndex(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
      newIndex[static_cast<size_t>(order[static_cast<size_t>(v)])] = v;
    const auto moved = [&](int index) {
      return index >= 0 && index < n ? newIndex[static_cast<size_t>(index)] : index;
    };
    std::vector<bool> flags(static_cast<size_t>(n), false);
    for (int v = 0; v < n; ++v)
      flags[static_cast<size_t>(v)] =
          selection_.flags[static_cast<size_t>(order[static_cast<size_t>(v)])];
    paths_.swap(sorted.files);
    texts_.swap(sorted.items);
    selection_.flags.swap(flags);
    selection_.anchor = moved(selection_.anchor);
    selection_.focus = moved(selection_.focus);
    current_ = moved(current_);
  }
  sortAscending_ = !sortAscending_;
  Changed(TMarks::Reset);
}

QString TPlaylistModel::StepToNextEntry() {
  if (paths_.isEmpty() || WaitingForFiles() || CheckingFiles()) return QString();
  MoveCurrent(NextEntryIndex(current_, Count(), random_, marks_, &drawnPick_));
  return paths_[current_];
}

QString TPlaylistModel::PeekNextEntry() {
  if (paths_.isEmpty() || WaitingForFiles() || CheckingFiles()) return QString();
  return paths_[PeekNextEntryIndex(current_, Count(), random_, marks_, drawnPick_)];
}

void TPlaylistModel::PlayEntry(int index) {
  if (index < 0 || index >= Count()) return;
  if (random_) MarkPlayed(marks_, index, Count());
  MoveCurrent(index);
  Q_EMIT PlayRequested(paths_[index]);
}

void TPlaylistModel::SavePlace() {
  if (current_ < 0 || current_ >= Count()) return;
  store_.SavePlace(current_, paths_[current_]);
}

void TPlaylistModel::SavePlaylist() {
  store_.Save(Snapshot());
}

void TPlaylistModel::FlushPlaylist() {
  store_.Flush();
}

bool TPlaylistModel::Missing(int index) const {
  return index >= 0 && index < Count() && store_.Missing(paths_[index]);
}

void TPlaylistModel::StoredListShown(const QStringList& paths, TPlaylistStore::TLoad load) {
  // The current entry stays on its file when that is still listed; the movie playing goes on.
  const QString currentFile = current_ >= 0 && current_ < Count() ? paths_[current_] : QString();
  if (load == TPlaylistStore::TLoad::FromOutside) focusKept_ = selection_.focus;
  if (paths_ != paths) SetEntries(paths);
  switch (load) {
    case TPlaylistStore::TLoad::Start:
      // Shown as stored while its files answer, from its place.
      MoveCurrent(store_.TakeResumePlace(paths_));
      break;
    case TPlaylistStore::TLoad::FromOutside: {
      const qsizetype found = currentFile.isEmpty() ? -1 : paths_.indexOf(currentFile);
      MoveCurrent(static_cast<int>(found));
      break;
    }
    case TPlaylistStore::TLoad::FilesBack:
      break;
  }
}

void TPlaylistModel::StoredListLoaded(const QStringList& paths, TPlaylistStore::TLoad load) {
  const QString currentFile = current_ >= 0 && current_ < Count() ? paths_[current_] : QString();
  const int focus = focusKept_ >= 0 ? focusKept_ : selection_.focus;
  focusKept_ = -1;
  SetEntries(paths);
  switch (load) {
    case TPlaylistStore::TLoad::Start:
      MoveCurrent(store_.TakeResumePlace(paths_));
      break;
    case TPlaylistStore::TLoad::FilesBack:
      if (WaitingForFiles()) return;
      MoveCurrent(store_.TakeResumePlace(paths_));
      Changed(TMarks::Reset);
      break;
    case TPlaylistStore::TLoad::FromOutside: {
      const qsizetype found = currentFile.isEmpty() ? -1 : paths_.indexOf(currentFile);
      MoveCurrent(static_cast<int>(found));
      Focus(focus);
      Changed(TMarks::Reset, TSave::No);
      break;
    }
  }
}

void TPlaylistModel::SetEntries(const QStringList& paths) {
  paths_ = paths;
  texts_.clear();
  texts_.reserve(paths.size());
  for (const QString& path : paths)
    texts_ << DisplayText(path);
  selection_ = TPlaylistSelection();
  selection_.flags.assign(static_cast<size_t>(Count()), false);
  Q_EMIT ListChanged();
}
