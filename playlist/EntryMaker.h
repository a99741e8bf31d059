// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "playlist/FolderWalk.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFolderListing;

// The movie files of one folder as the folder walk read them, their names one after another,
// waiting to be made into entries.
struct TFileBatch {
  QString prefix;  // the folder's text and "/"
  std::string names;
  std::vector<std::size_t> ends;  // where each name ends in names
};

// Appends the batch's entries to the block, in name order; listing is room to work in.
void MakeEntries(const TFileBatch& batch, TFolderListing& listing, TEntryBlock& block);

// Makes the entries of a walk's batches, in the order given, on a thread of its own while the
// walk reads on: reading folders and making entries each take about half of a large walk.
// Owned by the walk; its end waits for the batches given so far, then for the thread. The block
// is the maker's alone meanwhile. Throws std::system_error when no thread is to be had.
class TEntryMaker final {
 public:
  explicit TEntryMaker(TEntryBlock& block);
  ~TEntryMaker();
  TEntryMaker(const TEntryMaker&) = delete;
  TEntryMaker& operator=(const TEntryMaker&) = delete;

  void Add(TFileBatch batch);

 private:
  void Run();

  TEntryBlock& block_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<TFileBatch> queue_;  // under mutex_
  bool finished_ = false;         // under mutex_
  std::thread thread_;            // last, so that it starts once the rest is there
};
