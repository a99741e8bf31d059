// SPDX-License-Identifier: GPL-3.0-or-later
#include "playlist/EntryMaker.h"

#include "playlist/FolderListing.h"

#include <string_view>
#include <utility>

// Turns batches of file names into sorted entries on a worker thread: Add queues a batch under the
// mutex, Run takes them from the front one by one and hands each to MakeEntries, and the
// destructor joins the thread.
void MakeEntries(const TFileBatch& batch, TFolderListing& listing, TEntryBlock& block) {
  listing.Clear();
  std::size_t start = 0;
  for (const std::size_t end : batch.ends) {
    // Ends of 5 and 9 give the names at bytes 0 to 4 and 5 to 8.
    listing.Add(std::string_view(batch.names).substr(start, end - start));
    start = end;
  }
  listing.Sort();
  listing.AppendEntries(
      {QStringView(batch.prefix).utf16(), static_cast<std::size_t>(batch.prefix.size())}, block);
}

TEntryMaker::TEntryMaker(TEntryBlock& block) : block_(block), thread_([this] { Run(); }) {}

TEntryMaker::~TEntryMaker() {
  {
    const std::lock_guard lock(mutex_);
    finished_ = true;
  }
  ready_.notify_one();
  thread_.join();
}

void TEntryMaker::Add(TFileBatch batch) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back(std::move(batch));
  }
  ready_.notify_one();
}

void TEntryMaker::Run() {
  TFolderListing listing;
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return !queue_.empty() || finished_; });
    // Tests the queue, not finished_, so batches still waiting at destruction are made first.
    if (queue_.empty()) return;
    const TFileBatch batch = std::move(queue_.front());
    queue_.pop_front();
    // Add can queue more batches while this one is being made.
    lock.unlock();
    MakeEntries(batch, listing, block_);
    lock.lock();
  }
}
